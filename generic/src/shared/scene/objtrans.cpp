// objtrans.cpp: object transform fields, the world-transform cache and the
// moves of objects.
#include "objtrans.h"

#include "message.h"
#include "objext.h"
#include "objseam.h"
#include "qeobj.h"
#include "qert.h"
#include "vrml.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

void invalidate(QeObj *obj) {
    obj->obj_flags &= ~QE_OBJ_WRT_VALID;
}

const QeRotateTrans &currentWRT(QeObj *obj);

// The object whose frame a parentless object sits in: the frame its host's
// instance sits in, through hosts that are later objects themselves; null
// for a top object.
QeObj *frameParentOf(const QeObj *obj) {
    for (; obj; obj = obj->frameHost)
        if (obj->parent) return obj->parent;
    return nullptr;
}

// A PROTO body's later object is no child of the instance's parent, so no
// move above the instance marks it stale: its world RT is composed afresh on
// each look, and its children are marked stale when that changed it.
const QeRotateTrans &followHost(QeObj *obj) {
    QeRotateTrans now = obj->localRT;
    if (QeObj *frame = frameParentOf(obj->frameHost))
        qeRTcompose(&currentWRT(frame), &obj->localRT, &now);
    const bool valid = obj->obj_flags & QE_OBJ_WRT_VALID;
    if (!valid || std::memcmp(&now, &obj->worldRT, sizeof now) != 0) {
        obj->worldRT = now;
        obj->obj_flags |= QE_OBJ_WRT_VALID;
        invalidateChildWRT(obj);
    }
    return obj->worldRT;
}

// The world RT of obj, made current first; ancestors are made current on the
// way up only as far as they are stale.
const QeRotateTrans &currentWRT(QeObj *obj) {
    if (!obj->parent && obj->frameHost) return followHost(obj);
    if (!(obj->obj_flags & QE_OBJ_WRT_VALID)) {
        if (obj->parent)
            qeRTcompose(&currentWRT(obj->parent), &obj->localRT, &obj->worldRT);
        else
            obj->worldRT = obj->localRT;
        obj->obj_flags |= QE_OBJ_WRT_VALID;
    }
    return obj->worldRT;
}

// The local RT the five fields make.
void localFromFields(const QeObj *obj, QeRotateTrans *out) {
    QeRotateTrans so, rotation;
    qeGFconvQeSFRotationToQeRotateTrans(&obj->scaleOrientation, &so);
    qeGFconvQeSFRotationToQeRotateTrans(&obj->rotation, &rotation);
    QeMat3 soInverse, scale, m;
    qeMat3transpose(&so.r, &soInverse); // a rotation's inverse
    qeMat3diagonal(obj->scale.x, obj->scale.y, obj->scale.z, &scale);
    qeMat3multiply(&scale, &soInverse, &m); // scaleOrientation^-1 then scale
    qeMat3composeInto(&so.r, &m);           // then scaleOrientation
    qeMat3composeInto(&rotation.r, &m);     // then rotation
    out->r = m;
    const QeSFVec3f &c = obj->center;
    const QeSFVec3f negCenter = {-c.x, -c.y, -c.z};
    qeVec3mulMat3(&m, &negCenter, &out->t);
    out->t.x += c.x + obj->translation.x;
    out->t.y += c.y + obj->translation.y;
    out->t.z += c.z + obj->translation.z;
}

// After a field changed: the transforms follow and the renderer is told.
int fieldChanged(QeObj *obj) {
    rebuildQeObjRT(obj);
    const QeObjSeam &seam = qeObjSeam();
    seam.clearParentBoundingCube(obj); // its box in its parent's frame moved with it
    return seam.addObjToTransferedObjList(obj) == 0 ? 0 : -1;
}

// K = m then the local RT; the rotation field takes m's rotation before its
// own, the translation field what puts the local RT's translation at K's
// (the fields turn about the object's center: with one, the translation
// field is not K's translation). -1 when that product is no rotation
// (nothing changed).
int combineQeObjOwnRT(QeObj *obj, const QeRotateTrans *m) {
    QeRotateTrans own;
    qeGFconvQeSFRotationToQeRotateTrans(&obj->rotation, &own);
    QeMat3 product;
    qeMat3multiply(&own.r, &m->r, &product);
    QeSFRotation rotation;
    if (qeMat3toRotation(&product, &rotation) != 0) return -1;
    QeRotateTrans k;
    qeRTcompose(&obj->localRT, m, &k);
    setQeObjRotation(obj, &rotation);
    const QeSFVec3f &t = obj->localRT.t;
    obj->translation = {obj->translation.x + k.t.x - t.x, obj->translation.y + k.t.y - t.y,
                        obj->translation.z + k.t.z - t.z};
    return rebuildQeObjRT(obj);
}

// The local RT that puts the object at world RT w; false under a parent whose
// world RT has no inverse, where any local RT would be made of NaNs.
bool localForWorld(QeObj *obj, const QeRotateTrans *w, QeRotateTrans *local) {
    if (!obj->parent) {
        *local = *w;
        return true;
    }
    QeRotateTrans inverse;
    if (qeRTinvert(&currentWRT(obj->parent), &inverse) != 0) return false;
    qeRTcompose(&inverse, w, local);
    return true;
}

int moveInWorld(QeObj *obj, const QeRotateTrans *m, int combine) {
    QeRotateTrans w, local;
    if (combine)
        qeRTcompose(m, &currentWRT(obj), &w);
    else
        w = *m;
    if (!localForWorld(obj, &w, &local)) {
        qeLogWarning("qeObjectRotateTrans() : the parent's world transform cannot be inverted");
        return -1;
    }
    setQeObjRT(obj, &local);
    obj->worldRT = w;
    obj->obj_flags |= QE_OBJ_WRT_VALID;
    return 0;
}

// The transform a rotation or translation without combine starts from: the
// object's present one in that coordinate system.
QeRotateTrans moveBase(QeObj *obj, int coordsys, int combine) {
    QeRotateTrans base;
    if (combine || coordsys < QE_COORD_OWN || coordsys > QE_COORD_PARENT)
        qeRTidentity(&base);
    else if (coordsys == QE_COORD_WORLD)
        base = currentWRT(obj);
    else
        base = obj->localRT;
    return base;
}

} // namespace

// ---- fields ----

QeSFVec3f *getQeObjTranslation(QeSFVec3f *out, const QeObj *obj) {
    *out = obj->translation;
    return out;
}
int setQeObjTranslation(QeObj *obj, const QeSFVec3f *translation) {
    obj->translation = *translation;
    return fieldChanged(obj);
}

QeSFRotation *getQeObjRotation(QeSFRotation *out, const QeObj *obj) {
    *out = obj->rotation;
    return out;
}
int setQeObjRotation(QeObj *obj, const QeSFRotation *rotation) {
    QeSFVec3f axis = {rotation->x, rotation->y, rotation->z};
    if (qeVec3normalize(&axis) != 0) return -1;
    obj->rotation = {axis.x, axis.y, axis.z, rotation->angle};
    return fieldChanged(obj);
}

QeSFVec3f *getQeObjScale(QeSFVec3f *out, const QeObj *obj) {
    *out = obj->scale;
    return out;
}
int setQeObjScale(QeObj *obj, const QeSFVec3f *scale) {
    obj->scale = *scale;
    return fieldChanged(obj);
}

QeSFRotation *getQeObjScaleOrientation(QeSFRotation *out, const QeObj *obj) {
    *out = obj->scaleOrientation;
    return out;
}
int setQeObjScaleOrientation(QeObj *obj, const QeSFRotation *scaleOrientation) {
    obj->scaleOrientation = *scaleOrientation;
    return fieldChanged(obj);
}

QeSFVec3f *getQeObjCenter(QeSFVec3f *out, const QeObj *obj) {
    *out = obj->center;
    return out;
}
int setQeObjCenter(QeObj *obj, const QeSFVec3f *center) {
    obj->center = *center;
    return fieldChanged(obj);
}

// ---- transforms ----

QeRotateTrans *getQeObjRT(QeRotateTrans *out, const QeObj *obj) {
    *out = obj->localRT;
    return out;
}

void setQeObjTransRotateScale(QeObj *obj, const QeRotateTrans *rt) {
    if (!qeRTisDecomposable(rt, &obj->scaleOrientation)) {
        const float *r = rt->r.m;
        const std::string text =
            qeFormat("RT[0]: %g %g %g\nRT[1]: %g %g %g\nRT[2]: %g %g %g\nRT[3]: %g %g %g\n", r[0],
                     r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], rt->t.x, rt->t.y, rt->t.z);
        qeLogWarning("setQeObjTransRotateScale: Invalid RT ?\n%s", text.c_str());
        return;
    }
    QeSFVec3f translation, scale;
    QeSFRotation rotation;
    qeRTdecompose(rt, &obj->center, &obj->scaleOrientation, &translation, &rotation, &scale);
    obj->translation = translation;
    obj->rotation = rotation;
    obj->scale = scale;
}

void setQeObjRT(QeObj *obj, const QeRotateTrans *rt) {
    const QeRotateTrans given = *rt; // rt may be the object's own local RT
    setQeObjTransRotateScale(obj, &given);
    obj->localRT = given;
}

QeRotateTrans *getQeObjWRT(QeRotateTrans *out, QeObj *obj) {
    // Below a later object the cache is trusted only once that object has
    // looked at its host's frame.
    QeObj *root = obj;
    while (root->parent)
        root = root->parent;
    if (root != obj && root->frameHost) followHost(root);
    *out = currentWRT(obj);
    return out;
}

void setQeObjWRT(QeObj *obj, const QeRotateTrans *rt) {
    obj->worldRT = *rt;
}

int rebuildQeObjRT(QeObj *obj) {
    localFromFields(obj, &obj->localRT);
    if (obj->parent)
        qeRTcompose(&currentWRT(obj->parent), &obj->localRT, &obj->worldRT);
    else
        obj->worldRT = obj->localRT;
    invalidateChildWRT(obj);
    return 0;
}

// ---- moves ----

int qeObjectRotateTrans(QeObj *obj, const QeRotateTrans *m, int coordsys, int combine) {
    const QeRotateTrans move = *m; // m may be one of the object's own transforms
    switch (coordsys) {
    case QE_COORD_OWN:
        if (combine) {
            if (combineQeObjOwnRT(obj, &move) != 0) return -1;
        } else {
            setQeObjRT(obj, &move);
        }
        invalidate(obj);
        break;
    case QE_COORD_WORLD:
        if (moveInWorld(obj, &move, combine) != 0) return -1;
        break;
    case QE_COORD_PARENT: {
        QeRotateTrans local = move;
        if (combine) qeRTcompose(&move, &obj->localRT, &local);
        setQeObjRT(obj, &local);
        invalidate(obj);
        break;
    }
    default:
        qeLogWarning("qeObjectRotateTrans() : invalid coordinate system");
        return -1;
    }
    const QeObjSeam &seam = qeObjSeam();
    seam.clearParentBoundingCube(obj);
    if (invalidateChildWRT(obj) != 0) return -1;
    return seam.addObjToTransferedObjList(obj) == 0 ? 0 : -1;
}

int qeObjectRotate(QeObj *obj, const QeMat3 *r, int coordsys, int combine) {
    QeRotateTrans m = moveBase(obj, coordsys, combine);
    m.r = *r;
    return qeObjectRotateTrans(obj, &m, coordsys, combine);
}

int qeObjectTranslate(QeObj *obj, const QeSFVec3f *v, int coordsys, int combine) {
    QeRotateTrans m = moveBase(obj, coordsys, combine);
    m.t = *v;
    return qeObjectRotateTrans(obj, &m, coordsys, combine);
}

int qeGFrotateAroundLine(QeObj *obj, const QeSFRotation *rotation, const QeSFVec3f *point,
                         int coordsys, int combine) {
    const double n =
        std::sqrt(double(rotation->x) * rotation->x + double(rotation->y) * rotation->y +
                  double(rotation->z) * rotation->z);
    if (n == 0.0) {
        qeLogWarning("qeGFrotateAroundLine: rotation around zero vector");
        return -1;
    }
    const QeSFVec3f axis = {float(rotation->x / n), float(rotation->y / n), float(rotation->z / n)};
    QeRotateTrans m;
    qeMat3fromAxisAngle(&axis, rotation->angle, &m.r);
    // p -> (p - point) R + point keeps the line fixed.
    const QeSFVec3f negPoint = {-point->x, -point->y, -point->z};
    qeVec3mulMat3(&m.r, &negPoint, &m.t);
    qeVec3addTo(point, &m.t);
    return qeObjectRotateTrans(obj, &m, coordsys, combine);
}

int qeGFrotate(QeObj *obj, const QeSFRotation *rotation, int coordsys, int combine) {
    const QeSFVec3f origin = {0, 0, 0};
    return qeGFrotateAroundLine(obj, rotation, &origin, coordsys, combine);
}

int qeGFrotateAroundBBoxCenter(QeObj *obj, const QeSFRotation *rotation, int coordsys,
                               int combine) {
    const float *cube = qeObjSeam().getBoundingCube(obj);
    if (!cube) {
        qeLogWarning("qeGFrotateAroundBBoxCenter: no bounding box");
        return -1;
    }
    const QeSFVec3f center = {(cube[0] + cube[3]) / 2, (cube[1] + cube[4]) / 2,
                              (cube[2] + cube[5]) / 2};
    return qeGFrotateAroundLine(obj, rotation, &center, coordsys, combine);
}

// ---- the cache ----

int qeValidateChildWRT(QeObj *obj) {
    currentWRT(obj);
    for (QeObjCell *c = obj->child.head; c; c = c->next) {
        if (!c->obj) {
            qeLogWarning("qeValidateChildWRT: child list contains NULL entry.");
            return -3;
        }
        if (int status = qeValidateChildWRT(c->obj); status != 0) return status;
    }
    return 0;
}

int invalidateChildWRT(QeObj *obj) {
    // A Collision's proxy hangs beside the children but moves with them.
    if (obj->node.vrmlType == qeGEvrmlCollision) {
        auto *ext = static_cast<QeExtCollision *>(qeGetObjExtension(obj, QE_EXT_COLLISION));
        if (ext && ext->proxy) {
            invalidate(ext->proxy);
            invalidateChildWRT(ext->proxy);
        }
    }
    for (QeObjCell *c = obj->child.head; c; c = c->next) {
        if (!c->obj) {
            qeLogWarning("invalidateChildWRT: child list contains NULL entry.");
            return -3;
        }
        invalidate(c->obj);
        invalidateChildWRT(c->obj);
    }
    return 0;
}

void qeUpdateUniformScaleFlag(QeObj *obj) {
    if (obj->parent) qeUpdateUniformScaleFlag(obj->parent);
    const QeSFVec3f &s = obj->scale;
    const bool uniform = s.y == s.x && s.z == s.x &&
                         (!obj->parent || (obj->parent->obj_flags & QE_OBJ_UNIFORM_SCALE));
    if (uniform)
        obj->obj_flags |= QE_OBJ_UNIFORM_SCALE;
    else
        obj->obj_flags &= ~QE_OBJ_UNIFORM_SCALE;
}
