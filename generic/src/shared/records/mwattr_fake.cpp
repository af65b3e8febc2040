// mwattr_fake.cpp: the world of attribute-node record tests.
#include "mwattr_fake.h"

#include "mwappear.h"
#include "mwfont.h"
#include "mwkinds.h"
#include "mwmvtx.h"
#include "mwshap.h"
#include "qealloc.h"
#include "qehash.h"
#include "urlhash.h"

#include <algorithm>

namespace {

// Takes the head cell afresh on each pass instead of following next pointers, since every pass
// removes a cell. The record is unlinked before del runs, so the loop moves on by what
// qeRemoveSlist does and holds no pointer into the list while a record is being deleted.
template <class R> void deleteAll(slist **list, int (*del)(R *)) {
    while (*list) {
        slist *cell = *list;
        // The record pointer has to be read out before qeRemoveSlist takes the cell away.
        auto *node = static_cast<R *>(cell->data);
        qeRemoveSlist(list, &cell);
        del(node);
    }
}

// Works depth first: an object's children lose their leaves before it does. The objects themselves
// stay. The loop has no step expression because qeNextQeObjInList both gives the child and moves c
// on.
void deleteLeavesOf(QeObj *obj) {
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        deleteLeavesOf(child);
    // Head and tail are both cleared, so nothing that looks at the object later can reach a freed
    // leaf.
    if (obj->leaf) qeDeleteAllLeaf(obj->leaf);
    obj->leaf = obj->lastLeaf = nullptr;
}

// The lists must be sized first, because std::copy writes straight into their storage and does not
// grow it.
void setIndices(QeLine *line, std::initializer_list<int> coordIndex,
                std::initializer_list<int> colorIndex) {
    qeGFinitMFInt32(&line->coordIndex, static_cast<int>(coordIndex.size()));
    std::copy(coordIndex.begin(), coordIndex.end(), line->coordIndex.values);
    qeGFinitMFInt32(&line->colorIndex, static_cast<int>(colorIndex.size()));
    std::copy(colorIndex.begin(), colorIndex.end(), line->colorIndex.values);
}

// The same for a face, whose index arrays are reached through qeSetFaceIndex: it is given the size
// and returns the place to write to.
void setIndices(QeFace *face, std::initializer_list<int> coordIndex,
                std::initializer_list<int> colorIndex) {
    std::copy(coordIndex.begin(), coordIndex.end(),
              qeSetFaceIndex(face, QE_FACE_COORD_INDEX, static_cast<int>(coordIndex.size())));
    std::copy(colorIndex.begin(), colorIndex.end(),
              qeSetFaceIndex(face, QE_FACE_COLOR_INDEX, static_cast<int>(colorIndex.size())));
}

// Shared by faces and lines: the leaf's type picks the setIndices overload. The entry count is
// passed apart from the indices and is not checked against them, so a caller may ask for fewer
// entries than the indices name.
template <class Leaf>
Leaf *addIndexed(QeObj *obj, Leaf *leaf, std::initializer_list<int> coordIndex,
                 std::initializer_list<int> colorIndex, int perVertex, int entries) {
    setIndices(leaf, coordIndex, colorIndex);
    leaf->colorPerVertex = perVertex;
    FakeAttrWorld::sizeMaterial(leaf->material, entries);
    qeAddLeaf(obj, 0, leaf);
    return leaf;
}

} // namespace

FakeAttrWorld::FakeAttrWorld() {
    qeGFregisterAttrNodeFieldAccess();
    qeNewUrlHash(QE_URL_HASH_SIZE, &world.urlHash);
    world.ownUrlHash =
        qeNewUrlHashEntry(world.urlHash, "http://host/w.wrl", nullptr, 4, QE_URL_NO_BASE);
}

// C++ runs the base class destructor after this body, so the objects are still there while the
// records let go of them and their leaves are removed.
FakeAttrWorld::~FakeAttrWorld() {
    deleteAll(&world.colorNodes, qeGFdeleteQeMwColor);
    deleteAll(&world.coordinateNodes, qeGFdeleteQeMwCoordinate);
    deleteAll(&world.imageTextureNodes, qeGFdeleteQeMwImageTexture);
    deleteAll(&world.materialNodes, qeGFdeleteQeMwMaterial);
    deleteAll(&world.movieTextureNodes, qeGFdeleteQeMwMovieTexture);
    deleteAll(&world.normalNodes, qeGFdeleteQeMwNormal);
    deleteAll(&world.pixelTextureNodes, qeGFdeleteQeMwPixelTexture);
    deleteAll(&world.textureCoordinateNodes, qeGFdeleteQeMwTextureCoordinate);
    deleteAll(&world.textureTransformNodes, qeGFdeleteQeMwTextureTransform);
    deleteAll(&world.shapeNodes, qeGFdeleteQeMwShape);
    deleteAll(&world.appearanceNodes, qeGFdeleteQeMwAppearance);
    deleteAll(&world.backgroundNodes, qeGFdeleteQeBackground);
    deleteAll(&world.fontStyleNodes, qeGFdeleteQeMwFontStyle);
    // The list holds top objects only; those below them are reached by the recursion.
    for (QeTopObjList *c = world.topObjHead; c; c = c->next)
        deleteLeavesOf(c->obj);
    qeDeleteWorldUrlHash(&world);
}

QeFace *FakeAttrWorld::addFace(QeObj *obj, std::initializer_list<int> coordIndex,
                               std::initializer_list<int> colorIndex, int perVertex, int entries) {
    return addIndexed(obj, static_cast<QeFace *>(qeNewShape(QE_LEAF_FACE)), coordIndex, colorIndex,
                      perVertex, entries);
}

QeLine *FakeAttrWorld::addLine(QeObj *obj, std::initializer_list<int> coordIndex,
                               std::initializer_list<int> colorIndex, int perVertex, int entries) {
    return addIndexed(obj, static_cast<QeLine *>(qeNewShape(QE_LEAF_LINE)), coordIndex, colorIndex,
                      perVertex, entries);
}

QeShapeLeaf *FakeAttrWorld::addLeaf(QeObj *obj, int type) {
    QeShapeLeaf *leaf = nullptr;
    if (type == QE_LEAF_ELEVATION_GRID)
        leaf = qeGFnewQeMwElevationGrid();
    else if (type == QE_LEAF_EXTRUSION)
        leaf = qeGFnewQeMwExtrusion();
    else
        leaf = static_cast<QeShapeLeaf *>(qeNewShape(type));
    sizeMaterial(leaf->material, 1);
    qeAddLeaf(obj, 0, leaf);
    return leaf;
}

// The old lists are dropped first, so a block can be sized more than once. All seven lists and
// numMaterials get the same n.
void FakeAttrWorld::sizeMaterial(QeMaterial *block, int n) {
    qeDeleteMaterial(block);
    block->numMaterials = n;
    qeGFinitMFColor(&block->ambient_color, n);
    qeGFinitMFColor(&block->diffuse_color, n);
    qeGFinitMFColor(&block->specular_color, n);
    qeGFinitMFColor(&block->emmisive_color, n);
    qeGFinitMFFloat(&block->shininess, n);
    qeGFinitMFFloat(&block->transparency, n);
    qeGFinitMFFloat(&block->specularpower, n);
}
