// rfbuild.cpp: building the scene from objects and switching what it shows.
#include "rfbuild.h"

#include "boundcube.h"
#include "message.h"
#include "mwsund.h"
#include "mwworldrec.h"
#include "objchoice.h"
#include "objext.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"
#include "rfbackground.h"
#include "rfcamera.h"
#include "rfextrusion.h"
#include "rffaceset.h"
#include "rfgrid.h"
#include "rfline.h"
#include "rflight.h"
#include "rfprim.h"
#include "rfshape.h"
#include "rftexture.h"
#include "rftext.h"
#include "rfframe.h"
#include "rfrecord.h"
#include "rftransfer.h"
#include "urlhash.h"
#include "vrml.h"
#include "world.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kV1 = 2;               // dialect word of a VRML 1.0 object
constexpr float kFlatBox = 0.01f;    // thickness of a box wire along a flat axis
constexpr float kWireGap = 0.04f;    // the inner box is this much smaller than the outer
constexpr int kHintToDrop = 2;       // clump hint the box wire must not carry

// ---- the leaf-builder table ----

using LeafBuilder = int (*)(QeLeaf *leaf);

enum BuildKind {
    BUILD_NOTHING, // no geometry: success
    BUILD_LATER,   // its builder is not part of the renderer yet: one warning, nothing built
};

// Surface builders take the whole object; its first leaf stands for it.
template <int (*Build)(QeObj *)> int byOwner(QeLeaf *leaf) {
    return Build(leaf->owner);
}

// Faces: those of a Box or Cube whose first leaf has a texture get vertices
// of their own, every other face set shares its coordinates' vertices.
int buildFaces(QeObj *obj) {
    const int type = obj->node.vrmlType;
    const bool box = type == qeGEvrmlBox || type == qeGEvrmlCube;
    if (box && qeTextureHasPicture(*static_cast<QeShapeLeaf *>(obj->leaf)->texture))
        return qeRwSetFace(obj);
    return qeRwSetIndexedFaceSet(obj);
}

struct BuilderRow {
    int type;
    LeafBuilder build; // null: by kind
    BuildKind kind;
};

// The builder of every leaf type; text plugs in here once it is drawn.
const BuilderRow kBuilders[] = {
    {QE_LEAF_ASCII_TEXT, byOwner<qeRwSetAsciiText>, BUILD_LATER},
    {QE_LEAF_CONE_SIDE, byOwner<qeRwSetCone>, BUILD_NOTHING},
    {QE_LEAF_CONE_BOTTOM, byOwner<qeRwSetCone>, BUILD_NOTHING},
    {QE_LEAF_CYLINDER_SIDE, byOwner<qeRwSetCylinder>, BUILD_NOTHING},
    {QE_LEAF_CYLINDER_BOTTOM, byOwner<qeRwSetCylinder>, BUILD_NOTHING},
    {QE_LEAF_CYLINDER_TOP, byOwner<qeRwSetCylinder>, BUILD_NOTHING},
    {QE_LEAF_CIRCLE, nullptr, BUILD_NOTHING},
    {QE_LEAF_FACE, byOwner<buildFaces>, BUILD_NOTHING},
    {QE_LEAF_LINE, byOwner<qeRwSetLine>, BUILD_NOTHING},
    {QE_LEAF_POINT_SET, byOwner<qeRwSetPointSet>, BUILD_NOTHING},
    {QE_LEAF_SPHERE, byOwner<qeRwSetSphere>, BUILD_NOTHING},
    {QE_LEAF_ELEVATION_GRID, byOwner<qeRwSetElevationGrid>, BUILD_NOTHING},
    {QE_LEAF_EXTRUSION, byOwner<qeRwSetExtrusion>, BUILD_NOTHING},
    {QE_LEAF_POINT_LIGHT, byOwner<qeRwSetPointLight>, BUILD_NOTHING},
    {QE_LEAF_SPOT_LIGHT, byOwner<qeRwSetSpotLight>, BUILD_NOTHING},
    {QE_LEAF_DIRECTIONAL_LIGHT, byOwner<qeRwSetDirectionalLight>, BUILD_NOTHING},
    {QE_LEAF_FOG, byOwner<qeRwSetFog>, BUILD_NOTHING},
    {QE_LEAF_ORTHOGRAPHIC_CAMERA, byOwner<qeRwSkipCameraLeaf>, BUILD_NOTHING},
    {QE_LEAF_PERSPECTIVE_CAMERA, byOwner<qeRwSkipCameraLeaf>, BUILD_NOTHING},
    {QE_LEAF_VISIBILITY_SENSOR, nullptr, BUILD_NOTHING},
    {QE_LEAF_PROXIMITY_SENSOR, nullptr, BUILD_NOTHING},
    {QE_LEAF_TOUCH_SENSOR, nullptr, BUILD_NOTHING},
    {QE_LEAF_PLANE_SENSOR, nullptr, BUILD_NOTHING},
    {QE_LEAF_SPHERE_SENSOR, nullptr, BUILD_NOTHING},
    {QE_LEAF_SOUND_SOURCE, nullptr, BUILD_NOTHING},
    {QE_LEAF_SOUND, nullptr, BUILD_NOTHING},
};

int runBuilder(QeLeaf *leaf) {
    const BuilderRow *row = std::find_if(std::begin(kBuilders), std::end(kBuilders),
                                         [&](const BuilderRow &r) { return r.type == leaf->type; });
    if (row == std::end(kBuilders)) {
        qeFatalError("%s : %s", "qeRenderConstructPartInViewer()", "invalid leaf type");
        return -1;
    }
    if (row->build) return row->build(leaf);
    if (row->kind == BUILD_LATER)
        qeLogWarning("%s : %s %d", "qeRenderConstructPartInViewer()",
                     "no builder for leaf type yet, nothing built:", leaf->type);
    return 0;
}

bool isShapeType(int t) { return t >= QE_LEAF_ASCII_TEXT && t <= QE_LEAF_EXTRUSION; }

// Takes down the clumps or the light the object's leaves hold: 0, or -1.
int destroyLeaves(QeObj *obj) {
    QeLeaf *leaf = obj->leaf;
    if (!leaf || qeIsCameraLeaf(leaf)) return 0;
    if (qeIsLightLeaf(leaf)) return leaf->rendering ? qeRwDestroyLight(leaf) : 0;
    if (!isShapeType(leaf->type)) return 0;
    for (QeLeaf *l = leaf; l; l = l->next)
        if (qeRwDestroyShape(l) != 0) return -1;
    return 0;
}

// The object's leaves built. One whose builder fails (a size out of range, a
// clump the layer refuses) takes no part of the world down with it: what the
// builder made goes, the object is left out of the scene and marked so (a
// world whose every shape is left out shows nothing), and one line names its
// node and line.
void buildLeaf(QeObj *obj) {
    const bool built = runBuilder(obj->leaf) == 0;
    if (built) {
        obj->obj_flags &= ~QE_OBJ_LEFT_OUT;
        return;
    }
    obj->obj_flags |= QE_OBJ_LEFT_OUT;
    destroyLeaves(obj);
    qeVFforgetPendingTextures(obj);
    qeLogNote("The %s cannot be drawn: the world is shown without it.",
              qeRwShapeWords(obj).c_str());
}

// An object whose place in the world overflows (a translation of 3e38 under
// another, a scale of 1e30 under another) cannot be drawn: it and all below
// it are left out with one line naming its node and line, and the rest of
// the world is built. The mark keeps the shapes below from counting as drawn.
bool placeable(QeObj *obj) {
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    if (qeRTisFinite(&wrt)) {
        obj->obj_flags &= ~QE_OBJ_LEFT_OUT;
        return true;
    }
    obj->obj_flags |= QE_OBJ_LEFT_OUT;
    // A camera draws nothing: whether the world can be seen from it is told
    // by the reader and where cameras are bound.
    if (!qeHasCameraLeaf(obj))
        qeLogNote("The %s cannot be drawn: the world is shown without it.",
                  qeRwShapeWords(obj).c_str());
    return false;
}

int constructChildren(QeObj *obj) {
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj && qeRenderConstructPartInViewer(c->obj) != 0) return -1;
    return 0;
}

int constructSwitch(QeObj *obj) {
    if (!obj->child.head) return 0;
    const int choice = qeGetSwitchObjNo(obj); // a Switch without the word shows nothing
    QeObjCell *cursor = obj->child.head;
    for (int i = 0; QeObj *child = qeNextQeObjInList(&cursor); ++i) {
        if (qeRenderConstructPartInViewer(child) != 0) return -1;
        const bool on = i == choice || (choice == QE_CHOICE_ALL_V1 && child->node.versionType == kV1);
        qeRenderSetObjState(child, on ? 1 : 0);
    }
    return 0;
}

int constructLOD(QeObj *obj) {
    int k = 0;
    for (QeObjCell *c = obj->child.head; c; c = c->next, ++k) {
        if (qeRenderConstructPartInViewer(c->obj) != 0) return -1;
        qeRenderSetObjState(c->obj, 0); // the per-frame choice shows one
    }
    const auto *rec = static_cast<const QeLOD *>(qeGetObjExtension(obj, QE_EXT_LOD));
    if (rec && rec->range.count != k - 1)
        qeLogWarning("%s : %s", "qeRenderConstructPartInViewer()",
                     "number of LOD range or children is wrong");
    return 0;
}

// ---- the box wire ----

const int kBoxFaces[6][4] = {{1, 2, 4, 3}, {3, 4, 8, 7}, {7, 8, 6, 5},
                             {5, 6, 2, 1}, {3, 7, 5, 1}, {8, 4, 2, 6}};

void addBoxVertices(RwClump *clump, const float half[3]) {
    for (int v = 0; v < 8; ++v) {
        const float x = (v & 4) ? half[0] : -half[0];
        const float y = (v & 2) ? half[1] : -half[1];
        const float z = (v & 1) ? half[2] : -half[2];
        if (!RwAddVertexToClump(clump, x, y, z))
            qeFatalError("%s : %s", "qeRenderSetBoundingBoxInViewer()", "cannot create vertex");
    }
}

bool addBoxFaces(RwClump *clump, int first) {
    for (const auto &f : kBoxFaces) {
        const int v[4] = {f[0] + first, f[1] + first, f[2] + first, f[3] + first};
        if (!RwAddPolygonToClump(clump, 4, v)) return false;
    }
    return true;
}

int boxFail(RwClump *clump, const char *text) {
    qeFatalError("%s : %s", "qeRenderSetBoundingBoxInViewer()", text);
    RwModelEnd();
    RwDestroyClump(clump);
    return -1;
}

// The wire box's geometry, yellow outside and blue inside, in a model block
// so that the current surface of other builders is left as it was.
int buildBoxWire(RwClump *clump, const float size[3]) {
    RwModelBegin();
    const float outer[3] = {size[0] / 2, size[1] / 2, size[2] / 2};
    const float inner[3] = {(size[0] - kWireGap) / 2, (size[1] - kWireGap) / 2,
                            (size[2] - kWireGap) / 2};
    addBoxVertices(clump, outer);
    addBoxVertices(clump, inner);
    if (!RwSetSurface(0.75f, 0, 0)) return boxFail(clump, "cannot set surface");
    if (!RwSetSurfaceGeometrySampling(RW_WIREFRAME))
        return boxFail(clump, "cannot set surface geometry sampling");
    if (!RwSetSurfaceMaterialModes(RW_DOUBLE_SIDED))
        return boxFail(clump, "cannot set surface material modes");
    if (!RwSetSurfaceColor(1, 1, 0)) return boxFail(clump, "cannot set surface color");
    if (!addBoxFaces(clump, 0)) return boxFail(clump, "cannot add polygon to clump");
    if (!RwSetSurfaceColor(0, 0, 1)) return boxFail(clump, "cannot set surface color");
    if (!addBoxFaces(clump, 8)) return boxFail(clump, "cannot add polygon to clump");
    RwModelEnd();
    return 0;
}

// Places the wire at the box centre in the object's world frame.
int placeBoxWire(QeObj *obj, RwClump *clump, const float centre[3]) {
    static const char *const kName = "qeRenderSetBoundingBoxInViewer()";
    return qeRwWithObjectMatrix(obj, kName, [&](RwMatrix *m) {
        if (!RwTranslateMatrix(m, centre[0], centre[1], centre[2], RW_COMBINE_BEFORE)) {
            qeFatalError("%s : %s", kName, "cannot translate matrix");
            return -1;
        }
        if (!RwTransformClump(clump, m, RW_COMBINE_REPLACE)) {
            qeFatalError("%s : %s", kName, "cannot transform clump");
            return -1;
        }
        return 0;
    });
}

// Applies fn to the children a Switch or LOD shows: every one for a VRML 1.0
// Switch showing all, none for -1, else the numbered one.
template <class Fn> void forShownChildren(QeObj *obj, Fn fn) {
    if (!obj->child.head) return;
    const int choice = qeGetSwitchObjNo(obj);
    if (choice == QE_CHOICE_ALL_V1 && obj->node.versionType == kV1) {
        for (QeObjCell *c = obj->child.head; c; c = c->next)
            fn(c->obj);
        return;
    }
    if (choice < 0) return;
    if (QeObj *child = qeGetSwitchObjByNo(obj, choice)) fn(child);
}

bool isChoiceGroup(const QeObj *obj) {
    return obj->node.vrmlType == qeGEvrmlSwitch || obj->node.vrmlType == qeGEvrmlLOD;
}

// ---- draw modes ----

RwPolygon *setPolygonMode(RwPolygon *p, void *data) {
    if (*static_cast<int *>(data)) {
        if (!(RwGetPolygonMaterialModes(p) & 0x20)) RwSetPolygonMaterialModes(p, 0);
        RwSetPolygonGeometrySampling(p, RW_SOLID);
    } else {
        RwSetPolygonMaterialModes(p, RW_DOUBLE_SIDED);
        RwSetPolygonGeometrySampling(p, RW_WIREFRAME);
    }
    return p;
}

// ---- light attributes ----

// The codes each light or fog type takes, as a bit set.
unsigned codesOf(int type) {
    switch (type) {
    case QE_LEAF_POINT_LIGHT: return 0b1111;
    case QE_LEAF_SPOT_LIGHT: return 0b1111111;
    case QE_LEAF_DIRECTIONAL_LIGHT: return 0b10111;
    case QE_LEAF_FOG: return 0b110000100;
    default: return 0;
    }
}

int lightAttributeFail(const char *text) {
    qeLogWarning("%s : %s", "qeRenderSetLightAttribute", text);
    return -1;
}

} // namespace

int qeRwCreateScene(QeWorld *world) {
    qeRenderingStruct *rec = world ? world->renderingRecord : nullptr;
    RwScene *scene = rec ? RwCreateScene() : nullptr;
    if (!scene) {
        qeFatalError("%s : %s", "qeRwCreateScene()", "cannot create scene");
        return -1;
    }
    rec->scene = scene;
    return 0;
}

int qeRenderBeforeIncrementalLoading(QeWorld *world) {
    static const char *const kName = "qeRenderBeforeIncrementalLoading()";
    if (world->renderingRecord && qeRwFreeRWStruct(world) != 0) {
        qeLogWarning("%s : %s", kName, "cannot destroy world");
        return -1;
    }
    if (qeRwInitRWStruct(world) != 0) {
        qeLogWarning("%s : %s", kName, "cannot initialize rendering struct");
        return -1;
    }
    if (qeRwCreateScene(world) != 0) {
        qeFatalError("%s : %s", kName, "cannot create scene");
        return -1;
    }
    return 0;
}

int qeRenderReinitWorld(QeWorld *world) {
    if (world->renderingRecord && qeRwFreeRWStruct(world) != 0) return -1;
    if (qeRwInitRWStruct(world) != 0) return -1;
    return qeRenderBuildWorld(world);
}

int qeRenderBuildWorld(QeWorld *world) {
    if (qeRwCreateScene(world) != 0) return -1;
    QeTopObjList *cursor = world->topObjHead;
    while (QeObj *obj = qeGetNextTopObject(&cursor))
        if (qeRenderConstructPartInViewer(obj) != 0) return -1;
    return 0;
}

int qeRenderConstructPartInViewer(QeObj *obj) {
    if (!obj) return -1;
    if (qeGetObjExtension(obj, QE_EXT_BOUNDING_BOX) &&
        (qeRenderDeleteBoundingBoxInViewer(obj) != 0 || qeRenderSetBoundingBoxInViewer(obj) != 0))
        return -1;
    if (!placeable(obj)) return 0;
    const int type = obj->node.vrmlType;
    if ((type == qeGEvrmlSwitch || type == qeGEvrmlLOD) && !obj->child.head) return 0;
    if (type == qeGEvrmlSwitch) return constructSwitch(obj);
    if (type == qeGEvrmlLOD) return constructLOD(obj);
    if (type == qeGEvrmlBillboard) qeRwMarkBillboardChildren(obj);
    if (obj->child.head) return constructChildren(obj); // its own leaves are not built
    if (obj->leaf) buildLeaf(obj);
    return 0;
}

int qeRenderDestructPartInViewer(QeObj *obj) {
    if (!obj) return 0;
    if (destroyLeaves(obj) != 0) return -1;
    if (qeRenderDeleteBoundingBoxInViewer(obj) != 0) return -1;
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj && qeRenderDestructPartInViewer(c->obj) != 0) return -1;
    obj->rendering = nullptr;
    return 0;
}

int qeRwDestroyLight(QeLeaf *leaf) {
    static const char *const kName = "qeRwDestroyLight()";
    if (leaf->type == QE_LEAF_FOG) return qeRwDestroyFog(leaf);
    auto *light = static_cast<RwLight *>(leaf->rendering);
    if (!light) {
        qeLogWarning("%s : %s", kName, "cannot get light");
        return -1;
    }
    if (!RwDestroyLight(light)) {
        qeFatalError("%s : %s", kName, "cannot destroy light");
        return -1;
    }
    leaf->rendering = nullptr;
    return 0;
}

int qeRwDestroyFog(QeLeaf *leaf) {
    static const char *const kName = "qeRwDestroyFog()";
    RwScene *scene = leaf->owner ? qeRwGetScene(leaf->owner->node.world) : nullptr;
    if (!scene) {
        qeLogWarning("%s : %s", kName, "cannot get scene");
        return -1;
    }
    if (!RwSetSceneFogRecord(scene, nullptr) || RwSetSceneFog(scene, RW_FOG_OFF) != 1) {
        qeLogWarning("%s : %s", kName, "cannot set fog state");
        return -1;
    }
    leaf->rendering = nullptr;
    return 0;
}

namespace {

// A shape's texture goes with it while RenderWare still has it: a picture
// several shapes share went with the first of them, and a mask lives inside
// its picture's texture. Neither is a texture missing, to be told once a shape.
void destroyShapeTexture(QeUrlHash *entry) {
    const char *file = entry ? qeGetLocalFilenameOfUrlHash(entry) : nullptr;
    if (file && RwFindNamedTexture(file)) qeRwDestroyTexture(entry);
}

} // namespace

int qeRwDestroyShape(QeLeaf *leaf) {
    RwClump *clump = qeRwGetLeafClump(leaf);
    if (!clump) return 0;
    // The face leaves of one set share their clump: every leaf naming it lets
    // go before it goes, so none is left holding a destroyed clump.
    for (QeLeaf *l = leaf->owner ? leaf->owner->leaf : leaf; l; l = l->next)
        if (l != leaf && l->rendering && qeRwGetLeafClump(l) == clump) l->rendering = nullptr;
    if (!RwDestroyClump(clump)) {
        qeFatalError("%s : %s", "qeRwDestroyShape()", "cannot destroy shape");
        return -1;
    }
    if (isShapeType(leaf->type)) {
        const QeTexture &tex = *static_cast<QeShapeLeaf *>(leaf)->texture;
        destroyShapeTexture(tex.picture);
        destroyShapeTexture(tex.mask);
    }
    leaf->rendering = nullptr;
    return 0;
}

int qeRenderSetBoundingBoxInViewer(QeObj *obj) {
    static const char *const kName = "qeRenderSetBoundingBoxInViewer()";
    if (qeGetObjExtension(obj, QE_EXT_BOUNDING_BOX)) return 0;
    const QeBoundingCube *cube = qeGetBoundingCubeChecked(obj);
    if (!cube) return -1;
    const float *min = &cube->local_min.x, *max = &cube->local_max.x;
    float size[3], centre[3];
    for (int i = 0; i < 3; ++i) {
        size[i] = max[i] - min[i];
        if (size[i] == 0) size[i] = kFlatBox;
        centre[i] = min[i] + size[i] / 2;
    }
    RwClump *clump = RwCreateClump(16, 24);
    if (!clump) {
        qeFatalError("%s : %s", kName, "cannot create clump");
        return -1;
    }
    if (buildBoxWire(clump, size) != 0) return -1;
    RwScene *scene = qeRwGetScene(obj->node.world);
    const char *failure = nullptr;
    if (placeBoxWire(obj, clump, centre) != 0)
        failure = "";
    else if (!RwRemoveHintFromClump(clump, kHintToDrop))
        failure = "cannot remove hint from clump";
    else if (!scene)
        failure = "";
    else if (!RwAddClumpToScene(scene, clump))
        failure = "cannot add clump to scene";
    else if (!RwSetClumpData(clump, obj))
        failure = "cannot set data to clump";
    else if (qeRegisterObjExtension(obj, QE_EXT_BOUNDING_BOX, clump) != 0)
        failure = "";
    if (!failure) return 0;
    if (*failure) qeFatalError("%s : %s", kName, failure);
    RwDestroyClump(clump); // nothing holds a wire that did not make it into the scene
    return -1;
}

int qeRenderDeleteBoundingBoxInViewer(QeObj *obj) {
    auto *clump = static_cast<RwClump *>(qeGetObjExtension(obj, QE_EXT_BOUNDING_BOX));
    if (!clump) return 0;
    if (!RwDestroyClump(clump)) {
        qeFatalError("%s : %s", "qeRenderDeleteBoundingBoxInViewer()", "cannot destroy clump");
        return -1;
    }
    return qeUnregisterObjExtension(obj, QE_EXT_BOUNDING_BOX) == 0 ? 0 : -1;
}

void qeRenderSetObjState(QeObj *obj, int on) {
    if (!obj || (obj->node.world && obj == obj->node.world->personRoot)) return;
    if (on)
        obj->obj_flags |= QE_OBJ_VISIBLE;
    else
        obj->obj_flags &= ~QE_OBJ_VISIBLE;
    if (isChoiceGroup(obj)) {
        forShownChildren(obj, [on](QeObj *child) { qeRenderSetObjState(child, on); });
    } else if (obj->node.vrmlType == qeGEvrmlSound) {
        // A hidden Sound is silent until it is shown again.
        if (obj->leaf && obj->leaf->type == QE_LEAF_SOUND)
            qeGFsetMwSoundLeafState(static_cast<QeMwSound *>(obj->leaf), on);
    } else if (obj->leaf) {
        if (qeIsShapeLeaf(obj->leaf))
            qeRenderSetShapeState(obj, on);
        else if (qeIsLightLeaf(obj->leaf))
            qeRenderSetLightState(obj, on);
        else if (qeIsCameraLeaf(obj->leaf))
            qeRenderSetCameraState(obj, on);
    } else {
        for (QeObjCell *c = obj->child.head; c; c = c->next)
            qeRenderSetObjState(c->obj, on);
    }
}

void qeRenderSetObjShapeState(QeObj *obj, int on) {
    if (!obj) return;
    if (isChoiceGroup(obj)) {
        forShownChildren(obj, [on](QeObj *child) { qeRenderSetObjShapeState(child, on); });
    } else if (obj->leaf) {
        if (qeIsShapeLeaf(obj->leaf)) qeRenderSetShapeState(obj, on);
    } else {
        for (QeObjCell *c = obj->child.head; c; c = c->next)
            qeRenderSetObjShapeState(c->obj, on);
    }
}

int qeRenderSetShapeState(QeObj *obj, int on) {
    if (!obj->leaf || !qeIsShapeLeaf(obj->leaf)) return -1;
    for (QeLeaf *l = obj->leaf; l; l = l->next) {
        RwClump *clump = qeRwGetLeafClump(l);
        if (clump && !qeRwSetClumpState(clump, on))
            qeLogWarning("%s : %s", "qeRenderSetShapeState", "cannot set clump state");
    }
    if (on)
        obj->obj_flags |= QE_OBJ_VISIBLE;
    else
        obj->obj_flags &= ~QE_OBJ_VISIBLE;
    return 0;
}

int qeRenderSetLightState(QeObj *obj, int on) {
    QeLeaf *leaf = obj->leaf;
    // A fog leaf's handle is no light of the layer.
    if (!leaf || !qeIsLightLeaf(leaf) || leaf->type == QE_LEAF_FOG || !leaf->rendering) return -1;
    if (!qeRwSetLightState(static_cast<RwLight *>(leaf->rendering), on)) {
        qeLogWarning("%s : %s", "qeRenderSetLightState", "cannot set light state");
        return -1;
    }
    static_cast<QeLightLeaf *>(leaf)->on = on ? 1 : 0;
    return 0;
}

int qeRenderSetCameraState(QeObj *obj, int) {
    return obj->leaf && qeIsCameraLeaf(obj->leaf) ? 0 : -1;
}

void qeRenderSetLeafDrawMode(QeLeaf *leaf, int mode) {
    if (!leaf || leaf->type == QE_LEAF_LINE || leaf->type == QE_LEAF_POINT_SET) return;
    RwClump *clump = qeRwGetLeafClump(leaf);
    if (!clump) return;
    if (leaf->type == QE_LEAF_FACE)
        setPolygonMode(static_cast<RwPolygon *>(leaf->rendering), &mode);
    else
        RwForAllPolygonsInClump(clump, setPolygonMode, &mode);
}

void qeRenderSetObjDrawMode(QeObj *obj, int mode) {
    if (!obj->leaf) {
        for (QeObjCell *c = obj->child.head; c; c = c->next)
            if (c->obj) qeRenderSetObjDrawMode(c->obj, mode);
        return;
    }
    if (!qeIsShapeLeaf(obj->leaf)) return;
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        qeRenderSetLeafDrawMode(l, mode);
    if (mode)
        obj->obj_flags |= QE_OBJ_SOLID;
    else
        obj->obj_flags &= ~QE_OBJ_SOLID;
}

void qeRenderSetWorldDrawMode(QeWorld *world, int mode) {
    QeTopObjList *cursor = world->topObjHead;
    while (QeObj *obj = qeGetNextTopObject(&cursor))
        qeRenderSetObjDrawMode(obj, mode);
    qeRenderSetBgTextureState(&world->background, mode); // no backdrop cube in wire frame
}

int qeRenderSetLightAttribute(QeObj *obj, int code, const void *value) {
    if (!obj || !obj->leaf) return lightAttributeFail("not a leaf object");
    QeLeaf *leaf = obj->leaf;
    if (!qeIsLightLeaf(leaf)) return lightAttributeFail("not a light object");
    if (code < 0 || code > 8 || !(codesOf(leaf->type) & (1u << code)))
        return lightAttributeFail("wrong attribute name");
    const auto *f = static_cast<const float *>(value);
    const bool fog = leaf->type == QE_LEAF_FOG;
    const auto *light = fog ? nullptr : static_cast<const QeLightLeaf *>(leaf);
    switch (code) {
    case QE_LIGHT_ATTR_ON: qeRenderSetObjState(obj, *static_cast<const int *>(value)); return 0;
    case QE_LIGHT_ATTR_INTENSITY: {
        const float c[3] = {light->color.r * f[0], light->color.g * f[0], light->color.b * f[0]};
        return qeRwSetLightColor(leaf, c);
    }
    case QE_LIGHT_ATTR_COLOR: {
        if (fog) return qeRwSetFogColor(obj->node.world, f);
        const float c[3] = {light->intensity * f[0], light->intensity * f[1], light->intensity * f[2]};
        return qeRwSetLightColor(leaf, c);
    }
    case QE_LIGHT_ATTR_CUT_OFF_ANGLE: return qeRwSetLightConeAngle(leaf, float(f[0] * 180.0 / M_PI));
    case QE_LIGHT_ATTR_BEAM_WIDTH:
    case QE_LIGHT_ATTR_FOG_RANGE: return 0;
    default: return -1; // location, direction and fog type are not changed here
    }
}

int qeRenderSetCameraAttribute(QeObj *, int, const void *) {
    return 0;
}

int qeRwSetLightColor(QeLeaf *leaf, const float color[3]) {
    auto *light = static_cast<RwLight *>(leaf->rendering);
    if (!light) {
        qeLogWarning("%s : %s", "qeRwSetLightColor", "cannot get light");
        return -1;
    }
    if (!RwSetLightColor(light, color[0], color[1], color[2])) {
        qeLogWarning("%s : %s", "qeRwSetLightColor", "cannot set light color");
        return -1;
    }
    return 0;
}

int qeRwSetLightConeAngle(QeLeaf *leaf, float degrees) {
    auto *light = static_cast<RwLight *>(leaf->rendering);
    if (!light) {
        qeLogWarning("%s : %s", "qeRwSetLightConeAngle", "cannot get light");
        return -1;
    }
    if (!RwSetLightConeAngle(light, degrees)) {
        qeLogWarning("%s : %s", "qeRwSetLightConeAngle", "cannot set light cone angle");
        return -1;
    }
    return 0;
}

int qeRwSetFogColor(QeWorld *world, const float color[3]) {
    RwScene *scene = qeRwGetScene(world);
    if (!scene || RwSetSceneFogColor(scene, color[0], color[1], color[2]) != 1) {
        qeLogWarning("%s : %s", "qeRenderSetLightAttribute()", "cannot set fog color");
        return -1;
    }
    return 0;
}

int qeRFsetCoordIFS(QeObj *obj) {
    const auto *info =
        static_cast<const QeSharedVertexInfo *>(qeGetObjExtension(obj, QE_EXT_INDEXED_FACE_SET));
    if (!info) {
        qeLogWarning("%s : %s", "qeRFsetCoordIFS()", "cannot get extension field of indexed face set");
        return -1;
    }
    RwClump *clump = nullptr;
    for (QeLeaf *l = obj->leaf; l && !clump; l = l->next)
        clump = qeRwGetLeafClump(l);
    if (!clump) {
        qeLogWarning("%s : %s", "qeRFsetCoordIFS()", "cannot get clump of indexed face set");
        return -1;
    }
    return qeRFsetCoord(clump, info->points.count,
                        reinterpret_cast<const float (*)[3]>(info->points.values));
}

int qeRFsetCoordILS(QeObj *) {
    return 0;
}

int qeRFsetPScoord(QeObj *obj) {
    RwClump *clump = qeRwGetLeafClump(obj->leaf);
    if (!clump || obj->leaf->type != QE_LEAF_POINT_SET) {
        qeLogWarning("%s : %s", "qeRFsetPScoord()", "cannot get clump of point set");
        return -1;
    }
    const QeMFVec3f *coord = static_cast<QePointSet *>(obj->leaf)->coord;
    if (!coord) return 0;
    return qeRFsetCoord(clump, coord->count, reinterpret_cast<const float (*)[3]>(coord->values));
}

int qeRFsetCoord(RwClump *clump, int count, const float (*points)[3]) {
    for (int i = 0; i < count; ++i)
        if (!RwSetClumpVertex(clump, i + 1, points[i][0], points[i][1], points[i][2])) {
            qeLogWarning("%s : %s", "qeRFsetCoord()", "cannot set vertex to clump");
            return -1;
        }
    return 0;
}

float qeRenderGetWorldCountRatio(QeWorld *world) {
    // A world without objects has no ratio to speak of.
    return world->objCount ? float(world->rendererTeardowns) / float(world->objCount) : 0.0f;
}
