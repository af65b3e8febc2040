// rwscene.cpp: scenes, what they hold (top clumps, lights), their fog, and rendering one
// into the camera being updated.
#include "rwscene.h"

#include "rwclump.h"
#include "rwcull.h"
#include "rwdraw.h"
#include "rwinternal.h"
#include "rwlight.h"

#include <algorithm>
#include <new>

namespace {

template <class T> void eraseFrom(std::vector<T *> &list, T *item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Closes the holes clumps that left the scene made in its list, keeping the
// order. Done once they are half the list, so a world that takes out all its
// clumps one by one costs a pass over the list now and then, not one a clump.
void closeHoles(RwScene *scene) {
    std::vector<RwClump *> &list = scene->clumps;
    std::size_t kept = 0;
    for (RwClump *clump : list)
        if (clump) {
            clump->sceneSlot = kept;
            list[kept++] = clump;
        }
    list.resize(kept);
    scene->holes = 0;
}

// Makes room for one more item; false when memory ran out. The list doubles:
// a world's scene is built one clump at a time, and room for just one more
// would copy the whole list at every clump.
template <class T> bool roomForOne(std::vector<T *> &list) {
    try {
        if (list.size() == list.capacity()) list.reserve(std::max<size_t>(16, list.size() * 2));
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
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
    // The scene lets go of all its clumps first: taken out one at a time, each
    // would be looked for and erased from the front of the whole list.
    std::vector<RwClump *> clumps;
    clumps.swap(scene->clumps);
    scene->holes = 0;
    for (RwClump *clump : clumps)
        if (clump) clump->scene = nullptr;
    for (RwClump *clump : clumps)
        if (clump) RwDestroyClump(clump);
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
    if (!roomForOne(scene->clumps)) return rwFail(RW_ERR_NO_MEMORY);
    RwRemoveClumpFromScene(clump);
    try {
        scene->culling.stale.reserve(scene->culling.stale.size() + 1);
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
    clump->sceneSlot = scene->clumps.size();
    scene->clumps.push_back(clump);
    clump->scene = scene;
    rwCullAdd(*scene, clump);
    return scene;
}

RwClump *RwRemoveClumpFromScene(RwClump *clump) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (RwScene *scene = clump->scene) {
        rwCullRemove(*scene, clump);
        scene->clumps[clump->sceneSlot] = nullptr;
        if (++scene->holes > 16 && scene->holes * 2 > scene->clumps.size()) closeHoles(scene);
    }
    clump->scene = nullptr;
    return clump;
}

RwScene *RwAddLightToScene(RwScene *scene, RwLight *light) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!scene || !light) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (light->scene == scene) return scene;
    if (!roomForOne(scene->lights)) return rwFail(RW_ERR_NO_MEMORY);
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
    return static_cast<int>(scene->clumps.size() - scene->holes);
}

RwScene *RwForAllClumpsInScene(RwScene *scene, RwClumpFn fn, void *data) {
    if (!rwOpenLibrary()) return nullptr;
    if (!scene || !fn) return rwFail(RW_ERR_BAD_ARGUMENT);
    std::vector<RwClump *> clumps = scene->clumps; // fn may take clumps out
    for (RwClump *clump : clumps)
        if (clump && !fn(clump, data)) return nullptr;
    return scene;
}

int RwSetSceneFog(RwScene *scene, int state) {
    rwNoteChange();
    if (!rwOpenLibrary()) return 0;
    if (!scene || !validFogState(state)) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (state == RW_FOG_RESET) {
        RwScene reset;
        reset.clumps.swap(scene->clumps);
        reset.holes = scene->holes;
        reset.lights.swap(scene->lights);
        reset.culling = std::move(scene->culling);
        *scene = std::move(reset);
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
