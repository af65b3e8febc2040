// qeleaf_fake.cpp: the recording leaf services for tests.
#include "qeleaf_fake.h"

#include "objseam.h"
#include "qealloc.h"

namespace {

// The hooks below take no context argument, so they reach the recording instance through this
// pointer, which must be set whenever one runs.
FakeLeafServices *active = nullptr;

int renderSetMaterial(QeLeaf *leaf) {
    active->materialsSet.push_back(leaf);
    return active->materialResult;
}
void pause3DMovie(QeObj *obj) {
    active->moviesPaused.push_back(obj);
}
void deleteTextureMovie(QeTextureMovie *movie) {
    active->moviesDeleted.push_back(movie);
    // The list keeps only the address, fit for comparing but not for reading.
    qeFree(movie);
}
void deleteMwColor(QeMwColor *color) {
    active->colorsDeleted.push_back(color);
    qeFree(color);
}

} // namespace

FakeLeafServices::FakeLeafServices() {
    active = this;
    QeObjSeam seam{};
    seam.renderSetMaterial = renderSetMaterial;
    seam.pause3DMovie = pause3DMovie;
    seam.deleteTextureMovie = deleteTextureMovie;
    seam.deleteMwColor = deleteMwColor;
    qeSetObjSeam(&seam);
}

FakeLeafServices::~FakeLeafServices() {
    // The hooks go first because they dereference active unchecked.
    qeSetObjSeam(nullptr);
    active = nullptr;
}

void *FakeLeafServices::newBlock() {
    // Comes from qeMalloc because the delete hooks release it with qeFree.
    return qeMalloc(16);
}
