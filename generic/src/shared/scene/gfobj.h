// gfobj.h: scene objects handled the way node records are: new, init, clear,
// delete, copy, deep copy of a subtree with its leaves, and adding a subtree
// (made without world, such as a copy) to a world with its DEF names.
//
// A copy shares the source's attribute-node records and keeps the source's
// id value without entering it in any id hash; its extensions are copied (the
// data each kind owns is either copied deeply or counted, so it is freed
// once); event handlers are never copied.
#pragma once

#include "qeobj.h"

// A new object without world and id; null after "qeGFnewQeObj : can not
// allocate memory." or when the type name cannot be copied.
QeObj *qeGFnewQeObj(int vrmlType, const char *typeName);
// qeGFinitQeNode, then qeGFinitQeObjFields; 0, or -1 when the type name
// cannot be copied.
int qeGFinitQeObj(QeObj *obj, int vrmlType, const char *typeName);
// Sets the object's own fields to a new object's: no id, parent, children,
// leaves, handlers or extensions; default transform fields; identity
// matrices; the initial flags. 0.
int qeGFinitQeObjFields(QeObj *obj);
// Clears the object and frees the record; null gives 0. The status is the
// clear's (the record goes either way).
int qeGFdeleteQeObj(QeObj *obj);
// Takes the object out of the id hash and the world's LOD and handler arrays,
// and frees its extensions, handlers,
// timers, labels, queued transform and head, and the cells of its child list;
// the children and leaves themselves stay with whoever holds them. Matrices
// become identity, scale 1, box and flags 0; the other transform fields and
// the attribute-node slots stay. 0, or -1 when the extensions, the renderer's
// queue or the head cannot be cleared.
int qeGFclearQeObj(QeObj *obj);
// dst becomes a copy of src (see the file comment): head, id value, transform
// fields and matrices, bounding cube, extensions, attribute-node slots,
// flags without the cache, box, renderer and sensor bits. Logs
// "qeGFcopyQeObj : qeEventHandlerList is NOT NULL?" when src has handlers.
// 0, or -1 when the head cannot be copied.
int qeGFcopyQeObj(QeObj *dst, const QeObj *src);
// Makes dst's head share src's; 0.
int qeGFshallowCopyQeObj(QeObj *dst, const QeObj *src);
// A new copy of src alone: no world, children or leaves; null on failure.
QeObj *qeGFnewCopyQeObj(const QeObj *src);
// A new copy of src with copies of all its children (added with qeAddChild,
// so sensors come first again) and leaves; null after "qeGFnewCopyQeObjWith
// ChildrenAndLeaves : fail to copy a QeObj recursively." (nothing is left).
QeObj *qeGFnewCopyQeObjWithChildrenAndLeaves(const QeObj *src);
// Deletes the subtree: children, then leaves, then the object. 0; -1 at the
// first child or leaf that cannot be deleted (what is left stays linked).
int qeGFdeleteQeObjWithChildrenAndLeaves(QeObj *obj);
// Puts the subtree into the world: each object loses its id and registers its
// DEF name in the current name table. A clash logs "qeGFaddQeObjToWorld : the
// DEF name '%s' is already in use." and a failure "qeGFaddQeObjToWorld : fail
// to register the DEF name '%s'."; neither stops the walk. 0, or the first
// non-zero result of a child.
int qeGFaddQeObjToWorld(QeObj *obj, QeWorld *world);
