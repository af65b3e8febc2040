// facerays.h: the faces of a large face set that a ray may cross, found
// through a tree of boxes over the set's faces. Ground following, collision
// and picking cast rays every step; a walk of every face of a set of half a
// million faces made each ray cost milliseconds on a world nothing moved in.
//
// The tree belongs to the store the set's faces were cut from (facestore.h)
// and goes with it; it is built on the second ray test of an unchanged set
// (a set whose points change every step keeps the walk) and forgotten when
// the set's box is computed afresh, which every change of its geometry
// brings about. Sets of few faces, faces outside a store and chains the
// walk would refuse keep the walk.
//
// The caller tests the faces it is given, in chain order, exactly as the walk
// would: the tree leaves out only faces whose boxes the ray misses, which no
// walk would take, and with a best given those entered so far beyond it that
// no run of takes could reach them.
#pragma once

#include "intersectray.h"

#include <vector>

struct QeFace;
struct QeLeaf;
struct QeFaceRays;

// Whether one leaf of a chain takes part in the ray tests: kRefuse (the test
// of the whole chain fails), kSkip (the walk passes it by), kTake with the
// box (min x, y, z, max x, y, z) of every point where the test may take it.
enum class QeFaceRayRole { kRefuse, kSkip, kTake };
using QeFaceRayAdmit = QeFaceRayRole (*)(QeLeaf *leaf, QeLeaf *first, double box[6]);

// The faces of the chain from first that the ray r (in the chain's frame)
// may take, in chain order, into *out; best is the caller's best parameter
// (-1.0 for none). False when the chain is tested by a walk of it instead.
// admit judges each leaf when the tree is built.
bool qeFaceRayCandidates(QeLeaf *first, const qeray::LocalRay &r, float best,
                         QeFaceRayAdmit admit, std::vector<QeFace *> *out);
// The geometry of the chain from first changed: its tree is built anew once
// it stands still again.
void qeForgetFaceRays(QeLeaf *first);
// Frees a store's record (null is ignored).
void qeFreeFaceRays(QeFaceRays *rays);

// The size of the smallest set that gets a tree: a walk of fewer faces costs
// less than the tree's boxes.
constexpr int QE_FACE_RAYS_MIN_FACES = 256;
