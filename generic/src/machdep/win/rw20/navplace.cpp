// navplace.cpp: placing the person at a pose.
#include "navplace.h"

#include "camera.h"
#include "navctx.h"
#include "navstep.h"
#include "objtrans.h"
#include "qeobj.h"
#include "qert.h"
#include "qevec.h"
#include "world.h"

#include <cmath>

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
    // The body turns to where the pose looks, kept upright in the walking frame.
    QeMat3 frame;
    qeNavGetFrame(world, &frame);
    const float *r = pose->r.m;
    const QeSFVec3f z = qeNavToFrame(frame, {r[6], r[7], r[8]});
    QeSFVec3f heading{0, 0, -1};
    if (std::fabs(z.x) > 1e-5f || std::fabs(z.z) > 1e-5f) heading = {-z.x, 0, -z.z};
    qeVec3normalize(&heading);
    qeNavSetHeading(obj, &heading);
    qeObjectRotate(camera, &pose->r, QE_COORD_WORLD, 0);
    // The eye's tilt is navigation's to keep from now on; until the user
    // moves, the view stays the pose as given, tilt and roll and all. A glide
    // or an automatic motion under way ends: left to run, it would pull the
    // person off the pose just given (Home, a viewpoint bound, a person picked).
    const float pitch = qeNavGetPitch(camera);
    if (QeNaviContext *c = qeNavNewContext(world)) {
        std::lock_guard<std::mutex> hold(c->lock);
        c->pitch = pitch;
        c->asPlaced = 1;
        c->autoSteps = 0;
        c->autoKind = QE_NAV_AUTO_NONE;
        if (c->mode == QE_NAV_GLIDE) c->mode = QE_NAV_IDLE;
    }
    return 0;
}

int qeNavPoseFacing(QeObj *obj, const QeSFVec3f *offset, QeRotateTrans *pose) {
    QeWorld *world = obj && offset && pose ? obj->node.world : nullptr;
    if (!world) return -1;
    QeMat3 frame;
    qeNavGetFrame(world, &frame);
    QeRotateTrans at;
    getQeObjWRT(&at, obj);
    // Where it heads on the floor: its z axis laid down; for one that looks
    // straight up or down, its y axis, which then lies on the floor (behind
    // it looking up, before it looking down).
    const float *r = at.r.m;
    const QeSFVec3f z = qeNavToFrame(frame, {r[6], r[7], r[8]});
    QeSFVec3f d{z.x, 0, z.z};
    if (std::fabs(d.x) <= 1e-5f && std::fabs(d.z) <= 1e-5f) {
        const QeSFVec3f y = qeNavToFrame(frame, {r[3], r[4], r[5]});
        d = z.y > 0 ? QeSFVec3f{-y.x, 0, -y.z} : QeSFVec3f{y.x, 0, y.z};
    }
    if (qeVec3normalize(&d) != 0) d = {0, 0, 1};
    const QeSFVec3f side{d.z, 0, -d.x}; // up x d
    const QeSFVec3f away{side.x * offset->x + d.x * offset->z, offset->y,
                         side.z * offset->x + d.z * offset->z};
    const QeSFVec3f shift = qeNavFromFrame(frame, away);
    qeRTidentity(pose);
    pose->t = {at.t.x + shift.x, at.t.y + shift.y, at.t.z + shift.z};
    // An eye looks along minus its z axis: that axis points from obj to the eye.
    // Right over it, it looks it in the face.
    QeSFVec3f back{away.x, 0, away.z};
    if (qeVec3normalize(&back) != 0) back = d;
    QeMat3 eye{{back.z, 0, -back.x, 0, 1, 0, back.x, 0, back.z}}; // rows up x back, up, back
    qeMat3composeInto(&frame, &eye); // each row from the frame's axes to the world's
    pose->r = eye;
    return 0;
}
