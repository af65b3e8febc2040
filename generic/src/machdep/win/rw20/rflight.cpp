// rflight.cpp: point, spot and directional lights, fog and camera leaves.
#include "rflight.h"

#include "message.h"
#include "mwworldrec.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfcamera.h"
#include "rfshape.h"
#include "rftransfer.h"

#include <cmath>

namespace {

constexpr float kLightRadius = 1000.0f;
constexpr double kPi = 3.141592653589793;

// How one light type is made.
struct LightRow {
    int type;         // leaf type
    const char *name; // the builder's name in messages
    int kind;         // the layer's light kind
    QeSFVec3f vector; // the vector it is created with
    bool cone;        // takes the cut-off angle as its cone
    bool radius;      // takes the fixed radius
};

const LightRow kLights[] = {
    {QE_LEAF_POINT_LIGHT, "qeRwSetPointLight()", RW_LIGHT_POINT, {0, 0, 0}, false, true},
    {QE_LEAF_SPOT_LIGHT, "qeRwSetSpotLight()", RW_LIGHT_SPOT, {0, 0, 0}, true, true},
    {QE_LEAF_DIRECTIONAL_LIGHT,
     "qeRwSetDirectionalLight()",
     RW_LIGHT_DIRECTIONAL,
     {0, 0, -1},
     false,
     false},
};

// A value out of range (an intensity of 1e39, a cut-off angle past a half
// turn) is refused: the light is left out.
int lightFail(RwLight *light, const char *name, const char *text) {
    qeRwBuildRefused(name, text);
    if (light) RwDestroyLight(light);
    return -1;
}

int setLightOf(QeObj *obj, int type) {
    const LightRow *row = nullptr;
    for (const LightRow &r : kLights)
        if (r.type == type) row = &r;
    QeLeaf *leaf = obj->leaf;
    if (!row || !leaf || leaf->type != type) return -1;
    const auto *l = static_cast<const QeLightLeaf *>(leaf);
    RwLight *light = RwCreateLight(row->kind, row->vector.x, row->vector.y, row->vector.z, 1.0f);
    if (!light) return lightFail(nullptr, row->name, "cannot create light");
    if (row->cone) {
        const float cut = static_cast<const QeSpotLight *>(leaf)->cutOffAngle;
        if (!RwSetLightConeAngle(light, float(cut / kPi * 180)))
            return lightFail(light, row->name, "cannot set light cone angle");
    }
    const float i = l->intensity;
    if (!RwSetLightColor(light, i * l->color.r, i * l->color.g, i * l->color.b))
        return lightFail(light, row->name, "cannot set light color");
    if (!qeRwSetLightState(light, l->on == 1 ? 1 : 0))
        return lightFail(light, row->name, "cannot set light state");
    // The spot light's radius failure has always been told under the point light's name.
    if (row->radius && !RwSetLightRadius(light, kLightRadius))
        return lightFail(light, "qeRwSetPointLight()", "cannot set light radius");
    return qeRwSetLight(light, leaf);
}

int fogFail(const char *text) {
    qeLogWarning("%s : %s", "qeRwSetFog()", text);
    return -1;
}

} // namespace

int qeRwSetPointLight(QeObj *obj) {
    return setLightOf(obj, QE_LEAF_POINT_LIGHT);
}

int qeRwSetSpotLight(QeObj *obj) {
    return setLightOf(obj, QE_LEAF_SPOT_LIGHT);
}

int qeRwSetDirectionalLight(QeObj *obj) {
    return setLightOf(obj, QE_LEAF_DIRECTIONAL_LIGHT);
}

int qeRwSetLight(RwLight *light, QeLeaf *leaf) {
    static const char *const kName = "qeRwSetLight()";
    RwScene *scene = leaf->owner ? qeRwGetScene(leaf->owner->node.world) : nullptr;
    if (!scene) {
        RwDestroyLight(light); // nothing else would ever hold it
        return -1;
    }
    if (!RwAddLightToScene(scene, light))
        return lightFail(light, kName, "cannot add light to scene");
    leaf->rendering = light;
    if (!RwSetLightData(light, leaf)) {
        qeFatalError("%s : %s", kName, "cannot set data to light");
        return -1;
    }
    return qeRenderTransformQeLight(leaf);
}

int qeRwSetFog(QeObj *obj) {
    QeLeaf *leaf = obj->leaf;
    RwScene *scene = qeRwGetScene(obj->node.world);
    if (!scene) return fogFail("cannot get scene");
    if (RwSetSceneFog(scene, RW_FOG_RESET) != 1) return fogFail("cannot set fog state");
    if (!RwSetSceneFogRecord(scene, leaf)) return fogFail("cannot set fog state");
    const QeSFColor &c = static_cast<const QeFog *>(leaf)->color;
    if (RwSetSceneFogColor(scene, c.r, c.g, c.b) != 1) return fogFail("cannot set fog color");
    if (RwSetSceneFog(scene, RW_FOG_ON) != 1) return fogFail("cannot set fog state");
    // The leaf holds its scene, so that taking it down switches the fog off.
    leaf->rendering = scene;
    return 0;
}

int qeRwSkipCameraLeaf(QeObj *) {
    return 0;
}
