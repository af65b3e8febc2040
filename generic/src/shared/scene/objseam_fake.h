// objseam_fake.h: a recording stand-in for what scene objects need of the
// renderer, the world runtime, the front end, the leaves and the script glue:
// every call is recorded with its object, and the answers are the test's.
//
// Kinematic data, Inline and Anchor records and action panels are plain
// qeMalloc blocks to it, freed when the object code asks; a leaf is an opaque
// block (one per object), so that leaf copies and deletions can be counted.
#pragma once

#include "objseam.h"
#include "urlhash.h"

struct QeLeaf;

#include <functional>
#include <map>
#include <string>
#include <vector>

// One call.
struct FakeSeamCall {
    std::string what; // the member called, e.g. "removeObjFromViewer"
    const QeObj *obj; // its object, null for calls without one
};

struct FakeObjSeam {
    std::vector<FakeSeamCall> calls;              // every call, in order
    int viewerResult = 0;                         // answer of removeObjFromViewer
    int queueResult = 0;                          // answer of addObjToTransferedObjList
    const float *boundingCube = nullptr;          // answer of getBoundingCube
    QeId nextId = 0;                              // next id newQeId hands out; 0: the null id
    int idStatus = 0;                             // answer of newQeId (its id is then null)
    int copyLeavesResult = 0;                     // answer of copyLeaves for an object with a leaf
    std::vector<void *> kinFreed;                 // kinematic data blocks freed
    std::vector<void *> recordsFreed;             // Inline, Anchor and action-panel blocks freed
    std::map<std::string, QeUrlHash> scriptFiles; // script files named, by URL ("" for none)
    std::vector<std::string> scriptRuns;          // script functions run, in order
    int scriptResult = 0;                         // answer of scriptCallHandler
    // The renderer updates of attribute-node records (renderSetMaterial,
    // clearBoundingCube, setCoordIFS, setCoordILS, setPScoord,
    // setObjTextureMap, setObjTextureMapEx, setObjTextureCoord), the Text
    // rebuilds (renderDestructPartInViewer, renderConstructPartInViewer,
    // rwSetAsciiText) and copyQeMwMovieTexture (no object) are in calls
    // too, renderSetMaterial under its leaf's owner.
    std::vector<const QeLeaf *> materialLeaves; // leaves whose block went to the renderer
    std::vector<int> textureMapModes;           // mode of each setObjTextureMapEx call
    // Answer of a renderer update (member, object); 0 when unset.
    std::function<int(const std::string &what, const QeObj *obj)> answer;

    FakeObjSeam();  // installs itself (one at a time)
    ~FakeObjSeam(); // restores the defaults
    FakeObjSeam(const FakeObjSeam &) = delete;
    FakeObjSeam &operator=(const FakeObjSeam &) = delete;

    // Calls of that member (for that object when given).
    int count(const std::string &what, const QeObj *obj = nullptr) const;
    // Gives obj a leaf block of its own.
    static void addLeaf(QeObj *obj);
};
