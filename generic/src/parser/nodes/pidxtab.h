// pidxtab.h: what the face and line tables share. A table turns one parsed
// indexed set into parts (faces or polylines) with their vertices, and gives
// every part and vertex its material, normal and texture coordinate by the
// set's bindings. The dialect readers and the normal of a part belong to
// each table; the storage, the material list, the texture coordinates and
// the walks over the index lists are the same for both and live here.
//
// A table lives on the stack of one leaf build. Its arrays are cut from a
// scratch store of its own (facestore.h), so that a set of half a million
// parts costs a few large pages instead of thousands of small ones, and
// running out of memory is an answer (-5), not a throw.
#pragma once

#include "funmf.h"

#include <cstdint>
#include <string>

struct QeFaceStore;
struct QeMaterial;
struct QeSharedVertexInfo;
struct VpMaterial;
struct VpShapeHints;
struct VpSFNode;

// One face or polyline. Its vertices are entries first .. first +
// vertexCount - 1 of coordIndex (read backwards in a clockwise part) and of
// the table's per-vertex arrays, which run beside coordIndex.
struct VpTablePart {
    int32_t first;           // position of its first entry in coordIndex
    int32_t vertexCount;     // entries of coordIndex before its -1
    int32_t materialIndex;   // -1 until a per-part binding gives one
    QeSFVec3f normal;        // the part's normal; zero when none
    int32_t usable;          // 0 when a coordinate index is bad or the part is empty
};

// One material: fifteen floats, as the leaves' material parts take them.
struct VpTableMaterial {
    QeSFColor ambient;   // 0.2 grey
    QeSFColor diffuse;   // 0.8 grey
    QeSFColor specular;  // black
    QeSFColor emissive;  // black
    float shininess;     // 0.2
    float transparency;  // 0
    float specularPower; // 0
};

// The lists of a Material parse record that make the table's materials; a
// table may put another list in place of one of them (the Color node's
// colours) without touching the record.
struct VpMaterialLists {
    const QeMFColor *ambient;      // ambientColor
    const QeMFColor *diffuse;      // diffuseColor
    const QeMFColor *specular;     // specularColor
    const QeMFColor *emissive;     // emissiveColor
    const QeMFFloat *shininess;    // shininess
    const QeMFFloat *transparency; // transparency
};
VpMaterialLists qePFmaterialLists(const VpMaterial *material);

// The parse record of the current element of a kind, through a USE; null
// when there is no element or it has no record.
void *qePFelementRecord(int kind);
template <class R> const R *qePFelementRecordOf(int kind) {
    return static_cast<const R *>(qePFelementRecord(kind));
}
// A VRML 1.0 index list left at its default, the single entry -1.
inline bool qePFisDefaultIndex(const QeMFInt32 &list) {
    return list.count == 1 && list.values && list.values[0] == -1;
}

// The binding an indexed set takes for the code of a VRML 1.0 MaterialBinding
// or NormalBinding: false for a code outside the keywords. DEFAULT selects
// what the set has without a binding node (materials OVERALL, normals
// PER_VERTEX_INDEXED).
bool qePFmaterialBindingOf(uint32_t code, int32_t *binding);
bool qePFnormalBindingOf(uint32_t code, int32_t *binding);

struct VpTableMaterial;
// A leaf's material part sized to n entries in every list; when a list cannot
// be made the part is emptied and names[list] (ambient, diffuse, specular,
// emissive, shininess, transparency, specular power) reported under step.
// 0 or -5.
int qePFsizeLeafMaterial(QeMaterial *m, int n, const char *step, const char *const names[7]);
// Entry i of every list of a sized part from one table material.
void qePFputLeafMaterial(QeMaterial *m, int i, const VpTableMaterial &material);

class VpIndexTable {
  public:
    virtual ~VpIndexTable();
    VpIndexTable(const VpIndexTable &) = delete;
    VpIndexTable &operator=(const VpIndexTable &) = delete;

    const QeMFVec3f *coordinates = nullptr; // the points coordIndex names; borrowed
    const QeMFVec3f *normals = nullptr;     // the given normals; borrowed, null for none
    const QeMFInt32 *coordIndex = nullptr;  // the list the parts are cut from; borrowed
    VpTablePart *parts = nullptr;           // partCount entries, in scratch
    int32_t partCount = 0;
    // Per entry of coordIndex, one array per thing a vertex has beside its
    // coordinate index, which is read from coordIndex itself: a large set
    // has millions of vertices, and most sets need nothing else of them.
    int32_t *vertexTexCoords = nullptr; // texture-coordinate indices, in scratch; made only
                                        // when the table has more than one texture coordinate
    int32_t *vertexMaterials = nullptr; // material indices, in scratch; made only under a
                                        // per-vertex binding
    int32_t poolUsed = 0;               // entries of the per-vertex arrays
    // The vertices' own normals, one per pool vertex, owned; made only for
    // normals given per vertex: otherwise every vertex has its part's normal,
    // and a large set need not hold that normal once per vertex.
    QeSFVec3f *vertexNormals = nullptr;
    QeFaceStore *scratch = nullptr; // where the parts and per-vertex arrays are cut from
    int32_t forgotten = 0;          // parts before this were given back (forgetBefore)
    QeSFVec2f *texCoords = nullptr; // texCoordCount entries, owned
    int32_t texCoordCount = 0;
    int32_t clockwise = 0;                // 1: parts are stored reversed
    int32_t solid = 0;                    // shape type: 1 solid
    int32_t convex = 1;                   // face type: 1 convex
    double creaseAngle = 0.5;             // radians
    int32_t normalsGiven = 0;             // 1 when normals has a vector
    int32_t materialBinding = 0;          // QePFbinding
    int32_t normalBinding = 0;            // QePFbinding
    // The lists the materials are read from, borrowed from the parse records
    // for the table's life; all null for the one default material. A set
    // with a colour per face would otherwise hold every material twice.
    VpMaterialLists materialLists = {};
    int32_t materialCount = 0; // materials the lists give; 0 before they are set

    // Vertex v of the part: its coordinate index (-1 when bad), its texture-
    // coordinate index (-1 before any is set) and its material index (-1
    // when the binding gives it none).
    int32_t vertexCoord(const VpTablePart &part, int v) const {
        const int32_t k = coordIndex->values[entryOf(part, v)];
        return k >= 0 && k < coordCount_ ? k : -1;
    }
    int32_t vertexTexCoord(const VpTablePart &part, int v) const {
        return vertexTexCoords ? vertexTexCoords[part.first + v] : -1;
    }
    int32_t vertexMaterial(const VpTablePart &part, int v) const {
        return vertexMaterials ? vertexMaterials[part.first + v] : -1;
    }
    // 1 when 0 <= n < partCount and part n is usable.
    int isValidPart(int n) const;
    // Material i modulo the count; a negative index (a part or vertex that
    // got none) selects the first material.
    VpTableMaterial getMaterial(int i) const;
    // Orientation (counterclockwise unless stored reversed), solid, convex,
    // crease angle and the normals-given flag into a shared vertex record.
    void getShapeHints(QeSharedVertexInfo *info) const;

    // The leaf lists of part i, each cleared first; messages under name.
    // One (u, v) per vertex: by the texture coordinate index when byIndex,
    // else by the coordinate index (the last texture coordinate past the
    // end). 0, or -5 when memory runs out.
    int partUV(int i, bool byIndex, QeMFVec2f *uv, const char *name) const;
    // The normals by the normal binding: one for OVERALL and PER_FACE_INDEXED,
    // one per vertex for PER_VERTEX_INDEXED. Another binding is reported and
    // answers unknownStatus with the list empty; -5 when memory runs out.
    int partNormals(int i, QeMFVec3f *normals, const char *name, int unknownStatus) const;
    // The vertex numbers: the coordinate indices (VRML 2.0) or the compact
    // number of each (VRML 1.0, -1 when it cannot be entered); another
    // dialect is reported with badDialect and its numbers left 0.
    int partVertices(int i, int dialect, QeMFInt32 *numbers, const char *name,
                     const char *badDialect) const;
    // The same into arrays the caller has (a face set's store): uv and
    // numbers hold the part's vertex count, normals partNormalCount entries.
    // The count is -1 for a binding partNormals reports.
    void partUVInto(int i, bool byIndex, QeSFVec2f *uv) const;
    int partNormalCount(int i, const char *name) const;
    void partNormalsInto(int i, QeSFVec3f *normals) const;
    int partVerticesInto(int i, int dialect, int32_t *numbers, const char *name,
                         const char *badDialect) const;
    // A builder that walks the parts once, front to back, reads the parts
    // before part f and their vertices' entries no more: a large table gives
    // their memory back as it goes, so that it and what is built from it are
    // not both whole at once. Read nothing before part f after this.
    void forgetBefore(int f);

  protected:
    VpIndexTable() = default;

    // VRML 1.0: the current Coordinate3's points (-1 under function when
    // there is none or it is empty) and the current Normal's vectors.
    int coords10(const char *function);
    // VRML 2.0: the points of the set's Coordinate node (-1 under function
    // when there is none, or noPoints when it is empty).
    int coordsOf(const VpSFNode &coord, const char *function, const char *noPoints);
    void normals10();

    // The class name the messages are written under, and the plural word of
    // its parts ("faces", "lines").
    virtual const char *tableName() const = 0;
    virtual const char *partsWord() const = 0;
    // The singular, capitalised ("Face", "Line"), as in the step names.
    virtual const char *partName() const = 0;
    // Reports a part of n vertices, fewer than the table's minimum.
    virtual void reportShortPart(unsigned long line, int n) const = 0;
    // The computed normal of a part: 0, or -1 (reported) when it has too
    // few vertices; out is zero then.
    virtual int calcPartNormal(int part, QeSFVec3f *out) = 0;

    // "<table>::<step>", the name a step's messages go under.
    std::string stepName(const char *step) const;

    // Vertex order, shape type, face type and crease angle from a VRML 1.0
    // ShapeHints record (null: the defaults); a value outside its keywords is
    // reported under step and takes its fallback.
    void setShapeHints10(const VpShapeHints *hints, const char *step);

    // The materials from the lists: as many as the longest list (at least
    // one); material i takes entry i of each list, its last entry when the
    // list is shorter, the default when it is empty. 0.
    int setMaterialsFrom(const VpMaterialLists &lists);
    // One default material. 0.
    int setDefaultMaterial();
    // A copy of the points, or one (0, 0) when the list is null or empty.
    // 0 or -5.
    int setTexCoordsFrom(const QeMFVec2f *points, const char *step);

    // count parts from coordIndex (which ends with -1), or, for count -1, as
    // many as it has, counted as it is split; a part shorter than minimum is
    // reported, one with a bad index or no vertex is unusable. 0 or -5.
    int initParts(const QeMFInt32 &coordIndex, int count, int minimum, unsigned long line);

    // The material indices by materialBinding, which ends as OVERALL,
    // PER_FACE_INDEXED or PER_VERTEX_INDEXED. With grouped the list holds one
    // group per part, each ended by -1, and a per-part index is the first
    // entry of its part's group; else entry n is part n's. 0, -1, or -5 out
    // of memory.
    int setMaterialsByBinding(const QeMFInt32 &materialIndex, bool grouped, const char *step);
    // The normals by normalBinding, as for materials. 0 or -1.
    int setNormalsByBinding(const QeMFInt32 &normalIndex, bool grouped, const char *step);
    // Each vertex's texture-coordinate index from the list, walked like
    // coordIndex; an entry outside the list or the coordinates gives 0. A
    // table without texture coordinates reads none. 0 or -5.
    int setTexCoordIndices(const QeMFInt32 &texCoordIndex);

  private:
    // Position in coordIndex of vertex v of the part.
    int entryOf(const VpTablePart &part, int v) const {
        return vertexPosition(part.first, part.vertexCount, v);
    }
    int initPart(int n, const QeMFInt32 &coordIndex, int at, int count);
    // n elements of E cut from the scratch store (made on first need); null
    // when memory runs out.
    template <class E> E *scratchArray(int n);
    // Position in a list of the entry of part n's vertex v, the list walked
    // like coordIndex from start (reversed within a clockwise part).
    int vertexPosition(int start, int n, int v) const {
        return clockwise == 1 ? start + n - 1 - v : start + v;
    }
    int materialsPerVertexIndexed(const QeMFInt32 &materialIndex);
    int normalsPerFace();
    int normalsPerFaceIndexed(const QeMFInt32 &normalIndex, bool grouped);
    int normalsPerVertexIndexed(const QeMFInt32 &normalIndex);
    int normalsPerVertex();
    void partNormalToVertices(int n);
    // Room for vertexNormals when normals are given; 0, or -5 (reported under
    // step) when memory runs out.
    int makeVertexNormals(const char *step);
    // *list made for every vertex, each fill; 0, or -5 reported under step.
    int makeVertexArray(int32_t **list, int32_t fill, const char *step);
    // Vertex v of part f's normal.
    const QeSFVec3f &vertexNormal(int f, int v) const;
    // The given vector number i, or false when there is none.
    bool givenNormal(int i, QeSFVec3f *out) const;

    int32_t coordCount_ = 0; // points coordIndex may name
};
