// pnode_fake.cpp: the node-module test world.
#include "pnode_fake.h"

#include <gtest/gtest.h>

#include "camera.h"
#include "pfclass.h"
#include "pfparse.h"
#include "pftrav.h"
#include "qealloc.h"
#include "mwworldrec.h"
#include "qeobj.h"
#include "qeproto.h"
#include "worldnodes.h"

ModuleWorld::ModuleWorld() {
    qeInitCameraModule(); // camera leaves are deleted through the camera module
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
    // As a world goes: its objects, the PROTO bodies, then the records the
    // modules handed to it (an object may name a record it does not own).
    for (QeTopObjList *c = world.topObjHead; c; c = world.topObjHead)
        if (qeDeleteQeObj(c->obj) != 0) break;
    // Nodes built apart from the scene (a Script's node values) go as the
    // world's detached objects go.
    for (int32_t i = 0; i < world.detachedObjs.count; ++i)
        qeFreeQeObjTree(world.detachedObjs.objs[i]);
    qeClearQeMFObj(&world.detachedObjs);
    qeGFdeleteProtoWorlds(&world);
    for (QeNodeListPhase phase :
         {QeNodeListPhase::Behaviour, QeNodeListPhase::Interpolators, QeNodeListPhase::Records})
        qeEmptyWorldNodeLists(&world, phase);
    qeGFclearQeBackground(&world.background);
    qeGFclearQeNavigationInfo(&world.navigationInfo);
    qeDeleteWorldCameraTable(&world); // made when a camera registered
}

int ModuleWorld::parse(const std::string &text) {
    // The nodes of an earlier read go with its parse.
    if (open) qePFfinishVRML(tail);
    head = tail = nullptr;
    write("r.wrl", text);
    open = qePFinitVRML(entry("r.wrl"), &world) == 0;
    if (!open || qePFparseVRML(dir.file("r.wrl").c_str(), &world) != 0) return -100;
    // As the loading road does: the world's defaults before the traversal.
    if (qePFsetDefaultWorld(&world) != 0) return -100;
    head = qePFgetTopVpNodeList();
    tail = qePFgetLastVpNodeList();
    return 0;
}

int ModuleWorld::read(const std::string &text) {
    if (int status = parse(text); status != 0) return status;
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

VpNodeList *moduleParseNode(const ModuleWorld &w, int type) {
    for (VpNodeList *n = w.head; n; n = n->next)
        if (n->type == type) return n;
    return nullptr;
}

void ModuleVrml1State::push(int type, int kind, void *record) {
    VpNodeList *n = w.node(type, qePEversion10);
    qePFdeleteNode(n); // the record its class made gives way to the test's
    n->vpRecord = record;
    borrowed.push_back(n);
    if (qePFpushVpElement(kind, n) != 0) ADD_FAILURE() << "element " << kind << " not pushed";
}
