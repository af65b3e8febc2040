// pvertex.cpp: the data node modules Coordinate, Normal, Color and
// TextureCoordinate.
#include "pvertex.h"

#include "mwattr.h"
#include "mwvertex.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfunnode.h"
#include "pmwnode.h"
#include "pnode.h"
#include "qealloc.h"
#include "vrml.h"

namespace {

// What differs between the four modules.
struct DataNode {
    int type;                 // node type id
    int element;              // element kind
    const char *newName;      // name of new's messages
    const char *recordName;   // parse record's name
    const char *initName;     // name of the default's message
    const char *allocFailed;  // the default's message
    const char *trvName;      // name of the traverse's messages
    bool default10;           // VRML 1.0 gives one default element
    float defaults[3];        // that element's components
    bool anyDialect;          // the defaults do not depend on the dialect
};

// The enum below indexes these rows, so both must keep the same order. Color is the odd one: it
// gets no default element and accepts any dialect.
constexpr DataNode kNodes[] = {
    {qeGEvrmlCoordinate, 4, "qePFnewCoordinate3", "VpCoordinate3", "initCoordinate3",
     "cannot allocate memory for point.", "qePFtrvCoordinate3", true, {0, 0, 0}, false},
    {qeGEvrmlNormal, 13, "qePFnewNormal", "VpNormal", "initNormal",
     "cannot allocate memory for vector.", "qePFtrvNormal", true, {0, 0, 1}, false},
    {qeGEvrmlColor, 26, "qePFnewColor", "VpColor", "initColor", "", "qePFtrvColor", false,
     {0, 0, 0}, true},
    {qeGEvrmlTextureCoordinate, 22, "qePFnewTextureCoordinate2", "VpTextureCoordinate2",
     "initTextureCoordinate2", "cannot allocate memory for point.", "qePFtrvTextureCoordinate2",
     true, {0, 0, 0}, false},
};
enum { kCoordinate, kNormal, kColor, kTexCoord };

// The record type and its list's MF type, by row.
template <int I> struct RowOf;
template <> struct RowOf<kCoordinate> { using MF = QeMFVec3f; static constexpr uint32_t field = qeGEfieldPoint; };
template <> struct RowOf<kNormal> { using MF = QeMFVec3f; static constexpr uint32_t field = qeGEfieldVector; };
template <> struct RowOf<kColor> { using MF = QeMFColor; static constexpr uint32_t field = qeGEfieldColor; };
// Coordinate and TextureCoordinate share the field id for point, but their elements have three and
// two floats. The id alone therefore does not tell the list type; the row does.
template <> struct RowOf<kTexCoord> { using MF = QeMFVec2f; static constexpr uint32_t field = qeGEfieldPoint; };

template <int I> using Record = VpDataRecord<typename RowOf<I>::MF>;

// One element of the list from the row's components.
void setElement(QeSFVec3f *e, const float *c) { *e = QeSFVec3f{c[0], c[1], c[2]}; }
void setElement(QeSFColor *e, const float *c) { *e = QeSFColor{c[0], c[1], c[2]}; }
// Takes only the first two of the row's three components.
void setElement(QeSFVec2f *e, const float *c) { *e = QeSFVec2f{c[0], c[1]}; }

template <int I> int init(Record<I> *r) {
    const DataNode &d = kNodes[I];
    // An init function is given only the record, so the dialect comes from the current parse node.
    // That node must be set before a record is made.
    int dialect = qePFgetVRMLVersionType(qePFgetCurrentVpNodeList());
    if (!d.anyDialect && dialect != qePEversion20 && dialect != qePEversion10) return -1;
    // In VRML 2.0 the list stays empty, so users of the record must be ready for a count of 0.
    if (dialect != qePEversion10 || !d.default10) return 0;
    r->list.values = qeNew<typename RowOf<I>::MF::Element>();
    if (!r->list.values) {
        qePFprintError(d.initName, "%s", d.allocFailed);
        return -5;
    }
    // The count is raised only once the array exists, so a failed allocation does not leave a
    // count without elements.
    r->list.count = 1;
    setElement(&r->list.values[0], d.defaults);
    return 0;
}

template <int I> void *newRecord() {
    return qePFnewModuleRecord<Record<I>, init<I>>(kNodes[I].newName, kNodes[I].recordName);
}

template <int I> void deleteRecord(void *record) {
    auto *r = static_cast<Record<I> *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    // A lent array belongs to the node record that took it; freeing it here as well would free it
    // twice.
    if (!r->lent) qeFree(r->list.values);
    qeFree(r);
}

template <int I> int setField(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<Record<I> *>(node->vpRecord);
    if (!r) return -1;
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    // Each of these nodes has a single value field, so any other id is refused before the untyped
    // value is cast.
    if (field->fieldId != RowOf<I>::field || !field->value) return -1;
    // The old array goes only if this record owns it. The flag is then cleared, because the new
    // array is the record's own.
    if (!r->lent) qeFree(r->list.values);
    r->lent = false;
    // Copies the list's pointer and count, not its elements. The record now owns the array, so the
    // caller must not free it.
    r->list = *static_cast<typename RowOf<I>::MF *>(field->value);
    return 0;
}

template <int I> int traverse(VpNodeList *node) {
    return qePFtrvProperty(node, VpPropertyTrv{kNodes[I].element, kNodes[I].trvName, nullptr});
}

const VpFieldTable kPoint3[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfVec3f, qeGEfieldPoint, "point"),
    qePFfieldTableEnd,
};
const VpFieldTable kVector[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfVec3f, qeGEfieldVector, "vector"),
    qePFfieldTableEnd,
};
const VpFieldTable kColorTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfColor, qeGEfieldColor, "color"),
    qePFfieldTableEnd,
};
const VpFieldTable kPoint2[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfVec2f, qeGEfieldPoint, "point"),
    qePFfieldTableEnd,
};

// The row and the table are separate arguments and nothing checks that they match. A wrong pair
// would accept one list type by name and cast it to another in setField.
template <int I, const VpFieldTable *T> constexpr VpNodeClass classOf() {
    return VpNodeClass{newRecord<I>, deleteRecord<I>, setField<I>, qePFsearchTable<T>, traverse<I>,
                       nullptr,      nullptr,         nullptr,     qePFtableOf<T>};
}

// Deep copies of a list between a parse record and a node record.
int copyList(QeMFVec3f *dst, const QeMFVec3f *src, const char *function, const char *what) {
    // The type id tells the untyped copy what the lists hold. Having one overload for each list
    // type keeps the id and the pointers in step.
    int status = qeGFreplaceMFValue(qeGEmfVec3f, dst, src);
    if (status != 0) qePFprintError(function, "%s", what);
    return status;
}
int copyList(QeMFVec2f *dst, const QeMFVec2f *src, const char *function, const char *what) {
    int status = qeGFreplaceMFValue(qeGEmfVec2f, dst, src);
    if (status != 0) qePFprintError(function, "%s", what);
    return status;
}
int copyList(QeMFColor *dst, const QeMFColor *src, const char *function, const char *what) {
    int status = qeGFreplaceMFValue(qeGEmfColor, dst, src);
    if (status != 0) qePFprintError(function, "%s", what);
    return status;
}
// takeData needs a clearList for its list type. There is none for QeMFVec2f, because texture
// coordinates are only ever copied here.
void clearList(QeMFVec3f *list) {
    qeGFclearMFVec3f(list);
}
void clearList(QeMFColor *list) {
    qeGFclearMFColor(list);
}

// The result points into the parse record, so it is good only as long as that record lives. It is
// null when the node has no parse record.
template <class MF> MF *parseList(VpNodeList *node, const char *function) {
    auto *vp = static_cast<VpDataRecord<MF> *>(qePFmwParseRecord(node, function));
    return vp ? &vp->list : nullptr;
}

} // namespace

const VpNodeClass qePFnodeClassCoordinate3 = classOf<kCoordinate, kPoint3>();
const VpNodeClass qePFnodeClassNormal = classOf<kNormal, kVector>();
const VpNodeClass qePFnodeClassColor = classOf<kColor, kColorTable>();
const VpNodeClass qePFnodeClassTextureCoordinate2 = classOf<kTexCoord, kPoint2>();

int qePFattachCoordinateToShape(QeObj *obj) {
    return qePFattachCurrentQeMwNode(obj, qeGEvrmlCoordinate, "qePFattachCoordinateToShape");
}
int qePFattachNormalToShape(QeObj *obj) {
    return qePFattachCurrentQeMwNode(obj, qeGEvrmlNormal, "qePFattachNormalToShape");
}
int qePFattachColorToShape(QeObj *obj) {
    return qePFattachCurrentQeMwNode(obj, qeGEvrmlColor, "qePFattachColorToShape");
}
int qePFattachTextureCoordinateToShape(QeObj *obj) {
    return qePFattachCurrentQeMwNode(obj, qeGEvrmlTextureCoordinate,
                                     "qePFattachTextureCoordinateToShape");
}

int qePFsetLeafTextureCoordinate(QeMFVec2f *list) {
    VpNodeList *resolved = qePFresolvedElementOfType(qeGEvrmlTextureCoordinate);
    auto *vp = resolved ? static_cast<VpTextureCoordinate2 *>(resolved->vpRecord) : nullptr;
    // The caller gets its own deep copy, so it may change or clear the list without touching the
    // parse record.
    if (vp && vp->list.count > 0) return qeGFreplaceMFValue(qeGEmfVec2f, list, &vp->list);
    // An empty or absent list counts as the single point (0, 0).
    qeGFclearMFVec2f(list);
    // Any failure to make the single point is reported as -5, whatever code the call gave.
    return qeGFinitMFVec2f(list, 1) == 0 ? 0 : -5;
}

int qePFsetDefaultTextureCoordinate4(QeMFVec2f *list) {
    // The count is tested first, so an empty list is never read. Only the exact point (0,0) goes
    // on to be widened.
    if (list->count != 1 || list->values[0].x != 0.0f || list->values[0].y != 0.0f) return 0;
    // Taken before the old array is freed, so a failure leaves the list as it was. Corner 0 is not
    // assigned below; its (0,0) depends on qeNew giving zeroed elements.
    auto *corners = qeNew<QeSFVec2f>(4);
    if (!corners) return -5;
    // Together with corner 0 the points go around the unit square: (0,0), (1,0), (1,1), (0,1).
    corners[1] = QeSFVec2f{1, 0};
    corners[2] = QeSFVec2f{1, 1};
    corners[3] = QeSFVec2f{0, 1};
    qeFree(list->values);
    list->values = corners;
    list->count = 4;
    return 0;
}

namespace {
// One list between a node record and the resolved parse record, either way.
template <class MF>
int copyData(MF *recordList, VpNodeList *node, bool back, const char *function, const char *what) {
    MF *list = parseList<MF>(node, function);
    if (!list) return 0;
    // Both directions make a deep copy, so each record keeps and frees its own array.
    return back ? copyList(list, recordList, function, what) : copyList(recordList, list, function, what);
}

// The parse record's list into the node record: handed over where the parse
// record owns it and is not a PROTO body's (pvertex.h), else copied.
template <class MF>
int takeData(MF *recordList, VpNodeList *node, const char *function, const char *what) {
    auto *vp = static_cast<VpDataRecord<MF> *>(qePFmwParseRecord(node, function));
    if (!vp) return 0;
    // An array already lent has an owner, and handing it over again would give it two. An empty
    // list has nothing to hand over and is copied too.
    if (vp->lent || vp->list.count < 1 || !vp->list.values || qePFgetCurrentProtoInstance())
        return copyList(recordList, &vp->list, function, what);
    // The node record's old array must go first, since the assignment below overwrites the only
    // pointer to it.
    clearList(recordList);
    *recordList = vp->list;
    // Both records now point at the same array, but only the node record may free it. The parse
    // record can still read its list, and the flag keeps deleteRecord and setField from freeing
    // it.
    vp->lent = true;
    return 0;
}

// The node record's list back into the parse record, which first lets go of
// an array it was lent: a copy into it would write the node record's list.
template <class MF>
int copyBack(VpNodeList *node, const MF *recordList, const char *function, const char *what) {
    auto *vp = static_cast<VpDataRecord<MF> *>(qePFmwParseRecord(node, function));
    if (!vp) return 0;
    if (vp->lent) {
        // The list is dropped without freeing, as the array is not the parse record's. The copy
        // below then builds a fresh one that the parse record owns.
        vp->list = MF{};
        vp->lent = false;
    }
    return copyList(&vp->list, recordList, function, what);
}

// A list the node record took back into the parse record it came from.
template <class MF> void giveBack(VpNodeList *node, MF *recordList) {
    auto *vp = static_cast<VpDataRecord<MF> *>(qePFresolveNode(node)->vpRecord);
    // The pointers are compared because the node record may have replaced its list since the loan.
    // The array goes back only if it is the very one that was lent.
    if (!vp || !vp->lent || vp->list.values != recordList->values) return;
    *recordList = MF{};
    // The parse record owns the array again. The node record's list has just been emptied, so
    // clearing it later cannot free the array.
    vp->lent = false;
}

constexpr const char *kPoint3Failed = "fail to copy MFVec3f for point.";
constexpr const char *kVectorFailed = "fail to copy MFVec3f for vector.";
constexpr const char *kPoint2Failed = "fail to copy MFVec2f for point.";
} // namespace

// Coordinate and Color go through takeData, so reading a large list costs no second copy. The
// price is the lent flag, which copyBack and giveBack have to respect.
int setCoordinateVp2Qe(QeMwCoordinate *record, VpNodeList *node) {
    return takeData(&record->point, node, "setCoordinateVp2Qe", kPoint3Failed);
}
int setCoordinateQe2Vp(VpNodeList *node, QeMwCoordinate *record) {
    return copyBack(node, &record->point, "setCoordinateQe2Vp", kPoint3Failed);
}
int setColorVp2Qe(QeMwColor *record, VpNodeList *node) {
    return takeData(&record->color, node, "setColorVp2Qe", "fail to copy MFColor for color.");
}

void qePFgiveBackLentList(VpNodeList *node, void *record) {
    // Has to run while the node record's list is still intact. If that list were cleared first,
    // the parse record would be left pointing at freed memory.
    if (!node || !record || !qePFresolveNode(node)->vpRecord) return;
    // The node's type is the only clue to what the untyped record is, so the two arguments must
    // belong together. Other node types lend nothing and are left alone.
    if (node->type == qeGEvrmlCoordinate)
        giveBack(node, &static_cast<QeMwCoordinate *>(record)->point);
    else if (node->type == qeGEvrmlColor)
        giveBack(node, &static_cast<QeMwColor *>(record)->color);
}
// Normal and TextureCoordinate are copied in both directions. These functions never set the lent
// flag, so there is no loan to give back.
int setNormalVp2Qe(QeMwNormal *record, VpNodeList *node) {
    return copyData(&record->vector, node, false, "setNormalVp2Qe", kVectorFailed);
}
int setNormalQe2Vp(VpNodeList *node, QeMwNormal *record) {
    return copyData(&record->vector, node, true, "setNormalQe2Vp", kVectorFailed);
}
int setTextureCoordinateVp2Qe(QeMwTextureCoordinate *record, VpNodeList *node) {
    return copyData(&record->point, node, false, "setTextureCoordinateVp2Qe", kPoint2Failed);
}
int setTextureCoordinateQe2Vp(VpNodeList *node, QeMwTextureCoordinate *record) {
    return copyData(&record->point, node, true, "setTextureCoordinateQe2Vp", kPoint2Failed);
}
