// worldload.cpp: the incremental world load, the person, the renderer calls
// under the render lock and the object queries.
#include "worldload.h"

#include "camera.h"
#include "frontend.h"
#include "idcounter.h"
#include "instance.h"
#include "message.h"
#include "msgtable.h"
#include "objattr.h"
#include "objext.h"
#include "objseam.h"
#include "pfkin.h"
#include "pfnodelist.h"
#include "pfloop.h"
#include "pfparse.h"
#include "pfunnode.h"
#include "pinline.h"
#include "pref.h"
#include "qealloc.h"
#include "qelocal.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qewwwurl.h"
#include "urlhash.h"
#include "vrml.h"
#include "world.h"
#include "worldseam.h"

#include <unistd.h>

#include <cstdint>
#include <new>
#include <string>

namespace {

const char *const kLoad = "new_constructWorldIncremental";

// The render lock for one scope: a renderer call never runs without it.
struct RenderLock {
    RenderLock() { qeWorldSeam().lockRender(); }
    ~RenderLock() { qeWorldSeam().unlockRender(); }
    RenderLock(const RenderLock &) = delete;
    RenderLock &operator=(const RenderLock &) = delete;
};

bool stopRequested(const QeInstance *inst) {
    return inst && inst->stopLoading;
}

void zeroLoadWords(QeInstance *inst) {
    if (!inst) return;
    inst->loadTotal = inst->loadPendingTextures = 0;
    inst->loadProgress = inst->loadPhase = 0;
}

// Ends the construction under the lock; a failure is logged and reported.
bool endConstruction(QeWorld *world) {
    RenderLock lock;
    if (qeWorldSeam().endConstruction(world) == 0) return true;
    qeLogWarning("%s: qeRenderEndConstruction( ) failed.", kLoad);
    return false;
}

// The renderer's part of one top object, under a lock of its own so that the
// part already built can be painted in between.
int constructTop(QeObj *obj) {
    RenderLock lock;
    return qeObjSeam().renderConstructPartInViewer(obj);
}

// Builds every top object from cell on. 0, or the first failure (logged,
// the time limit stopped and the construction ended).
int constructFrom(QeTopObjList *cell, QeWorld *world) {
    for (; cell; cell = cell->next) {
        int status = constructTop(cell->obj);
        if (status == 0) continue;
        qeLogWarning("%s: qeRenderConstructPartInViewer( ) failed.", kLoad);
        qeWorldSeam().stopTimeLimit();
        endConstruction(world);
        return status;
    }
    return 0;
}

// The navigation defaults once the traversal is over; their failure is logged.
int setDefaultNavi(QeWorld *world) {
    int status = qePFsetDefaultWorldNavi(world);
    if (status != 0) qeLogWarning("%s: qePFsetDefaultWorldNavi( ) failed.", kLoad);
    return status;
}

// Ends the parse: the navigation defaults, the parse nodes freed.
int finishParse(QeWorld *world, VpNodeList *tail, int status) {
    qePFsetDefaultWorldNavi(world);
    qePFfinishVRML(tail);
    return status;
}

// A kinematic body file: its body object becomes the top object and is built.
// The reader has finished that parse itself before loading the body.
int loadBody(const char *localFile, QeWorld *world) {
    int status = qePFmakeItTopObjForKinVRML(localFile);
    if (status == 0) status = constructFrom(world->topObjHead, world);
    qePFsetDefaultWorldNavi(world);
    return status;
}

// The node after cursor's subtree at the top level (level: the depth of the
// top-level nodes), null at the end of the list.
VpNodeList *nextTopNode(VpNodeList *cursor, int level) {
    VpNodeList *n = cursor->nextTraverse;
    while (n && n->depth > level)
        n = n->next;
    return n && n->depth >= 1 ? n : nullptr;
}

// What the top-level walk reports: its status, and whether a stop ended it.
struct WalkResult {
    int status; // 0, or the failure that ended the walk
    bool ended; // the load is over (stop or build failure): return status as is
};

// Step 16: each top-level parse node traversed into top objects, which are
// built at once; progress counted, a stop request honoured after each.
WalkResult walkTopNodes(VpNodeList *head, const char *localFile, QeWorld *world, QeInstance *inst,
                        VpNodeList *tail) {
    VpNodeList *cursor = head;
    int level = 1;
    // A VRML 1.0 file's root Separator: its children become the top objects.
    if (qePFisRootSeparator(cursor)) {
        cursor = cursor->next;
        level = 2;
    }
    QeTopObjList *lastTail = world->topObjTail;
    VpTopWalk walk;
    for (; cursor && cursor->depth >= 1; cursor = nextTopNode(cursor, level)) {
        if (walk.revisits(cursor)) break;
        int status = qePFtraverseVRML(&cursor, localFile);
        if (status != 0 && stopRequested(inst)) break; // the part built so far stays
        if (status != 0) return {status, false};
        QeTopObjList *firstNew = lastTail ? lastTail->next : world->topObjHead;
        lastTail = world->topObjTail;
        if (!cursor->qeObj) continue;
        QeTopObjList *cell = qePFsrhQeTopObjList(firstNew, cursor->qeObj);
        if (!cell) {
            qeWorldSeam().stopTimeLimit();
            endConstruction(world);
            return {-1, false};
        }
        status = constructFrom(cell, world);
        if (status != 0) return {finishParse(world, tail, status), true};
        if (inst) ++inst->loadProgress;
        if (stopRequested(inst)) break;
    }
    if (!stopRequested(inst)) return {0, false};
    int status = setDefaultNavi(world);
    qePFfinishVRML(tail);
    return {status, true};
}

// Steps 17 to 20: the navigation defaults, the textures, the end of the
// construction and the background.
int finishLoad(QeWorld *world, QeInstance *inst, VpNodeList *tail, int status) {
    if (status == 0) status = setDefaultNavi(world);
    if (status == 0) {
        int32_t loadTexture = 0;
        qeGetPreference(QE_PREF_LOAD_TEXTURE, &loadTexture);
        const int pending = qeWorldSeam().pendingTextureCount();
        if (inst) inst->loadPendingTextures = pending;
        if (loadTexture == 1) {
            if (inst) inst->loadPhase = 2, inst->loadProgress = 0;
            qeWorldSeam().loadAllPendingTextures();
        }
    }
    if (inst) inst->loadPhase = 3;
    qePFfinishVRML(tail);
    qeWorldSeam().stopTimeLimit();
    if (!endConstruction(world)) status = -1;
    qeSetCriticalSection(1);
    qeWorldSeam().setWorldBackground(world);
    qeSetCriticalSection(0);
    return status;
}

// Steps 5 to 20, with the time limit running.
int loadParsed(QeUrlHash *entry, QeWorld *world, QeInstance *inst) {
    const char *found = qePFlocalFileOf(entry);
    if (!found) return -1;
    const std::string localFile = found;
    if (stopRequested(inst)) return 0;
    qePFstartInstanceBudget(localFile.c_str());
    int status = qePFinitVRML(entry, world);
    if (status != 0) return status;
    status = qePFparseVRML(localFile.c_str(), world);
    // A failed parse has finished itself; a successful one leaves its context
    // open until it is finished here, even when it yielded no node.
    const bool open = status == 0;
    if (status == 0) status = qePFsetDefaultWorld(world);
    VpNodeList *head = qePFgetTopVpNodeList();
    VpNodeList *tail = qePFgetLastVpNodeList();
    if (stopRequested(inst)) {
        status = setDefaultNavi(world);
        if (open) qePFfinishVRML(tail);
        return status;
    }
    if (status == -11) return loadBody(localFile.c_str(), world);
    if (!head && status == 0) {
        // A header alone, or comments: an empty world, loaded as one. Nodes
        // that were all skipped leave a world of which nothing was built.
        qeGFmessageLog(6);
        world->emptyFile = qePFskippedNodeCount() == 0 ? 1 : 0;
        return finishLoad(world, inst, tail, 0);
    }
    if (!head) {
        qeGFmessageLog(6);
        qePFsetDefaultWorldNavi(world);
        if (open) qePFfinishVRML(tail);
        return -1;
    }
    if (status != 0) {
        if (!open) return status;
        return finishParse(world, tail, status);
    }
    if (inst) {
        inst->loadTotal = qePFgetNumTopObjs(head);
        inst->loadPhase = 1;
    }
    WalkResult walk = walkTopNodes(head, localFile.c_str(), world, inst, tail);
    if (walk.ended) return walk.status;
    return finishLoad(world, inst, tail, walk.status);
}

} // namespace

int qeConstructWorldIncremental(QeUrlHash *entry, QeWorld *world) {
    QeInstance *inst = qeGetCurrentInstance();
    zeroLoadWords(inst);
    int status = -5;
    // A standard container that runs out of memory throws: the load ends as
    // out of memory instead of ending the process.
    try {
        status = new_constructWorldIncremental(entry, world);
    } catch (const std::bad_alloc &) {
        qeWorldSeam().stopTimeLimit();
        qeLogWarning("%s: out of memory; the world is left as far as it was built.", kLoad);
    }
    zeroLoadWords(inst);
    return status;
}

int new_constructWorldIncremental(QeUrlHash *entry, QeWorld *world) {
    QeInstance *inst = qeGetCurrentInstance();
    QeId start = -9999, end = -1;
    int status = qeSetupIdCounter(&start, &end, 0);
    if (status != 0) {
        qeFatalError("%s: qeSetupIdCounter( ) fails to initialize QeId.", kLoad);
        return status;
    }
    status = qeWorldSeam().beforeIncrementalLoading(world);
    if (status != 0) {
        qeFatalError("%s: qeRenderBeforeIncrementalLoading( ) failed.", kLoad);
        return status;
    }
    qeWorldSeam().startTimeLimit();
    qePFinitWWWInlineList();
    qePFresetKinFile();
    status = loadParsed(entry, world, inst);
    qeWorldSeam().stopTimeLimit();
    return status;
}

int qeConstructWorld(QeUrlHash *entry, QeWorld *world) {
    QeId start = -9999, end = -1;
    int status = qeSetupIdCounter(&start, &end, 0);
    if (status != 0) {
        qeFatalError("%s: qeSetupIdCounter( ) fails to initialize QeId.", "qeConstructWorld");
        return status;
    }
    status = qePFinWorldVRML(entry, world, 1);
    if (status == 0) status = qeReinitViewerWorld(world);
    if (status == 0) qeWorldSeam().setWorldBackground(world);
    return status;
}

QeUrlHash *qeRuntimeFileEntry(QeWorld *world, const char *name, std::string *path) {
    path->clear();
    // The folder and name are bounded by the buffer: a longer path is refused
    // rather than cut to the name of another file.
    char folder[256];
    if (qeMFgetTzDirName(6, folder, sizeof folder) == 0) return nullptr;
    *path = std::string(folder) + name;
    if (path->size() >= sizeof folder || access(path->c_str(), R_OK) != 0) return nullptr;
    // The installation's own file, named with its local file: it is no request
    // of the world, which may come from the network and read no local file.
    const char *url = qePathToFileUrl(path->c_str());
    return url && world->urlHash ? qeNewUrlHashEntry(world->urlHash, url, path->c_str(),
                                                     QE_MIME_WRL, QE_URL_NO_BASE)
                                 : nullptr;
}

int qeAddPersonToWorld(QeWorld *world) {
    std::string path;
    QeUrlHash *entry = qeRuntimeFileEntry(world, "person.wrl", &path);
    if (!entry) {
        if (path.empty())
            qeFatalError("qeMFgetTzDirName: error");
        else
            qeFatalError("qeAddPersonToWorld: can not read file %s", path.c_str());
        return -1;
    }
    QeObj *camera = nullptr;
    QeTopObjList *cell = qePFinCameraVRML(world, entry, &camera);
    if (!cell) return -1;
    world->personRoot = cell->obj;
    qeAddPersonObjToViewer(cell->obj);
    if (!camera) {
        qeFatalError("qeAddPersonToWorld: person file %s has no camera", path.c_str());
        return -1;
    }
    if (qeGFbindFirstCamera(world, camera) != 0) {
        qeFatalError("qeAddPersonToWorld: fail to bind the person eye.");
        return -1;
    }
    return 0;
}

int qeAddPersonObjToViewer(QeObj *obj) {
    qeAddObjToViewer(obj);
    RenderLock lock;
    qeWorldSeam().setObjShapeState(obj, 0);
    return 0;
}

// ---- renderer calls ----

int qeAddObjToViewer(QeObj *obj) {
    QeWorld *world = obj ? obj->node.world : nullptr;
    if (!world) return -1;
    RenderLock lock;
    const QeWorldSeam &seam = qeWorldSeam();
    if (seam.beginConstruction(world) != 0) return -1;
    if (qeObjSeam().renderConstructPartInViewer(obj) != 0) return -1;
    return seam.endConstruction(world) != 0 ? -1 : 0;
}

int qeRemoveObjFromViewer(QeObj *obj) {
    if (!obj) return -1;
    QeWorld *world = obj->node.world;
    RenderLock lock;
    if (world && qeWorldSeam().beginConstruction(world) != 0) return -1;
    int status = qeObjSeam().renderDestructPartInViewer(obj);
    if (world && qeWorldSeam().endConstruction(world) != 0) status = -1;
    return status != 0 ? -1 : 0;
}

int qeReinitViewerWorld(QeWorld *world) {
    RenderLock lock;
    if (qeWorldSeam().reinitWorld(world) != 0) return -1;
    return qeWorldSeam().endConstruction(world) != 0 ? -1 : 0;
}

int qeShowWorld(QeWorld *world) {
    RenderLock lock;
    return qeWorldSeam().showWorld(world);
}

int qeShowWorldOverlays(QeWorld *world) {
    RenderLock lock;
    return qeWorldSeam().showOverlays(world);
}

int qeGetWindowPosOfPoint(QeWorld *world, const QeSFVec3f *point, int *x, int *y, int *visible) {
    if (!world || !point || !x || !y || !visible) return -1;
    *visible = 0;
    RenderLock lock;
    return qeWorldSeam().projectPoint(world, point, x, y, visible);
}

int qeTurnOnQeObj(QeObj *obj) {
    RenderLock lock;
    qeWorldSeam().setObjState(obj, 1);
    return 0;
}

int qeTurnOffQeObj(QeObj *obj) {
    RenderLock lock;
    qeWorldSeam().setObjState(obj, 0);
    return 0;
}

int qeVideoNextFrame(QeObj *obj) {
    RenderLock lock;
    return qeWorldSeam().videoNextFrame(obj);
}

int qeVideoSetFrame(QeObj *obj, int frame) {
    RenderLock lock;
    return qeWorldSeam().videoSetFrame(obj, frame);
}

int qeSetObjTexture(QeObj *obj) {
    RenderLock lock;
    return qeWorldSeam().setObjTexture(obj);
}

int qeSetTexture(QeLeaf *leaf) {
    qeLogWarning("qeSetTexture : this function is obsolete. Use qeSetObjTexture.");
    return leaf ? qeSetObjTexture(leaf->owner) : -1;
}

int qeSetLeafTexture(QeLeaf *leaf) {
    RenderLock lock;
    return qeWorldSeam().setLeafTexture(leaf);
}

int qeSetBoundingBoxInViewer(QeObj *obj) {
    RenderLock lock;
    return qeWorldSeam().setBoundingBox(obj);
}

int qeDeleteBoundingBoxInViewer(QeObj *obj) {
    RenderLock lock;
    return qeWorldSeam().deleteBoundingBox(obj);
}

void qeSetLeafDrawMode(QeLeaf *leaf, int mode) {
    RenderLock lock;
    qeWorldSeam().setLeafDrawMode(leaf, mode);
}

void qeSetObjDrawMode(QeObj *obj, int mode) {
    RenderLock lock;
    qeWorldSeam().setObjDrawMode(obj, mode);
}

float qeGetWorldCountRatio(QeWorld *world) {
    RenderLock lock;
    return qeWorldSeam().worldCountRatio(world);
}

int qeCloseViewer() {
    RenderLock lock;
    return qeWorldSeam().closeViewer();
}

int qeGetMovieFormat(QeUrlHash *entry, int *width, int *height, int *frames, int *format,
                     QeUrlHash **out) {
    return qeWorldSeam().movieFormat(entry, width, height, frames, format, out);
}

int qeReplaceObjContents(QeUrlHash *entry, QeObj *obj) {
    if (!entry || !obj) return -1;
    if (qeRemoveObjFromViewer(obj) != 0) return -1;
    if (qePFinQeObjVRML(entry, obj) != 0) return -1;
    return qeAddObjToViewer(obj);
}

// ---- the Switch's choice ----

namespace {

QeObj *firstChild(const QeObj *obj) {
    return obj->child.head ? obj->child.head->obj : nullptr;
}

} // namespace

void qeRegisterObjectQueries() {
    QeAttrSeam attr = qeAttrSeam();
    attr.isVisible = qeIsVisible;
    attr.isSolid = qeIsSolid;
    qeSetAttrSeam(&attr);
}

int qeSetSwitchObjNo(QeObj *obj, int choice) {
    if (!obj || !obj->child.head) return -1;
    if (obj->node.vrmlType != qeGEvrmlSwitch) return qeSetSwitchObjNo(firstChild(obj), choice);
    RenderLock lock;
    auto *word = static_cast<int32_t *>(qeGetObjExtension(obj, QE_EXT_WHICH_CHILD));
    if (word && *word == choice) return 0;
    if (!word) {
        word = static_cast<int32_t *>(qeMalloc(sizeof(int32_t)));
        if (!word) return -5;
        *word = choice;
        if (qeRegisterObjExtension(obj, QE_EXT_WHICH_CHILD, word) != 0) {
            qeFree(word);
            return -1;
        }
    }
    *word = choice;
    // A hidden Switch keeps the choice; showing it shows the chosen child.
    if (!(obj->obj_flags & QE_OBJ_VISIBLE)) return 0;
    // -3 on a VRML 1.0 Switch shows every child.
    const bool all = obj->node.versionType == 2 && choice == -3;
    int i = 0;
    for (QeObjCell *c = obj->child.head; c; c = c->next, ++i)
        qeWorldSeam().setObjState(c->obj, all || i == choice ? 1 : 0);
    return 0;
}
