// nodename.h: DEF name tables: the names a file gives its nodes, so that
// ROUTEs and shared-node bindings can find the node behind a name.
//
// Tables form a stack per plug-in instance (QeInstance::nameTables): the
// reader pushes one per file and one per PROTO instance body and pops it when
// done, and only the top table is seen, so each file and each PROTO instance
// is a scope of its own. Within a scope the first node to take a name keeps
// it. Names are compared exactly (case counts).
#pragma once

struct QeHash;
struct QeNode;

// One table of the stack.
struct QeNameTable {
    QeHash *table;     // DEF name (without terminator) -> node; 499 buckets, more as the
                       // names come, made with the first name (null until then)
    QeNameTable *next; // the table below, null at the bottom
};

// Pushes an empty table on the calling thread's instance. 0; -5 with
// "qeGFpushNodeNameTable: cannot allocate new local table"; -1 without an
// instance.
int qeGFpushNodeNameTable();
// Deletes the top table (the nodes stay). 0, or -1 with
// "qeGFpopNodeNameTable: no local table".
int qeGFpopNodeNameTable();
// Enters the node's DEF name (its second comment) in the top table, pushing
// one when the stack is empty. 0 when the node has no or an empty name
// (nothing entered) or it was entered; -1 when the top table has the name
// already (the first node keeps it); -5 out of memory.
int qeGFregisterNodeName(QeNode *node);
// Takes the node's DEF name out of the top table when the table names this
// node, so that a node about to be freed is never found by its name.
void qeGFunregisterNodeName(QeNode *node);
// Takes the node's DEF name out of every table of the stack that names this
// node: a node given in an instance's field value was entered in the scope of
// the file that wrote it, below the body being built, where a node deleted
// with that body must not stay.
void qeGFforgetNodeName(QeNode *node);
// The top table, null when the stack is empty.
QeNameTable *qeGFtopNodeNameTable();
// Makes a table of the stack the top (the ones above it are kept, unseen)
// and returns the one that was, which the caller makes the top again: the
// nodes given in an instance's field values take their names in the scope of
// the file that wrote the instance while the instance's body is built. Tables
// pushed meanwhile go on the new top and are popped back to it.
QeNameTable *qeGFswapNodeNameTable(QeNameTable *table);
// The node registered under exactly this name in the top table, or null; an
// empty stack logs "qeGFlookupNodeName : there is no name table to use.", a
// null name "qeGFlookupNodeName : null pointer given.".
QeNode *qeGFlookupNodeName(const char *name);
