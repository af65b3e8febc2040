// person.cpp: placing the user's person, following the bound camera, and its lights.
#include "person.h"

#include "camera.h"
#include "qeassert.h"
#include "qert.h"
#include "qevec.h"
#include "fieldseam.h"
#include "message.h"
#include "objattr.h"
#include "objfind.h"
#include "objtrans.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"
#include "world.h"
#include "worldload.h"
#include "worldseam.h"
#include "worldsvc.h"

#include <cmath>
#include <cstring>

namespace {

const QePersonServices kDefaults = {
    [](QeObj *, int) { return -1; },
    [](QeObj *, const QeRotateTrans *) { return -1; },
    [](QeWorld *, QeMat3 *frame) { qeMat3identity(frame); },
};
QePersonServices gServices = kDefaults;

bool isLight(const QeObj *obj) {
    const int t = obj->node.vrmlType;
    return t == qeGEvrmlDirectionalLight || t == qeGEvrmlPointLight || t == qeGEvrmlSpotLight;
}

// Depth first, an object before its children; count holds the lights passed.
QeObj *nthLight(QeObj *obj, int n, int *count) {
    if (isLight(obj)) {
        if (*count == n) return obj;
        ++*count;
    }
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        if (QeObj *found = nthLight(c->obj, n, count)) return found;
    return nullptr;
}

QeObj *headLightOf(QeObj *person) {
    if (QeObj *named = qeFindQeObjByName(person, "_headLight")) return named;
    return qeFindNthLight(person, 1);
}

QeObj *defaultLightOf(QeObj *person) {
    if (QeObj *named = qeFindQeObjByName(person, "_defaultLight")) return named;
    return qeFindNthLight(person, 0);
}

QeObj *defaultCameraOf(QeWorld *world) {
    return world->cameraTable ? world->cameraTable->pDefaultCamera : nullptr;
}

// The person and its eye, or false after the warning of the caller.
bool personAndEye(QeWorld *world, const char *caller, QeObj **person, QeObj **eye) {
    *person = world->personRoot;
    *eye = world->cameraTable ? qeGetPersonEyeCamera(world) : nullptr;
    if (*person && *eye) return true;
    qeLogWarning("%s : fail to get the person eye.", caller);
    return false;
}

void copyAttribute(QeObj *from, QeObj *to, int code) {
    void *value = nullptr;
    if (qeGetCameraAttribute(from, code, &value) == 0 && value)
        qeSetCameraAttribute(to, code, value);
}

// The bound camera's lens becomes the eye's when both are cameras of one
// kind: the height of an orthographic camera, the view angle of a
// perspective one (PerspectiveCamera and the viewpoints alike), the clipping
// distances of any.
void copyLens(QeObj *bound, QeObj *eye) {
    const int t = bound->node.vrmlType;
    if (t != eye->node.vrmlType) return;
    if (t == qeGEvrmlOrthographicCamera) copyAttribute(bound, eye, QE_CAMERA_ORTHO_HEIGHT);
    if (t == qeGEvrmlPerspectiveCamera || t == qeGEvrmlViewpoint || t == qeGEvrmlDazu_Viewpoint)
        copyAttribute(bound, eye, QE_CAMERA_HEIGHT_ANGLE);
    copyAttribute(bound, eye, QE_CAMERA_NEAR);
    copyAttribute(bound, eye, QE_CAMERA_FAR);
}

// Shows the default light of a VRML 1.0 world only while the head light is
// off and the world brings no light of its own.
void switchDefaultLight(QeWorld *world, QeObj *person, QeObj *head, bool headlight) {
    QeObj *first = world->topObjHead ? world->topObjHead->obj : nullptr;
    if (!first || (first->node.versionType != 2 && first->node.versionType != 3)) return;
    QeObj *fallback = defaultLightOf(person);
    if (!fallback) return;
    QeObj *worldLight = qeFindFirstWorldLight(world);
    const bool own = !worldLight || worldLight == fallback || worldLight == head;
    qeWorldSeam().setObjState(fallback, !headlight && own ? 1 : 0);
}

} // namespace

void qeSetPersonServices(const QePersonServices *services) {
    if (!services) {
        gServices = kDefaults;
        return;
    }
    if (services->setLightState) gServices.setLightState = services->setLightState;
    if (services->placeObject) gServices.placeObject = services->placeObject;
    if (services->walkingFrame) gServices.walkingFrame = services->walkingFrame;
}

const QePersonServices &qePersonServices() {
    return gServices;
}

QeObj *qeFindNthLight(QeObj *obj, int n) {
    int count = 0;
    return obj ? nthLight(obj, n, &count) : nullptr;
}

QeObj *qeFindFirstWorldLight(QeWorld *world) {
    if (!world) return nullptr;
    for (QeTopObjList *cell = world->topObjHead; cell; cell = cell->next)
        if (QeObj *light = cell->obj ? qeFindNthLight(cell->obj, 0) : nullptr) return light;
    return nullptr;
}

int qeSetHeadLight(QeObj *person, int on) {
    QeObj *head = person ? headLightOf(person) : nullptr;
    return head ? gServices.setLightState(head, on) : -1;
}

int qeGetHeadLightState(QeObj *person) {
    QeObj *head = person ? headLightOf(person) : nullptr;
    const QeLeaf *leaf = head ? head->leaf : nullptr;
    if (!leaf || leaf->type < QE_LEAF_POINT_LIGHT || leaf->type > QE_LEAF_DIRECTIONAL_LIGHT)
        return 0;
    return static_cast<const QeLightLeaf *>(leaf)->on;
}

QeObj *qeGFgetBodyForNavi(QeWorld *world) {
    QE_ASSERT(world && world->cameraTable && world->cameraTable->pDefaultCamera);
    return world->personRoot ? world->personRoot : world->cameraTable->pDefaultCamera;
}

int qeGFattachPersonToBoundCamera(QeWorld *world) {
    QE_ASSERT(world);
    QeObj *person = nullptr, *eye = nullptr;
    if (!personAndEye(world, "qeGFattachPersonToBoundCamera", &person, &eye)) return -1;
    // The bound camera is known before the person leaves its place.
    QeObj *bound = qeFindBoundCamera(world);
    if (!bound) return -1;
    QeRotateTrans eyeWRT;
    getQeObjWRT(&eyeWRT, eye);
    if (qeCutQeObj(person) != 0) return -1;
    const int added =
        bound->parent ? qeAddChild(bound->parent, person) : qeAddTopObject(person, "PERSON");
    if (added != 0) return -1;
    gServices.placeObject(person, &eyeWRT); // the body navigation moves
    qeAddObjToViewer(person);
    copyLens(bound, eye);
    return 0;
}

int qeGFadjustPersonToBoundCamera(QeWorld *world) {
    QE_ASSERT(world);
    QeObj *person = nullptr, *eye = nullptr;
    if (!personAndEye(world, "qeGFadjustPersonToBoundCamera", &person, &eye)) return -1;
    QeObj *bound = qeFindBoundCamera(world);
    // A bound viewpoint moved where the world cannot be seen from (a
    // position or a turn set beyond measure) leaves the person where it is.
    if (!bound || !qeIsUsableCameraFrame(bound)) return -1;
    QeRotateTrans pose;
    getQeObjWRT(&pose, bound);
    const int status = gServices.placeObject(person, &pose);
    copyLens(bound, eye);
    return status;
}

void setInitialPositionToSeeAllObjects(QeWorld *world) {
    static const char *const kName = "setInitialPositionToSeeAllObjects";
    QeObj *camera = defaultCameraOf(world);
    if (!camera) return;
    float w = 0, h = 0;
    // A view window without extent would put the view at infinity.
    if (qeGetCameraViewWindow(camera, &w, &h) != 0 || !(w > 0) || !(h > 0)) {
        qeLogWarning("%s : cannot get a view window", kName);
        return;
    }
    const double width = 2.0 * w, height = 2.0 * h;
    const float *box = world->boundingBox;
    const double hx = std::fmax(std::fabs(box[0]), std::fabs(box[3]));
    QeRotateTrans cameraWRT;
    getQeObjWRT(&cameraWRT, camera);
    const QeMFString &types = world->navigationInfo.type;
    const bool walk =
        types.count < 1 || (types.values[0] && std::strcmp(types.values[0], "WALK") == 0);
    const double base = walk ? cameraWRT.t.y : 0.0;
    const double hy = std::fmax(std::fabs(box[4] - base), std::fabs(box[1] - base));
    const double d = hy > hx ? hy * 4.0 / height : hx * 4.0 / width;
    double z = box[5] + d;
    float nearDistance = 0;
    if (qeGetActiveCameraNearClipping(world, &nearDistance) == 0 && z < nearDistance)
        z = nearDistance * 1.1;
    qeRTidentity(&world->eyeRT);
    world->eyeRT.t = QeSFVec3f{0.0f, float(base), float(z)};
}

int qeGFresetPersonEyeTilt(QeWorld *world) {
    QE_ASSERT(world);
    QeObj *person = nullptr, *eye = nullptr;
    if (!personAndEye(world, "qeGFresetPersonEyeTilt", &person, &eye)) return -1;
    QeRotateTrans m;
    getQeObjWRT(&m, eye);
    // Level in the frame the user walks in: a world modelled with z up has
    // its floor across z, not across y.
    QeMat3 frame;
    gServices.walkingFrame(world, &frame);
    const QeSFVec3f up{frame.m[3], frame.m[4], frame.m[5]};
    const QeSFVec3f back{m.r.m[6], m.r.m[7], m.r.m[8]}; // the eye looks along -back
    const double rise = qeVec3dot(&back, &up);
    QeSFVec3f d{float(back.x - rise * up.x), float(back.y - rise * up.y),
                float(back.z - rise * up.z)};
    const double length = std::sqrt(qeVec3dot(&d, &d));
    // Looking straight up or down there is no heading to level to.
    if (length <= 1e-7) return 0;
    d = {float(d.x / length), float(d.y / length), float(d.z / length)};
    const QeSFVec3f side{up.y * d.z - up.z * d.y, up.z * d.x - up.x * d.z,
                         up.x * d.y - up.y * d.x}; // up x d
    QeRotateTrans level{};
    const float rows[9] = {side.x, side.y, side.z, up.x, up.y, up.z, d.x, d.y, d.z};
    std::memcpy(level.r.m, rows, sizeof rows);
    level.t = m.t;
    gServices.placeObject(person, &level);
    return 0;
}

int qeSetupPerson(QeObj *person) {
    QeWorld *world = person ? person->node.world : nullptr;
    if (!world) return -1;
    const bool headlight = world->navigationInfo.headlight == 1;
    QeObj *head = headLightOf(person);
    world->headLight = head; // the renderer points it where the eye looks
    if (head) qeWorldSeam().setObjState(head, headlight ? 1 : 0);
    switchDefaultLight(world, person, head, headlight);
    qeGFattachPersonToBoundCamera(world);
    QeObj *camera = defaultCameraOf(world);
    if (camera && qeFindBoundCamera(world) == camera) setInitialPositionToSeeAllObjects(world);
    if (!world->naviContext) qeWorldServices().navInit(world);
    QeRotateTrans m;
    qeRTidentity(&m);
    if (camera) getQeObjWRT(&m, camera);
    // A default camera still at its starting place leaves the view to the world.
    const bool atStart = m.t.x == 0 && m.t.y == 0 && m.t.z == 10;
    return gServices.placeObject(person, atStart ? &world->eyeRT : &m);
}

void qePersonRegister() {
    QeFieldSeam seam = qeFieldSeam();
    seam.attachPersonToBoundCamera = qeGFattachPersonToBoundCamera;
    seam.adjustPersonToBoundCamera = qeGFadjustPersonToBoundCamera;
    seam.setHeadLight = qeSetHeadLight;
    qeSetFieldSeam(&seam);
}
