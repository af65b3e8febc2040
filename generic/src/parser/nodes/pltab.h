// pltab.h: the line table, with which the IndexedLineSet leaf builder turns
// one parsed line set into polylines. It reads the set's inputs from the VRML
// 1.0 traversal state (init10) or from the VRML 2.0 record and its children
// (initMW), splits coordIndex into polylines, and gives every polyline and
// vertex its material, normal and texture coordinate by the bindings.
//
// A polyline has no plane: its computed normal is (1, 1, 1), only there so
// that a lit line has some normal.
#pragma once

#include "pidxtab.h"

struct VpIndexedLineSet;

class VpLineTable : public VpIndexTable {
  public:
    VpLineTable() = default;

    // The bindings, shape hints, coordinates, normals, materials and texture
    // coordinates; every step runs. 0, or -1 when any step failed.
    int init10();
    int initMW(const VpIndexedLineSet *record);
    // The polylines of the record's coordIndex; none is no failure. 0 or -5.
    int initLines(VpIndexedLineSet *record, unsigned long line);
    // Material, normal and texture indices by the bindings; 0 or -1.
    int setMaterialsOfLinesOrVertices(const VpIndexedLineSet *record);
    int setNormalsOfLinesOrVertices(const VpIndexedLineSet *record);
    int setTexCoordIndices(const VpIndexedLineSet *record);
    int isValidLine(int n) const { return isValidPart(n); }

  protected:
    const char *tableName() const override { return "VpLineTable"; }
    const char *partsWord() const override { return "lines"; }
    const char *partName() const override { return "Line"; }
    void reportShortPart(unsigned long line, int n) const override;
    int calcPartNormal(int line, QeSFVec3f *out) override;

  private:
    void bindings10();
    int materials10();
    int coordsMW(const VpIndexedLineSet *record);
    int materialsMW(const VpIndexedLineSet *record);
};
