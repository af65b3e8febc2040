// activeobj.h: the active objects of a world: the ids of the objects the
// shared-world server manages (other users' avatars, shared objects), so that
// the client can tell whether an object it is about to address is still one;
// and what the server's files built, so that an object the server shows
// again is not built twice and one it took away leaves nothing behind.
//
// An entry is an owned id holder, compared through the world's id lookup: an
// entry whose object was deleted matches nothing. An object qualifies when it
// has a world and a valid, non-negative id.
#pragma once

#include "worldnodes.h"

struct QeObj;
struct QeWorld;

// Appends obj's id to its world's list (twice added, twice listed). 0; -1 for
// an object that does not qualify or when memory runs out (nothing added).
int qeAddActiveObj(QeObj *obj);
// Removes and frees the first entry standing for obj. 0; -1 when obj does
// not qualify or has no entry.
int qeRemoveActiveObj(QeObj *obj);
// 0 when an entry stands for obj, else -1.
int qeIsActiveObj(QeObj *obj);
// Frees every entry; 0, or -1 for a null world.
int qeClearActiveObjList(QeWorld *world);

// ---- what the server's files built ----
//
// One record a shared id, found in one step however many came and went: the
// local file the object was built from, so that the server showing it again
// with the same file only re-shows it, and the top object that file was read
// into with the records the read added to the world's node lists, which go
// with it. The records outlive the list, which every leaving of the server
// empties: the objects stay in the world with their ids, and a later entry
// into it (BACK, a new connection) shows them again.

// What one read of a shared object's file built.
struct QeSharedBuild {
    QeObj *top;              // the first top object the read added: the shared object
    QeObj *lastTop;          // the last top object it added; top itself for a file of one node
    QeWorldNodeRefs records; // what it added to the world's node lists
};

// The file of the shared object of that id. Set replaces the file and keeps
// what was built; 0, or -1 without memory. Get: the file, or null.
int qeSetSharedObjFile(QeWorld *world, int id, const char *file);
const char *qeGetSharedObjFile(QeWorld *world, int id);
// What the server's file built for the id, with the file: the records are
// taken over (built->records emptied). A tree built before for the id is
// left to the caller. 0, or -1 without memory (nothing recorded, the records
// left where they were).
int qeSetSharedObjBuilt(QeWorld *world, int id, const char *file, QeSharedBuild *built);
// Deletes the trees built for the id, with the records their read added, and
// forgets the id's record: 1. 0 when nothing was built for the id or a tree
// holds the user's person or own avatar (all kept, with the record); -1 when
// the renderer would not let a tree go (what is left stays, hidden, with the
// record).
int qeDeleteSharedObj(QeWorld *world, int id);
// Deletes every tree built for an object that is not in the active list:
// those the server took away, and those kept from an earlier connection
// that this one did not show again. For the leaving of the server, before
// the list is emptied: what is left are the people there at the leaving.
void qeDeleteSharedObjsNotActive(QeWorld *world);
// Frees the records (not the trees: they are the world's); with the world's
// objects.
void qeClearSharedObjFiles(QeWorld *world);
