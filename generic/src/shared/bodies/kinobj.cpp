// kinobj.cpp: the object tree of a body, bones and skins, posing.
#include "kinobj.h"

#include "kinbody.h"
#include "message.h"
#include "objext.h"
#include "objfind.h"
#include "objseam.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"

#include <string>

namespace {

// These match the mode numbers that KinSetFrame takes. kSet turns the root but leaves its position
// alone; the other two also shift it by the frame's root step.
constexpr int kSet = 0, kNext = 1, kPrevious = 2;

// Hands back the status so that a failing step can log and return in one statement. The text goes
// through "%s", so a percent sign in it is not read as a format.
int warn(const char *text, int status = -1) {
    qeLogWarning("%s", text);
    return status;
}

// Walks the outboard list of the segment. MakeKinLeaf picks the leaf kind by the result and treats
// zero as an error.
int outboardCount(const QeKinSegment *seg) {
    int n = 0;
    for (const QeKinSite *s = seg->outboard; s; s = s->next)
        ++n;
    return n;
}

// The count stays 0 when the allocation fails, so the field never claims entries it does not have.
// An earlier values pointer is overwritten without being freed.
template <class T> bool allocate(QeMFValue<T> *mf, int count) {
    mf->values = qeNew<T>(size_t(count));
    mf->count = mf->values ? count : 0;
    return mf->values != nullptr;
}

// The green of a bone: one material entry.
int boneMaterial(QeMaterial *m) {
    m->numMaterials = 1;
    // The chain stops at the first failure. Arrays made before it stay in the material, and
    // MakeKinLeaf then deletes the whole leaf.
    if (!allocate(&m->ambient_color, 1) || !allocate(&m->diffuse_color, 1) ||
        !allocate(&m->specular_color, 1) || !allocate(&m->emmisive_color, 1) ||
        !allocate(&m->shininess, 1) || !allocate(&m->transparency, 1) ||
        !allocate(&m->specularpower, 1))
        return warn("MakeKinLeaf: can not allocate memory for material's contents.", -5);
    // Reached once all seven arrays exist, so index 0 is valid in each.
    m->ambient_color.values[0] = {0.2f, 0.8f, 0.2f};
    m->diffuse_color.values[0] = {0, 1, 0};
    m->specular_color.values[0] = {0, 1, 0};
    m->emmisive_color.values[0] = {0, 0, 0};
    m->shininess.values[0] = 1.0f;
    m->transparency.values[0] = 0;
    m->specularpower.values[0] = 1.0f;
    return 0;
}

// The bone leaf of a segment: a line for one outboard site, a face for more.
int MakeKinLeaf(QeObj *obj, const QeKinSegment *seg) {
    const int sites = outboardCount(seg);
    // A segment at the end of a chain still needs an outboard site to get a bone, even an
    // unconnected one, like the tip of the arm in the test body.
    if (sites == 0) return warn("MakeKinLeaf: Undefined 'no shape'.");
    QeShapeLeaf *leaf = nullptr;
    if (sites == 1) {
        if (!(leaf = static_cast<QeShapeLeaf *>(qeNewShape(QE_LEAF_LINE))))
            return warn("MakeKinLeaf: Can't allocate line shape.");
    } else {
        auto *face = static_cast<QeFace *>(qeNewShape(QE_LEAF_FACE));
        if (!face) return warn("MakeKinLeaf: Can't allocate face shape.");
        leaf = face;
        face->orthogonal_normal_valid = 1;
        face->face_type = 4;
        face->faceWord2 = 0;
        // The leaf is not on the object until qeAddLeaf below, so each failure before that has to
        // delete it here.
        if (!qeSetFaceNormals(face, 1)) {
            qeDeleteLeaf(face);
            return warn("MakeKinLeaf: Can't allocate QeVec3.", -5);
        }
        // One texture coordinate more than there are outboard sites: two sites ask for three.
        if (!allocate(&face->texture->uv, sites + 1)) {
            qeDeleteLeaf(face);
            return warn("MakeKinLeaf: Can't allocate QeVec2 x num.", -5);
        }
    }
    if (const int status = boneMaterial(leaf->material); status != 0) {
        qeDeleteLeaf(leaf);
        return status;
    }
    qeAddLeaf(obj, 0, leaf);
    // The new leaf changes the extent of the object, so a box cached earlier no longer holds.
    qeObjSeam().clearBoundingCube(obj);
    return 0;
}

// A child "<segment>.bone" of the segment object carrying its bone.
int MakeBone(QeObj *segObj, const QeKinSegment *seg) {
    QeObj *bone = nullptr;
    if (qeNewQeObj(segObj->node.world, &bone, 0) != 0) return warn("MakeBone: qeNewQeObj failed");
    // Until this succeeds the bone belongs to no tree and must be freed here. Later failures leave
    // it under the segment object.
    if (qeAddChild(segObj, bone) != 0) {
        qeFreeQeObjTree(bone);
        return warn("MakeBone: qeAddChild failed");
    }
    const std::string name = std::string(seg->name) + ".bone";
    if (!qeSetQeObjName(bone, name.c_str())) return warn("MakeBone: memory allocation failed.", -5);
    if (MakeKinLeaf(bone, seg) != 0) return warn("MakeBone: MakeKinLeaf failed.");
    return 0;
}

// Moves the first child of the skin's object named after the segment under
// the segment object, where it keeps its place in the world.
int MakeSkin(QeObj *segObj, QeObj *skin) {
    // The name is read back from the segment object, so qeKinObjectTreeRec has to name that object
    // before it calls this.
    QeObj *named = qeFindQeObjByName(skin, segObj->node.comment[1]);
    if (!named) return warn("MakeSkin: qeGetObjByName failed.");
    // One child is taken; further children stay with the skin. A named object without a child is
    // an error, not an empty piece.
    QeObj *piece = named->child.head ? named->child.head->obj : nullptr;
    if (!piece) return warn("MakeSkin: incorrect structure in QeObj tree.");
    QeRotateTrans pieceWorld, segWorld, inverse, local;
    // Both world transforms must be read before the piece changes parents, because afterwards its
    // world transform would follow from the new parent.
    getQeObjWRT(&pieceWorld, piece);
    getQeObjWRT(&segWorld, segObj);
    if (qeRemoveQeObj(piece) != 0 || qeAddChild(segObj, piece) != 0)
        return warn("MakeSkin: qeAddChild failed.");
    // The new local transform is the inverse of the segment's world transform composed with the
    // piece's. A piece at y 1.5 under a segment at y 1 gets a local y of 0.5, so it still stands
    // at 1.5 in the world.
    qeRTinvert(&segWorld, &inverse);
    qeRTcompose(&inverse, &pieceWorld, &local);
    setQeObjRT(piece, &local);
    // The cached world transforms of the piece and its descendants were computed under the old
    // parent, and the boxes above must now take the piece in.
    piece->obj_flags &= ~uint32_t(QE_OBJ_WRT_VALID);
    invalidateChildWRT(piece);
    qeObjSeam().clearParentBoundingCube(piece);
    return 0;
}

// Places the segment's object at its rest pose in its parent.
void placeSegment(QeObj *obj, const QeKinSegment *seg) {
    QeRotateTrans rt;
    qeMat3multiply(&seg->rotation, &seg->invInboard, &rt.r);
    rt.t = seg->position;
    setQeObjRT(obj, &rt);
    // MakeSkin reads the world transform of this object right after, so a stale cached one would
    // put the skin piece in the wrong place.
    obj->obj_flags &= ~uint32_t(QE_OBJ_WRT_VALID);
    invalidateChildWRT(obj);
    qeObjSeam().clearParentBoundingCube(obj);
}

// The object of seg (obj for the root, else a new child of parent) and the
// objects of its children, depth first: 0, or -1 (a new object is gone again).
int qeKinObjectTreeRec(QeKinSegment *seg, QeObj *obj, QeObj *parent, QeObj *skin) {
    // Remembered because obj is filled in below. It decides about attaching and about cleaning up:
    // the root object is the caller's and is not deleted on failure.
    const bool isNew = obj == nullptr;
    if (isNew && qeNewQeObj(parent->node.world, &obj, 0) != 0)
        return warn("qeKinObjectTreeRec: qeNewQeObj failed");
    int status = 0;
    // Name first, then place, then attach: MakeSkin searches by the name and needs the final world
    // transform of the object.
    if (!qeSetQeObjName(obj, seg->name)) {
        status = warn("qeKinObjectTreeRec: memory allocation failed.");
    } else {
        placeSegment(obj, seg);
        if (isNew && qeAddChild(parent, obj) != 0) {
            // The object is in no tree yet, so it is freed and the function returns here instead
            // of reaching the qeDeleteQeObj at the end.
            qeFreeQeObjTree(obj);
            return warn("qeKinObjctTreeRec: qeAddChild failed");
        }
        if ((skin ? MakeSkin(obj, skin) : MakeBone(obj, seg)) != 0)
            status = warn("qeKinObjectTreeRec: makeSkin failed.");
        else if (qeRegisterObjExtension(obj, QE_EXT_KIN_SEGMENT, seg) != 0)
            status = warn("qeKinObjectTreeRec: qeRegisterObjExtension failed");
    }
    // A site without a connection, or one marked inboard, opens no branch. The first failing child
    // ends the loop, and each level then deletes the object it made, back up to the root.
    for (QeKinSite *s = seg->outboard; status == 0 && s; s = s->next)
        if (!s->inboard && s->connected)
            status = qeKinObjectTreeRec(s->connected->segment, nullptr, obj, skin);
    if (status != 0 && isNew) qeDeleteQeObj(obj);
    return status;
}

// A segment object turned to its segment's rotation of frame n, then its
// children; other objects are left as they are, with their subtrees.
int qeKinObjMoveRecursive(QeObj *obj, int n) {
    auto *seg = static_cast<QeKinSegment *>(qeGetObjExtension(obj, QE_EXT_KIN_SEGMENT));
    // Bones and skin pieces carry no segment, so the walk down ends at them without an error.
    if (!seg) return 0;
    QeMat3 r;
    // The rotation is computed afresh from the segment's matrices and not from the object's
    // present rotation, so posing many frames adds up no rounding error. n is not checked here;
    // KinSetFrame has done that.
    qeMat3multiply(&seg->rotation, &seg->frames[n], &r);
    qeMat3composeFrom(&seg->invInboard, &r);
    if (qeObjectRotate(obj, &r, QE_COORD_OWN, 0) != 0)
        return warn("qeKinObjMoveRecursive: qeOjbectRotate failed.");
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (qeKinObjMoveRecursive(child, n) != 0) return -1;
    return 0;
}

// The body and position of a kinematic root: true when both are there.
bool bodyAndPosition(QeObj *obj, QeKinBody **body, QeKinPosition **pos, const char *noBody,
                     const char *noPosition) {
    *body = static_cast<QeKinBody *>(qeGetObjExtension(obj, QE_EXT_KIN_BODY));
    *pos = static_cast<QeKinPosition *>(qeGetObjExtension(obj, QE_EXT_KIN_POSITION));
    // The comma logs the warning and then yields false. The body is tested first, so an object
    // with neither extension warns about the body alone.
    if (!*body) return warn(noBody), false;
    if (!*pos) return warn(noPosition), false;
    return true;
}

// The getters' form of bodyAndPosition.
bool getBodyAndPos(QeObj *obj, QeKinBody **body, QeKinPosition **pos) {
    // A null object gives false without a warning.
    return obj && bodyAndPosition(obj, body, pos, "qeKinGetBodyAndPos: cannot get kinemation body.",
                                  "qeKinGetBodyAndPos: cannot get kinemation position.");
}

// Next (mode 1) or previous (mode 2) frame.
int stepFrame(QeObj *obj, int mode) {
    QeKinBody *body = nullptr;
    QeKinPosition *pos = nullptr;
    if (!obj || !bodyAndPosition(obj, &body, &pos, "qeKinSetFrame: cannot get kinemation body.",
                                 "qeKinSetFrame: cannot get kinemation position."))
        return -1;
    // With 3 frames, next goes from 2 to 3 and wraps to 0. Previous goes from 0 to -1, or on a
    // fresh object from -1 to -2, and both wrap to 2.
    int n = pos->currentFrame + (mode == kNext ? 1 : -1);
    if (mode == kNext && n >= body->frameCount) n = 0;
    if (mode == kPrevious && n < 0) n = body->frameCount - 1;
    // KinSetFrame checks the range again, so a body without frames ends in -4 in either direction.
    return KinSetFrame(obj, n, mode);
}

} // namespace

int qeKinObjHierarchy(QeObj *root, QeKinBody *body, QeObj *skin) {
    if (!root || !body || !body->root) return -1;
    // Allocated before the tree is touched, so running out of memory here leaves root as it was.
    auto *pos = qeNew<QeKinPosition>();
    if (!pos) return warn("qeKinObjHierarchy: qeMalloc- QeKinPosition failed");
    if (qeKinObjectTreeRec(body->root, root, nullptr, skin) != 0) {
        qeFree(pos);
        return -1;
    }
    pos->currentFrame = -1;
    QeRotateTrans local;
    // Read after the tree is built, because placeSegment has just given root its rest rotation.
    // Rotation times inverse is then the identity at the first pose, unless root is turned in
    // between.
    getQeObjRT(&local, root);
    qeMat3inverse(&local.r, &pos->invMotion);
    // With both extensions registered the root object holds body and pos, and qeKinDelete frees
    // them from there.
    if (qeRegisterObjExtension(root, QE_EXT_KIN_BODY, body) != 0) {
        qeFree(pos);
        return warn("qeKinObjHierarchy: qeRegisterObjExtension failed");
    }
    if (qeRegisterObjExtension(root, QE_EXT_KIN_POSITION, pos) != 0) {
        qeFree(pos);
        return warn("qeKinObjHierarchy: qeRegisterObjExtension failed");
    }
    return 0;
}

// Segment extensions are not freed here: they point at segments of the body, which goes as a
// whole.
int qeKinDelete(QeObj *obj) {
    if (!obj) return -1;
    qeKinDeleteBody(static_cast<QeKinBody *>(qeGetObjExtension(obj, QE_EXT_KIN_BODY)));
    qeFree(qeGetObjExtension(obj, QE_EXT_KIN_POSITION));
    return 0;
}

int KinSetFrame(QeObj *obj, int n, int mode) {
    QeKinBody *body = nullptr;
    QeKinPosition *pos = nullptr;
    if (!obj || !bodyAndPosition(obj, &body, &pos, "KinSetFrame: cannot get kinemation body.",
                                 "KinSetFrame: cannot get kinemation position."))
        return -1;
    // Checked before any state changes, so a refused frame leaves the pose and the current frame
    // alone.
    if (n < 0 || n >= body->frameCount) {
        qeLogWarning("KinSetFrame: out of range (max_frame = %d)", body->frameCount);
        return -4;
    }
    pos->currentFrame = n;
    QeRotateTrans local;
    getQeObjRT(&local, obj);
    QeMat3 a, b;
    // Takes the last motion out of the root's rotation, leaving what it was turned by otherwise.
    // If root stands at 120 degrees about z and the last motion was 90 about z, a is 30, and the
    // new motion is put on top of that.
    qeMat3multiply(&local.r, &pos->invMotion, &a);
    qeMat3multiply(&body->rootRotations[n], &body->root->invInboard, &b);
    // Must come before the next line, which turns b from the bare motion of this frame into the
    // combined rotation.
    qeMat3inverse(&b, &pos->invMotion);
    qeMat3composeInto(&a, &b);
    QeRotateTrans pose = {b, local.t};
    if (mode != kSet) {
        QeSFVec3f step;
        // The step is turned by a, so the path follows a root that was turned apart from the
        // motion. With steps 0, 1 and 2 in x, playing from the start brings the root to 3, and
        // wrapping to frame 0 leaves it there, since that step is zero.
        qeVec3mulMat3(&a, &body->rootSteps[n], &step);
        const float sign = mode == kNext ? 1.0f : -1.0f;
        pose.t = {local.t.x + sign * step.x, local.t.y + sign * step.y, local.t.z + sign * step.z};
    }
    if (qeObjectRotateTrans(obj, &pose, QE_COORD_OWN, 0) != 0)
        return warn("KinSetFrame: qeObjectRotateTrans failed.");
    // Starts at the children because root carries a segment extension too, and the recursion would
    // turn it a second time.
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (qeKinObjMoveRecursive(child, n) != 0) return -1;
    return 0;
}

int qeKinSetFrame(QeObj *obj, int frame) {
    return KinSetFrame(obj, frame, kSet);
}

int qeKinSetNextFrame(QeObj *obj) {
    return stepFrame(obj, kNext);
}

int qeKinSetPrevFrame(QeObj *obj) {
    return stepFrame(obj, kPrevious);
}

int qeKinGetFrame(QeObj *obj, int *frame) {
    QeKinBody *body = nullptr;
    QeKinPosition *pos = nullptr;
    // On failure *frame is left unwritten. Callers have to test the status and not the value,
    // since -1 is also the valid frame of an object not yet posed.
    if (!getBodyAndPos(obj, &body, &pos)) return -1;
    *frame = pos->currentFrame;
    return 0;
}

int qeKinGetFrameNum(QeObj *obj, int *count) {
    QeKinBody *body = nullptr;
    QeKinPosition *pos = nullptr;
    if (!getBodyAndPos(obj, &body, &pos)) return -1;
    *count = body->frameCount;
    return 0;
}

void qeRegisterKinematics() {
    // Works on a copy of the current table and changes one entry, so the other services stay as
    // installed. A table set later without this entry drops the deleter again.
    QeObjSeam seam = qeObjSeam();
    seam.kinDelete = qeKinDelete;
    qeSetObjSeam(&seam);
}
