// objworld_fake.cpp: the world of object tests.
#include "objworld_fake.h"

#include "nodename.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qehash.h"

#include <algorithm>

FakeObjWorld::FakeObjWorld() {
    qeResetFlags();
    qeNewHash(QE_ID_HASH_SIZE, &world.idHash, qeHashQeId);
    instance.currentWorld = &world;
    fe.instance = &instance;
}

FakeObjWorld::~FakeObjWorld() {
    // The head is read afresh after each deletion, since the cell just visited may be gone. A
    // deletion that fails leaves the loop, which would otherwise try the same object forever.
    for (QeTopObjList *c = world.topObjHead; c; c = world.topObjHead)
        if (qeDeleteQeObj(c->obj) != 0) break;
    while (instance.nameTables)
        qeGFpopNodeNameTable();
    qeDeleteHash(world.idHash);
    qeClearQeMFObj(&world.lodObjs);
    for (QeMFObj &list : world.handlerObjs)
        qeClearQeMFObj(&list);
}

QeObj *FakeObjWorld::add(int vrmlType, QeObj *parent, const char *defName) {
    QeObj *obj = nullptr;
    if (qeNewQeObj(&world, &obj, 0) != 0) return nullptr;
    obj->node.vrmlType = vrmlType;
    if (defName) obj->node.comment[1] = qeStrdup(defName);
    if (parent)
        qeAddChild(parent, obj);
    else
        qeAddTopObject(obj, "test.wrl");
    return obj;
}

// The whole line has to be equal; a part of it does not count.
bool FakeObjWorld::logged(const std::string &text) const {
    return std::find(fe.log.begin(), fe.log.end(), text) != fe.log.end();
}

QeRotateTrans fakeTranslation(float x, float y, float z) {
    const QeSFVec3f t{x, y, z};
    QeRotateTrans rt;
    qeRTfromTranslation(&t, &rt);
    return rt;
}

bool fakeTopObjects(const QeWorld *world, std::vector<QeObj *> *tops) {
    tops->clear();
    bool linked = true;
    for (QeTopObjList *c = world->topObjHead; c; c = c->next) {
        // Each object must point back at the very cell that lists it.
        linked = linked && c->obj->topCell == c;
        tops->push_back(c->obj);
    }
    // The walk from the tail counts down through the objects found from the head. With three
    // objects, back goes 3, 2, 1, 0; a tail chain of two stops at 1 and fails, and one of four
    // fails on back > 0 before the index can run below 0.
    size_t back = tops->size();
    for (QeTopObjList *c = world->topObjTail; c; c = c->prev)
        linked = linked && back > 0 && (*tops)[--back] == c->obj;
    return linked && back == 0;
}
