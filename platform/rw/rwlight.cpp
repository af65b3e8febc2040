// rwlight.cpp: lights and their settings.
#include "rwlight.h"

#include "rwinternal.h"
#include "rwscene.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Applies a change to a light after checking it.
template <class Apply> RwLight *setLight(RwLight *light, bool valid, Apply apply) {
    // A library that cannot be opened gives null before the arguments are looked at.
    if (!rwOpenLibrary()) return nullptr;
    // Both checks come before apply, so a refused call leaves the light exactly as it was.
    if (!light || !valid) return rwFail(RW_ERR_BAD_ARGUMENT);
    apply(*light);
    return light;
}

// Keeps NaN and infinity out of the stored settings; one bad component refuses the whole triple.
bool finite3(float x, float y, float z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// A light put where it already stands is no change to draw: the head light
// is posed with the eye before every frame, and a still world draws none.
void noteMove(const RwLight *light, const RwV3d &was, float x, float y, float z) {
    // The comparison is exact, so the smallest move counts. A null light counts as a change, and
    // so does a NaN coordinate, since NaN differs from everything, though setLight then refuses
    // both.
    if (!light || was.x != x || was.y != y || was.z != z) rwNoteChange();
}

} // namespace

RwLight *RwCreateLight(int kind, float x, float y, float z, float brightness) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    bool knownKind =
        kind == RW_LIGHT_DIRECTIONAL || kind == RW_LIGHT_POINT || kind == RW_LIGHT_SPOT;
    if (!knownKind || !finite3(x, y, z) || !std::isfinite(brightness))
        return rwFail(RW_ERR_BAD_ARGUMENT);
    try {
        auto light = std::make_unique<RwLight>();
        light->kind = kind;
        // The one vector fills a single field and the other keeps its default. A spot light gets
        // its position here, so its axis has to come from RwSetLightDirection.
        if (kind == RW_LIGHT_DIRECTIONAL)
            light->direction = {x, y, z};
        else
            light->position = {x, y, z};
        light->brightness = brightness;
        // The library's list takes ownership; the caller's pointer is for use only and is given up
        // through RwDestroyLight. The add stands inside the try so that running out of memory
        // there is reported like a failed allocation of the light.
        return lib->lights.add(std::move(light));
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
}

int RwDestroyLight(RwLight *light) {
    rwNoteChange();
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    // The list is asked before the pointer is used, so a light it does not hold is refused rather
    // than followed.
    if (!lib->lights.has(light)) return rwFail(RW_ERR_BAD_ARGUMENT);
    // The scene lets go first, while the light still exists; the other order would hand the scene
    // call a light already removed from its owner.
    RwRemoveLightFromScene(light);
    lib->lights.remove(light);
    return 1;
}

RwLight *RwSetLightColor(RwLight *light, float red, float green, float blue) {
    rwNoteChange();
    return setLight(light, finite3(red, green, blue), [&](RwLight &l) {
        // Negative components become 0, but there is no upper limit: (-0.5, 0.3, 2) is stored as
        // (0, 0.3, 2).
        l.color[0] = std::max(red, 0.0f);
        l.color[1] = std::max(green, 0.0f);
        l.color[2] = std::max(blue, 0.0f);
    });
}

RwLight *RwSetLightRadius(RwLight *light, float radius) {
    rwNoteChange();
    return setLight(light, std::isfinite(radius) && radius >= 0,
                    [&](RwLight &l) { l.radius = radius; });
}

RwLight *RwSetLightConeAngle(RwLight *light, float degrees) {
    rwNoteChange();
    return setLight(light, std::isfinite(degrees) && degrees >= 0 && degrees <= 180,
                    [&](RwLight &l) { l.coneAngle = degrees; });
}

RwLight *RwSetLightPosition(RwLight *light, float x, float y, float z) {
    // This must run before setLight, which overwrites the old position that the comparison needs.
    // The empty vector only stands in so that a null light is not followed.
    noteMove(light, light ? light->position : RwV3d{}, x, y, z);
    return setLight(light, finite3(x, y, z), [&](RwLight &l) { l.position = {x, y, z}; });
}

RwLight *RwSetLightDirection(RwLight *light, float x, float y, float z) {
    noteMove(light, light ? light->direction : RwV3d{}, x, y, z);
    // A zero vector points nowhere and is refused. Others are stored at the length given, so (0,
    // 0, 2) stays (0, 0, 2) and a reader that needs a unit vector must normalise it.
    bool valid = finite3(x, y, z) && (x != 0 || y != 0 || z != 0);
    return setLight(light, valid, [&](RwLight &l) { l.direction = {x, y, z}; });
}

RwLight *RwSetLightState(RwLight *light, int state) {
    rwNoteChange();
    return setLight(light, state == RW_LIGHT_ON || state == RW_LIGHT_OFF,
                    [&](RwLight &l) { l.state = state; });
}

int RwGetLightState(RwLight *light) {
    if (!light) return rwFail(RW_ERR_BAD_ARGUMENT);
    return light->state;
}

RwLight *RwGetLightColor(RwLight *light, float color[3]) {
    if (!light || !color) return rwFail(RW_ERR_BAD_ARGUMENT);
    for (int i = 0; i < 3; i++)
        color[i] = light->color[i];
    return light;
}

float RwGetLightRadius(RwLight *light) {
    if (!light) return rwFail(RW_ERR_BAD_ARGUMENT);
    return light->radius;
}

float RwGetLightConeAngle(RwLight *light) {
    if (!light) return rwFail(RW_ERR_BAD_ARGUMENT);
    return light->coneAngle;
}

RwLight *RwSetLightData(RwLight *light, void *data) {
    // The pointer is kept as given, null included, and no change is noted, unlike in the setters
    // above.
    return setLight(light, true, [&](RwLight &l) { l.data = data; });
}

void *RwGetLightData(RwLight *light) {
    if (!light) return rwFail(RW_ERR_BAD_ARGUMENT);
    return light->data;
}
