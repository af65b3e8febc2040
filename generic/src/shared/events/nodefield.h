// nodefield.h: setting and getting a field of any node through the setter and
// getter of its node type, by field id or by field name.
//
// The table of node types that have field access is fixed here; the module of
// each node type registers its pair at start-up (before any world runs), and a
// type whose pair is not registered is answered like a type without one.
// Values travel in one convention: the node pointer itself for SFNode, the
// text itself for SFString, a pointer to the field value for every other type;
// a getter hands out a pointer to the node's own value, not a copy.
#pragma once

struct QeDictionaryEntry;
struct QeNode;

// The pair of a node type with built-in fields: by field id.
typedef int (*QeNodeFieldSetter)(QeNode *node, int fieldId, int dataType, void *value);
typedef int (*QeNodeFieldGetter)(QeNode *node, int fieldId, int *dataType, void **value);
// The pair of Script and PROTO nodes, whose fields are user-defined: by name
// word.
typedef int (*QeUserFieldSetter)(QeNode *node, const QeDictionaryEntry *name, int dataType,
                                 void *value);
typedef int (*QeUserFieldGetter)(QeNode *node, const QeDictionaryEntry *name, int *dataType,
                                 void **value);

// Registers the pair of a node type with built-in fields (nulls unregister);
// 0, or -1 for a type the table has no such row for.
int qeGFregisterNodeFieldAccess(int vrmlType, QeNodeFieldSetter setter, QeNodeFieldGetter getter);
// The same for Script (62) and PROTO (80); -1 for any other type.
int qeGFregisterUserFieldAccess(int vrmlType, QeUserFieldSetter setter, QeUserFieldGetter getter);

// The pair in force for a node type as plain pointers (null where nothing is
// registered); false for a type that has no field access. For the check that
// the running program registers the pair of every type that has one.
bool qeGFnodeFieldAccessInForce(int vrmlType, const void **setter, const void **getter);

// Calls the setter of the node's type: Script and PROTO get the name word,
// every other type the field id. The setter's status, or -1 with "qeGFsetNodeField
// : non supported VRML type '<type name>'" when the type has none. node must not
// be null.
int qeGFsetNodeField(QeNode *node, const QeDictionaryEntry *name, int fieldId, int dataType,
                     void *value);
// Calls the getter the same way (Script and PROTO require field id 1 and a
// name word); its status, or -1 as above with "qeGFgetNodeField". No argument
// may be null.
int qeGFgetNodeField(QeNode *node, const QeDictionaryEntry *name, int fieldId, int *dataType,
                     void **value);

// By field name. Script and PROTO: the whole name is registered as a word and
// passed with field id 1 ("... : fail to register field name.", -1, when it
// cannot be). Other types: the name's field id, no "set_"/"_changed" stripped
// ("... : undefined field '<name>'.", -1, when unknown). The calls come from
// Java, so bad arguments (a null node or name, a null value but for SFNode, a
// type outside 1-24) are answered with a warning and -1.
int qeGFsetNodeFieldNamedWithString(QeNode *node, const char *fieldName, int dataType, void *value);
int qeGFgetNodeFieldNamedWithString(QeNode *node, const char *fieldName, int *dataType,
                                    void **value);

// The first bad argument of a by-name setting, reported under caller: a
// warning and true; false when the arguments are usable. The queue of deferred
// settings checks the same way.
bool qeGFrejectNamedSetting(const char *caller, const QeNode *node, const char *fieldName,
                            int dataType, const void *value);
