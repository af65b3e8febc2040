// shapeworld_fake.cpp: the world of box shapes.
#include "shapeworld_fake.h"

#include "boundcube.h"
#include "camera.h"
#include "objext.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "vrml.h"

#include <cstdint>

namespace {

// The six faces of a box over its corners (corner k: bit 0 x, 1 y, 2 z at max).
const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                          {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};

} // namespace

// The member w is constructed before this body runs, so the bounding box functions registered here
// replace whatever the world's own set-up installed.
FakeShapeWorld::FakeShapeWorld() {
    qeRegisterBoundingCube();
}

FakeShapeWorld::~FakeShapeWorld() {
    // The recording object services free leaves as opaque blocks: free the
    // chains here, before the world deletes the objects.
    for (QeObj *obj : shapes) {
        // The object lets go of its chain before the chain is deleted, so the world later finds an
        // object without leaves. An object listed twice is harmless, since its second turn finds a
        // null chain. Every listed object must still exist at this point.
        QeLeaf *chain = obj->leaf;
        obj->leaf = obj->lastLeaf = nullptr;
        if (chain) qeDeleteAllLeaf(chain);
    }
    // Corner lists go after the leaves, because the six faces of a box share one list by pointer.
    for (QeMFVec3f *c : coords) {
        qeFree(c->values);
        qeFree(c);
    }
}

QeObj *FakeShapeWorld::group(int vrmlType, QeObj *parent, const char *name) {
    return w.add(vrmlType, parent, name);
}

// The cached bounding box is cleared because it may predate the leaf. Listing the object is what
// gets its chain freed by the destructor.
QeObj *FakeShapeWorld::withLeaf(QeObj *obj, QeLeaf *leaf) {
    qeAddLeaf(obj, 0, leaf);
    qeClearBoundingCube(obj);
    shapes.push_back(obj);
    return obj;
}

namespace {

// Builds the chain in table order; link points at the place where the next face is to be hooked
// in, first the head and then each face's next. Face {0, 2, 6, 4} has bit 0 clear in all its
// corners, so it lies in the plane x = min, and neighbouring corners differ in one bit, so the
// outline follows the box's edges.
QeLeaf *boxFaces(QeMFVec3f *coord) {
    QeLeaf *first = nullptr, **link = &first;
    for (const auto &f : kFaces) {
        auto *face = static_cast<QeFace *>(qeNewShape(QE_LEAF_FACE));
        int32_t *corners = qeSetFaceIndex(face, QE_FACE_COORD_INDEX, 4);
        for (int k = 0; k < 4; ++k)
            corners[k] = f[k];
        face->coord = coord;
        *link = face;
        link = &face->next;
    }
    return first;
}

} // namespace

// Each bit of k picks min or max for one axis: k = 5 is binary 101 and gives (max.x, min.y,
// max.z). The numbering has to agree with kFaces.
QeMFVec3f *FakeShapeWorld::corners(QeSFVec3f min, QeSFVec3f max) {
    auto *coord = qeNew<QeMFVec3f>();
    coord->count = 8;
    coord->values = qeNew<QeSFVec3f>(8);
    for (int k = 0; k < 8; ++k)
        coord->values[k] = {(k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y,
                            (k & 4) ? max.z : min.z};
    coords.push_back(coord);
    return coord;
}

QeObj *FakeShapeWorld::box(QeObj *parent, QeSFVec3f min, QeSFVec3f max, const char *name) {
    return withLeaf(w.add(qeGEvrmlShape, parent, name), boxFaces(corners(min, max)));
}

QeObj *FakeShapeWorld::looseBox(QeSFVec3f min, QeSFVec3f max) {
    QeObj *obj = nullptr;
    // Made directly and not through w.add, so the object has no parent or name and its type is set
    // by hand.
    if (qeNewQeObj(&w.world, &obj, 0) != 0) return nullptr;
    obj->node.vrmlType = qeGEvrmlShape;
    return withLeaf(obj, boxFaces(corners(min, max)));
}

void FakeShapeWorld::move(QeObj *obj, float x, float y, float z) {
    const QeSFVec3f t{x, y, z};
    setQeObjTranslation(obj, &t);
}

void FakeShapeWorld::choose(QeObj *obj, int choice) {
    auto *word = qeNew<int32_t>();
    *word = choice;
    qeRegisterObjExtension(obj, QE_EXT_WHICH_CHILD, word);
    // A different choice can change which children count towards the box, so the cached one is
    // dropped.
    qeClearBoundingCube(obj);
}

void FakeShapeWorld::collision(QeObj *obj, QeSFVec3f center, QeSFVec3f size, QeObj *proxy) {
    auto *ext = qeNew<QeExtCollision>();
    *ext = QeExtCollision{center, size, proxy};
    // The proxy is in no child list; the parent link alone ties it to the Collision object.
    if (proxy) proxy->parent = obj;
    qeRegisterObjExtension(obj, QE_EXT_COLLISION, ext);
}

namespace {

// The renderer callbacks are plain function pointers and cannot capture a view, so they reach the
// current one through this pointer.
FakeCameraView *gView = nullptr;

} // namespace

FakeCameraView::FakeCameraView(QeWorld *w) : world(w) {
    gView = this;
    qeInitCameraModule();
    qeSetCameraTableToWorld(world);
    QeCameraRenderer r{};
    r.getViewport = [](void *, int *x, int *y, int *width, int *height) {
        *x = *y = 0;
        *width = gView->width;
        *height = gView->height;
        return 0;
    };
    // The camera argument is ignored, so all cameras get the same answers. The fields are read at
    // each call, so a test can change them at any time.
    r.getCameraViewWindow = [](QeObj *, float *width, float *height) {
        *width = gView->viewWidth;
        *height = gView->viewHeight;
        return 0;
    };
    r.getCameraNearClipping = [](QeObj *, float *d) {
        *d = gView->nearDistance;
        return 0;
    };
    r.getCameraFarClipping = [](QeObj *, float *d) {
        *d = gView->farDistance;
        return 0;
    };
    qeSetCameraRenderer(&r);
}

FakeCameraView::~FakeCameraView() {
    // The renderer is removed before gView becomes null, as its callbacks dereference gView. The
    // world must outlive the view, because its camera table is deleted here.
    qeSetCameraRenderer(nullptr);
    qeDeleteWorldCameraTable(world);
    gView = nullptr;
}
