// camera.cpp: camera leaves, the camera table with its bind stack, the
// active camera and the camera frame queries.
#include "camera.h"

#include "message.h"
#include "objattr.h"
#include "objchoice.h"
#include "objseam.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qeftime.h"
#include "qelist.h"
#include "qert.h"
#include "qeobj.h"
#include "vrml.h"
#include "world.h"
#include "worldseam.h"

#include <algorithm>
#include <cmath>

namespace {

// Manages the cameras of a world: it makes and frees their leaves, keeps a table of registered
// cameras per world, and answers where a camera is and what it sees. The table's list works as a
// bind stack whose front entry is the bound camera; binding moves an entry to the front and
// unbinding moves it to the end. The active camera is a separate notion: the person's eye, or the
// default camera while no eye is marked. View sizes, viewports and clipping distances come from a
// renderer that has to be installed first.
QeCameraRenderer gRenderer{};

// ---- leaves ----

int deleteOrthographic(QeLeaf *leaf) {
    qeFree(leaf);
    return 0;
}

// A perspective leaf owns its description and its snapshot pixels, so both go before the leaf.
int deletePerspective(QeLeaf *leaf) {
    auto *cam = static_cast<QePerspectiveCamera *>(leaf);
    qeFree(cam->description);
    qeFree(cam->snapshot.pixels);
    qeFree(cam);
    return 0;
}

// The sizes given here are what qeGetLeafSize is asked for when a leaf is made.
void registerLeafTypes() {
    qeRegisterLeafDeleter(QE_LEAF_ORTHOGRAPHIC_CAMERA, deleteOrthographic,
                          sizeof(QeOrthographicCamera));
    qeRegisterLeafDeleter(QE_LEAF_PERSPECTIVE_CAMERA, deletePerspective,
                          sizeof(QePerspectiveCamera));
}

// Leaf and type have to belong together: the memory is as large as the size registered for type,
// and the cast relies on that.
template <class Leaf> Leaf *newCameraLeaf(int type) {
    registerLeafTypes(); // the size comes from the leaf table
    auto *leaf = static_cast<Leaf *>(qeMalloc(qeGetLeafSize(type)));
    if (!leaf) {
        qeFatalError("QeNewOrthographicCamera: QeMalloc failed\n");
        return nullptr;
    }
    leaf->type = type;
    leaf->focalDistance = 5.0f;
    return leaf;
}

// ---- the table's list ----

// The cell whose entry names the camera.
slist *findCell(slist *head, const QeObj *camera) {
    for (slist *c = head; c; c = c->next)
        if (static_cast<QeCameraEntry *>(c->data)->camera == camera) return c;
    return nullptr;
}

// Several entries may share a kind; the one nearest the front is given. A null table counts as an
// empty one.
QeCameraEntry *firstEntryOfKind(const QeCameraTable *table, int id) {
    for (slist *c = table ? table->list : nullptr; c; c = c->next)
        if (auto *e = static_cast<QeCameraEntry *>(c->data); e->id == id) return e;
    return nullptr;
}

QePerspectiveCamera *perspectiveLeaf(const QeObj *obj) {
    return obj && obj->leaf && obj->leaf->type == QE_LEAF_PERSPECTIVE_CAMERA
               ? static_cast<QePerspectiveCamera *>(obj->leaf)
               : nullptr;
}

// Decides whether a camera also goes into the table's viewpoints list: it needs a perspective leaf
// with a description that is not empty.
bool isDescribedViewpoint(const QeObj *obj) {
    const int type = obj->node.vrmlType;
    if (type != qeGEvrmlPerspectiveCamera && type != qeGEvrmlViewpoint) return false;
    const QePerspectiveCamera *leaf = perspectiveLeaf(obj);
    return leaf && leaf->description && leaf->description[0] != '\0';
}

double nowSeconds() {
    QeFtime now{};
    qeGetCurrentFtime(&now);
    // 12 seconds and 250 milliseconds give 12.25; the division is done in double so that the
    // fraction is kept.
    return now.seconds + now.milliseconds / 1000.0;
}

void stampBind(QeObj *camera, int bound) {
    // Only perspective leaves carry a bind time and state; for other cameras this does nothing.
    if (QePerspectiveCamera *leaf = perspectiveLeaf(camera)) {
        leaf->bindTime = nowSeconds();
        leaf->isBound = bound;
    }
}

// The bind and unbind share everything but where the entry goes.
int rebind(QeObj *camera, const char *name, bool bind) {
    // The object is dereferenced right below, so a camera without world or leaf is a caller's
    // error and not a status.
    QE_ASSERT(camera && camera->node.world && camera->leaf);
    QeCameraTable *table = camera->node.world->cameraTable;
    // Found once and kept: after the new link is made the entry stands in the list twice, and a
    // second search could return the new cell instead of the old one.
    slist *cell = table ? findCell(table->list, camera) : nullptr;
    if (!cell) {
        qeLogWarning("%s : the camera is not registered in the camera table.", name);
        return -1;
    }
    auto *entry = static_cast<QeCameraEntry *>(cell->data);
    // Only ordinary cameras move. The entries of the default camera and of the person's eye carry
    // other kinds and are refused.
    if (entry->id != qeWorldCamera && entry->id != qeInactiveCamera) {
        qeLogWarning("%s : ID is invalid for making the camera active.", name);
        return -1;
    }
    // The entry is linked in its new place before the old cell goes, so a
    // failure leaves the table as it was.
    if (!(bind ? qePrependSlist : qeAppendSlist)(&table->list, entry)) {
        qeLogWarning("%s : can not allocate memory.", name);
        return -1;
    }
    qeRemoveSlist(&table->list, &cell);
    // With the default camera D and cameras A and B the list is D, A, B. Binding A gives A, D, B,
    // and binding B gives B, A, D. Unbinding B gives A, D, B, so A is bound again; its kind was
    // left as qeWorldCamera while it lay below B.
    entry->id = bind ? qeWorldCamera : qeInactiveCamera;
    stampBind(camera, bind ? 1 : 0);
    return 0;
}

// One line for a camera the world cannot be seen from: it is left out.
void tellUnusable(const QeObj *camera) {
    qeLogNote("The %s cannot be used: the world is shown without it.",
              qeCameraWords(camera).c_str());
}

void unregisterHook(QeObj *obj) {
    qeUnregisterFromCameraTable(obj);
}

// The camera's world transform; false after the fatal report.
bool cameraFrame(QeObj *camera, const char *message, QeRotateTrans *wrt) {
    if (!qeHasCameraLeaf(camera)) {
        qeFatalError("%s", message);
        return false;
    }
    getQeObjWRT(wrt, camera);
    return true;
}

// The rows of the rotation are the camera's axes in the world: row 0 points right, row 1 up and
// row 2 backwards. Looking ahead is therefore row 2 with sign -1.
void row(const QeRotateTrans &rt, int r, float sign, QeSFVec3f *out) {
    *out = {sign * rt.r.m[3 * r], sign * rt.r.m[3 * r + 1], sign * rt.r.m[3 * r + 2]};
}

double length(const QeSFVec3f &v) {
    // The squares are taken in double, where even the largest float does not overflow.
    return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

QeSFVec3f scaled(const QeSFVec3f &v, double f) {
    return {float(v.x * f), float(v.y * f), float(v.z * f)};
}

QeSFVec3f cross(const QeSFVec3f &a, const QeSFVec3f &b) {
    // Right-handed: (0, 1, 0) with (0, 0, 1) gives (1, 0, 0). The order of the arguments decides
    // the sign.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The four corners of the plane at distance d of a view window (w, h), in
// world coordinates; a parallel view's window is as wide at every distance.
void planeCorners(const QeRotateTrans &m, float w, float h, float d, bool parallel,
                  QeSFVec3f out[4]) {
    // w and h are half sizes at distance 1. With w = 0.5 and d = 10 the corners lie 5 to either
    // side, while a parallel view keeps 0.5.
    const float a = parallel ? w : d * w, b = parallel ? h : d * h;
    // Lower left, lower right, upper right, upper left; z is negative because the camera looks
    // along its -z.
    const QeSFVec3f local[4] = {{-a, -b, -d}, {a, -b, -d}, {a, b, -d}, {-a, b, -d}};
    for (int i = 0; i < 4; ++i)
        qeRTtransformPoint(&m, &local[i], &out[i]);
}

} // namespace

QeCameraRenderer qeCameraRendererInForce() {
    return gRenderer;
}

void qeSetCameraRenderer(const QeCameraRenderer *renderer) {
    gRenderer = renderer ? *renderer : QeCameraRenderer{};
}

void qeInitCameraModule() {
    registerLeafTypes();
    // Each seam is read, changed in the members that belong to cameras and set again, so what
    // others installed in it stays.
    QeWorldSeam world = qeWorldSeam();
    world.setCameraTable = qeSetCameraTableToWorld;
    world.deleteCameraTable = qeDeleteWorldCameraTable;
    qeSetWorldSeam(&world);
    QeObjSeam obj = qeObjSeam();
    obj.unregisterFromCameraTable = unregisterHook;
    qeSetObjSeam(&obj);
    // A script's look-at attribute turns the camera.
    QeAttrSeam attr = qeAttrSeam();
    // Drops the status: a direction that qeSetCameraLookAt refuses just leaves the camera as it
    // was.
    attr.setCameraLookAt = [](QeObj *camera, const QeSFVec3f *direction) {
        qeSetCameraLookAt(camera, direction);
    };
    qeSetAttrSeam(&attr);
}

namespace {

// The frame turn of a camera leaf, null for another leaf.
QeMat3 *frameTurnOf(QeLeaf *leaf) {
    if (!leaf) return nullptr;
    if (leaf->type == QE_LEAF_PERSPECTIVE_CAMERA)
        return &static_cast<QePerspectiveCamera *>(leaf)->frameTurn;
    if (leaf->type == QE_LEAF_ORTHOGRAPHIC_CAMERA)
        return &static_cast<QeOrthographicCamera *>(leaf)->frameTurn;
    return nullptr;
}

} // namespace

// Gives null for no camera, for another kind of leaf and for a leaf without a turn, so callers
// need only one test. The pointer leads into the leaf and lasts only as long as the leaf does.
const QeMat3 *qeGetCameraFrameTurn(const QeObj *camera) {
    const QeMat3 *turn = camera ? frameTurnOf(camera->leaf) : nullptr;
    // A leaf made without one holds zeros, no turn at all.
    if (!turn || std::all_of(turn->m, turn->m + 9, [](float f) { return f == 0; })) return nullptr;
    return turn;
}

void qeSetCameraFrameTurn(QeLeaf *leaf, const QeMat3 *turn) {
    // Does nothing for a leaf that is no camera or for a null turn.
    if (QeMat3 *to = frameTurnOf(leaf); to && turn) *to = *turn;
}

QeOrthographicCamera *QeNewOrthographicCamera() {
    auto *leaf = newCameraLeaf<QeOrthographicCamera>(QE_LEAF_ORTHOGRAPHIC_CAMERA);
    if (leaf) leaf->height = 2.0f;
    return leaf;
}

QePerspectiveCamera *QeNewPerspectiveCamera() {
    auto *leaf = newCameraLeaf<QePerspectiveCamera>(QE_LEAF_PERSPECTIVE_CAMERA);
    if (!leaf) return nullptr;
    // An angle in radians; qeIsUsableHeightAngle accepts values below pi.
    leaf->heightAngle = 0.785398f;
    leaf->position = {0, 0, 1};
    leaf->orientation = {0, 0, 1, 0};
    leaf->jump = 1;
    return leaf;
}

// Gives the world a new table with a default camera of its own, replacing a table it already has.
// A failure on the way frees what was made so far and leaves the world without a table.
int qeSetCameraTableToWorld(QeWorld *world) {
    static const char *const kName = "qeSetCameraTableToWorld()";
    if (!world) {
        qeFatalError("%s : %s", kName, "pointer to world is NULL");
        return -1;
    }
    if (QeCameraTable *old = world->cameraTable) {
        qeLogWarning("%s : %s", kName, "camera table is already exists");
        world->cameraTable = nullptr; // its default camera must not find it while it goes
        qeDeleteCameraTable(old);
    }
    auto *table = qeNew<QeCameraTable>();
    if (!table) {
        qeLogWarning("%s : %s", kName, "cannot allocate memory");
        return -5;
    }
    QeObj *camera = nullptr;
    if (int status = qeNewQeObj(world, &camera, 1); status != 0) {
        qeFree(table);
        return status;
    }
    QePerspectiveCamera *leaf = QeNewPerspectiveCamera();
    camera->node.comment[1] = qeStrdup("DEFALUT_CAMERA");
    if (!leaf || !camera->node.comment[1]) {
        // The leaf is not attached to the camera yet, so freeing the tree would not reach it and
        // it has to go separately.
        qeFree(leaf);
        qeFreeQeObjTree(camera);
        qeFree(table);
        return -1;
    }
    camera->node.vrmlType = qeGEvrmlPerspectiveCamera;
    QeRotateTrans rt{};
    qeMat3identity(&rt.r);
    rt.t = {0, 0, 10};
    setQeObjRT(camera, &rt);
    qeAddLeaf(camera, 0, leaf);
    table->pDefaultCamera = camera;
    // Has to be set before registering: qeReginsterToCameraTable makes a table for a world without
    // one and would call back into this function without end.
    world->cameraTable = table;
    return qeReginsterToCameraTable(camera, qeDefaultCamera);
}

int qeDeleteCameraTable(QeCameraTable *table) {
    if (!table) return 0;
    // Frees the entries but not the cameras they name; those belong to their world, except the
    // default camera handled below.
    qeFreeSlist(&table->list, [](void *e) { qeGFdeleteQeCameraEntry(static_cast<QeCameraEntry *>(e)); });
    // This list holds cameras directly and does not own them, so only its cells go.
    qeFreeSlist(&table->viewpoints, nullptr);
    QeObj *camera = table->pDefaultCamera;
    table->pDefaultCamera = nullptr;
    if (camera) {
        // Neither a top object nor a child: nothing lists it but the table.
        camera->parent = nullptr;
        // The viewer has to let go of the object before its memory is freed.
        qeObjSeam().removeObjFromViewer(camera);
        qeFreeQeObjTree(camera);
    }
    qeFree(table);
    return 0;
}

int qeDeleteWorldCameraTable(QeWorld *world) {
    if (!world) return 0;
    QeCameraTable *table = world->cameraTable;
    // Detached first, so that a camera that unregisters during the deletion finds no table instead
    // of one half taken down.
    world->cameraTable = nullptr;
    return qeDeleteCameraTable(table);
}

QeCameraEntry *qeGFnewQeCameraEntry(int id, QeObj *camera) {
    auto *entry = qeNew<QeCameraEntry>();
    if (!entry) {
        qeFatalError("%s : %s", "qeGFnewQeCameraEntry()", "cannot allocate memory");
        return nullptr;
    }
    entry->id = id;
    // The entry only refers to the camera and does not own it, so a camera has to be unregistered
    // before it goes.
    entry->camera = camera;
    return entry;
}

int qeGFdeleteQeCameraEntry(QeCameraEntry *entry) {
    if (!entry) {
        qeLogWarning("%s : %s", "qeGFdeleteQeCameraEntry()", "QeCameraEntry is null.");
        return -1;
    }
    qeFree(entry);
    return 0;
}

int qeReginsterToCameraTable(QeObj *camera, int id) {
    if (!camera || !camera->node.world) {
        qeFatalError("%s : %s", "qeReginsterToCameraTable()", "NULL obj or pointer to world is NULL");
        return -1;
    }
    QeWorld *world = camera->node.world;
    // The first camera registered for a world brings its table into being, default camera
    // included; the default therefore stands ahead of it in the list.
    if (!world->cameraTable)
        if (int status = qeSetCameraTableToWorld(world); status != 0) return status;
    QeCameraTable *table = world->cameraTable;
    // A second registration is refused with -1. Two cells for one camera would leave one behind
    // when it is unregistered or moved.
    if (findCell(table->list, camera)) return -1;
    QeCameraEntry *entry = qeGFnewQeCameraEntry(id, camera);
    if (!entry) return -5;
    if (!qeAppendSlist(&table->list, entry)) {
        // The list did not take the entry, so it is still owned here.
        qeGFdeleteQeCameraEntry(entry);
        return -5;
    }
    // Judged at this moment only: leaf and description have to be in place before the camera is
    // registered.
    if (isDescribedViewpoint(camera) && !qeAppendSlist(&table->viewpoints, camera)) return -5;
    return 0;
}

int qeUnregisterFromCameraTable(QeObj *camera) {
    if (!camera || !camera->node.world) {
        qeFatalError("%s : %s", "qeReginsterToCameraTable()", "NULL obj or pointer to world is NULL");
        return -1;
    }
    // Without a table there is nothing to remove; making one here would leave
    // a fresh table behind on a world whose table already went.
    QeCameraTable *table = camera->node.world->cameraTable;
    slist *cell = table ? findCell(table->list, camera) : nullptr;
    if (!cell) return -1;
    // Read while the cell still exists; the entry is freed only after the list has let go of it.
    QeCameraEntry *entry = static_cast<QeCameraEntry *>(cell->data);
    qeRemoveSlist(&table->list, &cell);
    qeGFdeleteQeCameraEntry(entry);
    slist *viewpoint = nullptr;
    // A camera without a description is not in this list, so not finding it is normal.
    if (qeFindSlist(table->viewpoints, camera, nullptr, &viewpoint))
        qeRemoveSlist(&table->viewpoints, &viewpoint);
    return 0;
}

int qeGFbindCamera(QeObj *camera) {
    // A camera the world cannot be seen from is no view to go to.
    if (!qeIsUsableCameraFrame(camera)) {
        tellUnusable(camera);
        return -1;
    }
    return rebind(camera, "qeGFbindCamera", true);
}

int qeGFunbindCamera(QeObj *camera) {
    // Makes no test of the frame, unlike binding, so a camera whose frame went bad after it was
    // bound can still be unbound.
    return rebind(camera, "qeGFunbindCamera", false);
}

// Gives the camera object behind the front entry. That entry may name a Switch instead of a
// camera, and then the child the Switch shows is taken. Null means that nothing is chosen there.
QeObj *qeGetBoundCamera(QeWorld *world) {
    QE_ASSERT(world && world->cameraTable && world->cameraTable->list);
    const auto *head = static_cast<QeCameraEntry *>(world->cameraTable->list->data);
    // The front has to be a bound or the default camera. A caller that cannot promise this uses
    // qeFindBoundCamera.
    QE_ASSERT(head->id == qeWorldCamera || head->id == qeDefaultCamera);
    QeObj *obj = head->camera;
    if (qeHasCameraLeaf(obj)) return obj;
    if (obj->node.vrmlType != qeGEvrmlSwitch || !obj->child.head) return nullptr;
    // A choice of 1 gives the second child. With QE_CHOICE_ALL_V1 the first child whose
    // versionType is 2 is taken as well.
    const int choice = qeGetSwitchObjNo(obj);
    if (choice == QE_CHOICE_NONE) return nullptr;
    QeObjCell *cursor = obj->child.head;
    for (int i = 0; QeObj *child = qeNextQeObjInList(&cursor); ++i)
        if (i == choice || (choice == QE_CHOICE_ALL_V1 && child->node.versionType == 2))
            return child;
    return nullptr;
}

// Tests what qeGetBoundCamera asserts and gives null instead of stopping, for callers that may
// come before the table is filled.
QeObj *qeFindBoundCamera(QeWorld *world) {
    const QeCameraTable *table = world ? world->cameraTable : nullptr;
    if (!table || !table->list || !table->list->data) return nullptr;
    const int id = static_cast<const QeCameraEntry *>(table->list->data)->id;
    return id == qeWorldCamera || id == qeDefaultCamera ? qeGetBoundCamera(world) : nullptr;
}

QeObj *qeGetPersonEyeCamera(QeWorld *world) {
    const QeCameraEntry *eye = firstEntryOfKind(world ? world->cameraTable : nullptr, qePersonCamera);
    return eye ? eye->camera : nullptr;
}

// Does not look at the bound camera: binding alone does not change what this returns.
QeObj *qeGetActiveCamera(QeWorld *world) {
    QE_ASSERT(world);
    if (QeObj *eye = qeGetPersonEyeCamera(world)) return eye;
    return world->cameraTable ? world->cameraTable->pDefaultCamera : nullptr;
}

int qeGFbindFirstCamera(QeWorld *world, QeObj *eye) {
    QE_ASSERT(world && eye);
    QeCameraTable *table = world->cameraTable;
    slist *eyeCell = table ? findCell(table->list, eye) : nullptr;
    if (eyeCell)
        static_cast<QeCameraEntry *>(eyeCell->data)->id = qePersonCamera;
    else
        qeLogWarning("%s : person's eye is not registered.", "qeGFbindFirstCamera");
    for (slist *c = table ? table->list : nullptr; c; c = c->next) {
        const auto *entry = static_cast<const QeCameraEntry *>(c->data);
        // The kind also passes over the eye, which was just marked, and the default camera.
        if (entry->id != qeInactiveCamera) continue;
        QeObj *camera = entry->camera;
        if (!qeIsUsableCameraFrame(camera)) {
            tellUnusable(camera); // the world is entered as without it
            // With D, A, B in the list and A unusable, A is reported and B is bound.
            continue;
        }
        qeGFbindCamera(camera);
        getQeObjWRT(&world->eyeRT, camera);
        // Leaves at once, also because binding has just moved the entry and removed the cell that
        // c points to; stepping on from c would read freed memory.
        return 0;
    }
    // No camera fit to bind is no failure: the front entry stays as it was.
    return 0;
}

bool qeIsUsableCameraPosition(const QeSFVec3f *p) {
    const auto near = [](float v) {
        // isfinite turns away NaN and infinity, and the limit holds for each coordinate and not
        // for the distance from the origin.
        return std::isfinite(v) && std::fabs(v) <= QE_CAMERA_FARTHEST;
    };
    return near(p->x) && near(p->y) && near(p->z);
}

bool qeIsUsableCameraOrientation(const QeSFRotation *orientation) {
    QeRotateTrans turn;
    // Converts the rotation and judges the result, which also catches finite inputs whose
    // conversion does not stay finite.
    qeGFconvQeSFRotationToQeRotateTrans(orientation, &turn);
    return qeRTisFinite(&turn);
}

bool qeIsUsableHeightAngle(float angle) {
    // NaN fails both comparisons and is refused. Pi itself is excluded, since the tangent of half
    // the angle has no finite value there.
    return angle >= QE_CAMERA_NARROWEST && angle < float(M_PI);
}

bool qeIsUsableViewHeight(float height) {
    // The two comparisons also turn away NaN and infinity, without a test of their own.
    return height >= QE_CAMERA_NARROWEST && height <= QE_CAMERA_FARTHEST;
}

bool qeIsUsableCameraDistance(float distance) {
    // Zero and negative distances pass; only NaN and infinity do not.
    return std::isfinite(distance);
}

bool qeIsUsableCameraFrame(QeObj *camera) {
    if (!camera) return false;
    QeRotateTrans wrt;
    // The world transform is judged, so a bad scale or position in a parent group makes the camera
    // unusable too.
    getQeObjWRT(&wrt, camera);
    return qeRTisFinite(&wrt) && qeIsUsableCameraPosition(&wrt.t);
}

std::string qeCameraWords(const QeObj *camera) {
    const QeNode &node = camera->node;
    // A Viewpoint is made a perspective camera as it is read; its dialect tells it apart.
    const bool viewpoint = node.vrmlType == qeGEvrmlPerspectiveCamera && node.versionType == 1;
    // The name from the file comes first, then "Viewpoint", then the name of the type, and
    // "camera" when none of them gives a text.
    const char *type = node.typeName && *node.typeName ? node.typeName
                       : viewpoint                     ? "Viewpoint"
                                                       : qeGFgetVrmlTypeName(node.vrmlType);
    std::string words = type && *type ? type : "camera";
    if (camera->line > 0) words += " at line " + std::to_string(camera->line);
    return words;
}

int qeGetCameraPosition(QeObj *camera, QeSFVec3f *out) {
    QeRotateTrans wrt;
    if (!cameraFrame(camera, "qeGetCameraPosition: has no camera.", &wrt)) return -1;
    *out = wrt.t;
    return 0;
}

int qeGetCameraLookAt(QeObj *camera, QeSFVec3f *out) {
    QeRotateTrans wrt;
    if (!cameraFrame(camera, "qeGetCameraLookAt: has no camera", &wrt)) return -1;
    row(wrt, 2, -1.0f, out);
    return 0;
}

int qeGetCameraLookUp(QeObj *camera, QeSFVec3f *out) {
    QeRotateTrans wrt;
    if (!cameraFrame(camera, "qeGetCameraLookUp: has no camera", &wrt)) return -1;
    row(wrt, 1, 1.0f, out);
    return 0;
}

int qeGetActiveCameraPosition(QeWorld *world, QeSFVec3f *out) {
    QeObj *camera = qeGetActiveCamera(world);
    return camera ? qeGetCameraPosition(camera, out) : -1;
}

int qeGetActiveCameraLookAt(QeWorld *world, QeSFVec3f *out) {
    QeObj *camera = qeGetActiveCamera(world);
    return camera ? qeGetCameraLookAt(camera, out) : -1;
}

int qeGetActiveCameraLookUp(QeWorld *world, QeSFVec3f *out) {
    QeObj *camera = qeGetActiveCamera(world);
    return camera ? qeGetCameraLookUp(camera, out) : -1;
}

// Turns the camera towards a direction given in world coordinates and keeps its position. The
// frame is built anew from the direction and the world's y axis, so any earlier roll is lost.
int qeSetCameraLookAt(QeObj *camera, const QeSFVec3f *direction) {
    const QeSFVec3f up{0, 1, 0};
    const double dl = length(*direction);
    if (dl == 0.0) return -1;
    // The camera looks along its -z, so its z axis is the reversed direction at length 1.
    const QeSFVec3f z = scaled(*direction, -1.0 / dl);
    QeSFVec3f x = cross(up, z);
    // With z at length 1 this is the sine of the angle between the direction and the vertical, and
    // it goes to 0 as the two line up.
    const double xl = length(x);
    if (xl < 1e-6) return -1; // looking straight up or down: no frame, keep the old one
    x = scaled(x, 1.0 / xl);
    // The direction (0, 0, -1) gives z (0, 0, 1), x (1, 0, 0) and y (0, 1, 0): the unturned
    // camera.
    QeSFVec3f y = cross(z, x);
    y = scaled(y, 1.0 / length(y));
    QeRotateTrans m{};
    // Read for the translation; the rotation is overwritten row by row below.
    getQeObjWRT(&m, camera);
    const QeSFVec3f rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        m.r.m[3 * r] = rows[r].x;
        m.r.m[3 * r + 1] = rows[r].y;
        m.r.m[3 * r + 2] = rows[r].z;
    }
    return qeObjectRotateTrans(camera, &m, QE_COORD_WORLD, 0);
}

int qeGetViewVolumeCorners(QeWorld *world, QeSFVec3f nearCorners[4], QeSFVec3f farCorners[4]) {
    QeObj *camera = world ? qeGetActiveCamera(world) : nullptr;
    if (!camera) return -1;
    float w = 0, h = 0, n = 0, f = 0;
    // Each of these gives -1 when the renderer lacks the function, so without a renderer there are
    // no corners.
    if (qeGetCameraViewWindow(camera, &w, &h) != 0 || qeGetCameraNearClipping(camera, &n) != 0 ||
        qeGetCameraFarClipping(camera, &f) != 0)
        return -1;
    QeRotateTrans m;
    getQeObjWRT(&m, camera);
    const bool parallel = qeIsCameraParallel(camera);
    planeCorners(m, w, h, n, parallel, nearCorners);
    planeCorners(m, w, h, f, parallel, farCorners);
    return 0;
}

const QeLeaf *qeGetCameraLens(QeObj *camera) {
    if (!camera || !camera->leaf) return nullptr;
    QeWorld *world = camera->node.world;
    // Only the active camera can borrow another lens; any other camera is seen through its own
    // leaf.
    if (!world || !world->cameraTable || camera != qeGetActiveCamera(world)) return camera->leaf;
    const QeObj *bound = qeFindBoundCamera(world);
    // The person's eye keeps its own leaf even when the bound camera is orthographic. In that case
    // the bound leaf is handed out, so the eye shows the parallel view the world asks for.
    const bool parallel = bound && bound->leaf && bound->leaf->type == QE_LEAF_ORTHOGRAPHIC_CAMERA;
    return parallel ? bound->leaf : camera->leaf;
}

int qeIsCameraParallel(QeObj *camera) {
    const QeLeaf *lens = qeGetCameraLens(camera);
    return lens && lens->type == QE_LEAF_ORTHOGRAPHIC_CAMERA ? 1 : 0;
}

void qeGetCameraRayThrough(QeObj *camera, const QeSFVec3f *viewPoint, QeSFVec3f *from,
                           QeSFVec3f *through) {
    // Works in the camera's own coordinates. Perspective rays all start at the eye and spread,
    // while parallel rays start beside each other: the view point (0.25, 0, -0.5) gives a ray from
    // (0.5, 0, 0) through (0.5, 0, -0.5).
    if (!qeIsCameraParallel(camera)) {
        *from = {0, 0, 0};
        *through = *viewPoint;
        return;
    }
    // The view window is half the view's size, the view plane's point half
    // the way to its edge at distance 0.5.
    *from = {2 * viewPoint->x, 2 * viewPoint->y, 0};
    *through = {from->x, from->y, viewPoint->z};
}

int qeGetCameraRay(QeWorld *world, QeObj *camera, int x, int y, QeSFVec3f *from,
                   QeSFVec3f *through) {
    int vx = 0, vy = 0, w = 0, h = 0;
    float vw = 0, vh = 0;
    if (int status = qeGetViewportRect(world, &vx, &vy, &w, &h)) return status;
    // Both sizes are divisors below.
    if (w <= 0 || h <= 0) return -1;
    if (int status = qeGetCameraViewWindow(camera, &vw, &vh)) return status;
    // Maps a pixel to the plane at distance 0.5, with y turned over because pixel rows count
    // downwards. In a viewport of 200 by 100 at (0, 0) with a window of 2 by 1, pixel (150, 25)
    // gives x = 0.01 * 150 - 1 = 0.5 and y = 0.5 - 0.01 * 25 = 0.25.
    const QeSFVec3f viewPoint{(vw / float(w)) * float(x - vx) - vw / 2,
                              vh / 2 - (vh / float(h)) * float(y - vy), -0.5f};
    qeGetCameraRayThrough(camera, &viewPoint, from, through);
    return 0;
}

int qeShowPersonBody(int mode, float viewParam) {
    QeWorld *world = qeGetCurrentWorld();
    if (!world || !world->personRoot) return -1;
    // Passed on for every mode; only the shape state depends on mode being 1.
    if (gRenderer.setViewParam) gRenderer.setViewParam(viewParam);
    if (mode == 1 && gRenderer.setObjShapeState) gRenderer.setObjShapeState(world->personRoot, 1);
    return 0;
}

int qeHidePersonBody(int mode) {
    QeWorld *world = qeGetCurrentWorld();
    if (!world || !world->personRoot) return -1;
    // The counterpart of the showing, except that the view parameter is not put back. It returns 0
    // even when no renderer is there to act.
    if (mode == 1 && gRenderer.setObjShapeState) gRenderer.setObjShapeState(world->personRoot, 0);
    return 0;
}

int qeSetViewportRect(QeWorld *world, int x, int y, int width, int height) {
    return gRenderer.setViewport ? gRenderer.setViewport(world, x, y, width, height) : -1;
}

int qeGetViewportRect(void *worldOrCamera, int *x, int *y, int *width, int *height) {
    // The pointer is handed on untyped, so the renderer has to tell a world from a camera. Without
    // the function the four outputs stay unwritten.
    return gRenderer.getViewport ? gRenderer.getViewport(worldOrCamera, x, y, width, height) : -1;
}

int qeGetViewportRect2(void *worldOrCamera, int *x, int *y, int *width, int *height) {
    return qeGetViewportRect(worldOrCamera, x, y, width, height);
}

int qeGetCameraViewWindow(QeObj *camera, float *width, float *height) {
    // -1 leaves width and height as they were, so callers have to test the status or set the
    // values beforehand.
    return gRenderer.getCameraViewWindow ? gRenderer.getCameraViewWindow(camera, width, height) : -1;
}

int qeGetActiveCameraViewWindow(QeWorld *world, float *width, float *height) {
    // The renderer has separate functions for the active camera; none of these fall back to the
    // ones that take a camera.
    return gRenderer.getActiveCameraViewWindow
               ? gRenderer.getActiveCameraViewWindow(world, width, height)
               : -1;
}

int qeGetCameraNearClipping(QeObj *camera, float *distance) {
    return gRenderer.getCameraNearClipping ? gRenderer.getCameraNearClipping(camera, distance) : -1;
}

int qeGetActiveCameraNearClipping(QeWorld *world, float *distance) {
    return gRenderer.getActiveCameraNearClipping
               ? gRenderer.getActiveCameraNearClipping(world, distance)
               : -1;
}

int qeGetCameraFarClipping(QeObj *camera, float *distance) {
    return gRenderer.getCameraFarClipping ? gRenderer.getCameraFarClipping(camera, distance) : -1;
}

int qeGetActiveCameraFarClipping(QeWorld *world, float *distance) {
    return gRenderer.getActiveCameraFarClipping
               ? gRenderer.getActiveCameraFarClipping(world, distance)
               : -1;
}
