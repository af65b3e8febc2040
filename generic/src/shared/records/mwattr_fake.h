// mwattr_fake.h: a world for tests of the attribute-node records: the object
// world (current, recording object services and renderer), with a URL cache
// whose own entry is "http://host/w.wrl", the records' field access
// registered, and helpers that hang geometry leaves with sized material
// blocks on objects.
//
// On destruction the records still in the world's lists are deleted (before
// the objects, whose slots they empty), then the objects' leaves and the
// objects, then the cache.
#pragma once

#include "mwmaterial.h"
#include "mwtexture.h"
#include "mwtxtf.h"
#include "mwvertex.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "qeleaf.h"

#include <initializer_list>

struct FakeAttrWorld : FakeObjWorld {
    FakeAttrWorld();
    ~FakeAttrWorld();

    // A top object of the type.
    QeObj *shape(int vrmlType) { return add(vrmlType); }
    // A face leaf on obj with those vertex and colour indices, colours per
    // vertex or not, and every material list (specularpower too) sized to
    // entries, all zero.
    static QeFace *addFace(QeObj *obj, std::initializer_list<int> coordIndex,
                           std::initializer_list<int> colorIndex, int perVertex, int entries);
    // The same for a line leaf.
    static QeLine *addLine(QeObj *obj, std::initializer_list<int> coordIndex,
                           std::initializer_list<int> colorIndex, int perVertex, int entries);
    // A leaf of the type made by qeNewShape (an ElevationGrid's or an
    // Extrusion's by its record's new), its material lists of one entry.
    static QeShapeLeaf *addLeaf(QeObj *obj, int type);
    // Sizes every list of the block to n zeroed entries.
    static void sizeMaterial(QeMaterial *block, int n);
};

// An MF value of the listed elements, freed with the holder.
template <class MF> struct FakeMF {
    MF mf{}; // the value
    FakeMF(std::initializer_list<typename MF::Element> elements) {
        for (const auto &e : elements) {
            auto *grown = static_cast<typename MF::Element *>(
                qeRealloc(mf.values, (mf.count + 1) * sizeof(typename MF::Element)));
            grown[mf.count++] = e;
            mf.values = grown;
        }
    }
    ~FakeMF() { qeFree(mf.values); }
    FakeMF(const FakeMF &) = delete;
    FakeMF &operator=(const FakeMF &) = delete;
};
