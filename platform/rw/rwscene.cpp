// rwscene.cpp: scenes, what they hold (top clumps, lights), their fog, and rendering one
// into the camera being updated.
#include "rwscene.h"

#include "rwclump.h"
#include "rwdraw.h"
#include "rwinternal.h"
#include "rwlight.h"

#include <algorithm>
#include <new>

namespace {

template <class T> void eraseFrom(std::vector<T *> &list, T *item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

bool validFogState(int state) {
    return state == RW_FOG_RESET || state == RW_FOG_OFF || state == RW_FOG_ON;
}

} // namespace

RwScene *RwCreateScene() {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    try {
        return lib->scenes.add(std::make_unique<RwScene>());
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
}

int RwDestroyScene(RwScene *scene) {
    rwNoteChange();
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    if (!lib->scenes.has(scene)) return rwFail(RW_ERR_BAD_ARGUMENT);
    std::vector<RwClump *> clumps = scene->clumps; // destroying edits the scene's list
    for (RwClump *clump : clumps)
        RwDestroyClump(clump);
    std::vector<RwLight *> lights = scene->lights;
    for (RwLight *light : lights)
        RwDestroyLight(light);
    lib->scenes.remove(scene);
    return 1;
}

RwScene *RwAddClumpToScene(RwScene *scene, RwClump *clump) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!scene || !clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (clump->parent) return rwFail(RW_ERR_IN_USE);
    if (clump->scene == scene) return scene;
    try {
        scene->clumps.reserve(scene->clumps.size() + 1);
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
    RwRemoveClumpFromScene(clump);
    scene->clumps.push_back(clump);
    clump->scene = scene;
    return scene;
}

RwClump *RwRemoveClumpFromScene(RwClump *clump) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (clump->scene) eraseFrom(clump->scene->clumps, clump);
    clump->scene = nullptr;
    return clump;
}

RwScene *RwAddLightToScene(RwScene *scene, RwLight *light) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!scene || !light) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (light->scene == scene) return scene;
    try {
        scene->lights.reserve(scene->lights.size() + 1);
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
    RwRemoveLightFromScene(light);
    scene->lights.push_back(light);
    light->scene = scene;
    return scene;
}

RwLight *RwRemoveLightFromScene(RwLight *light) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!light) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (light->scene) eraseFrom(light->scene->lights, light);
    light->scene = nullptr;
    return light;
}

int RwGetSceneNumClumps(RwScene *scene) {
    if (!rwOpenLibrary()) return 0;
    if (!scene) return rwFail(RW_ERR_BAD_ARGUMENT);
    return static_cast<int>(scene->clumps.size());
}

RwScene *RwForAllClumpsInScene(RwScene *scene, RwClumpFn fn, void *data) {
    if (!rwOpenLibrary()) return nullptr;
    if (!scene || !fn) return rwFail(RW_ERR_BAD_ARGUMENT);
    std::vector<RwClump *> clumps = scene->clumps; // fn may take clumps out
    for (RwClump *clump : clumps)
        if (!fn(clump, data)) return nullptr;
    return scene;
}

int RwSetSceneFog(RwScene *scene, int state) {
    rwNoteChange();
    if (!rwOpenLibrary()) return 0;
    if (!scene || !validFogState(state)) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (state == RW_FOG_RESET) {
        *scene = RwScene{scene->clumps, scene->lights};
        return 1;
    }
    scene->fogState = state;
    return 1;
}

int RwGetSceneFog(RwScene *scene) {
    if (!scene) return rwFail(RW_ERR_BAD_ARGUMENT);
    return scene->fogState;
}

RwScene *RwGetSceneFogColor(RwScene *scene, float color[3]) {
    if (!scene || !color) return rwFail(RW_ERR_BAD_ARGUMENT);
    for (int i = 0; i < 3; i++)
        color[i] = scene->fogColor[i];
    return scene;
}

int RwSetSceneFogColor(RwScene *scene, float red, float green, float blue) {
    rwNoteChange();
    if (!rwOpenLibrary()) return 0;
    if (!scene) return rwFail(RW_ERR_BAD_ARGUMENT);
    scene->fogColor[0] = std::clamp(red, 0.0f, 1.0f);
    scene->fogColor[1] = std::clamp(green, 0.0f, 1.0f);
    scene->fogColor[2] = std::clamp(blue, 0.0f, 1.0f);
    return 1;
}

RwScene *RwSetSceneFogRecord(RwScene *scene, void *record) {
    if (!rwOpenLibrary()) return nullptr;
    if (!scene) return rwFail(RW_ERR_BAD_ARGUMENT);
    scene->fogRecord = record;
    return scene;
}

void *RwGetSceneFogRecord(RwScene *scene) {
    if (!scene) return rwFail(RW_ERR_BAD_ARGUMENT);
    return scene->fogRecord;
}

RwScene *RwRenderScene(RwScene *scene) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!scene) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (!lib->updating) return rwFail(RW_ERR_NOT_UPDATING);
    try {
        if (!rwDrawScene(*lib, *scene, *lib->updating)) return rwFail(RW_ERR_DEVICE);
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
    return scene;
}
