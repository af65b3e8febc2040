// objfind.h: the names of scene objects and finding objects by name or by a
// dotted path of names. An object's name is its DEF name, the second comment
// of its head; names are compared exactly.
#pragma once

struct QeObj;

// Replaces the object's name with a copy of name (obj and name not null) and
// returns the copy; null out of memory (the old name stays) or when the head
// is a shallow copy, whose texts are another head's ("qeSetQeObjName : the
// object shares its head; its name is not changed.").
char *qeSetQeObjName(QeObj *obj, const char *name);
// 1 when the object has a name equal to name, else 0.
int qeIsQeObjNamed(const QeObj *obj, const char *name);
// The first direct child so named, or null.
QeObj *qeFindChildByName(const QeObj *parent, const char *name);
// The object itself when so named, else the first match depth first in its
// subtree (children in list order); null if none.
QeObj *qeFindQeObjInTree(QeObj *obj, const char *name);
// From an object with children: qeFindQeObjInTree. From one without: the
// object itself, then the subtrees of its later siblings in order. Null if
// none.
QeObj *qeFindQeObjByName(QeObj *obj, const char *name);
// The first top object of the current world so named; null without a world.
QeObj *qeFindTopQeObjByName(const char *name);
// Follows a path of names joined by dots ("a.b.c"; empty parts are skipped)
// from the object, one direct child per name; the empty path gives the
// object. Null when a child is missing.
QeObj *qeFindQeObjByPath(QeObj *obj, const char *path);
// The same from the top object of the current world named by the first part.
QeObj *qeFindQeObjByPathFromTop(const char *path);
