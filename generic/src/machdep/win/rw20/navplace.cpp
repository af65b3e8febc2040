// navplace.cpp: placing the person at a pose.
#include "navplace.h"

#include "camera.h"
#include "objtrans.h"
#include "qeobj.h"
#include "qevec.h"

#include <cmath>

namespace {

// Turns the object about the vertical so that it looks along the horizontal
// unit direction h (its -z axis onto h, its y axis up).
void setHeading(QeObj *obj, QeSFVec3f h) {
    const QeMat3 yaw{{-h.z, 0, h.x, 0, 1, 0, -h.x, 0, -h.z}};
    qeObjectRotate(obj, &yaw, QE_COORD_WORLD, 0);
}

} // namespace

int qeNavPlaceObject(QeObj *obj, const QeRotateTrans *pose) {
    QeWorld *world = obj && pose ? obj->node.world : nullptr;
    QeObj *camera = world ? qeGetActiveCamera(world) : nullptr;
    if (!camera) return -1;
    QeRotateTrans objWRT, cameraWRT;
    getQeObjWRT(&objWRT, obj);
    getQeObjWRT(&cameraWRT, camera);
    const QeSFVec3f at{objWRT.t.x - cameraWRT.t.x + pose->t.x,
                       objWRT.t.y - cameraWRT.t.y + pose->t.y,
                       objWRT.t.z - cameraWRT.t.z + pose->t.z};
    qeObjectTranslate(obj, &at, QE_COORD_WORLD, 0);
    const float *r = pose->r.m;
    QeSFVec3f heading{0, 0, -1};
    if (std::fabs(r[6]) > 1e-5f || std::fabs(r[8]) > 1e-5f) heading = {-r[6], 0, -r[8]};
    qeVec3normalize(&heading);
    setHeading(obj, heading);
    qeObjectRotate(camera, &pose->r, QE_COORD_WORLD, 0);
    return 0;
}
