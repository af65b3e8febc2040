// mwvertex.cpp: the Coordinate, Normal, Color and TextureCoordinate records.
#include "mwvertex.h"

#include "message.h"
#include "mwmaterial.h"
#include "mwshap.h"
#include "objext.h"
#include "objseam.h"
#include "qeassert.h"
#include "qeleaf.h"
#include "vrml.h"
#include "world.h"

#include <algorithm>
#include <iterator>

namespace {

// ---- Coordinate ----

// The coordinate list a geometry leaf refers to; null for a leaf of another
// type or one without list.
QeMFVec3f *coordListOf(QeLeaf *leaf) {
    switch (leaf->type) {
    case QE_LEAF_FACE:
        return static_cast<QeFace *>(leaf)->coord;
    case QE_LEAF_LINE:
        return static_cast<QeLine *>(leaf)->coord;
    case QE_LEAF_POINT_SET:
        return static_cast<QePointSet *>(leaf)->coord;
    default:
        return nullptr;
    }
}

// The owner's shared points when they borrow a Coordinate record's array;
// null when the owner holds a copy of its own, or none.
QeSharedVertexInfo *borrowingInfo(const QeObj *obj) {
    auto *info = static_cast<QeSharedVertexInfo *>(qeGetObjExtension(obj, QE_EXT_INDEXED_FACE_SET));
    return info && info->borrowed ? info : nullptr;
}

// Borrowed points become a copy of their own, for an owner that the array's
// record will no longer keep in step. Out of memory the points go empty: the
// renderer and the ray tests read within the list.
int ownPoints(QeSharedVertexInfo *info) {
    QeMFVec3f own{};
    const int status = info->points.count > 0 ? qeGFcopyMFVec3f(&own, &info->points) : 0;
    if (status != 0) qeLogWarning("%s : cannot allocate memory for the points.", "ownPoints");
    info->points = status == 0 ? own : QeMFVec3f{};
    info->borrowed = 0;
    return status;
}

// The points into the owner's first leaf, then the renderer's update. The
// list takes the new count whatever the shape's indices say: the renderer
// reads within the list. Borrowed points read the record's array as it now
// stands, which may have moved.
int updateOwnerPoints(QeObj *obj, const QeMwCoordinate *node, int (*update)(QeObj *),
                      const char *name) {
    if (QeSharedVertexInfo *info = borrowingInfo(obj)) {
        info->points = node->point;
    } else if (QeMFVec3f *list = obj->leaf ? coordListOf(obj->leaf) : nullptr) {
        if (int status = qeGFreplaceMFValue(qeGEmfVec3f, list, &node->point); status != 0)
            return status;
    }
    const int status = update(obj);
    if (status != 0) qeLogWarning("%s : fail to update RW coord.", name);
    return status;
}

int notifyCoordinate(QeMwAttrNode *base, int) {
    auto *node = reinterpret_cast<QeMwCoordinate *>(base);
    const QeObjSeam &seam = qeObjSeam();
    int result = 0;
    for (slist *c = nullptr; (c = qeNextSlist(base->owners, c));) {
        auto *obj = static_cast<QeObj *>(c->data);
        seam.clearBoundingCube(obj);
        switch (obj->node.vrmlType) {
        case qeGEvrmlIndexedFaceSet:
            result =
                updateOwnerPoints(obj, node, seam.setCoordIFS, "notifyCoordinateIndexedFaceSet");
            break;
        case qeGEvrmlIndexedLineSet:
            result =
                updateOwnerPoints(obj, node, seam.setCoordILS, "notifyCoordinateIndexedLineSet");
            break;
        case qeGEvrmlPointSet:
            result = updateOwnerPoints(obj, node, seam.setPScoord, "notifyCoordinatePointSet");
            break;
        default:
            qeLogWarning("%s : invalid VRML type for changing its Coordinate. (%s)",
                         "notifyCoordinate", qeGFattrOwnerTypeName(obj));
            result = -1;
        }
    }
    return result;
}

// An owner borrowing another array than this record's (the reader's list
// went to another record, a USE's copy say) takes a copy: only this record's
// changes reach it from now on.
int attachedCoordinate(QeObj *obj, QeMwAttrNode *base) {
    const auto *node = reinterpret_cast<const QeMwCoordinate *>(base);
    QeSharedVertexInfo *info = borrowingInfo(obj);
    if (!info || info->points.values == node->point.values) return 0;
    return ownPoints(info);
}

// The owners borrowing the array keep their points after it is freed.
void clearedCoordinate(QeMwAttrNode *base) {
    const auto *node = reinterpret_cast<const QeMwCoordinate *>(base);
    for (slist *c = nullptr; (c = qeNextSlist(base->owners, c));) {
        QeSharedVertexInfo *info = borrowingInfo(static_cast<QeObj *>(c->data));
        if (info && info->points.values == node->point.values) ownPoints(info);
    }
}

// ---- Normal and TextureCoordinate ----

// A Normal's change does not reach its owners yet: an IndexedFaceSet or
// ElevationGrid owner says so, any other is an error. The last owner's result.
int notifyNormal(QeMwAttrNode *node, int) {
    int result = 0;
    for (slist *c = nullptr; (c = qeNextSlist(node->owners, c));) {
        auto *obj = static_cast<QeObj *>(c->data);
        const char *typeName = qeGFattrOwnerTypeName(obj);
        result = 0;
        if (obj->node.vrmlType == qeGEvrmlElevationGrid) {
            qeLogWarning("%s : '%s' is not implemented yet.", "notifyNormalElevationGrid",
                         typeName);
        } else if (obj->node.vrmlType == qeGEvrmlIndexedFaceSet) {
            qeLogWarning("%s : '%s' is not implemented yet.", "notifyNormalIndexedFaceSet",
                         typeName);
        } else {
            qeLogWarning("%s : invalid VRML type for changing its Normal. (%s)", "notifyNormal",
                         typeName);
            result = -1;
        }
    }
    return result;
}

// Texture point k as a face set's build reads it: an index past the list
// reads its last point, a negative one its first; no points, (0, 0).
QeSFVec2f texturePoint(const QeMFVec2f &points, int k) {
    if (points.count < 1 || !points.values) return {0, 0};
    return points.values[std::clamp(k, 0, points.count - 1)];
}

// Each face's coordinates again from the points, by its texture-coordinate
// indices (its vertex indices when it has none of its own). 0, or -5 out of
// memory (the faces before have theirs).
int remapFaceSetUv(QeObj *obj, const QeMFVec2f &points) {
    for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next) {
        if (leaf->type != QE_LEAF_FACE) continue;
        auto *face = static_cast<QeFace *>(leaf);
        const QeMFInt32 coords = qeFaceIndex(face, QE_FACE_COORD_INDEX);
        if (coords.count < 1) continue;
        const QeMFInt32 own = qeFaceIndex(face, QE_FACE_TEX_COORD_INDEX);
        const QeMFInt32 &by = own.count >= coords.count ? own : coords;
        QeSFVec2f *uv = qeOwnLeafUv(face, coords.count);
        if (!uv) {
            qeLogWarning("%s : cannot allocate memory for uv.",
                         "notifyTextureCoordinateIndexedFaceSet");
            return -5;
        }
        for (int j = 0; j < coords.count; ++j)
            uv[j] = texturePoint(points, by.values[j]);
    }
    return 0;
}

// A grid takes the points as its own list, which its renderer reads.
int remapGridUv(QeObj *obj, const QeMFVec2f &points) {
    if (!obj->leaf || obj->leaf->type != QE_LEAF_ELEVATION_GRID) return 0;
    return qeGFreplaceMFValue(qeGEmfVec2f, &static_cast<QeMwElevationGrid *>(obj->leaf)->texCoord,
                              &points);
}

// The owners' texture coordinates follow the points, and the renderer takes
// them; an owner of another type is an error. The last owner's result.
int notifyTextureCoordinate(QeMwAttrNode *base, int) {
    const QeMFVec2f &points = reinterpret_cast<QeMwTextureCoordinate *>(base)->point;
    int result = 0;
    for (slist *c = nullptr; (c = qeNextSlist(base->owners, c));) {
        auto *obj = static_cast<QeObj *>(c->data);
        int (*remap)(QeObj *, const QeMFVec2f &) = nullptr;
        if (obj->node.vrmlType == qeGEvrmlIndexedFaceSet) remap = remapFaceSetUv;
        if (obj->node.vrmlType == qeGEvrmlElevationGrid) remap = remapGridUv;
        if (!remap) {
            qeLogWarning("%s : invalid VRML type for changing its TextureCoordinate. (%s)",
                         "notifyTextureCoordinate", qeGFattrOwnerTypeName(obj));
            result = -1;
            continue;
        }
        result = remap(obj, points);
        if (result == 0) result = qeObjSeam().setObjTextureCoord(obj);
    }
    return result;
}

// ---- Color ----

// The colour mapping of a face or line set owner; -2 for another owner type.
int mapColorsInto(QeObj *obj) {
    switch (obj->node.vrmlType) {
    case qeGEvrmlIndexedFaceSet:
        return qeGFnotifyIndexedFaceSetChangeColorMaterial(obj);
    case qeGEvrmlIndexedLineSet:
        return qeGFnotifyIndexedLineSetChangeColorMaterial(obj);
    default:
        return -2;
    }
}

int notifyColor(QeMwAttrNode *node, int) {
    int result = 0;
    for (slist *c = nullptr; (c = qeNextSlist(node->owners, c));) {
        auto *obj = static_cast<QeObj *>(c->data);
        const int status = mapColorsInto(obj);
        if (status != -2)
            result = status;
        else
            qeLogWarning("%s : invalid VRML type for changing its Material. (%s)",
                         "qeGFsetColorField", qeGFattrOwnerTypeName(obj));
    }
    return result;
}

// An attached Color shapes its owner's colours at once.
int attachedColor(QeObj *obj, QeMwAttrNode *) {
    const int status = mapColorsInto(obj);
    if (status != -2) return status;
    qeLogWarning("%s: %s is not supported.", "qeGFattachColorToShape", qeGFattrOwnerTypeName(obj));
    return 0;
}

// ---- the kind tables ----

constexpr QeAttrField kCoordinateFields[] = {
    QE_ATTR_FIELD(QeMwCoordinate, qeGEfieldPoint, qeGEmfVec3f, mf, point, nullptr),
};
constexpr QeAttrField kNormalFields[] = {
    QE_ATTR_FIELD(QeMwNormal, qeGEfieldVector, qeGEmfVec3f, mf, vector, nullptr),
};
constexpr QeAttrField kColorFields[] = {
    QE_ATTR_FIELD(QeMwColor, qeGEfieldColor, qeGEmfColor, mf, color, nullptr),
};
constexpr QeAttrField kTextureCoordinateFields[] = {
    QE_ATTR_FIELD(QeMwTextureCoordinate, qeGEfieldPoint, qeGEmfVec2f, mf, point, nullptr),
};

const QeAttrKind kCoordinate = {
    .vrmlType = qeGEvrmlCoordinate,
    .size = sizeof(QeMwCoordinate),
    .slot = QE_SLOT_COORDINATE,
    .list = &QeWorld::coordinateNodes,
    .fields = kCoordinateFields,
    .fieldCount = std::size(kCoordinateFields),
    .names = QE_ATTR_KIND_NAMES(Coordinate),
    .addFailed = "%s : fail to add a Cordinate to world.",
    .noWorld = "%s : cannot remove the Coordinate from no world.",
    .setInvalid = "%s : invalid field kind (%s)",
    .getInvalid = "%s : invalid field kind. '%s'",
    .newCopyFailed = nullptr,
    .notifyAfterInvalid = false,
    .store = nullptr,
    .notify = notifyCoordinate,
    .attached = attachedCoordinate,
    .cleared = clearedCoordinate,
};

const QeAttrKind kNormal = {
    .vrmlType = qeGEvrmlNormal,
    .size = sizeof(QeMwNormal),
    .slot = QE_SLOT_NORMAL,
    .list = &QeWorld::normalNodes,
    .fields = kNormalFields,
    .fieldCount = std::size(kNormalFields),
    .names = QE_ATTR_KIND_NAMES(Normal),
    .addFailed = "%s : fail to add a Normal to world.",
    .noWorld = "%s : cannot remove the normal from no world.",
    .setInvalid = "%s : invalid field kind. '%s'",
    .getInvalid = "%s : invalid field kind. '%s'",
    .newCopyFailed = nullptr,
    .notifyAfterInvalid = false,
    .store = nullptr,
    .notify = notifyNormal,
    .attached = nullptr,
};

const QeAttrKind kColor = {
    .vrmlType = qeGEvrmlColor,
    .size = sizeof(QeMwColor),
    .slot = QE_SLOT_COLOR,
    .list = &QeWorld::colorNodes,
    .fields = kColorFields,
    .fieldCount = std::size(kColorFields),
    .names = QE_ATTR_KIND_NAMES(Color),
    .addFailed = "%s : fail to add a Color to world.",
    .noWorld = "%s : cannot remove the Color from no world.",
    .setInvalid = "%s : invalid field kind (%s)",
    .getInvalid = "%s : invalid field kind '%s'",
    .newCopyFailed = nullptr,
    .notifyAfterInvalid = true,
    .store = nullptr,
    .notify = notifyColor,
    .attached = attachedColor,
};

const QeAttrKind kTextureCoordinate = {
    .vrmlType = qeGEvrmlTextureCoordinate,
    .size = sizeof(QeMwTextureCoordinate),
    .slot = QE_SLOT_TEXTURE_COORDINATE,
    .list = &QeWorld::textureCoordinateNodes,
    .fields = kTextureCoordinateFields,
    .fieldCount = std::size(kTextureCoordinateFields),
    .names = QE_ATTR_KIND_NAMES(TextureCoordinate),
    .addFailed = "%s : fail to add a TextureCoordinate to world.",
    .noWorld = "%s : cannot remove the TextureCoordinate from no world.",
    .setInvalid = "%s : invalid field kind. '%s'",
    .getInvalid = "%s : invalid field kind. '%s'",
    .newCopyFailed = nullptr,
    .notifyAfterInvalid = false,
    .store = nullptr,
    .notify = notifyTextureCoordinate,
    .attached = nullptr,
};

} // namespace

QE_ATTR_DEFINE_NEW_INIT(Coordinate, kCoordinate)
QE_ATTR_DEFINE_OPS(Coordinate, kCoordinate)
QE_ATTR_DEFINE_NEW_INIT(Normal, kNormal)
QE_ATTR_DEFINE_OPS(Normal, kNormal)
QE_ATTR_DEFINE_NEW_INIT(TextureCoordinate, kTextureCoordinate)
QE_ATTR_DEFINE_OPS(TextureCoordinate, kTextureCoordinate)

QeMwColor *qeGFnewQeMwColor(const QeMFColor *colors) {
    QE_ASSERT(colors != nullptr);
    auto *node = reinterpret_cast<QeMwColor *>(qeGFnewAttrRecord(kColor));
    if (node && qeGFreplaceMFValue(qeGEmfColor, &node->color, colors) != 0) {
        qeGFdeleteQeMwColor(node);
        return nullptr;
    }
    return node;
}

int qeGFinitQeMwColor(QeMwColor *node, const QeMFColor *colors) {
    QE_ASSERT(node != nullptr && colors != nullptr);
    if (int status = qeGFinitAttrRecord(kColor, &node->base); status != 0) return status;
    return qeGFreplaceMFValue(qeGEmfColor, &node->color, colors);
}

QE_ATTR_DEFINE_OPS(Color, kColor)
