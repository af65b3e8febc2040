// pnode_fake.cpp: the node-module test world.
#include "pnode_fake.h"

#include "pfclass.h"
#include "pfparse.h"
#include "pftrav.h"
#include "qealloc.h"
#include "mwworldrec.h"
#include "qeobj.h"
#include "worldnodes.h"

ModuleWorld::ModuleWorld() {
    write("w.wrl", "#VRML V2.0 utf8\n");
    open = qePFinitVRML(entry("w.wrl"), &world) == 0;
}

ModuleWorld::~ModuleWorld() {
    for (auto &n : nodes) {
        if (n->qeObj) qeDeleteQeObj(n->qeObj);
        qePFdeleteNode(n.get());
        qeFree(n->defName);
    }
    qePFresetVpNodeList(); // the current node may be a hand-made one
    if (open) qePFfinishVRML(tail);
    // The records the modules handed to the world, in the world's own order.
    for (QeNodeListPhase phase :
         {QeNodeListPhase::Behaviour, QeNodeListPhase::Interpolators, QeNodeListPhase::Records})
        qeEmptyWorldNodeLists(&world, phase);
    qeGFclearQeBackground(&world.background);
}

int ModuleWorld::read(const std::string &text) {
    // A second read finishes the first one's parse, its nodes included.
    if (open) qePFfinishVRML(tail);
    head = tail = nullptr;
    write("r.wrl", text);
    open = qePFinitVRML(entry("r.wrl"), &world) == 0;
    if (!open || qePFparseVRML(dir.file("r.wrl").c_str(), &world) != 0) return -100;
    // As the loading road does: the world's defaults before the traversal.
    if (qePFsetDefaultWorld(&world) != 0) return -100;
    head = qePFgetTopVpNodeList();
    tail = qePFgetLastVpNodeList();
    return trvWorldVRML(head, "r.wrl");
}

VpNodeList *ModuleWorld::node(int type, int dialect, VpNodeList *parent, const char *def) {
    auto n = std::make_unique<VpNodeList>();
    n->type = type;
    n->dialect = dialect;
    n->parent = parent;
    n->depth = parent ? 2 : 1;
    n->line = 1;
    n->defName = def ? qeStrdup(def) : nullptr;
    if (def) n->kind = qePEnodeDEF;
    VpNodeList *prev = qePFgetCurrentVpNodeList();
    qePFsetCurrentVpNodeList(n.get());
    if (qePFhasNewNode(type)) qePFnewNode(n.get());
    qePFsetCurrentVpNodeList(prev);
    nodes.push_back(std::move(n));
    return nodes.back().get();
}
