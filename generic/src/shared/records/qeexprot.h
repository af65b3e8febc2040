// qeexprot.h: the EXTERNPROTO record: what ties a PROTO read from a file
// fetched for an EXTERNPROTO to the EXTERNPROTO's name, under which instances
// look it up, and to the name after '#' in the URL that chose it.
//
// The record hangs on the QeProto of the PROTO world (qeproto.h), which owns
// it and deletes it with itself.
#pragma once

struct QeDictionaryEntry;
struct QeProto;

struct QeExternProto {
    QeProto *definition;                // the QeProto that carries the record, not owned
    const QeDictionaryEntry *name;      // word of the EXTERNPROTO's name; null when none
    const QeDictionaryEntry *sharpName; // word of the text after '#' in the URL; null when none
    const char *localFile;              // local file of the fetched file, not owned
};

// A new record; null with "qeGFnewQeExternProto: can not allocate memory." or
// when the init fails (the record is deleted).
QeExternProto *qeGFnewQeExternProto(QeProto *definition, const char *name, const char *sharpName);
// Stores the definition and registers the names given (null: none). 0, or -1
// with "qeGFinitQeExternProto : fail to register its name." / "... its
// sharp.".
int qeGFinitQeExternProto(QeExternProto *record, QeProto *definition, const char *name,
                          const char *sharpName);
// Releases the words and zeroes the record; 0.
int qeGFclearQeExternProto(QeExternProto *record);
// Clears and frees; null is ignored. 0.
int qeGFdeleteQeExternProto(QeExternProto *record);
