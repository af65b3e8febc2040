// mwscript.h: the Script node model. A Script has no fixed interface: the file
// declares its fields, eventIns and eventOuts, and the record keeps them as
// three lists of named, typed entries. Events that reach an eventIn are kept
// as its last value and handed to the script's Java object; a value set on an
// eventOut leaves the Script along its routes.
//
// Values travel in the convention of the field setters (nodefield.h): the
// node pointer itself for SFNode, the text itself for SFString, a pointer to
// the field value for every other type. An entry holds its value the same
// way: SFNode the pointer, not owned; SFString an owned copy of the text; any
// other type an owned value of its type (funmf.h).
//
// The PROTO interface entry (qeproto.h) begins with the layout of
// QeMwScriptField and uses its init, clear and copy.
#pragma once

#include "node.h"
#include "qelist.h"

struct QeDictionaryEntry;
struct QeUrlHash;
struct QeWorld;

// One declared field, eventIn or eventOut.
struct QeMwScriptField {
    const QeDictionaryEntry *name; // word of the name; entries are matched by it; null when none
    int type;                      // field type code (vrml.h)
    void *value;                   // the value as above; null when none
};

struct QeMwScript {
    QeNode node;        // head: type 62, dialect 1
    char *url;          // URL text the code was loaded from, owned; null when none
    char *localFile;    // local file of the loaded code, set by the traversal; not owned
    QeUrlHash *urlEntry; // URL-cache entry of the code, whose parent is the entry of the
                         // file holding the node; set by the traversal; not owned
    int scriptType;     // script-language code (2 Java byte code)
    int mustEvaluate;   // the SFBool field
    int directOutput;   // the SFBool field
    slist *fields;      // QeMwScriptField entries, owned
    slist *eventIns;    // QeMwScriptField entries, owned
    slist *eventOuts;   // QeMwScriptField entries, owned
    void *scriptObject; // the Java runtime's object, null until the script started
    slist *madeNodes;   // MFNode values made for the Java code, owned (not their nodes,
                        // which are the world's)
};

// ---- entries ----

// A new entry with a null value; null with "qeGFnewQeMwScriptField : cannot
// allocate memory." or when the init fails.
QeMwScriptField *qeGFnewQeMwScriptField(const char *name, int type);
// Registers the name (null: none) and stores the type, value null; 0, or -1
// with "qeGFinitQeMwScriptField : fail to register a field name.".
int qeGFinitQeMwScriptField(QeMwScriptField *entry, const char *name, int type);
// Frees the value by type (an SFNode is not freed) and zeroes the entry; 0.
int qeGFclearQeMwScriptField(QeMwScriptField *entry);
// Clears and frees; null is ignored (0).
int qeGFdeleteQeMwScriptField(QeMwScriptField *entry);
// Deep copy: name word and type; SFNode shared, SFString and other values
// copied, a null value stays null. 0, or -1 when the value cannot be copied
// (dst keeps no value).
int qeGFcopyQeMwScriptField(QeMwScriptField *dst, const QeMwScriptField *src);
// A new deep copy; null with "qeGFnewCopyQeMwScriptField: can not allocate
// memory." or when the copy fails.
QeMwScriptField *qeGFnewCopyQeMwScriptField(const QeMwScriptField *src);
// Copies the three words (dst then shares src's value); 0.
int qeGFshallowCopyQeMwScriptField(QeMwScriptField *dst, const QeMwScriptField *src);

// ---- Script records ----

// A new record with a copy of the url and the flags, three empty lists; null
// with "qeGFnewQeMwScript : cannot allocate memory." or when the init fails.
QeMwScript *qeGFnewQeMwScript(const char *url, int scriptType, int mustEvaluate,
                              int directOutput);
// Shuts its script object down through the Java binding (while the fields
// are still there), then frees what the record owns (head, url, every entry,
// the MFNode values made for the script); 0, or -1 when the head cannot be
// cleared.
int qeGFclearQeMwScript(QeMwScript *script);
// Clears and frees; null is ignored (0).
int qeGFdeleteQeMwScript(QeMwScript *script);
// Makes the record the world's and appends it to the world's Script list. 0,
// or -1 with "qeGFaddScript : fail to add a MwScript." (the record then
// belongs to no world and is on no list).
int qeGFaddScript(QeWorld *world, QeMwScript *script);

// ---- declaring the interface ----
// A name is unique across the three lists of one Script.

// A field with a copy of value (SFNode: the pointer; SFString: a copy of the
// text, null allowed). 0; -5 when the name is taken (no message), cannot be
// registered ("qeGFaddScriptField : fail to register a field name."), or the
// entry or its value cannot be made; -1 with "qeGFaddScriptField : no value
// for '%s'." when a type other than SFNode and SFString comes without value.
int qeGFaddScriptField(QeMwScript *script, const char *name, int type, const void *value);
// An eventIn of type 1-21 with an empty value of its type (none for SFNode
// and SFString). 0; -1 when the name is taken; -5 for any other type ("%s :
// field type '%s' is invalid."), a name that cannot be registered
// ("qeGFaddScriptEventIn : fail to register a field name.") or no memory.
int qeGFaddScriptEventIn(QeMwScript *script, const char *name, int type);
// An eventOut of any type, without value. 0; -1 when the name is taken or
// cannot be registered ("qeGFaddScriptEventOut : fail to register a field
// name."); -5 when the entry cannot be made.
int qeGFaddScriptEventOut(QeMwScript *script, const char *name, int type);

// ---- lookup by name text ----
// The name is registered as a word first (null with "<function> : fail to
// register a field name." when it cannot be); null when not found. script and
// name must not be null.

QeMwScriptField *qeGFlookupScriptField(QeMwScript *script, const char *name);
QeMwScriptField *qeGFlookupScriptEventIn(QeMwScript *script, const char *name);
QeMwScriptField *qeGFlookupScriptEventOut(QeMwScript *script, const char *name);
// Fields, then eventIns, then eventOuts.
QeMwScriptField *qeGFlookupScriptFieldOrEventInOut(QeMwScript *script, const char *name);

// ---- values ----

// Stores value in the entry: SFNode the pointer, SFString a copy of the text
// (null allowed), any other type a copy into the entry's own value (whose
// address stays). 0, or -1 (the entry unchanged) when the copy fails. value
// must not be null for the other types.
int qeGFsetScriptFieldValue(QeMwScriptField *entry, const void *value);
int qeGFsetScriptEventInValue(QeMwScriptField *eventIn, const void *value);
// The entry's type and its own value (not a copy); 0.
int qeGFgetScriptFieldValue(QeMwScriptField *entry, int *type, void **value);
int qeGFgetScriptEventInValue(QeMwScriptField *eventIn, int *type, void **value);
// Sets element index of an MF value from an SF value (an SFString element
// from the text, null allowed). 0; 0 without change for MFNode; -1 (nothing
// changed) for a type that is not MF, an index outside the value, or a null
// value of any element type but SFString.
int qeGFset1ValueOfScriptField(QeMwScriptField *entry, const void *value, int index);
// The SF code of an MF code (the even codes 2-20), else 0.
int qeGFgetSFTypeOfMF(int type);
// 1 for the MF codes (the even codes 2-20), else 0.
int qeGFisMFType(int type);

// ---- events (the setter and getter of node type 62) ----

// Delivers a value to the Script's entry named by the word: a field stores it;
// an eventIn stores it and, when the Script has a script object, hands (name,
// entry, time stamp in seconds) to the Java binding (its status; without an
// object 0); an eventOut sends it along the Script's routes. -1 for an unknown
// name, and with "qeGFsetScriptField : '%s' is of type '%s', not '%s'." when
// dataType is not the entry's type (a value of another type would be copied
// as if it were of the entry's).
int qeGFsetScriptField(QeMwScript *script, const QeDictionaryEntry *name, int dataType,
                       void *value);
// The type and own value of the field or eventIn named by the word; -1 for
// any other name (eventOuts are not read).
int qeGFgetScriptField(QeMwScript *script, const QeDictionaryEntry *name, int *type,
                       void **value);
// Sends value along every route of the Script whose source is the eventOut;
// the eventOut keeps no value. 0, or -1 when the value cannot be stored in the
// event (a null value of a type other than SFNode included) or a delivery
// failed.
int qeGFsendScriptEventOut(QeMwScript *script, QeMwScriptField *eventOut, const void *value);

// Registers the pair above as the field access of node type 62 (nodefield.h).
void qeGFregisterScriptFieldAccess();

// An owned value of the type made from value, in the entry convention: SFNode
// the pointer itself, SFString a copy of the text (null for null), any other
// type a new copy (null for null). 0, or -5 when the copy cannot be made.
int qeGFnewScriptValue(int type, const void *value, void **out);
// Frees a value held in the entry convention (an SFNode is not freed).
void qeGFfreeScriptValue(int type, void *value);
