// objseam.cpp: the registration point of the services scene objects use, and
// their defaults.
#include "objseam.h"

#include "idcounter.h"
#include "mwattr.h"
#include "mwmvtx.h"
#include "mwshap.h"
#include "mwvertex.h"
#include "qeleaf.h"
#include "texmovie.h"
#include "timeout.h"
#include "urlhash.h"
#include "world.h"

namespace {

// Keeps one table of function pointers, current, through which scene objects call the services
// built over them. It starts as a copy of defaults, whose entries are do-nothing stubs, small
// adapters or functions of this library. qeSetObjSeam goes back to defaults and lays the caller's
// non-null members over them, and qeObjSeam hands out the result. As defaults fills every member
// and a null never replaces one, callers can call through any member without testing it.
int noDrawing(QeObj *) {
    return 0;
}
// Stands in for the members that take an object and return nothing, such as
// clearParentBoundingCube and pause3DMovie.
void nothingFor(QeObj *) {}
const float *noBox(QeObj *) {
    return nullptr;
}
// The id counters and timers are part of this library: in force from the
// start.
void removeObjTimers(QeObj *obj) {
    // The timer functions identify an object by its head node, so this adapter and the next pass
    // the address of node instead of the object.
    qeRemoveTimeOutHandlersOfObj(&obj->node);
}
void visitObjTimers(QeObj *obj, void (*visit)(const QeTimeOutView *, void *), void *arg) {
    qeVisitTimeOutHandlersOfObj(&obj->node, visit, arg);
}
void noRecord(void *) {}
// Without the front end there is no panel to show.
int noActionPanel(void **list, const QeMFString *, QeUrlHash *, uint32_t) {
    *list = nullptr;
    // The status is 0 with a null list, which means success with nothing to show; a nonzero status
    // would be taken for a failure.
    return 0;
}
int noMaterial(QeLeaf *) {
    return 0;
}
// Texture movies and MovieTexture records are part of this library.
void deleteMovie(QeTextureMovie *movie) {
    qeDeleteTextureMovie(movie);
}
int copyMovieTexture(QeMwMovieTexture *dst, const QeMwMovieTexture *src) {
    return qeGFcopyQeMwMovieTexture(dst, src);
}
void deleteColor(QeMwColor *color) {
    qeGFdeleteQeMwColor(color);
}
int noTextureMode(QeObj *, int) {
    return 0;
}
// The leaves are part of this library, so their own deletion is in force
// from the start.
int deleteObjLeaves(QeObj *obj) {
    // qeDeleteAllLeaf is given the chain and not the object, so both ends of the object's list
    // must be cleared here; otherwise leaf and lastLeaf would still point at deleted leaves.
    if (obj->leaf) qeDeleteAllLeaf(obj->leaf);
    obj->leaf = nullptr;
    obj->lastLeaf = nullptr;
    return 0;
}
// Deletion by leaf type (with its refusals) belongs to the geometry records,
// which register it; until then the leaves are let go.
// Without a script language nothing is evaluated: the file is only named in
// the world's cache, as the handlers compare their script files by entry.
QeUrlHash *cacheScriptFile(QeWorld *world, const char *url, int) {
    // Without a world or its URL table there is nowhere to record the file, so the answer is null.
    if (!world || !world->urlHash) return nullptr;
    // A null url is filed under the empty string, the same substitution findCachedScriptFile
    // makes, so both use the same key. The language argument plays no part in it.
    return qeNewUrlHashEntry(world->urlHash, url ? url : "", nullptr, 14, QE_URL_NO_BASE);
}
QeUrlHash *findCachedScriptFile(QeWorld *world, const char *url) {
    return world ? qeFindUrlHashEntry(world->urlHash, url ? url : "") : nullptr;
}
// The old script language answers without running anything; no other runs.
int noScriptLanguage(QeWorld *, int language, int, const char *, QeObj *, QeObjEvent *,
                     const char *, const char *, const char **) {
    // Language 1 answers 0 and any other, for example 2, answers -1. The result pointer is not
    // written, so it still holds whatever the caller put there.
    return language == 1 ? 0 : -1;
}

// A member added to QeObjSeam needs an entry here and one in QE_OBJ_SEAM_MEMBERS. Left out here,
// it would be null and break the rule that every member can be called; left out there, a
// registered function would be ignored without notice. Designated initializers must also follow
// the order in which the struct declares its members.
const QeObjSeam defaults = {
    .removeObjFromViewer = noDrawing,
    .addObjToTransferedObjList = noDrawing,
    .removeObjFromTransferedObjList = noDrawing,
    .deleteBoundingBoxInViewer = noDrawing,
    .clearParentBoundingCube = nothingFor,
    .getBoundingCube = noBox,
    .renderSetMaterial = noMaterial,
    .newQeId = qeNewQeId,
    .removeTimeOutHandlersOfObj = removeObjTimers,
    .visitTimeOutHandlersOfObj = visitObjTimers,
    .unregisterFromCameraTable = nothingFor,
    .pause3DMovie = nothingFor,
    .setObjTextureMovie = nothingFor,
    .deleteTextureMovie = deleteMovie,
    .kinDelete = noDrawing,
    .deleteWWWInline = noRecord,
    .deleteWWWAnchor = noRecord,
    .labelWinDeleteObjLabels = nothingFor,
    .deleteCustomActionPanelList = noRecord,
    .createCustomActionPanelList = noActionPanel,
    .deleteAllLeaf = deleteObjLeaves,
    .deleteLeavesByType = qeGFdeleteLeavesByType,
    .copyLeaves = qeGFcopyLeaves,
    .dumpLeaves = qeDumpLeaves,
    .detachAttrNode = qeGFdetachAttrNodeInSlot,
    .deleteMwColor = deleteColor,
    .loadScriptFile = cacheScriptFile,
    .findScriptFile = findCachedScriptFile,
    .scriptCallHandler = noScriptLanguage,
    .clearBoundingCube = nothingFor,
    .setCoordIFS = noDrawing,
    .setCoordILS = noDrawing,
    .setPScoord = noDrawing,
    .setObjTextureMap = noDrawing,
    .setObjTextureMapEx = noTextureMode,
    .setObjTextureCoord = noDrawing,
    .renderDestructPartInViewer = noDrawing,
    .renderConstructPartInViewer = noDrawing,
    .rwSetAsciiText = noDrawing,
    .copyQeMwMovieTexture = copyMovieTexture,
};
// A separate copy, so that registering functions never alters defaults and they can be restored at
// any time. It is usable before anything has been registered.
QeObjSeam current = defaults;

// Every member, for taking the registered ones over.
#define QE_OBJ_SEAM_MEMBERS(X)                                                                     \
    X(removeObjFromViewer)                                                                         \
    X(addObjToTransferedObjList)                                                                   \
    X(removeObjFromTransferedObjList)                                                              \
    X(deleteBoundingBoxInViewer)                                                                   \
    X(clearParentBoundingCube)                                                                     \
    X(getBoundingCube)                                                                             \
    X(renderSetMaterial)                                                                           \
    X(newQeId)                                                                                     \
    X(removeTimeOutHandlersOfObj)                                                                  \
    X(visitTimeOutHandlersOfObj)                                                                   \
    X(unregisterFromCameraTable)                                                                   \
    X(pause3DMovie)                                                                                \
    X(setObjTextureMovie)                                                                          \
    X(deleteTextureMovie)                                                                          \
    X(kinDelete)                                                                                   \
    X(deleteWWWInline)                                                                             \
    X(deleteWWWAnchor)                                                                             \
    X(labelWinDeleteObjLabels)                                                                     \
    X(deleteCustomActionPanelList)                                                                 \
    X(createCustomActionPanelList)                                                                 \
    X(deleteAllLeaf)                                                                               \
    X(deleteLeavesByType)                                                                          \
    X(copyLeaves)                                                                                  \
    X(dumpLeaves)                                                                                  \
    X(detachAttrNode)                                                                              \
    X(deleteMwColor)                                                                               \
    X(loadScriptFile)                                                                              \
    X(findScriptFile)                                                                              \
    X(scriptCallHandler)                                                                           \
    X(clearBoundingCube)                                                                           \
    X(setCoordIFS)                                                                                 \
    X(setCoordILS)                                                                                 \
    X(setPScoord)                                                                                  \
    X(setObjTextureMap)                                                                            \
    X(setObjTextureMapEx)                                                                          \
    X(setObjTextureCoord)                                                                          \
    X(renderDestructPartInViewer)                                                                  \
    X(renderConstructPartInViewer)                                                                 \
    X(rwSetAsciiText)                                                                              \
    X(copyQeMwMovieTexture)

} // namespace

// Registrations replace one another and do not add up: if a first call sets only newQeId and a
// second only kinDelete, newQeId is back at qeNewQeId after the second. The members are copied, so
// the caller's struct need not outlive the call. It must not be the table that qeObjSeam returns,
// because the reset on the first line would wipe it before it is read.
void qeSetObjSeam(const QeObjSeam *seam) {
    current = defaults;
    if (!seam) return;
#define QE_TAKE_MEMBER(m)                                                                          \
    if (seam->m) current.m = seam->m;
    // Expands to one test and assignment per member, such as: if (seam->newQeId) current.newQeId =
    // seam->newQeId. A null member thus leaves the default that was just restored.
    QE_OBJ_SEAM_MEMBERS(QE_TAKE_MEMBER)
#undef QE_TAKE_MEMBER
}

// The reference stays valid for the whole run and shows later registrations. A function pointer
// copied out of it does not follow them, so read the member at the time of the call.
const QeObjSeam &qeObjSeam() {
    return current;
}
