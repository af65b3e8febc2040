// camera.h: the camera leaves and every world's camera table: the default
// camera, the bind stack of the cameras the world's files declared, the
// person's eye, the active camera the picture is drawn from, and the list of
// described viewpoints for the viewpoint menu.
//
// The table's list is the bind stack: bound cameras first (most recent at the
// head), then the default camera, then the cameras registered and not bound.
// The picture always comes from the active camera: the person's eye when
// there is one, else the default camera.
//
// The camera queries that need the renderer (viewport, view window, clipping)
// forward through QeCameraRenderer, which the renderer registers when it
// opens; until then they answer -1.
#pragma once

#include "funsf.h"
#include "qeleaf.h"
#include "qevec.h"

#include <cstdint>
#include <string>

struct QeObj;
struct QeWorld;
struct slist;

// Leaf type 22.
struct QeOrthographicCamera : QeLeaf {
    float focalDistance;      // 5.0
    float height;             // height of the view volume; 2.0
    float nearDistance;       // 0: the renderer's own near distance
    float farDistance;        // 0: the renderer's own far distance
    QeSFVec3f position;       // VRML 1.0 position; (0, 0, 0)
    QeSFRotation orientation; // VRML 1.0 orientation; (0, 0, 0, 0)
    QeMat3 frameTurn;         // turn of the frame it stands in; see qeGetCameraFrameTurn
};

// Leaf type 23: PerspectiveCamera, Viewpoint, Dazu_Viewpoint and the default camera.
struct QePerspectiveCamera : QeLeaf {
    float focalDistance;      // 5.0
    float heightAngle;        // field of view in radians; 0.785398
    float nearDistance;       // 0: the renderer's own near distance
    float farDistance;        // 0: the renderer's own far distance
    QeSFVec3f position;       // VRML 1.0 position; (0, 0, 1)
    QeSFRotation orientation; // VRML 1.0 orientation; (0, 0, 1, 0)
    int32_t jump;             // Viewpoint jump; 1
    char *description;        // Viewpoint description, owned; null when none
    double bindTime;          // seconds of the last bind or unbind; 0
    int32_t isBound;          // 1 while bound
    QeSFImage snapshot;       // image of the viewpoint's snapshot; pixels owned
    QeMat3 frameTurn;         // turn of the frame it stands in; see qeGetCameraFrameTurn
};

// Kinds of camera entry.
enum {
    qeDefaultCamera = 1,  // the table's default camera
    qePersonCamera = 2,   // the eye of the user's person
    qeWorldCamera = 3,    // a world camera on the bind stack
    qeInactiveCamera = 5, // a world camera registered and not bound
};

// One registered camera.
struct QeCameraEntry {
    int32_t id;     // kind of entry
    QeObj *camera;  // the camera object, not owned
};

// One per world (QeWorld::cameraTable).
struct QeCameraTable {
    QeObj *pDefaultCamera; // the default camera object, owned
    slist *list;           // QeCameraEntry cells, owned: the bind stack order above
    slist *viewpoints;     // described PerspectiveCamera and Viewpoint objects, not owned
};

// What the camera queries need of the renderer; a null member answers -1.
struct QeCameraRenderer {
    int (*setViewport)(void *ignored, int x, int y, int width, int height);
    int (*getViewport)(void *ignored, int *x, int *y, int *width, int *height);
    int (*getCameraViewWindow)(QeObj *camera, float *width, float *height);
    int (*getActiveCameraViewWindow)(QeWorld *world, float *width, float *height);
    int (*getCameraNearClipping)(QeObj *camera, float *distance);
    int (*getActiveCameraNearClipping)(QeWorld *world, float *distance);
    int (*getCameraFarClipping)(QeObj *camera, float *distance);
    int (*getActiveCameraFarClipping)(QeWorld *world, float *distance);
    void (*setViewParam)(float value);             // nothing without it
    void (*setObjShapeState)(QeObj *obj, int on);  // nothing without it
};
// Installs the renderer's functions (null members answer -1); null removes them.
void qeSetCameraRenderer(const QeCameraRenderer *renderer);
// The renderer's functions in force.
QeCameraRenderer qeCameraRendererInForce();

// Registers the camera leaves' deleters, the world's camera-table functions
// (worldseam.h), the unregistration of deleted cameras (objseam.h) and the
// turn of a camera by its look-at attribute (objattr.h). Safe
// to call more than once; the renderer's open calls it.
void qeInitCameraModule();

// ---- leaves and table ----

// New leaves with their defaults; null after the fatal report
// "QeNewOrthographicCamera: QeMalloc failed\n".
QeOrthographicCamera *QeNewOrthographicCamera();
// The turn of the frame a camera stands in, within its object's parent: the
// Transforms before a VRML 1.0 camera in its Separator, which its object's
// own transform holds before the camera's orientation (a Viewpoint's groups
// are objects of their own: none). Kept by the reader as it places the
// camera; null for an object without a camera leaf or without a turn kept.
const QeMat3 *qeGetCameraFrameTurn(const QeObj *camera);
void qeSetCameraFrameTurn(QeLeaf *leaf, const QeMat3 *turn);
QePerspectiveCamera *QeNewPerspectiveCamera();

// Creates the world's table with its default camera ("DEFALUT_CAMERA" at
// (0, 0, 10)). 0; -1 for a null world or when the camera cannot be made; -5
// without memory. A table already there is reported and replaced: the old
// table and its default camera are deleted first.
int qeSetCameraTableToWorld(QeWorld *world);
// Frees the entries, the viewpoint cells and the default camera, then the table. 0.
int qeDeleteCameraTable(QeCameraTable *table);
// The world's table deleted and forgotten (the world seam's form). 0.
int qeDeleteWorldCameraTable(QeWorld *world);

QeCameraEntry *qeGFnewQeCameraEntry(int id, QeObj *camera);
int qeGFdeleteQeCameraEntry(QeCameraEntry *entry);

// Enters the camera object with the entry kind: 0; -1 when it is registered
// already or null; -5 without memory.
int qeReginsterToCameraTable(QeObj *camera, int id);
// Removes its entry (and its viewpoint cell): 0, or -1 when not registered.
int qeUnregisterFromCameraTable(QeObj *camera);
// Push on / take off the bind stack: 0, or -1 with a warning for a camera not
// registered or of another kind than 3 and 5.
int qeGFbindCamera(QeObj *camera);
int qeGFunbindCamera(QeObj *camera);
QeObj *qeGetBoundCamera(QeWorld *world);
// The bound camera, or null when the table has none to offer (no table, an
// empty one, or a person's eye or inactive camera on top).
QeObj *qeFindBoundCamera(QeWorld *world);
QeObj *qeGetPersonEyeCamera(QeWorld *world);
QeObj *qeGetActiveCamera(QeWorld *world);
// Marks the person's eye and binds the first camera the world declared that
// can be used (one that cannot is told, a line each, and passed over). 0.
int qeGFbindFirstCamera(QeWorld *world, QeObj *eye);

// ---- values a camera can be drawn with ----

// The farthest from the origin, along any axis, that a camera may stand: the
// square of a coordinate beyond it overflows a float, and the distances from
// the eye (navigation, sound, levels of detail, the view's projection) are
// reckoned with it.
constexpr float QE_CAMERA_FARTHEST = 1e19f;
// The narrowest view: a field of view of a millionth of a radian, a parallel
// view a millionth of a unit high. A narrower one magnifies the world past
// what the renderer places on the pixel, and draws a broken picture.
constexpr float QE_CAMERA_NARROWEST = 1e-6f;
// The default lenses: a perspective camera's field of view, a parallel view's height.
constexpr float QE_CAMERA_DEFAULT_HEIGHT_ANGLE = 0.785398f;
constexpr float QE_CAMERA_DEFAULT_VIEW_HEIGHT = 2.0f;

// Whether a camera can stand at the position: every coordinate finite and
// within QE_CAMERA_FARTHEST.
bool qeIsUsableCameraPosition(const QeSFVec3f *position);
// Whether a camera can be turned by the orientation: its turn is finite (an
// axis of no length turns nothing).
bool qeIsUsableCameraOrientation(const QeSFRotation *orientation);
// Whether a perspective camera can draw with the field of view (radians):
// from QE_CAMERA_NARROWEST up to, not with, a half turn.
bool qeIsUsableHeightAngle(float angle);
// Whether a parallel view can be the height: from QE_CAMERA_NARROWEST to
// QE_CAMERA_FARTHEST.
bool qeIsUsableViewHeight(float height);
// Whether a near or far distance can be used: a finite one (0 and below
// leave the renderer's own).
bool qeIsUsableCameraDistance(float distance);
// Whether the world can be seen from the camera object as it stands in the
// world: its world transform finite and its position usable.
bool qeIsUsableCameraFrame(QeObj *camera);
// The camera object in the user's words, "Viewpoint at line 5": its node's
// name as the file writes it (a Viewpoint, which the rest of the system takes
// for a perspective camera, as a Viewpoint) and the line when known.
std::string qeCameraWords(const QeObj *camera);

// ---- the camera's frame in world coordinates: 0, or -1 after a fatal report ----

int qeGetCameraPosition(QeObj *camera, QeSFVec3f *out);
int qeGetCameraLookAt(QeObj *camera, QeSFVec3f *out);
int qeGetCameraLookUp(QeObj *camera, QeSFVec3f *out);
int qeGetActiveCameraPosition(QeWorld *world, QeSFVec3f *out);
int qeGetActiveCameraLookAt(QeWorld *world, QeSFVec3f *out);
int qeGetActiveCameraLookUp(QeWorld *world, QeSFVec3f *out);

// Turns the camera to look along the direction, keeping its position. 0; -1
// when the direction is zero or parallel to the up vector (0, 1, 0), which
// gives no frame: the camera keeps its rotation.
int qeSetCameraLookAt(QeObj *camera, const QeSFVec3f *direction);

// The four corners of the active camera's near and far planes in world
// coordinates: 0, or -1 without an active camera or renderer answers.
int qeGetViewVolumeCorners(QeWorld *world, QeSFVec3f nearCorners[4], QeSFVec3f farCorners[4]);

// The camera leaf whose lens a camera draws with: the active camera (the
// person's eye) takes an OrthographicCamera's bound in its world, which its
// own leaf, a Viewpoint's, cannot hold; any other camera its own leaf. Null
// for an object without a leaf.
const QeLeaf *qeGetCameraLens(QeObj *camera);
// 1 when the camera draws a parallel view (an orthographic lens), else 0.
int qeIsCameraParallel(QeObj *camera);
// The camera's ray through a point (x, y, -0.5) of its view plane, in its own
// frame: from its eye in a perspective view, straight ahead from the point
// of the view that the view plane's point stands for in a parallel one.
void qeGetCameraRayThrough(QeObj *camera, const QeSFVec3f *viewPoint, QeSFVec3f *from,
                           QeSFVec3f *through);
// The same through the window point (x, y) of the world's viewport: 0, or
// the status of the viewport or view-window query that failed (-1 for an
// empty viewport).
int qeGetCameraRay(QeWorld *world, QeObj *camera, int x, int y, QeSFVec3f *from,
                   QeSFVec3f *through);

// The person's body for a viewpoint snapshot: 0, or -1 without a person.
int qeShowPersonBody(int mode, float viewParam);
int qeHidePersonBody(int mode);

// ---- forwarded to the renderer ----

int qeSetViewportRect(QeWorld *world, int x, int y, int width, int height);
int qeGetViewportRect(void *worldOrCamera, int *x, int *y, int *width, int *height);
int qeGetViewportRect2(void *worldOrCamera, int *x, int *y, int *width, int *height);
int qeGetCameraViewWindow(QeObj *camera, float *width, float *height);
int qeGetActiveCameraViewWindow(QeWorld *world, float *width, float *height);
int qeGetCameraNearClipping(QeObj *camera, float *distance);
int qeGetActiveCameraNearClipping(QeWorld *world, float *distance);
int qeGetCameraFarClipping(QeObj *camera, float *distance);
int qeGetActiveCameraFarClipping(QeWorld *world, float *distance);
