// fieldqueue.h: the per-world queue of deferred field settings, through which
// threads other than the one that drives the world (Java threads) set fields:
// they queue a setting by field name, and the world's task thread applies the
// queue on its next pass.
//
// One field-setting queue lock guards every world's queue. A pass takes the
// whole queue out under the lock and applies it unlocked, so a setter may
// queue again (a Script eventIn running Java): that setting waits for the next
// pass. Applying a setting runs the setter only; it sends nothing along routes.
#pragma once

struct QeNode;
struct QeWorld;

// One deferred field setting.
struct QeQueuedSettingInfo {
    QeNode *node;    // target node, not owned
    char *fieldName; // owned copy of the field name
    int dataType;    // type code 1-24
    void *value;     // SFNode: the node, not owned; SFString: an owned copy of
                     // the text; other types: an owned copy of the field value
};

// Take and release the field-setting queue lock (a process-wide mutex).
void qeLockFieldSettingQueue();
void qeUnlockFieldSettingQueue();

// A new setting holding its own copy of the name and value; null with
// "newQeQueuedSettingInfo : can not allocate memory." when the record cannot
// be had, or when a copy fails.
QeQueuedSettingInfo *newQeQueuedSettingInfo(QeNode *node, const char *fieldName, int dataType,
                                            const void *value);
// Frees the setting with what it owns; the status of the value's release (0
// for null).
int deleteQeQueuedSettingInfo(QeQueuedSettingInfo *setting);

// Queues a setting at the tail of the node's world's queue; 0, or -1 when it
// cannot be built or stored. Called from Java: a null node, name or value (a
// null SFNode is allowed), a type outside 1-24 or a node in no world is
// answered with a warning and -1.
int qeGFqueueSettingNodeFieldNamedWithString(QeNode *node, const char *fieldName, int dataType,
                                             const void *value);
// Applies the world's queued settings in queue order and frees them; 0, or -1
// when a setting or a release failed (the others are applied all the same).
int qeGFprocessSettingNodeFieldNamedWithString(QeWorld *world);
// Frees every queued setting and empties the queue; 0. Takes no lock: called
// under it or by the world's deletion.
int qeGFclearFieldSettingQueue(QeWorld *world);
