// nodename.cpp: the DEF-name-table stack of the calling thread's instance.
#include "nodename.h"

#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "node.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qehash.h"

#include <cstring>

namespace {

enum { kNameTableSize = 499 };

QeNameTable *topTable() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst ? inst->nameTables : nullptr;
}

// Takes the node's DEF name out of the table when the table names this node.
void forgetIn(QeNameTable *t, QeNode *node) {
    const char *name = node->comment[1];
    if (!name || !*name) return;
    void *value = nullptr;
    if (qeLookupHashEntry(t->table, name, static_cast<uint32_t>(std::strlen(name)), &value) == 0 &&
        value == node)
        qeDeleteHashEntry(t->table, name);
}

} // namespace

int qeGFpushNodeNameTable() {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return -1;
    auto *record = qeNew<QeNameTable>();
    if (!record) {
        qeLogWarning("qeGFpushNodeNameTable: cannot allocate new local table");
        return -5;
    }
    // The hash comes with the first name: most tables (one per PROTO
    // instance) never get one.
    record->next = inst->nameTables;
    inst->nameTables = record;
    return 0;
}

int qeGFpopNodeNameTable() {
    QeInstance *inst = qeGetCurrentInstance();
    QeNameTable *top = inst ? inst->nameTables : nullptr;
    if (!top) {
        qeLogWarning("qeGFpopNodeNameTable: no local table");
        return -1;
    }
    inst->nameTables = top->next;
    qeDeleteHash(top->table);
    qeFree(top);
    return 0;
}

int qeGFregisterNodeName(QeNode *node) {
    QE_ASSERT(node != nullptr);
    if (!topTable() && qeGFpushNodeNameTable() != 0) return -5;
    const char *name = node->comment[1];
    if (!name || !*name) return 0;
    QeNameTable *top = topTable();
    // A file may DEF any number of names, most alike (I1 ... I80000): the
    // buckets grow with them and the names spread over all of them, so that
    // each look stays short however many there are.
    if (!top->table) {
        if (int status = qeNewHash(kNameTableSize, &top->table, qeHashText); status != 0)
            return status;
        qeLetHashGrow(top->table);
    }
    QeHash *table = top->table;
    const auto length = static_cast<uint32_t>(std::strlen(name));
    if (qeLookupHashEntry(table, name, length, nullptr) == 0) return -1;
    return qeNewHashEntry(table, name, length, node);
}

void qeGFunregisterNodeName(QeNode *node) {
    if (QeNameTable *top = node ? topTable() : nullptr) forgetIn(top, node);
}

void qeGFforgetNodeName(QeNode *node) {
    for (QeNameTable *t = node ? topTable() : nullptr; t; t = t->next)
        forgetIn(t, node);
}

QeNameTable *qeGFtopNodeNameTable() {
    return topTable();
}

QeNameTable *qeGFswapNodeNameTable(QeNameTable *table) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return nullptr;
    QeNameTable *top = inst->nameTables;
    inst->nameTables = table;
    return top;
}

QeNode *qeGFlookupNodeName(const char *name) {
    QeNameTable *top = topTable();
    if (!top) {
        qeLogWarning("%s : there is no name table to use.", "qeGFlookupNodeName");
        return nullptr;
    }
    if (!name) {
        qeLogWarning("qeGFlookupNodeName : null pointer given.");
        return nullptr;
    }
    void *value = nullptr;
    if (qeLookupHashEntry(top->table, name, static_cast<uint32_t>(std::strlen(name)), &value) != 0)
        return nullptr;
    return static_cast<QeNode *>(value);
}
