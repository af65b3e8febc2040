// objattr.h: reading and writing an object's attributes, and those of its
// light, fog or camera leaf, by small attribute codes: the access layer of
// the per-type field setters, the person and camera code and the VRML 1.0
// behaviour handlers.
//
// A value goes in and comes out through a pointer to the field value (for a
// text, the text itself). Values the getters compute (flags, the on switch,
// camera positions and look-at points) live in buffers kept per thread: valid
// after the call, overwritten by the next call on the same thread.
//
// What the attributes need of the renderer and the camera code goes through
// QeAttrSeam; until those parts register, the defaults work on the object's
// own flags and transform and hand nothing to a renderer.
#pragma once

#include "funsf.h"
#include "qeleaf.h"

struct QeObj;

// Object attribute codes (qeGetObjAttrbute, qeSetObjAttrbute).
enum : int {
    QE_ATTR_TYPE = 3,       // node type name
    QE_ATTR_DEF_NAME = 4,   // second comment
    QE_ATTR_COMMENT3 = 5,   // third comment
    QE_ATTR_COMMENT4 = 6,   // fourth comment
    QE_ATTR_NOTHING = 7,    // no attribute: reads and writes nothing
    QE_ATTR_HAS_BOX = 8,    // flag 0x8000
    QE_ATTR_LOCAL_BOX = 9,  // flag 0x4000
    QE_ATTR_WORLD_BOX = 10, // flag 0x2000
    QE_ATTR_WRT_VALID = 11, // flag 0x1000
    QE_ATTR_VISIBLE = 12,   // shown (renderer state)
    QE_ATTR_GRASP = 13,     // flag 0x400
    QE_ATTR_SOLID = 14,     // drawn solid (renderer draw mode)
    QE_ATTR_COLLISION = 15, // flag 0x100
    QE_ATTR_MOBILE = 16,    // flag 0x80
};

// Light attribute codes (qeGetLightAttribute, qeSetLightAttribute).
enum : int {
    QE_LIGHT_ON = 0,
    QE_LIGHT_INTENSITY = 1,
    QE_LIGHT_COLOR = 2, // three floats; the fog colour of a fog leaf
    QE_LIGHT_LOCATION = 3,
    QE_LIGHT_DIRECTION = 4,
    QE_LIGHT_SPOT_ANGLE = 5,
    QE_LIGHT_CUT_OFF_ANGLE = 6,
    QE_LIGHT_FOG_TYPE = 7,
    QE_LIGHT_VISIBILITY_RANGE = 8,
    QE_LIGHT_CODES = 9, // codes are below this
};

// Camera attribute codes (qeGetCameraAttribute, qeSetCameraAttribute).
enum : int {
    QE_CAMERA_POSITION = 0,     // three floats, world coordinates
    QE_CAMERA_LOOK_AT = 1,      // three floats
    QE_CAMERA_FIRST = 2,        // first camera field
    QE_CAMERA_ORTHO_HEIGHT = 3, // second field of an orthographic camera
    QE_CAMERA_HEIGHT_ANGLE = 4, // second field of a perspective camera
    QE_CAMERA_BACKGROUND = 5,   // the world's background colour, three floats
    QE_CAMERA_SLOT = 6,         // the world's camera slot, three floats (set only)
    QE_CAMERA_NEAR = 7,         // third camera field
    QE_CAMERA_FAR = 8,          // fourth camera field
};

// The renderer and camera services; a null member keeps its default (in brackets).
struct QeAttrSeam {
    int (*isVisible)(QeObj *obj);                        // shown, 1 or 0 [flag 0x800]
    int (*isSolid)(QeObj *obj);                          // drawn solid, 1 or 0 [flag 0x200]
    void (*renderSetObjState)(QeObj *obj, int on);       // show or hide [flag 0x800 of obj]
    void (*renderSetObjDrawMode)(QeObj *obj, int solid); // solid or wire [flag 0x200 of obj]
    int (*renderSetLightAttribute)(QeObj *obj, int code, const void *value);  // 0 or not [0]
    int (*renderSetCameraAttribute)(QeObj *obj, int code, const void *value); // 0 or not [0]
    int (*getCameraPosition)(QeObj *obj, QeSFVec3f *out);     // 0 or not [world translation]
    int (*getCameraLookAt)(QeObj *obj, QeSFVec3f *out);       // 0 or not [-1: none]
    void (*setCameraLookAt)(QeObj *obj, const QeSFVec3f *at); // [nothing]
};

// Installs the functions (null members keep the defaults); null restores every
// default.
void qeSetAttrSeam(const QeAttrSeam *seam);
// The functions in force.
const QeAttrSeam &qeAttrSeam();

// Codes 3-16: 0; -1 for a null object or value address, or another code. A
// flag reads as 1 or 0; a type name reads "" for a node type without name.
int qeGetObjAttrbute(QeObj *obj, int code, void **value);
// Codes 3-16, a flag taken from bit 0 of the given integer: 0; -1 for a null
// object, another code or a null value (code 7 takes none), or after the
// fatal report "qeSetObjAttrbute:QeStrdup Failed." when a text cannot be
// copied (the old text stays).
int qeSetObjAttrbute(QeObj *obj, int code, const void *value);

// The object's first leaf must be a light or fog leaf (types 16-19): else
// "%s : not a leaf object" / "%s : not a light object" with the function's
// name, and -1. A code the leaf has no such field for logs "%s : wrong
// attribute name", one not served "%s : not supported yet"; -1. The setter
// asks the renderer before it stores (-1 when the renderer refuses); the
// spot-angle word of a SpotLight is stored, then "not supported yet" is
// logged and 0 returned.
int qeGetLightAttribute(QeObj *obj, int code, void **value);
int qeSetLightAttribute(QeObj *obj, int code, const void *value);

// The object's first leaf must be a camera leaf (types 22-24), with the
// messages of the light attributes under the camera functions' names.
// Refusals log their message and give -1 ("cannot get camera position",
// "cannot get camera look at", "cannot get a world", "cannot get a background
// color", "wrong attribute name"). The setter asks the renderer first and does
// nothing more when it refuses; code 2 logs "not supported yet"; code 6
// copies three floats into the world's camera slot.
int qeGetCameraAttribute(QeObj *obj, int code, void **value);
void qeSetCameraAttribute(QeObj *obj, int code, const void *value);
