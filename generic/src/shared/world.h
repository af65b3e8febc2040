// world.h: the world record: one loaded world with everything it owns.
//
// Each part of the system adds the fields it keeps per world here; the world
// runtime creates, runs and deletes it.
#pragma once

#include "qelist.h"

struct QeHash;
struct QeInstance;
struct QeUrlHash;

struct QeWorld {
    QeWorld *self;          // back-pointer to the world itself
    char *url;              // the world's URL, owned; null for an empty world
    QeHash *urlHash;        // URL-to-local-file cache, 203 buckets
    QeUrlHash *ownUrlHash;  // the world's own cache entry: the default base of relative URLs
    slist *settingQueue;    // deferred field settings (QeQueuedSettingInfo), under the queue lock
    QeInstance *instance;   // the plug-in instance that shows the world, null for none
    slist *syncQueue;       // requests of foreign threads (QeSyncQueue), under the sync-queue lock
    int syncQueueClosed;    // 1 once the world is unloading: new requests are refused
};

// The current world of the calling thread's instance; null without an
// instance or a world.
QeWorld *qeGetCurrentWorld();
