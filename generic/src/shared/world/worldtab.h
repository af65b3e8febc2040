// worldtab.h: the table of loaded worlds, newest first, so that going back in
// the history shows a world again without reloading it.
//
// One table for the whole program; it owns its worlds. Only the loader thread
// and the front end's commands change it, and it has no lock.
#pragma once

struct QeInstance;
struct QeWorld;
struct QeWorldTable;

// One entry of the table.
struct QeWorldTableEntry {
    QeWorldTableEntry *next;     // older entry, null at the end
    QeWorldTableEntry *previous; // newer entry, null at the head
    QeWorldTable *table;         // the table that holds it
    QeWorld *world;              // the world, owned
};

struct QeWorldTable {
    QeWorldTableEntry *head;                               // newest entry, null when empty
    int (*compare)(const QeWorld *world, const char *url); // 1 when the world is of the URL
    int (*deleter)(QeWorld *world);                        // deletes a world; 0 or -1
};

// Makes the table: 0, or -1 when it cannot be allocated (or exists already).
int qeInitWorldTable();
// Deletes every entry from the head with its world, then the table; 0.
int qeExitWorldTable();
// A new entry for the world at the head; nothing checks for an entry of the
// same URL. 0, or -1 without a table or memory.
int qeAddWorldToTable(QeWorld *world);
// The world of the first entry from the head whose URL equals url ignoring
// case; null when none (or no table).
QeWorld *qeGetWorldFromTable(const char *url);
// Deletes the entry found for the world's URL together with its world: 0; -1
// when no entry matches or that world cannot be deleted (the entry stays).
int qeDeleteWorldFromTable(QeWorld *world);
// Deletes the entry of this very world (not another of its URL) with the
// world: 0; -1 when the table lacks it or the world cannot be deleted.
int qeDeleteTableWorld(QeWorld *world);
// Deletes every world of the instance with its entry (an instance that goes
// leaves no world behind that points at it): 0, or -1 when one could not go.
int qeDeleteInstanceWorlds(const QeInstance *inst);
// Deletes the oldest entry with its world: 0; -1 when the table is empty, the
// oldest world is the current world (of the calling instance, or of the
// instance that owns it), or it cannot be deleted.
int qeDropOldestWorld();
// The number of worlds in the table (0 without a table).
int qeGetWorldTableCount();
