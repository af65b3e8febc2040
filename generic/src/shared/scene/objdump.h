// objdump.h: a debugging aid: the text of a scene object's state (ids, links,
// handlers, comments, box, extensions, flags, timers, leaves), appended to a
// file or, without a path, written to the log.
#pragma once

struct QeObj;

// Writes the dump of obj; a file that cannot be opened logs
// "qeDebugDumpQeObj : can not open '%s'.". A null object writes nothing.
void qeDebugDumpQeObj(const char *path, const QeObj *obj);
