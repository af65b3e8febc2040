// activeobj.h: the active objects of a world: the ids of the objects the
// shared-world server manages (other users' avatars, shared objects), so that
// the client can tell whether an object it is about to address is still one.
//
// An entry is an owned id holder, compared through the world's id lookup: an
// entry whose object was deleted matches nothing. An object qualifies when it
// has a world and a valid, non-negative id.
#pragma once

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

// The local file the shared object of that id was built from, so that the
// server showing it again with the same file only re-shows it. Set replaces;
// 0, or -1 without memory. Get: the file, or null. The records outlive the
// list, which every leaving of the server empties: the objects stay in the
// world with their ids, and a later entry into it (BACK, a new connection)
// shows them again. They go with the world's objects (qeClearSharedObjFiles).
int qeSetSharedObjFile(QeWorld *world, int id, const char *file);
const char *qeGetSharedObjFile(QeWorld *world, int id);
void qeClearSharedObjFiles(QeWorld *world);
