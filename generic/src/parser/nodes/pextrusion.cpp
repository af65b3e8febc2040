// pextrusion.cpp: the Extrusion node module.
#include "pextrusion.h"

#include "mwshap.h"
#include "pelevgrid.h"
#include "pappear.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pnode.h"
#include "qealloc.h"
#include "qeobj.h"
#include "vrml.h"

#include <cstddef>
#include <initializer_list>

namespace {

// These two names head the logged messages; this one is also handed to qePFfinishSurface for its
// own.
constexpr const char *kTrv = "qePFtrvExtrusion";
constexpr const char *kNewLeaf = "qePFnewLeafExtrusion";

// Both the name search and the table getter of the node class use these rows. A new field needs a
// row here, a default in initExtrusion and a place in qePFsetFieldExtrusion, by way of kWords if
// it is a plain word. The end row must stay last.
const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldBeginCap, "beginCap"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldCcw, "ccw"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldConvex, "convex"),
    qePFfieldRow(qePEkindField, qeGEsfFloat, qeGEfieldCreaseAngle, "creaseAngle"),
    qePFfieldRow(qePEkindField, qeGEmfVec2f, qeGEfieldCrossSection, "crossSection"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldEndCap, "endCap"),
    qePFfieldRow(qePEkindField, qeGEmfRotation, qeGEfieldOrientation, "orientation"),
    qePFfieldRow(qePEkindField, qeGEmfVec2f, qeGEfieldScale, "scale"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldSolid, "solid"),
    qePFfieldRow(qePEkindField, qeGEmfVec3f, qeGEfieldSpine, "spine"),
    qePFfieldRow(qePEkindEventIn, qeGEmfVec2f, qeGEfieldSet_crossSection, "set_crossSection"),
    qePFfieldRow(qePEkindEventIn, qeGEmfRotation, qeGEfieldSet_orientation, "set_orientation"),
    qePFfieldRow(qePEkindEventIn, qeGEmfVec2f, qeGEfieldSet_scale, "set_scale"),
    qePFfieldRow(qePEkindEventIn, qeGEmfVec3f, qeGEfieldSet_spine, "set_spine"),
    qePFfieldTableEnd,
};

// Each field listed is one 32-bit word, creaseAngle included, so a single size serves for the
// flags and the float alike.
#define QE_WORD(field, id)                                                                         \
    { id, offsetof(VpExtrusion, field), sizeof(uint32_t) }
// The list fields are absent because they own arrays: storing them as words would lose the old
// array. They go through takeList instead.
const VpValueField kWords[] = {
    QE_WORD(beginCap, qeGEfieldBeginCap), QE_WORD(ccw, qeGEfieldCcw),
    QE_WORD(convex, qeGEfieldConvex),     QE_WORD(creaseAngle, qeGEfieldCreaseAngle),
    QE_WORD(endCap, qeGEfieldEndCap),     QE_WORD(solid, qeGEfieldSolid),
};
#undef QE_WORD

// The result may be null, and callers test for it. The cast is unchecked, so the node must be an
// Extrusion.
VpExtrusion *rec(VpNodeList *node) {
    return static_cast<VpExtrusion *>(node->vpRecord);
}

// Releases what the events and lists hold, but neither the IS list nor the record itself. A failed
// initExtrusion calls it too, so members not yet set must already be in a state that the free
// functions accept.
void clearRecord(VpExtrusion *r) {
    for (VpSFEvent *e : {&r->setCrossSection, &r->setOrientation, &r->setScale, &r->setSpine})
        qePFfreeSFEvent(e);
    qeGFclearMFVec3f(&r->spine);
    qeGFclearMFVec2f(&r->scale);
    qeGFclearMFRotation(&r->orientation);
    qeGFclearMFVec2f(&r->crossSection);
}

// A list of the given values; 0 or -5.
template <class MF, class E>
int setList(MF *list, std::initializer_list<E> values, int (*init)(MF *, int)) {
    // The list is made exactly as long as the values, so the loop below stays in range: the
    // square's five points fill entries 0 to 4. Any failure of init is reported as -5.
    if (init(list, static_cast<int>(values.size())) != 0) return -5;
    int i = 0;
    for (const E &v : values)
        list->values[i++] = v;
    return 0;
}

// Status runs through the steps as a chain: after the first failure no further list or event is
// made, and that first status is returned.
int initExtrusion(VpExtrusion *r) {
    int status = setList<QeMFVec3f, QeSFVec3f>(&r->spine, {{0, 0, 0}, {0, 1, 0}}, qeGFinitMFVec3f);
    if (status == 0)
        status = setList<QeMFVec2f, QeSFVec2f>(
            &r->crossSection, {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}}, qeGFinitMFVec2f);
    if (status == 0)
        status = setList<QeMFRotation, QeSFRotation>(&r->orientation, {{0, 0, 1, 0}},
                                                     qeGFinitMFRotation);
    if (status == 0) status = setList<QeMFVec2f, QeSFVec2f>(&r->scale, {{1, 1}}, qeGFinitMFVec2f);
    r->beginCap = r->ccw = r->convex = r->endCap = r->solid = 1;
    r->creaseAngle = 0;
    const struct {
        VpSFEvent *event;
        uint32_t type;
        const char *name;
    } events[] = {{&r->setCrossSection, qeGEmfVec2f, "set_crossSection"},
                  {&r->setOrientation, qeGEmfRotation, "set_orientation"},
                  {&r->setScale, qeGEmfVec2f, "set_scale"},
                  {&r->setSpine, qeGEmfVec3f, "set_spine"}};
    for (const auto &e : events)
        if (status == 0) status = qePFsetSFEvent(e.event, e.type, e.name, 0);
    // Lists made before the failure are released here. If orientation fails, for example, spine
    // and crossSection already hold arrays.
    if (status != 0) clearRecord(r);
    return status;
}

void *qePFnewExtrusion() {
    return qePFnewModuleRecord<VpExtrusion, initExtrusion>("qePFnewExtrusion", "VpExtrusion");
}

// A null record is accepted. The members go before the record, since they are reached through it.
void qePFdeleteExtrusion(void *record) {
    auto *r = static_cast<VpExtrusion *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    clearRecord(r);
    qeFree(r);
}

// Takes over a read list: the old values go.
template <class MF> int takeList(MF *dst, const void *value, void (*clear)(MF *)) {
    // The list already holds an array, at first the default from initExtrusion, which would leak
    // if it were overwritten. The assignment then copies the pointer and not the elements, so the
    // array has one owner only if the giver lets go of it.
    clear(dst);
    *dst = *static_cast<const MF *>(value);
    return 0;
}

int qePFsetFieldExtrusion(VpNodeList *node, VpFieldList *field) {
    VpExtrusion *r = rec(node);
    if (!r) return -1;
    switch (field->fieldId) {
    // IS and the events are settled before the value is tested, because they are accepted without
    // one.
    case qeGEfieldIS:
        return qePFaddMFIS(&r->isList, field);
    // Events act at run time; a file gives them no value to keep.
    case qeGEfieldSet_crossSection:
    case qeGEfieldSet_orientation:
    case qeGEfieldSet_scale:
    case qeGEfieldSet_spine:
        return 0;
    default:
        break;
    }
    // From here on every field needs a value; without one the record stays as it was and the
    // caller gets -1.
    if (!field->value) return -1;
    switch (field->fieldId) {
    case qeGEfieldCrossSection:
        return takeList(&r->crossSection, field->value, qeGFclearMFVec2f);
    case qeGEfieldOrientation:
        return takeList(&r->orientation, field->value, qeGFclearMFRotation);
    case qeGEfieldScale:
        return takeList(&r->scale, field->value, qeGFclearMFVec2f);
    case qeGEfieldSpine:
        return takeList(&r->spine, field->value, qeGFclearMFVec3f);
    default:
        // The remaining ids are looked up in kWords, which gives the offset of the word to fill.
        return qePFstoreValueField(kWords, r, field);
    }
}

// A copy of a list; nothing for an empty one.
template <class MF> int copyList(MF *dst, const MF &src, int (*copy)(MF *, const MF *)) {
    // An empty source counts as success and leaves dst untouched, so copy never sees a null array.
    return src.count > 0 && src.values ? copy(dst, &src) : 0;
}

// The leaf gets its own copies of the lists, so the record and the leaf can be freed in either
// order.
int qePFnewLeafExtrusion(VpNodeList *node) {
    VpExtrusion *r = rec(node);
    if (!r) return 0;
    QeMwExtrusion *e = qeGFnewQeMwExtrusion();
    if (!e) {
        qePFprintError(kNewLeaf, "cannot allocate memory for QeMwExtrusion.");
        return -5;
    }
    // The true argument asks for the material part before the texture part. The DEF name goes to
    // comment[1] of the leaf.
    int status = qePFsetSurfaceParts(node, e, &e->base.node.comment[1], true, kNewLeaf);
    if (status == 0) status = copyList(&e->orientation, r->orientation, qeGFcopyMFRotation);
    if (status == 0) status = copyList(&e->crossSection, r->crossSection, qeGFcopyMFVec2f);
    if (status == 0) status = copyList(&e->scale, r->scale, qeGFcopyMFVec2f);
    if (status == 0) status = copyList(&e->spine, r->spine, qeGFcopyMFVec3f);
    // The leaf is not on the node yet, so nobody else would free it. One failed copy discards the
    // whole leaf.
    if (status != 0) {
        qeGFdeleteQeMwExtrusion(e);
        return status;
    }
    e->base.node.world = qePFgetCurrentQeWorld();
    e->beginCap = static_cast<int32_t>(r->beginCap);
    e->endCap = static_cast<int32_t>(r->endCap);
    e->creaseAngle = r->creaseAngle;
    e->ccw = static_cast<int32_t>(r->ccw);
    e->solid = static_cast<int32_t>(r->solid);
    e->convex = static_cast<int32_t>(r->convex);
    // Set last, so that the node never holds a leaf that is only partly filled.
    node->leafChain = e;
    return 0;
}

// A VRML 1.0 file has no Extrusion and a node without record has nothing to
// build: both are passed over, and the world goes on.
int qePFtrvExtrusion(VpNodeList *node) {
    VpExtrusion *r = rec(node);
    // The dialect is tested first, so a 1.0 node is reported as such whether or not it has a
    // record.
    if (node->dialect != qePEversion20) {
        qePFprintError(kTrv, "Invalid version type, so it ignored.");
    } else if (qePFjudgeTravNode(node, "Shape", "geometry")) {
        if (!r) qePFprintError(kTrv, "Extrusion has no data, so it ignored.");
    } else {
        // A node that is not a Shape's geometry gets no message; clearing r sends it down the same
        // path as a missing record.
        r = nullptr;
    }
    // The dialect is tested again because a 1.0 node may well have a record, and r alone would let
    // it through.
    if (node->dialect != qePEversion20 || !r) {
        qePFskipSubtree(node);
        return 0;
    }
    // The object must exist before qePFfinishSurface, which builds the leaf and attaches it there,
    // and which deletes the object if the leaf build or the rest step fails.
    if (int status = qePFnewQeObj(node); status != 0) return status;
    if (int status = qePFfinishSurface(node, r->solid, kTrv); status != 0) return status;
    qePFskipSubtree(node);
    return 0;
}

// A missing object is logged but returns 0, so the traversal goes on. A failed attachment is
// returned instead, and qePFfinishSurface then drops the object.
int qePFtrvRestExtrusion(VpNodeList *node) {
    constexpr const char *kName = "qePFtrvRestExtrusion";
    if (!node->qeObj) {
        qePFprintError(kName, "pointer to QeObj is null.");
        return 0;
    }
    int status = qePFattachAppearanceToShape(node->qeObj);
    if (status != 0) qePFprintError(kName, "Can not attach Appearance to Shape.");
    return status;
}

} // namespace

// The entries are matched by position, so their order must follow VpNodeClass, with null for the
// step this node does not have. The functions above are local to their namespace and are reached
// from outside through this table.
const VpNodeClass qePFnodeClassExtrusion = {
    qePFnewExtrusion,
    qePFdeleteExtrusion,
    qePFsetFieldExtrusion,
    qePFsearchTable<kTable>,
    qePFtrvExtrusion,
    qePFnewLeafExtrusion,
    nullptr,
    qePFtrvRestExtrusion,
    qePFtableOf<kTable>,
};
