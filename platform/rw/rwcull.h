// rwcull.h: what a frame of a scene draws: the top clumps whose box in the
// world the camera's view reaches, found through a tree of those boxes
// (boxtree.h) so that a frame costs what is in view, not what the scene
// holds (a shared world's thousands of people out of view cost it nothing).
//
// A clump's box is that of its vertices and of its children's, in the world;
// a billboard's, which turns about its own y axis to face the camera, is
// widened to the upright cylinder it turns in. Changes mark the top clump
// they reach (a move, new vertices, children, hints), and the next frame
// takes its box anew: a clump that moves costs one step of the tree, in view
// or not. A clump that draws for itself (a render callback), a background
// and one whose box is not finite are drawn in every frame; one without
// vertices draws nothing and is left out.
//
// Internal to the layer: the scene and clump modules call the upkeep, the
// draw module the query.
#pragma once

#include <vector>

struct RwCamera;
struct RwClump;
struct RwScene;

// The top clump joined the scene / leaves it.
void rwCullAdd(RwScene &scene, RwClump *clump);
void rwCullRemove(RwScene &scene, RwClump *clump);
// Something that decides the clump's box changed: its top clump's box is
// taken anew at the next frame (nothing for a clump in no scene).
void rwCullChanged(RwClump *clump);
// The scene's top clumps the camera's view may show, in the scene's order.
void rwCullInView(RwScene &scene, const RwCamera &camera, std::vector<RwClump *> *shown);
