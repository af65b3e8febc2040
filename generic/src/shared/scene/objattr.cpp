// objattr.cpp: object, light and camera attributes by code.
#include "objattr.h"

#include "camera.h"
#include "message.h"
#include "mwworldrec.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeobj.h"
#include "vrml.h"
#include "world.h"

#include <cstring>

namespace {

// ---- the services and their defaults ----

int visibleFlag(QeObj *obj) {
    return obj->obj_flags & QE_OBJ_VISIBLE ? 1 : 0;
}
int solidFlag(QeObj *obj) {
    return obj->obj_flags & QE_OBJ_SOLID ? 1 : 0;
}
void setBit(QeObj *obj, uint32_t bit, int on) {
    obj->obj_flags = on ? obj->obj_flags | bit : obj->obj_flags & ~bit;
}
void showFlag(QeObj *obj, int on) {
    setBit(obj, QE_OBJ_VISIBLE, on);
}
void solidMode(QeObj *obj, int solid) {
    setBit(obj, QE_OBJ_SOLID, solid);
}
int noRenderer(QeObj *, int, const void *) {
    return 0;
}
int worldTranslation(QeObj *obj, QeSFVec3f *out) {
    QeRotateTrans wrt;
    *out = getQeObjWRT(&wrt, obj)->t;
    return 0;
}
int noLookAt(QeObj *, QeSFVec3f *) {
    return -1;
}
void ignoreLookAt(QeObj *, const QeSFVec3f *) {}

const QeAttrSeam kDefaults = {visibleFlag, solidFlag,        showFlag, solidMode,   noRenderer,
                              noRenderer,  worldTranslation, noLookAt, ignoreLookAt};
QeAttrSeam gSeam = kDefaults;

template <class F> void take(F &slot, F given) {
    if (given) slot = given;
}

// ---- kept results: per thread, so that threads do not overwrite each other's ----

thread_local int32_t keptInt;
thread_local QeSFVec3f keptPoint;

// ---- object attributes ----

// The codes that are plain bits of obj_flags.
struct FlagRow {
    int code;     // attribute code
    uint32_t bit; // its bit
};
constexpr FlagRow kFlagRows[] = {
    {QE_ATTR_HAS_BOX, QE_OBJ_HAS_BOX},
    {QE_ATTR_LOCAL_BOX, QE_OBJ_LOCAL_BOX_VALID},
    {QE_ATTR_WORLD_BOX, QE_OBJ_WORLD_BOX_VALID},
    {QE_ATTR_WRT_VALID, QE_OBJ_WRT_VALID},
    {QE_ATTR_GRASP, QE_OBJ_GRASP},
    {QE_ATTR_COLLISION, QE_OBJ_COLLISION},
    {QE_ATTR_MOBILE, QE_OBJ_MOBILE},
};

const FlagRow *flagRow(int code) {
    for (const FlagRow &r : kFlagRows)
        if (r.code == code) return &r;
    return nullptr;
}

bool isCommentCode(int code) {
    return code >= QE_ATTR_DEF_NAME && code <= QE_ATTR_COMMENT4;
}
int commentIndex(int code) {
    return code - QE_ATTR_TYPE; // 4 -> the second comment
}

// The flag of a code that reads as 1 or 0; -1 for a code that is no flag.
int readFlag(QeObj *obj, int code) {
    if (const FlagRow *r = flagRow(code)) return obj->obj_flags & r->bit ? 1 : 0;
    if (code == QE_ATTR_VISIBLE) return gSeam.isVisible(obj) ? 1 : 0;
    if (code == QE_ATTR_SOLID) return gSeam.isSolid(obj) ? 1 : 0;
    return -1;
}

void writeFlag(QeObj *obj, int code, int on) {
    if (const FlagRow *r = flagRow(code))
        setBit(obj, r->bit, on);
    else if (code == QE_ATTR_VISIBLE)
        gSeam.renderSetObjState(obj, on);
    else
        gSeam.renderSetObjDrawMode(obj, on);
}

int replaceComment(QeObj *obj, int index, const char *text) {
    char *copy = qeStrdup(text);
    if (!copy) {
        qeFatalError("qeSetObjAttrbute:QeStrdup Failed.");
        return -1;
    }
    qeFree(obj->node.comment[index]);
    obj->node.comment[index] = copy;
    return 0;
}

// ---- light attributes ----

// What a light code is for one kind of light leaf.
enum LightCell : uint8_t {
    WRONG,    // the leaf has no such field
    NOT_YET,  // a field not served
    YES,      // read and written
    YES_WARN, // read; written, then "not supported yet" (the spot-angle word)
};

// Rows by code, columns PointLight, SpotLight, DirectionalLight, Fog.
constexpr LightCell kLightTable[QE_LIGHT_CODES][4] = {
    {YES, YES, YES, WRONG},           // 0 on
    {YES, YES, YES, WRONG},           // 1 intensity
    {YES, YES, YES, YES},             // 2 colour
    {NOT_YET, NOT_YET, WRONG, WRONG}, // 3 location
    {WRONG, NOT_YET, NOT_YET, WRONG}, // 4 direction
    {WRONG, YES_WARN, WRONG, WRONG},  // 5 spot-angle word
    {WRONG, YES, WRONG, WRONG},       // 6 cut-off angle
    {WRONG, WRONG, WRONG, NOT_YET},   // 7 fog type
    {WRONG, WRONG, WRONG, YES},       // 8 visibility range
};

LightCell lightCell(const QeLeaf *leaf, int code) {
    if (code < 0 || code >= QE_LIGHT_CODES) return WRONG;
    return kLightTable[code][leaf->type - QE_LEAF_POINT_LIGHT];
}

// The field of a served light code, and its size.
struct Field {
    void *at;    // the field in the leaf
    size_t size; // its bytes
};

Field lightField(QeLeaf *leaf, int code) {
    auto *light = static_cast<QeLightLeaf *>(leaf);
    auto *spot = static_cast<QeSpotLight *>(leaf);
    auto *fog = static_cast<QeFog *>(leaf);
    switch (code) {
    case QE_LIGHT_ON:
        return {&light->on, sizeof light->on};
    case QE_LIGHT_INTENSITY:
        return {&light->intensity, sizeof light->intensity};
    case QE_LIGHT_COLOR:
        return leaf->type == QE_LEAF_FOG ? Field{&fog->color, sizeof fog->color}
                                         : Field{&light->color, sizeof light->color};
    case QE_LIGHT_SPOT_ANGLE:
        return {&spot->spotAngle, sizeof spot->spotAngle};
    case QE_LIGHT_CUT_OFF_ANGLE:
        return {&spot->cutOffAngle, sizeof spot->cutOffAngle};
    default: // QE_LIGHT_VISIBILITY_RANGE, the only other served code
        return {&fog->visibilityRange, sizeof fog->visibilityRange};
    }
}

// The leaf the functions work on when it passes test; null after the message.
QeLeaf *leafOf(QeObj *obj, int (*test)(const QeLeaf *), const char *fn, const char *kind) {
    if (!obj || !obj->leaf) {
        qeLogWarning("%s : not a leaf object", fn);
        return nullptr;
    }
    if (!test(obj->leaf)) {
        qeLogWarning("%s : not a %s object", fn, kind);
        return nullptr;
    }
    return obj->leaf;
}

// Logs a refused cell; true when the cell is served.
bool servedCell(LightCell cell, const char *fn) {
    if (cell == WRONG) qeLogWarning("%s : wrong attribute name", fn);
    if (cell == NOT_YET) qeLogWarning("%s : not supported yet", fn);
    return cell == YES || cell == YES_WARN;
}

// ---- camera attributes ----

// The camera field a code names (only orthographic and perspective leaves
// have them), or null.
float *cameraField(QeLeaf *leaf, int code) {
    auto *ortho = leaf->type == QE_LEAF_ORTHOGRAPHIC_CAMERA
                      ? static_cast<QeOrthographicCamera *>(leaf)
                      : nullptr;
    auto *persp = leaf->type == QE_LEAF_PERSPECTIVE_CAMERA
                      ? static_cast<QePerspectiveCamera *>(leaf)
                      : nullptr;
    if (!ortho && !persp) return nullptr;
    switch (code) {
    case QE_CAMERA_FIRST:
        return ortho ? &ortho->focalDistance : &persp->focalDistance;
    case QE_CAMERA_ORTHO_HEIGHT:
        return ortho ? &ortho->height : nullptr;
    case QE_CAMERA_HEIGHT_ANGLE:
        return persp ? &persp->heightAngle : nullptr;
    case QE_CAMERA_NEAR:
        return ortho ? &ortho->nearDistance : &persp->nearDistance;
    case QE_CAMERA_FAR:
        return ortho ? &ortho->farDistance : &persp->farDistance;
    default:
        return nullptr;
    }
}

// The world's background colour; null after the message.
float *backgroundColorOf(QeObj *obj, const char *fn) {
    QeWorld *world = obj->node.world;
    if (!world) {
        qeLogWarning("%s : cannot get a world", fn);
        return nullptr;
    }
    if (!world->hasBackgroundColor || !world->backgroundColor) {
        qeLogWarning("%s : cannot get a background color", fn);
        return nullptr;
    }
    return world->backgroundColor;
}

// Where a stored camera code's floats live (a camera field, the world's
// background colour or camera slot), with their count; null after the message.
float *cameraTarget(QeObj *obj, QeLeaf *leaf, int code, const char *fn, int *count) {
    *count = 1;
    if (code == QE_CAMERA_BACKGROUND || code == QE_CAMERA_SLOT) *count = 3;
    if (code == QE_CAMERA_BACKGROUND) return backgroundColorOf(obj, fn);
    if (code == QE_CAMERA_SLOT) {
        if (obj->node.world) return &obj->node.world->cameraSlot.x;
        qeLogWarning("%s : cannot get a world", fn);
        return nullptr;
    }
    float *field = cameraField(leaf, code);
    if (!field) qeLogWarning("%s : wrong attribute name", fn);
    return field;
}

} // namespace

void qeSetAttrSeam(const QeAttrSeam *seam) {
    gSeam = kDefaults;
    if (!seam) return;
    take(gSeam.isVisible, seam->isVisible);
    take(gSeam.isSolid, seam->isSolid);
    take(gSeam.renderSetObjState, seam->renderSetObjState);
    take(gSeam.renderSetObjDrawMode, seam->renderSetObjDrawMode);
    take(gSeam.renderSetLightAttribute, seam->renderSetLightAttribute);
    take(gSeam.renderSetCameraAttribute, seam->renderSetCameraAttribute);
    take(gSeam.getCameraPosition, seam->getCameraPosition);
    take(gSeam.getCameraLookAt, seam->getCameraLookAt);
    take(gSeam.setCameraLookAt, seam->setCameraLookAt);
}

const QeAttrSeam &qeAttrSeam() {
    return gSeam;
}

int qeGetObjAttrbute(QeObj *obj, int code, void **value) {
    if (!obj || !value || code < QE_ATTR_TYPE || code > QE_ATTR_MOBILE) return -1;
    if (code == QE_ATTR_TYPE) {
        const char *name = qeGFgetVrmlTypeName(obj->node.vrmlType);
        *value = const_cast<char *>(name ? name : "");
    } else if (isCommentCode(code)) {
        *value = obj->node.comment[commentIndex(code)];
    } else if (code != QE_ATTR_NOTHING) {
        keptInt = readFlag(obj, code);
        *value = &keptInt;
    }
    return 0;
}

int qeSetObjAttrbute(QeObj *obj, int code, const void *value) {
    if (!obj || code < QE_ATTR_TYPE || code > QE_ATTR_MOBILE) return -1;
    if (code == QE_ATTR_NOTHING) return 0;
    if (!value) return -1;
    if (code == QE_ATTR_TYPE) {
        obj->node.vrmlType = qeGFgetVrmlTypeByName(static_cast<const char *>(value));
        return 0;
    }
    if (isCommentCode(code))
        return replaceComment(obj, commentIndex(code), static_cast<const char *>(value));
    writeFlag(obj, code, *static_cast<const int32_t *>(value) & 1);
    return 0;
}

int qeGetLightAttribute(QeObj *obj, int code, void **value) {
    const char *fn = "qeGetLightAttribute";
    QeLeaf *leaf = leafOf(obj, qeIsLightLeaf, fn, "light");
    if (!leaf || !value || !servedCell(lightCell(leaf, code), fn)) return -1;
    if (code == QE_LIGHT_ON) {
        keptInt = static_cast<QeLightLeaf *>(leaf)->on ? 1 : 0;
        *value = &keptInt;
    } else {
        *value = lightField(leaf, code).at;
    }
    return 0;
}

int qeSetLightAttribute(QeObj *obj, int code, const void *value) {
    const char *fn = "qeSetLightAttribute";
    QeLeaf *leaf = leafOf(obj, qeIsLightLeaf, fn, "light");
    if (!leaf || !value) return -1;
    // A refused code is refused before the renderer sees it: nothing changes.
    LightCell cell = lightCell(leaf, code);
    if (!servedCell(cell, fn)) return -1;
    if (gSeam.renderSetLightAttribute(obj, code, value) != 0) return -1;
    Field f = lightField(leaf, code);
    std::memcpy(f.at, value, f.size);
    if (cell == YES_WARN) qeLogWarning("%s : not supported yet", fn);
    return 0;
}

int qeGetCameraAttribute(QeObj *obj, int code, void **value) {
    const char *fn = "qeGetCameraAttribute";
    QeLeaf *leaf = leafOf(obj, qeIsCameraLeaf, fn, "camera");
    if (!leaf || !value) return -1;
    if (code == QE_CAMERA_POSITION || code == QE_CAMERA_LOOK_AT) {
        bool position = code == QE_CAMERA_POSITION;
        int status = position ? gSeam.getCameraPosition(obj, &keptPoint)
                              : gSeam.getCameraLookAt(obj, &keptPoint);
        if (status != 0) {
            qeLogWarning("%s : cannot get camera %s", fn, position ? "position" : "look at");
            return -1;
        }
        *value = &keptPoint;
        return 0;
    }
    if (code == QE_CAMERA_SLOT) { // written for the renderer, never read back
        qeLogWarning("%s : wrong attribute name", fn);
        return -1;
    }
    int count;
    float *at = cameraTarget(obj, leaf, code, fn, &count);
    if (!at) return -1;
    *value = at;
    return 0;
}

void qeSetCameraAttribute(QeObj *obj, int code, const void *value) {
    const char *fn = "qeSetCameraAttribute";
    QeLeaf *leaf = leafOf(obj, qeIsCameraLeaf, fn, "camera");
    if (!leaf || !value) return;
    if (code == QE_CAMERA_FIRST) {
        qeLogWarning("%s : not supported yet", fn);
        return;
    }
    // Where the value goes is found before the renderer sees it, so that a
    // refused code changes nothing.
    int count = 0;
    float *at = nullptr;
    if (code != QE_CAMERA_POSITION && code != QE_CAMERA_LOOK_AT &&
        !(at = cameraTarget(obj, leaf, code, fn, &count)))
        return;
    if (gSeam.renderSetCameraAttribute(obj, code, value) != 0) return;
    const auto *point = static_cast<const QeSFVec3f *>(value);
    if (code == QE_CAMERA_POSITION) {
        QeRotateTrans wrt;
        getQeObjWRT(&wrt, obj);
        wrt.t = *point;
        qeObjectRotateTrans(obj, &wrt, QE_COORD_WORLD, 0);
    } else if (code == QE_CAMERA_LOOK_AT) {
        gSeam.setCameraLookAt(obj, point);
    } else {
        std::memcpy(at, value, sizeof(float) * static_cast<size_t>(count));
        if (code == QE_CAMERA_SLOT) obj->node.world->hasCameraSlot = 1;
    }
}
