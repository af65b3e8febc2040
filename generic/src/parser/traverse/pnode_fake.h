// pnode_fake.h: a world for the node-module tests: files read and traversed
// into it, or parse nodes made by hand under the reader's context (current
// world, element stack), so a module can be tried without the modules that
// would enclose it.
#pragma once

#include "funmf.h"
#include "pbinding.h"
#include "pftrav.h"
#include "pvertex.h"
#include "pfnodelist.h"
#include "pfparse_fake.h"
#include "qealloc.h"
#include "qeobj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct ModuleWorld : ParseWorld {
    std::vector<std::unique_ptr<VpNodeList>> nodes; // hand-made nodes
    VpNodeList *head = nullptr;                     // nodes of a read file
    VpNodeList *tail = nullptr;
    bool open = false; // a reader context is pushed

    ModuleWorld();
    ~ModuleWorld();
    // Reads a file and sets the world's defaults, ready for the traversal
    // from head: 0, or -100 when that fails.
    int parse(const std::string &text);
    // Reads and traverses a file: the traversal's status.
    int read(const std::string &text);
    // A hand-made node of the type and dialect with its class record made
    // (while it is the current node), parent as given.
    VpNodeList *node(int type, int dialect, VpNodeList *parent = nullptr,
                     const char *def = nullptr);
};

// The first parse node of a type in a read file; null when none.
VpNodeList *moduleParseNode(const ModuleWorld &w, int type);

// The leaves of a type under an object and its descendants, in order.
template <class L> void moduleCollectLeaves(const QeObj *obj, int type, std::vector<L *> *out) {
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        if (l->type == type) out->push_back(static_cast<L *>(l));
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj) moduleCollectLeaves(c->obj, type, out);
}
template <class L> std::vector<L *> moduleLeaves(const QeObj *obj, int type) {
    std::vector<L *> out;
    if (obj) moduleCollectLeaves(obj, type, &out);
    return out;
}
template <class L> std::vector<L *> moduleLeaves(const ModuleWorld &w, int type) {
    std::vector<L *> out;
    for (QeObj *top : w.tops())
        moduleCollectLeaves(top, type, &out);
    return out;
}

// A value list set to values (the old ones freed).
template <class MF, class E> void moduleFill(MF *mf, const std::vector<E> &values) {
    qeFree(mf->values);
    mf->count = static_cast<int32_t>(values.size());
    mf->values = values.empty() ? nullptr : qeNew<E>(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        mf->values[i] = values[i];
}
inline void moduleFillInts(QeMFInt32 *mf, const std::vector<int> &values) {
    moduleFill(mf, std::vector<int32_t>(values.begin(), values.end()));
}
inline std::vector<int> moduleInts(const QeMFInt32 &mf) {
    return std::vector<int>(mf.values, mf.values + mf.count);
}

// The VRML 1.0 traversal state of a module test, its elements pushed by hand:
// the binding and shape-hint records below stand for their nodes, and the
// data nodes are made and traversed.
struct ModuleVrml1State {
    VpMaterialBinding materialBinding{};
    VpNormalBinding normalBinding{};
    VpShapeHints shapeHints{0, 0, 1, 0.5f};
    ModuleWorld w;
    std::vector<VpNodeList *> borrowed; // nodes whose record is one of the above

    ~ModuleVrml1State() {
        for (VpNodeList *n : borrowed)
            n->vpRecord = nullptr;
    }
    // A node of the type whose record is the one given, pushed as an element.
    void push(int type, int kind, void *record);
    void bindMaterial(uint32_t code) {
        materialBinding.value = code;
        push(qeGEvrmlMaterialBinding, qePEelementMaterialBinding, &materialBinding);
    }
    void bindNormal(uint32_t code) {
        normalBinding.value = code;
        push(qeGEvrmlNormalBinding, qePEelementNormalBinding, &normalBinding);
    }
    // A property node of the type with its list, traversed (pushed).
    template <class MF, class E> void property(int type, const std::vector<E> &values) {
        VpNodeList *n = w.node(type, qePEversion10);
        moduleFill(static_cast<MF *>(n->vpRecord), values);
        EXPECT_EQ(qePFtraverseNode(n), 0) << "property node " << type;
    }
    void points(const std::vector<QeSFVec3f> &p) { property<QeMFVec3f>(qeGEvrmlCoordinate, p); }
    void vectors(const std::vector<QeSFVec3f> &v) { property<QeMFVec3f>(qeGEvrmlNormal, v); }
};
