// rfline.cpp: line sets drawn by their clump's callback, and point sets.
#include "rfline.h"

#include "boundcube.h"
#include "message.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfcamera.h"
#include "rfmaterial.h"
#include "rfshape.h"
#include "rftexture.h"
#include "rftransfer.h"

#include <algorithm>

namespace {

constexpr float kLineShare = 0.75f;    // of the full immediate-mode intensity
constexpr uint32_t kLineWarned = 0x80; // line flag: a bad index of it has been told

// The two vertices that give the line clump its extent: the object's box
// widened by 1 on every axis.
void extentOf(QeObj *obj, QeSFVec3f *low, QeSFVec3f *high) {
    const QeBoundingCube *cube = qeGetBoundingCube(obj);
    QeSFVec3f min{0, 0, 0}, max{0, 0, 0};
    if (cube) min = cube->local_min, max = cube->local_max;
    *low = {min.x - 1, min.y - 1, min.z - 1};
    *high = {max.x + 1, max.y + 1, max.z + 1};
}

RwV3d rw(const QeSFVec3f &p) {
    return {p.x, p.y, p.z};
}

// What one leaf's drawing needs.
struct LineDraw {
    RwImmLineRecord *record; // the frame's line record
    QeLine *line;            // the leaf drawn
};

// Drawing runs every frame: a leaf tells of its bad indices once only.
void warnOnce(LineDraw &d, const char *text) {
    if (d.line->flags & kLineWarned) return;
    d.line->flags |= kLineWarned;
    qeLogWarning("%s : %s", "ClumpDrawLines()", text);
}

// Sets the state's colour to the unlit colour of entry i; an index outside
// a Color node's colours takes colour 0. False when the state refuses it.
bool setColor(LineDraw &d, int i, bool colorNode) {
    const QeMFColor &colors = d.line->material->emmisive_color;
    if (colorNode && (i < 0 || i >= colors.count)) {
        warnOnce(d, "colour index outside the colours; colour 0 used");
        i = 0;
    }
    const QeSFColor c = qeRwUnlitColor(d.line->owner, d.line->material, std::max(i, 0));
    return RwSetImmStateColor(d.record->state, c.r, c.g, c.b) != nullptr;
}

// The colour index at k, or -1 when the leaf has none there.
int colorIndexAt(const QeLine *line, int k) {
    return k < line->colorIndex.count ? line->colorIndex.values[k] : -1;
}

// Segment k of the polyline; one with an index outside the coordinates is
// skipped.
void drawSegment(LineDraw &d, int k) {
    const QeMFInt32 &index = d.line->coordIndex;
    const QeMFVec3f *coord = d.line->coord;
    const int count = coord ? coord->count : 0;
    const int a = index.values[k], b = index.values[k + 1];
    if (a < 0 || a >= count || b < 0 || b >= count) {
        warnOnce(d, "coordinate index outside the coordinates; segment skipped");
        return;
    }
    const RwV3d from = rw(coord->values[a]), to = rw(coord->values[b]);
    RwImmLine(d.record, &from, &to);
}

// Draws one leaf; false when a colour is refused, which ends the frame's
// drawing of the clump.
bool drawLeaf(RwImmLineRecord *record, QeLine *line, bool colorNode) {
    LineDraw d{record, line};
    const int segments = line->coordIndex.count - 1;
    if (line->colorPerVertex == 1 && colorNode) {
        for (int k = 0; k < segments; ++k) {
            if (!setColor(d, colorIndexAt(line, k), true)) return false;
            drawSegment(d, k);
        }
        return true;
    }
    if (!setColor(d, colorNode ? colorIndexAt(line, 0) : 0, colorNode)) return false;
    for (int k = 0; k < segments; ++k)
        drawSegment(d, k);
    return true;
}

float immIntensity() {
    float full = 1.0f;
    RwGetLibrarySetting(RW_LIBRARY_IMM_INTENSITY, &full, sizeof full);
    return full;
}

} // namespace

int qeRwSetLine(QeObj *obj) {
    static const char *const kName = "qeRwSetLine()";
    QeLeaf *leaf = obj->leaf;
    return qeRwWithObjectMatrix(obj, kName, [&](RwMatrix *m) {
        RwClump *clump = RwCreateClump(2, 0);
        if (!clump) {
            qeFatalError("%s : %s", kName, "cannot create clump");
            return -1;
        }
        if (!RwSetClumpRenderCallback(clump, ClumpDrawLines)) {
            qeFatalError("%s : %s", kName, "cannot set clump immediate callback");
            RwDestroyClump(clump);
            return -1;
        }
        QeSFVec3f low, high;
        extentOf(obj, &low, &high);
        RwAddVertexToClump(clump, low.x, low.y, low.z);
        RwAddVertexToClump(clump, high.x, high.y, high.z);
        leaf->rendering = clump;
        if (qeRwTagClump(clump, leaf, obj, kName) != 0) return -1;
        if (!RwTransformClump(clump, m, RW_COMBINE_REPLACE)) {
            qeRwBuildRefused(kName, "cannot transform clump");
            return -1;
        }
        return qeRwShowClump(clump, obj, "qeRwAddClumpToScene()",
                             "cannot add the clump to the scene");
    });
}

void ClumpDrawLines(RwClump *clump) {
    auto *obj = static_cast<QeObj *>(RwGetClumpData(clump));
    if (!obj) {
        qeFatalError("%s : %s", "ClumpDrawLines()", "cannot get clump data");
        return;
    }
    QeSFVec3f low, high;
    extentOf(obj, &low, &high);
    RwSetClumpVertex(clump, 1, low.x, low.y, low.z);
    RwSetClumpVertex(clump, 2, high.x, high.y, high.z);
    RwImmLineRecord record{};
    record.overlay = 0;
    record.width = 1;
    record.state = RwCreateImmState(RW_IMM_LINES);
    if (!record.state) return;
    const RwFixed share = RwRealToFixed(kLineShare * immIntensity());
    record.scale[0] = record.scale[1] = record.scale[2] = share;
    const bool colorNode = obj->attrNodes[QE_SLOT_COLOR] != nullptr;
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        if (l->type == QE_LEAF_LINE && !drawLeaf(&record, static_cast<QeLine *>(l), colorNode))
            break;
    RwDestroyImmState(record.state);
}

int qeRwSetPointSet(QeObj *obj) {
    static const char *const kName = "qeRwSetPointSet()";
    auto *leaf = static_cast<QePointSet *>(obj->leaf);
    const QeMFVec3f *coord = leaf->coord;
    if (!coord || coord->count < 1 || !coord->values) return 0;
    const int n = coord->count;
    RwClump *clump = RwCreateClump(n, (n + 1) / 2);
    if (!clump) {
        qeFatalError("%s : %s", kName, "cannot create clump");
        return -1;
    }
    auto fail = [&](const char *name, const char *text) {
        qeRwBuildRefused(name, text); // a coordinate out of range, say
        RwDestroyClump(clump);
        return -1;
    };
    for (int i = 0; i < n; ++i) {
        const QeSFVec3f &p = coord->values[i];
        if (!RwAddVertexToClump(clump, p.x, p.y, p.z)) return fail(kName, "cannot create vertex");
    }
    // The points two by two as polygons without area, which a point-sampled
    // clump draws as their corners alone: no vertex of the clump is not one of
    // the set's points.
    auto add = [&](int a, int b) {
        const int v[3] = {a, b, a};
        return RwAddPolygonToClump(clump, 3, v) != nullptr;
    };
    for (int i = 1; i <= n; i += 2)
        if (!add(i, std::min(i + 1, n)))
            return fail("qeRwSetIndexedFaceSet()", "cannot add polygon to clump");
    leaf->rendering = clump;
    // The data word lets a hidden point set be shown again: showing a clump
    // finds its world's scene through it.
    if (qeRwTagClump(clump, leaf, obj, kName) != 0) return -1;
    if (qeRenderTransformQeShape(leaf) != 0 || qeRenderSetMaterial(leaf) != 0) return -1;
    qeRwTextureShape(obj);
    return qeRwShowClump(clump, obj, "qeRwAddClumpToScene()", "cannot add the clump to the scene");
}
