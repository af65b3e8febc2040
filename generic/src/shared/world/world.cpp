// world.cpp: the current world and the life cycle of world records.
#include "world.h"

#include "activeobj.h"
#include "boundcube.h"
#include "collide.h"
#include "fieldqueue.h"
#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "objseam.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qehash.h"
#include "qeobj.h"
#include "qeproto.h"
#include "qert.h"
#include "soundseam.h"
#include "timeout.h"
#include "toptree.h"
#include "urlhash.h"
#include "vrml.h"
#include "worldclear.h"
#include "worldnodes.h"
#include "worldseam.h"
#include "worldsvc.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kJava = 2; // the script language every world gets a state for

void initEye(QeWorld *world) {
    qeRTidentity(&world->eyeRT);
    world->eyeRT.t = QeSFVec3f{0.0f, 0.0f, 10.0f};
}

// Deletes every top object it can; false when one refused (it stays listed).
bool deleteTopObjects(QeWorld *world) {
    bool ok = true;
    for (QeTopObjList *cursor = world->topObjHead; QeObj *obj = qeGetNextTopObject(&cursor);)
        if (qeDeleteQeObj(obj) != 0) ok = false;
    if (ok) {
        world->topObjHead = nullptr;
        world->topObjTail = nullptr;
        qeTopTreeFree(world);
    }
    return ok;
}

// The children that removeChildren took out of the tree go with their
// subtrees; their renderer parts went when they were taken out.
bool deleteDetachedObjects(QeWorld *world) {
    bool ok = true;
    for (int32_t i = 0; i < world->detachedObjs.count; ++i)
        if (qeFreeQeObjTree(world->detachedObjs.objs[i]) != 0) ok = false;
    qeClearQeMFObj(&world->detachedObjs);
    return ok;
}

// Title, navigation, URL and sound go.
void releaseViewState(QeWorld *world) {
    qeFree(world->title);
    world->title = nullptr;
    qeWorldServices().navFreeContext(world);
    world->naviContext = nullptr;
    qeFree(world->url);
    world->url = nullptr;
    // Its sounds stop with it; another world's play on.
    if (qeGetSoundWorld() == world) qeWorldServices().soundSetWorld(nullptr);
    {
        QeSoundHold hold;
        qeClearQeMFObj(&world->soundObjs);
    }
}

// Script state: a nonzero end is a failure.
bool endScriptState(QeWorld *world) {
    if (!world->scriptStruct) return true;
    // The script module frees the state unless the Java binding still holds
    // objects in it.
    return qeWorldServices().scriptTerm(world, kJava) == 0;
}

void forgetObjects(QeWorld *world) {
    if (!world->topObjHead) world->topObjCount = 0;
    world->objCount = 0;
    qeClearQeMFObj(&world->lodObjs);
    for (QeMFObj &kind : world->handlerObjs)
        qeClearQeMFObj(&kind);
}

// A box of 6 floats from the outer box (parent frame) of a top object.
const float *outerBox(const float *cube) {
    return cube + 6;
}

// The world's box as it is gathered: min x, y, z, max x, y, z.
struct WorldBox {
    float *box;         // the world's six floats
    bool found = false; // whether anything widened it yet

    void widen(const float b[6]) {
        for (int i = 0; i < 3; ++i) {
            box[i] = found ? std::fmin(box[i], b[i]) : b[i];
            box[i + 3] = found ? std::fmax(box[i + 3], b[i + 3]) : b[i + 3];
        }
        found = true;
    }
    // The object's local box carried into the world by its world transform.
    void widenByObject(QeObj *obj) {
        const float *cube = qeObjSeam().getBoundingCube(obj);
        if (!cube || qeBoxIsLeftOut(obj, cube)) return;
        QeRotateTrans wrt;
        getQeObjWRT(&wrt, obj);
        const QeSFVec3f min{cube[0], cube[1], cube[2]}, max{cube[3], cube[4], cube[5]};
        QeSFVec3f corners[8];
        qeGetBoxCorners(&min, &max, corners);
        float b[6];
        for (int k = 0; k < 8; ++k) {
            QeSFVec3f p;
            qeRTtransformPoint(&wrt, &corners[k], &p);
            const float v[3] = {p.x, p.y, p.z};
            for (int i = 0; i < 3; ++i) {
                b[i] = k ? std::fmin(b[i], v[i]) : v[i];
                b[i + 3] = k ? std::fmax(b[i + 3], v[i]) : v[i];
            }
        }
        widen(b);
    }
};

bool holds(const QeObj *obj, const QeObj *person) {
    for (const QeObj *o = person; o; o = o->parent)
        if (o == obj) return true;
    return false;
}

// Widens the box by a branch below a top object, less the person: a
// viewpoint standing in a group with the shapes takes the person there, and
// the group's shapes are still the world. A Switch or LOD on the way counts
// as its box has it, its shown child alone.
void widenWithout(QeObj *obj, const QeObj *person, WorldBox *box) {
    if (obj == person) return;
    const int type = obj->node.vrmlType;
    if (!holds(obj, person) || type == qeGEvrmlSwitch || type == qeGEvrmlLOD) {
        box->widenByObject(obj);
        return;
    }
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        widenWithout(c->obj, person, box);
}

} // namespace

QeWorld *qeGetCurrentWorld() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst ? inst->currentWorld : nullptr;
}

void qeSetCurrentWorld(QeWorld *world) {
    if (QeInstance *inst = qeGetCurrentInstance()) inst->currentWorld = world;
}

QeWorld *qeNewWorld(const char *url) {
    auto *world = qeNew<QeWorld>();
    if (!world) {
        qeFatalError("qeNewWorld() : can not allocate memory for QeWorld.");
        return nullptr;
    }
    // A half-made world is no world: its URL would be missing.
    if (qeInitWorld(world, QE_ID_HASH_SIZE, url) != 0) {
        qeDeleteWorldContents(world);
        qeFree(world);
        return nullptr;
    }
    qeInitSlist(&world->activeObjs);
    world->activeIndex = nullptr;
    return world;
}

int qeInitWorld(QeWorld *world, uint32_t idHashSize, const char *url) {
    world->self = world;
    qeInitWorldHooks(world);
    qeGFinitQeDazuWorldInfo(&world->dazuWorldInfo);
    world->topObjHead = world->topObjTail = nullptr;
    world->topTree = nullptr;
    world->soundObjs = QeMFObj{};
    world->personRoot = nullptr;
    world->headLight = nullptr;
    world->renderingRecord = nullptr;
    world->scriptStruct = nullptr;
    world->title = nullptr;
    world->navigationType = -1;
    qeRTidentity(&world->examineSaved);
    qeRTidentity(&world->examineSavedEye);
    world->url = url ? qeStrdup(url) : nullptr;
    if (url && !world->url) {
        qeLogWarning("qeInitWorld : fail to copy URL.");
        return -1;
    }
    qeNewUrlHash(QE_URL_HASH_SIZE, &world->urlHash);
    qeAddWorldHook(world, qeDeleteWorldUrlHash);
    world->naviContext = nullptr;
    world->navigationSpeed = 1.0f;
    world->walkFlag = world->masterFlag = 0;
    world->ownUrlHash = nullptr;
    world->topObjCount = world->objCount = 0;
    qeClearQeMFObj(&world->lodObjs);
    initEye(world);
    if (qeNewHash(idHashSize, &world->idHash, qeHashQeId) != 0)
        qeLogWarning("qeInitWorld: qeNewHash for ID failed.");
    qeWorldSeam().setCameraTable(world);
    if (qeWorldServices().scriptInit(world, kJava) != 0)
        qeLogWarning("qeInitWorld: qeScriptInit java failed");
    qeGFinitQeBackground(&world->background);
    qeAddWorldHook(world, qeClearWorldBackground);
    world->background.base.node.world = world;
    qeGFinitQeNavigationInfo(&world->navigationInfo);
    qeAddWorldHook(world, qeClearWorldNavigationInfo);
    world->navigationInfo.node.world = world;
    qeInitSensorStates(world);
    world->proto = nullptr;
    qeInitWorldNodeLists(world);
    world->peopleCount = 0;
    qeInitSlist(&world->settingQueue);
    qeInitSlist(&world->syncQueue);
    world->syncQueueClosed = 0;
    world->instance = nullptr;
    return 0;
}

int qeDeleteWorldContents(QeWorld *world) {
    if (!world) return 0;
    bool ok = true;
    qeGFclearQeDazuWorldInfo(&world->dazuWorldInfo);
    world->personRoot = nullptr;
    world->headLight = nullptr;
    ok = deleteTopObjects(world) && ok;
    ok = deleteDetachedObjects(world) && ok;
    releaseViewState(world);
    ok = qeWorldSeam().deleteCameraTable(world) == 0 && ok;
    qeFreeTimeOutHandlerList(world->timeOutHandlers);
    world->timeOutHandlers = nullptr;
    qeDeleteHash(world->idHash);
    world->idHash = nullptr;
    if (qeWorldSeam().freeRenderingRecord(world) == 0)
        world->renderingRecord = nullptr;
    else
        ok = false;
    ok = endScriptState(world) && ok;
    forgetObjects(world);
    qeGFclearQeBackground(&world->background);
    qeGFclearQeNavigationInfo(&world->navigationInfo);
    // What the next load builds is told afresh.
    world->emptyFile = 0;
    qeEmptyWorldNodeLists(world, QeNodeListPhase::Behaviour);
    qeClearSensorStates(world);
    qeEmptyWorldNodeLists(world, QeNodeListPhase::Interpolators);
    qeCallWorldHooks(world);
    qeInitWorldHooks(world);
    qeEmptyWorldNodeLists(world, QeNodeListPhase::ProtoWorlds);
    qeGFdeleteQeProto(world->proto);
    world->proto = nullptr;
    qeEmptyWorldNodeLists(world, QeNodeListPhase::Records);
    qeEmptyWorldNodeLists(world, QeNodeListPhase::Leftovers);
    qeWorldServices().clearActiveObjList(world);
    qeClearSharedObjFiles(world);
    qeGFclearFieldSettingQueue(world);
    qeWorldServices().removeAllSyncQueue(world);
    return ok ? 0 : -1;
}

int qeDeleteWorld(QeWorld *world) {
    if (!world) return 0;
    if (qeDeleteWorldContents(world) != 0) {
        qeLogWarning("qeDeleteWorld : fail to delete contents.");
        return -1;
    }
    qeFree(world);
    return 0;
}

int qeClearWorld(QeWorld *world) {
    if (!world) return 0;
    if (qeDeleteWorldContents(world) != 0) {
        qeLogWarning("qeClearWorld : fail to delete contents.");
        return -1;
    }
    return qeInitWorld(world, QE_ID_HASH_SIZE, "foo");
}

void qeCalcWorldBoundingBox(QeWorld *world) {
    if (!world || !world->topObjHead || !world->topObjHead->obj) return;
    const QeObj *person = world->personRoot;
    WorldBox box{world->boundingBox};
    for (QeTopObjList *c = world->topObjHead; QeObj *obj = qeGetNextTopObject(&c);) {
        if (holds(obj, person)) {
            widenWithout(obj, person, &box);
            continue;
        }
        const float *cube = qeObjSeam().getBoundingCube(obj);
        if (cube && !qeBoxIsLeftOut(obj, cube)) box.widen(outerBox(cube));
    }
    if (!box.found) std::memset(world->boundingBox, 0, sizeof world->boundingBox);
}

void qeGetWorldCenterAndRadius(QeWorld *world, float center[3], float *radius) {
    if (!world) return;
    qeCalcWorldBoundingBox(world);
    const float *box = world->boundingBox;
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        center[i] = (box[i] + box[i + 3]) / 2.0f;
        const double d = box[i + 3] - center[i];
        sum += d * d;
    }
    *radius = static_cast<float>(std::sqrt(sum));
}
