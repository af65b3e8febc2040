// rftransfer.cpp: the transferred-object list, posing clumps and lights, and picking.
#include "rftransfer.h"

#include "camera.h"
#include "message.h"
#include "objext.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qethread.h"
#include "rfcamera.h"
#include "rfrecord.h"
#include "world.h"

#include <cmath>
#include <mutex>

namespace {

// Keeps a per-world list of moved objects and, when it is flushed, poses the clumps and lights of
// each listed object and its descendants from their current matrices. Queueing clears
// QE_OBJ_RENDERED down the tree and posing sets it again, so the flag tells whether an object has
// been posed since it was last queued. Picking casts into the same scene under the same lock,
// steps past an object's own box wire, and turns the hit into object, element, distance and
// normal. The registered pick-box test is shared by all worlds.
QePickBoxTest pickBoxTest = nullptr; // the objects met by their whole pick box

// Whether the pick meets the clump's object anywhere in its pick box.
bool takesPickBox(RwClump *clump) {
    // Relies on the clump's data pointer being its owning QeObj; a clump without one, or no
    // registered test, gives false.
    auto *obj = static_cast<QeObj *>(RwGetClumpData(clump));
    return obj && pickBoxTest && pickBoxTest(obj) != 0;
}

// Holds the program-wide render lock for a scope.
struct RenderLock {
    RenderLock() { qeLockRender(); }
    ~RenderLock() { qeUnlockRender(); }
    // A copy would unlock a second time when it went out of scope.
    RenderLock(const RenderLock &) = delete;
    RenderLock &operator=(const RenderLock &) = delete;
};

// Clears the whole subtree, because posing an object poses its descendants too.
void clearTransferred(QeObj *obj) {
    obj->obj_flags &= ~QE_OBJ_RENDERED;
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj) clearTransferred(c->obj);
}

bool isShapeType(int t) { return t >= QE_LEAF_ASCII_TEXT && t <= QE_LEAF_EXTRUSION; }

// The element of a pick by the object's first leaf; false for a leaf that
// cannot be picked.
bool pickElement(const QeObj *obj, const RwPickRecord &rec, void **element) {
    // An object without leaves gets type 0. The tests below compare enum ranges, so they depend on
    // the order of the QE_LEAF values.
    const int type = obj->leaf ? obj->leaf->type : 0;
    if (type >= QE_LEAF_ASCII_TEXT && type <= QE_LEAF_CYLINDER_TOP)
        *element = reinterpret_cast<void *>(RwGetClumpTag(rec.clump));
    else if (type == QE_LEAF_FACE)
        *element = RwGetPolygonData(rec.polygon);
    else if (type == QE_LEAF_SPHERE || type == QE_LEAF_ELEVATION_GRID || type == QE_LEAF_EXTRUSION)
        *element = obj->leaf;
    else
        return false;
    return true;
}

// Picks again with the object's box wire out of the scene, so that the wire
// is never what is picked. 0, -1 or -7.
int pickBehindBox(RwScene *scene, RwClump *box, int x, int y, RwCamera *camera, RwPickRecord *rec) {
    if (!RwRemoveClumpFromScene(box)) {
        qeFatalError("%s : %s", "qePickupQeShape()", "cannot set clump state");
        return -1;
    }
    // The outcome is held rather than returned at once: the wire must go back into the scene even
    // when the pick fails.
    const bool picked = RwPickScene(scene, x, y, camera, rec, takesPickBox) != nullptr;
    if (!picked) qeFatalError("%s : %s", "qePickupQeShape", "RwPickScene failed");
    if (!RwAddClumpToScene(scene, box)) {
        qeFatalError("%s : %s", "qePickupQeShape", "cannot set clump state");
        return -1;
    }
    if (!picked) return -1;
    // A miss here means that only the wire was under the point, so the caller reports -7 as for
    // empty space.
    return rec->type == RW_PICK_NOTHING ? -7 : 0;
}

// The picked polygon's normal in world coordinates, turned towards the viewer.
void pickNormal(RwCamera *camera, const RwPickRecord &rec, QePickResult *result) {
    RwV3d n{};
    // Stays 0 on every early return, so a pick without a usable normal still succeeds.
    result->normalValid = 0;
    if (!RwGetPolygonNormal(rec.polygon, &n)) return;
    RwNormalize(&n);
    RwClump *owner = RwGetPolygonClump(rec.polygon);
    RwMatrix *m = RwPushScratchMatrix();
    if (!m) return;
    // The polygon's own clump supplies the matrix where there is one, since the normal is in that
    // clump's coordinates; the picked clump is the fallback.
    if (RwGetClumpLTM(owner ? owner : rec.clump, m)) {
        RwV3d w{};
        RwTransformVector(&w, &n, m);
        RwNormalize(&w);
        RwV3d at{};
        RwGetCameraLookAt(camera, &at);
        // A normal pointing the same way as the camera looks faces away from it. Looking along (0,
        // 0, -1), a normal of (0, 0, -1) gives a dot product of 1 and is turned to (0, 0, 1).
        if (w.x * at.x + w.y * at.y + w.z * at.z > 0) w = {-w.x, -w.y, -w.z};
        result->normal = {w.x, w.y, w.z};
        result->normalValid = 1;
    }
    // Pairs with the push above, whether or not the matrix could be read.
    RwPopScratchMatrix();
}

} // namespace

int qeRenderAddObjToTransferedObjList(QeObj *obj) {
    RenderLock lock;
    clearTransferred(obj);
    qeRenderingStruct *rec = obj->node.world ? obj->node.world->renderingRecord : nullptr;
    if (!rec) {
        qeLogWarning("qeRenderAddObjToTransferedObjList : world->qeRenderingStruct is NULL.");
        return -1;
    }
    // Walks the links rather than the cells, so the loop ends on the null link to fill, be it the
    // head or the last cell's next. Objects keep the order they were queued in, and one already
    // listed returns 0 without a second cell.
    QeTransferCell **end = &rec->transferred;
    for (; *end; end = &(*end)->next)
        if ((*end)->obj == obj) return 0;
    auto *cell = qeNew<QeTransferCell>();
    if (!cell) {
        qeFatalError("%s : %s", "qeRwAddObjToTransferedObjList()", "cannot allocate memory");
        return -5;
    }
    cell->obj = obj;
    *end = cell;
    return 0;
}

int qeRenderRemoveObjFromTransferedObjList(QeObj *obj) {
    RenderLock lock;
    if (obj->obj_flags & QE_OBJ_RENDERED) return 0;
    qeRenderingStruct *rec = obj->node.world ? obj->node.world->renderingRecord : nullptr;
    if (!rec) return 0;
    // Holding the link that points at the cell lets the head be unlinked like any other cell.
    for (QeTransferCell **c = &rec->transferred; *c; c = &(*c)->next) {
        if ((*c)->obj != obj) continue;
        QeTransferCell *gone = *c;
        *c = gone->next;
        qeFree(gone);
        break;
    }
    return 0;
}

int qeRenderTransferObjList(QeWorld *world) {
    qeRenderingStruct *rec = world->renderingRecord;
    // Poses everything before freeing anything, so a failure leaves the list whole for another
    // flush. The world must have a rendering record here; qeRenderTransferObjListNow checks that
    // for its callers.
    for (QeTransferCell *c = rec->transferred; c; c = c->next)
        if (qeRenderTransferObj(c->obj) != 0) return -1;
    while (QeTransferCell *c = rec->transferred) {
        rec->transferred = c->next;
        qeFree(c);
    }
    return 0;
}

int qeRenderTransferObjListNow(QeWorld *world) {
    RenderLock lock;
    if (!world || !world->renderingRecord) return 0;
    return qeRenderTransferObjList(world);
}

int qeRenderTransferObj(QeObj *obj) {
    obj->obj_flags |= QE_OBJ_RENDERED;
    for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next) {
        // A leaf with nothing built for the renderer has nothing to pose.
        if (!leaf->rendering) continue;
        if (isShapeType(leaf->type))
            qeRenderTransformQeShape(leaf);
        else if (qeIsLightLeaf(leaf))
            qeRenderTransformQeLight(leaf);
        // Cameras are posed every frame.
    }
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj && qeRenderTransferObj(c->obj) != 0) return -1;
    return 0;
}

int qeRenderTransformQeShape(QeLeaf *leaf) {
    static const char *const kName = "qeRenderTransformQeShape()";
    RwClump *clump = qeRwGetLeafClump(leaf);
    if (!clump) return 0;
    return qeRwWithObjectMatrix(leaf->owner, kName, [&](RwMatrix *m) {
        // Replacing the clump's matrix makes posing repeatable: an object at x = 3 that is reached
        // twice, once by itself and once through its parent, stays at 3 and does not go to 6.
        if (RwTransformClump(clump, m, RW_COMBINE_REPLACE)) return 0;
        qeFatalError("%s : %s", kName, "cannot transform clump");
        return -1;
    });
}

int qeRenderTransformQeLight(QeLeaf *leaf) {
    static const char *const kName = "qeRenderTransformQeLight()";
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, leaf->owner);
    // Elements 6 to 8 are the third row of the rotation, the light's own z axis. A light shines
    // along the negated row, so (0, 0, 1) gives the direction (0, 0, -1).
    const float *r2 = &wrt.r.m[6];
    if (r2[0] == 0 && r2[1] == 0 && r2[2] == 0) {
        qeLogWarning("%s : %s", kName, "matrix of Light is wrong");
        // Returns 0 after the warning: a zero row gives no direction, and the light keeps its
        // earlier pose.
        return 0;
    }
    auto *light = static_cast<RwLight *>(leaf->rendering);
    const int type = leaf->type;
    // A directional light takes only a direction, a point light only a position, and a spot light
    // passes through both branches.
    if ((type == QE_LEAF_SPOT_LIGHT || type == QE_LEAF_DIRECTIONAL_LIGHT) &&
        !RwSetLightDirection(light, -r2[0], -r2[1], -r2[2])) {
        qeFatalError("%s : %s", kName, "cannot set light illumination vector");
        return -1;
    }
    if ((type == QE_LEAF_POINT_LIGHT || type == QE_LEAF_SPOT_LIGHT) &&
        !RwSetLightPosition(light, wrt.t.x, wrt.t.y, wrt.t.z)) {
        qeFatalError("%s : %s", kName, "cannot set light position");
        return -1;
    }
    return 0;
}

int qeRenderPoseHeadLight(QeWorld *world, QeObj *eye) {
    QeLeaf *leaf = world && world->headLight ? world->headLight->leaf : nullptr;
    // No eye, no head light or one not yet built is no error; there is just nothing to pose.
    if (!eye || !leaf || !leaf->rendering || !qeIsLightLeaf(leaf)) return 0;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, eye);
    auto *light = static_cast<RwLight *>(leaf->rendering);
    // A camera looks along its own -z: the third row of its rotation, negated.
    const float *z = &wrt.r.m[6];
    if ((leaf->type == QE_LEAF_SPOT_LIGHT || leaf->type == QE_LEAF_DIRECTIONAL_LIGHT) &&
        !RwSetLightDirection(light, -z[0], -z[1], -z[2]))
        return -1;
    if ((leaf->type == QE_LEAF_POINT_LIGHT || leaf->type == QE_LEAF_SPOT_LIGHT) &&
        !RwSetLightPosition(light, wrt.t.x, wrt.t.y, wrt.t.z))
        return -1;
    return 0;
}

RwClump *qeRwGetLeafClump(QeLeaf *leaf) {
    if (!leaf || !leaf->rendering) return nullptr;
    // A face leaf holds a polygon, so its clump is looked up. Other leaves are cast straight to a
    // clump, so light leaves must not be passed in.
    if (leaf->type == QE_LEAF_FACE) return RwGetPolygonClump(static_cast<RwPolygon *>(leaf->rendering));
    return static_cast<RwClump *>(leaf->rendering);
}

int qePickupQeShape(QeWorld *world, int x, int y, QePickResult *result) {
    RenderLock lock;
    RwCamera *camera = qeRwGetCamera(world);
    RwScene *scene = qeRwGetScene(world);
    if (!camera || !scene || !qeRFxyIsInViewport(camera, x, y)) return -1;
    RwPickRecord rec{};
    if (!RwPickScene(scene, x, y, camera, &rec, takesPickBox)) return -1;
    if (rec.type == RW_PICK_NOTHING) return -7;
    auto *obj = static_cast<QeObj *>(RwGetClumpData(rec.clump));
    if (!obj) return -1;
    // The wire's clump leads to the same object as its shape, so only comparing clumps tells that
    // the wire was hit.
    if (auto *box = static_cast<RwClump *>(qeGetObjExtension(obj, QE_EXT_BOUNDING_BOX));
        box && box == rec.clump) {
        if (int status = pickBehindBox(scene, box, x, y, camera, &rec); status != 0) return status;
        // The surface behind the wire may belong to another object, so the owner is read again.
        obj = static_cast<QeObj *>(RwGetClumpData(rec.clump));
        if (!obj) return -1;
    }
    void *element = nullptr;
    if (!pickElement(obj, rec, &element)) {
        qeLogWarning("%s : %s", "qePickupQeShape()", "invalid shape is picked");
        return -1;
    }
    RwV3d eye{};
    RwGetCameraPosition(camera, &eye);
    const double dx = rec.point.x - eye.x, dy = rec.point.y - eye.y, dz = rec.point.z - eye.z;
    *result = QePickResult{};
    result->object = obj;
    result->element = element;
    // With the eye at z = 10 and a hit straight ahead at z = -1, dz is -11 and the distance 11.
    result->distance = float(std::sqrt(dx * dx + dy * dy + dz * dz));
    result->point = {rec.point.x, rec.point.y, rec.point.z};
    result->clump = rec.clump;
    pickNormal(camera, rec, result);
    return 0;
}

void qeRenderSetPickBoxTest(QePickBoxTest test) {
    pickBoxTest = test;
}

QePickBoxTest qeRenderPickBoxTestInForce() {
    return pickBoxTest;
}

int qeRFxyIsInViewport(RwCamera *camera, int x, int y) {
    int x0, y0, w, h;
    if (!RwGetCameraViewport(camera, &x0, &y0, &w, &h)) {
        qeLogWarning("%s : %s ", "qeRFxyIsInViewport()", "cannot camera viewport");
        return 0;
    }
    // The far edges are excluded: a viewport at 0 with width 64 takes x from 0 to 63.
    return x0 <= x && x < x0 + w && y0 <= y && y < y0 + h ? 1 : 0;
}
