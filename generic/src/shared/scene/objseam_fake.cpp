// objseam_fake.cpp: the recording services of scene objects for tests.
#include "objseam_fake.h"

#include "objext.h"
#include "qealloc.h"
#include "qeleaf.h"

namespace {

// Puts recorders in place of the scene objects' services for as long as a FakeObjSeam lives. The
// constructor sets active and registers the functions below; as plain function pointers they carry
// no context, so they reach the fake's lists and preset answers through active. The destructor
// restores the defaults before clearing active, so no recorder stays registered without a fake
// behind it. Since there is one active pointer and one registered table, tests should keep a
// single fake alive at a time.
FakeObjSeam *active = nullptr;

void note(const char *what, const QeObj *obj) {
    // Only the address is kept, so an entry may outlive its object; compare it, but do not read
    // through it.
    active->calls.push_back({what, obj});
}

int removeObjFromViewer(QeObj *o) {
    note("removeObjFromViewer", o);
    return active->viewerResult;
}
int addObjToTransferedObjList(QeObj *o) {
    note("addObjToTransferedObjList", o);
    return active->queueResult;
}
int removeObjFromTransferedObjList(QeObj *o) {
    note("removeObjFromTransferedObjList", o);
    return 0;
}
int deleteBoundingBoxInViewer(QeObj *o) {
    note("deleteBoundingBoxInViewer", o);
    return 0;
}
void clearParentBoundingCube(QeObj *o) {
    note("clearParentBoundingCube", o);
}
const float *getBoundingCube(QeObj *o) {
    note("getBoundingCube", o);
    return active->boundingCube;
}
int newQeId(QeId *id, int) {
    note("newQeId", nullptr);
    *id = 0;
    // A preset failure wins over the counter, and the id is already 0 by then. With nextId at 5,
    // two calls give 5 and 6; with nextId at 0, the call succeeds but the id stays 0.
    if (active->idStatus != 0) return active->idStatus;
    if (active->nextId != 0) *id = active->nextId++;
    return 0;
}
void removeTimeOutHandlersOfObj(QeObj *o) {
    note("removeTimeOutHandlersOfObj", o);
}
void unregisterFromCameraTable(QeObj *o) {
    note("unregisterFromCameraTable", o);
}
void pause3DMovie(QeObj *o) {
    note("pause3DMovie", o);
}
void setObjTextureMovie(QeObj *o) {
    note("setObjTextureMovie", o);
}
// Frees the kinematic blocks the object still holds, as the kinematic code does.
int kinDelete(QeObj *o) {
    note("kinDelete", o);
    for (QeObjExtension *e = o->extensions; e; e = e->next) {
        // Only the data of these two kinds is freed; the extension itself stays in the list.
        // Clearing data keeps a second call from freeing the block again.
        if ((e->kind == QE_EXT_KIN_BODY || e->kind == QE_EXT_KIN_POSITION) && e->data) {
            active->kinFreed.push_back(e->data);
            qeFree(e->data);
            e->data = nullptr;
        }
    }
    return 0;
}
void freeRecord(void *p) {
    // Serves Inline records, Anchor records and action-panel lists alike, so the list tells which
    // address was freed but not through which member.
    active->recordsFreed.push_back(p);
    qeFree(p);
}
void labelWinDeleteObjLabels(QeObj *o) {
    note("labelWinDeleteObjLabels", o);
}
int deleteLeaves(QeObj *o) {
    note("deleteLeaves", o);
    // A shape leaf's material and texture must be dropped while the leaf still exists, and the
    // casts are valid only after this type check.
    if (o->leaf && qeIsShapeLeaf(o->leaf)) {
        qeDropLeafMaterial(static_cast<QeShapeLeaf *>(o->leaf));
        qeDropLeafTexture(static_cast<QeShapeLeaf *>(o->leaf));
    }
    qeFree(o->leaf);
    o->leaf = o->lastLeaf = nullptr;
    return 0;
}
int copyLeaves(QeObj *dst, const QeObj *src) {
    note("copyLeaves", src);
    // A source without leaves succeeds even when copyLeavesResult is set to a failure. Otherwise
    // the target gets one blank leaf, whatever the source holds; the call is noted with the
    // source, not the target.
    if (!src->leaf) return 0;
    if (active->copyLeavesResult != 0) return active->copyLeavesResult;
    FakeObjSeam::addLeaf(dst);
    return 0;
}
void detachAttrNode(QeObj *o, int) {
    note("detachAttrNode", o);
}
QeUrlHash *loadScriptFile(QeWorld *, const char *url, int) {
    note("loadScriptFile", nullptr);
    // The entry is created on the first request for a url and returned again on later ones. Its
    // url points at the map's own key, so it does not depend on the caller's buffer.
    auto [it, added] = active->scriptFiles.try_emplace(url ? url : "");
    if (added) it->second.url = const_cast<char *>(it->first.c_str());
    return &it->second;
}
QeUrlHash *findScriptFile(QeWorld *, const char *url) {
    // Unlike loading, a lookup adds no entry and is not noted in calls.
    auto it = active->scriptFiles.find(url ? url : "");
    return it == active->scriptFiles.end() ? nullptr : &it->second;
}
int scriptCallHandler(QeWorld *, int, int, const char *function, QeObj *o, QeObjEvent *,
                      const char *, const char *, const char **) {
    note("scriptCallHandler", o);
    active->scriptRuns.emplace_back(function ? function : "");
    return active->scriptResult;
}

// The renderer updates of attribute-node records.
int update(const char *what, QeObj *o) {
    note(what, o);
    // The call is noted before the answer is asked for, so an update that is made to fail still
    // shows in calls. Without an answer function, every update succeeds.
    return active->answer ? active->answer(what, o) : 0;
}
int renderSetMaterial(QeLeaf *leaf) {
    // The leaf is kept in a list of its own because calls records only its owner.
    active->materialLeaves.push_back(leaf);
    return update("renderSetMaterial", leaf->owner);
}
void clearBoundingCube(QeObj *o) {
    note("clearBoundingCube", o);
}
int setCoordIFS(QeObj *o) {
    return update("setCoordIFS", o);
}
int setCoordILS(QeObj *o) {
    return update("setCoordILS", o);
}
int setPScoord(QeObj *o) {
    return update("setPScoord", o);
}
int setObjTextureMap(QeObj *o) {
    return update("setObjTextureMap", o);
}
int setObjTextureMapEx(QeObj *o, int mode) {
    active->textureMapModes.push_back(mode);
    return update("setObjTextureMapEx", o);
}
int setObjTextureCoord(QeObj *o) {
    return update("setObjTextureCoord", o);
}
int renderDestructPartInViewer(QeObj *o) {
    return update("renderDestructPartInViewer", o);
}
int renderConstructPartInViewer(QeObj *o) {
    return update("renderConstructPartInViewer", o);
}
int rwSetAsciiText(QeObj *o) {
    return update("rwSetAsciiText", o);
}
int copyQeMwMovieTexture(QeMwMovieTexture *, const QeMwMovieTexture *) {
    // No fields are copied; a test sees only that the call took place.
    return update("copyQeMwMovieTexture", nullptr);
}

} // namespace

FakeObjSeam::FakeObjSeam() {
    active = this;
    // Members start out null, and those not assigned below, such as dumpLeaves and
    // visitTimeOutHandlersOfObj, therefore keep their defaults.
    QeObjSeam seam{};
    seam.removeObjFromViewer = removeObjFromViewer;
    seam.addObjToTransferedObjList = addObjToTransferedObjList;
    seam.removeObjFromTransferedObjList = removeObjFromTransferedObjList;
    seam.deleteBoundingBoxInViewer = deleteBoundingBoxInViewer;
    seam.clearParentBoundingCube = clearParentBoundingCube;
    seam.getBoundingCube = getBoundingCube;
    seam.newQeId = newQeId;
    seam.removeTimeOutHandlersOfObj = removeTimeOutHandlersOfObj;
    seam.unregisterFromCameraTable = unregisterFromCameraTable;
    seam.pause3DMovie = pause3DMovie;
    seam.setObjTextureMovie = setObjTextureMovie;
    seam.kinDelete = kinDelete;
    seam.deleteWWWInline = freeRecord;
    seam.deleteWWWAnchor = freeRecord;
    seam.labelWinDeleteObjLabels = labelWinDeleteObjLabels;
    seam.deleteCustomActionPanelList = freeRecord;
    // Both ways of deleting leaves share one recorder and appear in calls as "deleteLeaves", so a
    // count covers the two together.
    seam.deleteAllLeaf = deleteLeaves;
    seam.deleteLeavesByType = deleteLeaves;
    seam.copyLeaves = copyLeaves;
    seam.detachAttrNode = detachAttrNode;
    seam.loadScriptFile = loadScriptFile;
    seam.findScriptFile = findScriptFile;
    seam.scriptCallHandler = scriptCallHandler;
    seam.renderSetMaterial = renderSetMaterial;
    seam.clearBoundingCube = clearBoundingCube;
    seam.setCoordIFS = setCoordIFS;
    seam.setCoordILS = setCoordILS;
    seam.setPScoord = setPScoord;
    seam.setObjTextureMap = setObjTextureMap;
    seam.setObjTextureMapEx = setObjTextureMapEx;
    seam.setObjTextureCoord = setObjTextureCoord;
    seam.renderDestructPartInViewer = renderDestructPartInViewer;
    seam.renderConstructPartInViewer = renderConstructPartInViewer;
    seam.rwSetAsciiText = rwSetAsciiText;
    seam.copyQeMwMovieTexture = copyQeMwMovieTexture;
    qeSetObjSeam(&seam);
}

FakeObjSeam::~FakeObjSeam() {
    qeSetObjSeam(nullptr);
    active = nullptr;
}

// A null obj counts the calls of that name for all objects; it does not single out those noted
// with a null object.
int FakeObjSeam::count(const std::string &what, const QeObj *obj) const {
    int n = 0;
    for (const FakeSeamCall &c : calls)
        if (c.what == what && (!obj || c.obj == obj)) ++n;
    return n;
}

// The object should have no leaves yet, because both ends of its list are overwritten. The new
// leaf is released by deleteLeaves or by the owner of the object.
void FakeObjSeam::addLeaf(QeObj *obj) {
    // A whole header of an unknown type, so that the leaf code can read it.
    obj->leaf = qeNew<QeLeaf>();
    obj->lastLeaf = obj->leaf;
}
