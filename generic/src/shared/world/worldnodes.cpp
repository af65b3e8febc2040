// worldnodes.cpp: the table of a world's node lists and their emptying, and
// whether a loaded world shows any shape.
#include "worldnodes.h"

#include "mwappear.h"
#include "mwaucl.h"
#include "mwfont.h"
#include "mwintp.h"
#include "mwmaterial.h"
#include "mwmvtx.h"
#include "mwscript.h"
#include "mwshap.h"
#include "mwsund.h"
#include "mwtexture.h"
#include "mwtxtf.h"
#include "mwvertex.h"
#include "mwworldrec.h"
#include "objtrans.h"
#include "qert.h"
#include "timesensor.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qelist.h"
#include "world.h"

namespace {

// A list's element deleter from the record's own delete operation.
template <class Record, int (*Delete)(Record *)> void deleteAs(void *element) {
    Delete(static_cast<Record *>(element));
}

using P = QeNodeListPhase;

// In the order the world's teardown empties the lists of one phase.
constexpr QeWorldNodeList kLists[QE_WORLD_NODE_LISTS] = {
    {&QeWorld::scriptNodes, deleteAs<QeMwScript, qeGFdeleteQeMwScript>, P::Behaviour},
    {&QeWorld::timeSensorNodes, deleteAs<QeTimeSensor, qeGFdeleteQeTimeSensor>, P::Behaviour},
    {&QeWorld::interpolatorNodes, deleteAs<QeMwInterpolator, qeGFdeleteQeMwInterpolator>,
     P::Interpolators},
    {&QeWorld::protoWorlds, deleteAs<QeWorld, qeDeleteWorld>, P::ProtoWorlds},
    {&QeWorld::soundNodes, deleteAs<QeMwSound, qeGFdeleteQeMwSound>, P::Records},
    {&QeWorld::appearanceNodes, deleteAs<QeMwAppearance, qeGFdeleteQeMwAppearance>, P::Records},
    {&QeWorld::audioClipNodes, deleteAs<QeMwAudioClip, qeGFdeleteQeMwAudioClip>, P::Records},
    {&QeWorld::coordinateNodes, deleteAs<QeMwCoordinate, qeGFdeleteQeMwCoordinate>, P::Records},
    {&QeWorld::fontStyleNodes, deleteAs<QeMwFontStyle, qeGFdeleteQeMwFontStyle>, P::Records},
    {&QeWorld::imageTextureNodes, deleteAs<QeMwImageTexture, qeGFdeleteQeMwImageTexture>,
     P::Records},
    {&QeWorld::movieTextureNodes, deleteAs<QeMwMovieTexture, qeGFdeleteQeMwMovieTexture>,
     P::Records},
    {&QeWorld::normalNodes, deleteAs<QeMwNormal, qeGFdeleteQeMwNormal>, P::Records},
    {&QeWorld::pixelTextureNodes, deleteAs<QeMwPixelTexture, qeGFdeleteQeMwPixelTexture>,
     P::Records},
    {&QeWorld::shapeNodes, deleteAs<QeMwShape, qeGFdeleteQeMwShape>, P::Records},
    {&QeWorld::textureCoordinateNodes,
     deleteAs<QeMwTextureCoordinate, qeGFdeleteQeMwTextureCoordinate>, P::Records},
    {&QeWorld::textureTransformNodes,
     deleteAs<QeMwTextureTransform, qeGFdeleteQeMwTextureTransform>, P::Records},
    {&QeWorld::backgroundNodes, deleteAs<QeBackground, qeGFdeleteQeBackground>, P::Records},
    {&QeWorld::navigationInfoNodes, deleteAs<QeNavigationInfo, qeGFdeleteQeNavigationInfo>,
     P::Records},
    {&QeWorld::materialNodes, deleteAs<QeMwMaterial, qeGFdeleteQeMwMaterial>, P::Records},
    {&QeWorld::colorNodes, deleteAs<QeMwColor, qeGFdeleteQeMwColor>, P::Records},
    // Each sensor leaves its list when its object is deleted, before this.
    {&QeWorld::proximitySensorObjs, nullptr, P::Leftovers},
    {&QeWorld::visibilitySensorObjs, nullptr, P::Leftovers},
};

// Calls take(i, record) for each record list i gained since the mark: the
// cells before its first cell then those after its last. A list empty at
// the mark gained all it holds.
template <class Take> void eachSince(QeWorld *world, const QeWorldNodeMark *mark, Take take) {
    for (int i = 0; i < QE_WORLD_NODE_LISTS; ++i) {
        if (!kLists[i].deleter) continue; // its members leave with their objects
        slist *head = world->*kLists[i].list;
        slist *first = mark->first[i], *last = mark->last[i];
        slist *c = head;
        for (; c && c != first; c = c->next)
            take(i, c->data);
        for (c = last ? last->next : nullptr; c; c = c->next)
            take(i, c->data);
    }
}

} // namespace

void qeMarkWorldNodeLists(QeWorld *world, QeWorldNodeMark *mark) {
    for (int i = 0; i < QE_WORLD_NODE_LISTS; ++i) {
        slist *head = world->*kLists[i].list;
        mark->first[i] = head;
        mark->last[i] = qeLastSlist(head);
    }
}

int qeWorldNodesSince(QeWorld *world, const QeWorldNodeMark *mark, QeWorldNodeRefs *out) {
    *out = QeWorldNodeRefs{};
    int32_t n = 0;
    eachSince(world, mark, [&n](int, void *) { ++n; });
    if (n == 0) return 0;
    out->refs = qeNew<QeWorldNodeRef>(size_t(n));
    if (!out->refs) return -1;
    eachSince(world, mark, [out](int list, void *record) {
        out->refs[out->count++] = QeWorldNodeRef{list, record};
    });
    return 0;
}

void qeDeleteWorldNodes(QeWorld *world, QeWorldNodeRefs *refs) {
    // The table's order is the teardown's: behaviour, interpolators, PROTO
    // worlds, then the records they may have used.
    for (int i = 0; i < QE_WORLD_NODE_LISTS; ++i)
        for (int32_t r = 0; r < refs->count; ++r) {
            if (refs->refs[r].list != i) continue;
            slist *cell = nullptr;
            if (!qeFindSlist(world->*kLists[i].list, refs->refs[r].record, nullptr, &cell))
                continue;
            qeRemoveSlist(&(world->*kLists[i].list), &cell);
            kLists[i].deleter(refs->refs[r].record);
        }
    qeForgetWorldNodes(refs);
}

void qeForgetWorldNodes(QeWorldNodeRefs *refs) {
    qeFree(refs->refs);
    *refs = QeWorldNodeRefs{};
}

const QeWorldNodeList *qeWorldNodeLists() {
    return kLists;
}

void qeEmptyWorldNodeLists(QeWorld *world, QeNodeListPhase phase) {
    for (const QeWorldNodeList &l : kLists)
        if (l.phase == phase) qeFreeSlist(&(world->*l.list), l.deleter);
}

void qeInitWorldNodeLists(QeWorld *world) {
    for (const QeWorldNodeList &l : kLists)
        qeInitSlist(&(world->*l.list));
}

namespace {

// Whether the object's place in the world is finite: transforms that
// overflow together (3e38 under 3e38) leave what is under them undrawn.
bool placedFinite(const QeObj *obj) {
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, const_cast<QeObj *>(obj));
    return qeRTisFinite(&wrt);
}

// Whether the subtree holds a shape that is drawn: a leaf object (the
// renderer builds the leaves of objects without children alone) whose
// geometry the 3-D layer can take and which the renderer, where there is
// one, did not leave out. A Switch's or LOD's every child counts, shown now
// or not: an event may show it.
bool drawsAShape(const QeObj *obj) {
    if (obj->obj_flags & QE_OBJ_LEFT_OUT) return false;
    if (obj->child.head) {
        for (const QeObjCell *c = obj->child.head; c; c = c->next)
            if (c->obj && drawsAShape(c->obj)) return true;
        return false;
    }
    return qeIsShapeLeaf(obj->leaf) && qeGFshapeGeometryFinite(obj) && placedFinite(obj);
}

} // namespace

int qeWorldBuiltNothing(const QeWorld *world) {
    if (!world) return 1;
    // What a shared world shows comes from its server, and what a world's
    // scripts make (createVrmlFromString, addChildren), after the load.
    const bool shared = world->dazuWorldInfo.tzDranel || world->dazuWorldInfo.tzDranelWLS;
    if (world->emptyFile || shared || world->scriptNodes) return 0;
    for (const QeTopObjList *t = world->topObjHead; t; t = t->next)
        if (t->obj != world->personRoot && drawsAShape(t->obj)) return 0;
    return 1;
}
