// pftab.h: the face table, with which the IndexedFaceSet leaf builder turns
// one parsed face set into faces. It reads the set's inputs from the VRML 1.0
// traversal state (setInfo10) or from the VRML 2.0 record and its children
// (setInfoMW), splits coordIndex into faces, gives every face and vertex its
// material, normal and texture coordinate by the bindings, and answers the
// builder's questions about each face.
//
// Faces are not triangulated and normals are not smoothed: a face without a
// given normal gets the flat normal of its first three points; the crease
// angle and the normals-given flag go on to the renderer.
#pragma once

#include "pidxtab.h"

struct VpIndexedFaceSet;
struct VpNodeList;

class VpFaceTable : public VpIndexTable {
  public:
    VpFaceTable() = default;

    // The bindings, shape hints, coordinates, normals, materials and texture
    // coordinates; every step runs. 0, or -1 when any step failed.
    int setInfo10();
    int setInfoMW(const VpIndexedFaceSet *record);
    // The faces of the record's coordIndex; none is no failure. 0 or -5.
    int initFaces(VpIndexedFaceSet *record, const VpNodeList *node);
    // Material, normal and texture indices by the bindings; 0 or -1.
    int setMaterialsOfFacesOrVertices(const VpIndexedFaceSet *record);
    int setNormalsOfFacesOrVertices(const VpIndexedFaceSet *record);
    int setTexCoordsOfVertices(const VpIndexedFaceSet *record);
    int isValidFace(int n) const { return isValidPart(n); }

  protected:
    const char *tableName() const override { return "VpFaceTable"; }
    const char *partsWord() const override { return "faces"; }
    const char *partName() const override { return "Face"; }
    void reportShortPart(unsigned long line, int n) const override;
    int calcPartNormal(int face, QeSFVec3f *out) override;

  private:
    int materialBinding10();
    int normalBinding10();
    int shapeHints10();
    int materials10();
    int materialBindingMW(const VpIndexedFaceSet *record);
    int shapeHintsMW(const VpIndexedFaceSet *record);
    int coordsMW(const VpIndexedFaceSet *record);
    int materialsMW(const VpIndexedFaceSet *record);

    unsigned long line_ = 0; // source line of the set, for the face messages
    bool grouped_ = false;   // VRML 2.0: per-face lists hold one group per face
};
