// plight.cpp: the light node modules.
#include "plight.h"

#include "leafnew.h"
#include "pmath.h"
#include "pnode.h"
#include "qeleaf.h"
#include "qert.h"
#include "vrml.h"

#include <cstddef>

namespace {

// Turns VRML SpotLight, PointLight and DirectionalLight nodes into objects that carry one light
// leaf. The class tables at the end hand the parser its entry points: a new record gets its
// defaults, the setter stores values through the offset lists, the leaf builder copies the record
// into a leaf, and the placer turns and moves the object. Leaf builders and placers reach the
// record through recordOf, so a USE node takes its definition's values. Creation asks the parser
// for the dialect, while leaf building goes by the node's own.
constexpr float kQuarterPi = 0.785398f;
constexpr float kHalfPi = 1.570796f;

constexpr auto row = qePFfieldRow;
constexpr QePFfieldKind kEx = qePEkindExposedField;

// One table serves both dialects; the kind of the dropOffRate row marks it as a VRML 1.0 field. A
// row added here also needs an entry in kSpotFields, or the name is found but storing its value
// fails with -1.
const VpFieldTable kSpotTable[] = {
    row(kEx, qeGEsfFloat, qeGEfieldAmbientIntensity, "ambientIntensity"),
    row(kEx, qeGEsfVec3f, qeGEfieldAttenuation, "attenuation"),
    row(kEx, qeGEsfFloat, qeGEfieldBeamWidth, "beamWidth"),
    row(kEx, qeGEsfColor, qeGEfieldColor, "color"),
    row(kEx, qeGEsfFloat, qeGEfieldCutOffAngle, "cutOffAngle"),
    row(kEx, qeGEsfVec3f, qeGEfieldDirection, "direction"),
    row(kEx, qeGEsfFloat, qeGEfieldIntensity, "intensity"),
    row(kEx, qeGEsfVec3f, qeGEfieldLocation, "location"),
    row(kEx, qeGEsfBool, qeGEfieldOn, "on"),
    row(kEx, qeGEsfFloat, qeGEfieldRadius, "radius"),
    row(qePEkindField10, qeGEsfFloat, qeGEfieldDropOffRate, "dropOffRate"),
    qePFfieldTableEnd,
};
// Without a direction row, looking up "direction" on a point light answers -1. The end row must
// stay last, since the array is passed on without a length.
const VpFieldTable kPointTable[] = {
    row(kEx, qeGEsfFloat, qeGEfieldAmbientIntensity, "ambientIntensity"),
    row(kEx, qeGEsfVec3f, qeGEfieldAttenuation, "attenuation"),
    row(kEx, qeGEsfColor, qeGEfieldColor, "color"),
    row(kEx, qeGEsfFloat, qeGEfieldIntensity, "intensity"),
    row(kEx, qeGEsfVec3f, qeGEfieldLocation, "location"),
    row(kEx, qeGEsfBool, qeGEfieldOn, "on"),
    row(kEx, qeGEsfFloat, qeGEfieldRadius, "radius"),
    qePFfieldTableEnd,
};
// There is no location, attenuation or radius here, which is why the directional record needs no
// default that depends on the dialect.
const VpFieldTable kDirectionalTable[] = {
    row(kEx, qeGEsfFloat, qeGEfieldAmbientIntensity, "ambientIntensity"),
    row(kEx, qeGEsfColor, qeGEfieldColor, "color"),
    row(kEx, qeGEsfVec3f, qeGEfieldDirection, "direction"),
    row(kEx, qeGEsfFloat, qeGEfieldIntensity, "intensity"),
    row(kEx, qeGEsfBool, qeGEfieldOn, "on"),
    qePFfieldTableEnd,
};

// Where each field's value goes in its record.
const VpValueField kSpotFields[] = {
    QE_PF_VALUE_FIELD(VpSpotLight, qeGEfieldAmbientIntensity, ambientIntensity),
    QE_PF_VALUE_FIELD(VpSpotLight, qeGEfieldAttenuation, attenuation),
    QE_PF_VALUE_FIELD(VpSpotLight, qeGEfieldBeamWidth, beamWidth),
    QE_PF_VALUE_FIELD(VpSpotLight, qeGEfieldColor, color),
    QE_PF_VALUE_FIELD(VpSpotLight, qeGEfieldCutOffAngle, cutOffAngle),
    QE_PF_VALUE_FIELD(VpSpotLight, qeGEfieldDirection, direction),
    QE_PF_VALUE_FIELD(VpSpotLight, qeGEfieldIntensity, intensity),
    QE_PF_VALUE_FIELD(VpSpotLight, qeGEfieldLocation, location),
    QE_PF_VALUE_FIELD(VpSpotLight, qeGEfieldOn, on),
    QE_PF_VALUE_FIELD(VpSpotLight, qeGEfieldRadius, radius),
    QE_PF_VALUE_FIELD(VpSpotLight, qeGEfieldDropOffRate, dropOffRate),
};
// setLightField takes this array as a reference template argument, so it must keep static storage.
// Its entries are tied to VpPointLight and must not be paired with another record type.
const VpValueField kPointFields[] = {
    QE_PF_VALUE_FIELD(VpPointLight, qeGEfieldAmbientIntensity, ambientIntensity),
    QE_PF_VALUE_FIELD(VpPointLight, qeGEfieldAttenuation, attenuation),
    QE_PF_VALUE_FIELD(VpPointLight, qeGEfieldColor, color),
    QE_PF_VALUE_FIELD(VpPointLight, qeGEfieldIntensity, intensity),
    QE_PF_VALUE_FIELD(VpPointLight, qeGEfieldLocation, location),
    QE_PF_VALUE_FIELD(VpPointLight, qeGEfieldOn, on),
    QE_PF_VALUE_FIELD(VpPointLight, qeGEfieldRadius, radius),
};
const VpValueField kDirectionalFields[] = {
    QE_PF_VALUE_FIELD(VpDirectionalLight, qeGEfieldAmbientIntensity, ambientIntensity),
    QE_PF_VALUE_FIELD(VpDirectionalLight, qeGEfieldColor, color),
    QE_PF_VALUE_FIELD(VpDirectionalLight, qeGEfieldDirection, direction),
    QE_PF_VALUE_FIELD(VpDirectionalLight, qeGEfieldIntensity, intensity),
    QE_PF_VALUE_FIELD(VpDirectionalLight, qeGEfieldOn, on),
};

// The record a node's light is built from: a USE reads its DEF node's.
template <class R> const R *recordOf(VpNodeList *node) {
    // Null covers both a node that does not resolve and one whose definition has no record;
    // callers treat either as nothing to build or place.
    VpNodeList *n = qePFresolveNode(node);
    return n ? static_cast<const R *>(n->vpRecord) : nullptr;
}

// A VRML 1.0 light shines from 0 0 1 by default, a VRML 2.0 one from the
// origin; a record of no known dialect cannot be made.
bool defaultLocation(QeSFVec3f *location) {
    // The initialisers receive a bare record and no node, so the dialect is asked for without one.
    const int dialect = qePFgetVRMLVersionType(nullptr);
    if (dialect != qePEversion20 && dialect != qePEversion10) return false;
    *location = QeSFVec3f{0, 0, dialect == qePEversion10 ? 1.0f : 0.0f};
    // For a VRML 1.0 file the location is now 0 0 1, for VRML 2.0 it is 0 0 0. On the false path
    // above it was not written at all.
    return true;
}

// ambientIntensity, dropOffRate and isList are not assigned, so the zero defaults listed in
// plight.h hold only if the record arrives zeroed. An unknown dialect gives -1 before any field is
// set.
int initSpotLight(VpSpotLight *r) {
    if (!defaultLocation(&r->location)) return -1;
    r->attenuation = QeSFVec3f{1, 0, 0};
    // The default beam, pi/2, is wider than the default cut-off, pi/4; code that compares the two
    // has to expect that order.
    r->beamWidth = kHalfPi;
    r->color = QeSFColor{1, 1, 1};
    r->cutOffAngle = kQuarterPi;
    r->direction = QeSFVec3f{0, 0, -1};
    r->intensity = 1.0f;
    r->on = 1;
    r->radius = 100.0f;
    return 0;
}

int initPointLight(VpPointLight *r) {
    if (!defaultLocation(&r->location)) return -1;
    r->attenuation = QeSFVec3f{1, 0, 0};
    r->color = QeSFColor{1, 1, 1};
    r->intensity = 1.0f;
    r->on = 1;
    r->radius = 100.0f;
    return 0;
}

// Nothing here depends on the dialect, so unlike the other two initialisers this one cannot fail.
int initDirectionalLight(VpDirectionalLight *r) {
    r->color = QeSFColor{1, 1, 1};
    r->direction = QeSFVec3f{0, 0, -1};
    r->intensity = 1.0f;
    r->on = 1;
    return 0;
}

// Takes a void pointer to fit the class table's slot. The IS list goes first because it is reached
// through the record, and a null record is ignored.
template <class R> void deleteLight(void *record) {
    auto *r = static_cast<R *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qeFree(r);
}

// Every field is stored whole, as read; "IS" adds a mapping.
template <class R, const auto &Fields> int setLightField(VpNodeList *node, VpFieldList *field) {
    // A node without a record of its own, such as a USE node, refuses every field with -1; the
    // definition is not looked up here, so a USE cannot alter it.
    auto *r = static_cast<R *>(node->vpRecord);
    if (!r) return -1;
    // An IS field carries a mapping rather than a value, so it must be caught before the offset
    // list, which has no entry for it.
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    return qePFstoreValueField(Fields, r, field);
}

// What every light leaf takes: on, intensity and colour in both dialects,
// the ambient intensity only from a VRML 2.0 node.
template <class R> void fillLight(QeLightLeaf *leaf, const R &r, int dialect) {
    leaf->on = static_cast<int32_t>(r.on);
    leaf->intensity = r.intensity;
    leaf->color = r.color;
    // In a VRML 1.0 node the leaf keeps the ambient intensity it was created with, whatever the
    // record holds.
    if (dialect == qePEversion20) leaf->ambientIntensity = r.ambientIntensity;
}

// The leaf of the light as the node's chain: 0, or -5 without memory.
template <class R, class Leaf>
int newLightLeaf(VpNodeList *node, QeLeaf *(*make)(), const char *function, const char *leafName,
                 void (*fill)(Leaf *, const R &, int)) {
    // Without a record this reports success and leaves leafChain as it was, so a result of 0 does
    // not prove that a leaf exists.
    const R *r = recordOf<R>(node);
    if (!r) return 0;
    // Leaf is deduced from fill alone, and make returns the base type. The compiler would accept
    // qeNewPointLight beside fillSpot, so the caller must pair them correctly.
    auto *leaf = static_cast<Leaf *>(make());
    if (!leaf) {
        qePFprintError(function, "cannot allocate memory for %s.", leafName);
        return -5;
    }
    // The values come from the definition's record, but the dialect is that of the node being
    // built.
    fillLight(leaf, *r, node->dialect);
    fill(leaf, *r, node->dialect);
    // The chain is this single leaf, attached once it is completely filled.
    node->leafChain = leaf;
    return 0;
}

// Fields the dialect does not use keep the leaf's initial values; a VRML 1.0 leaf, for example,
// does not receive the record's radius of 100.
void fillSpot(QeSpotLight *leaf, const VpSpotLight &r, int dialect) {
    leaf->location = r.location;
    leaf->direction = r.direction;
    leaf->cutOffAngle = r.cutOffAngle;
    if (dialect == qePEversion20) {
        leaf->beamWidth = r.beamWidth;
        leaf->radius = r.radius;
        leaf->attenuation = r.attenuation;
    } else if (dialect == qePEversion10) {
        leaf->dropOffRate = r.dropOffRate;
    }
}

void fillPoint(QePointLight *leaf, const VpPointLight &r, int dialect) {
    // The raw location is copied although placePointLight also puts it into the object's frame.
    // With location 1 0 0 the object's origin already lies there, so adding the leaf's location
    // again would count it twice.
    leaf->location = r.location;
    if (dialect == qePEversion20) {
        leaf->radius = r.radius;
        leaf->attenuation = r.attenuation;
    }
}

// The unnamed dialect parameter is there to match the fill signature that newLightLeaf calls.
void fillDirectional(QeDirectionalLight *leaf, const VpDirectionalLight &r, int) {
    leaf->direction = r.direction;
}

int qePFnewLeafSpotLight(VpNodeList *node) {
    return newLightLeaf(node, qeNewSpotLight, "qePFnewLeafSpotLight", "QeSpotLight", fillSpot);
}
int qePFnewLeafPointLight(VpNodeList *node) {
    return newLightLeaf(node, qeNewPointLight, "qePFnewLeafPointLight", "QePointLight", fillPoint);
}
int qePFnewLeafDirectionalLight(VpNodeList *node) {
    return newLightLeaf(node, qeNewDirectionalLight, "qePFnewLeafDirectionalLight",
                        "QeDirectionalLight", fillDirectional);
}

// Placement: the light's own frame, turned so that its -z runs along the
// direction and moved to its location, goes before the object's transforms.
void placeSpotLight(VpNodeList *node) {
    const VpSpotLight *r = recordOf<VpSpotLight>(node);
    if (!r) return;
    QeRotateTrans turn{}, move{}, frame{};
    // A direction of 0 0 0 gives no turn, so the light keeps facing along -z.
    qePFmakeDirectionMatrix(&r->direction, &turn);
    qePFmakeTranslateMatrix(&r->location, &move);
    // In the other order the location would be turned too: with direction 1 0 0, a location of 0 0
    // 1 would end up at -1 0 0.
    qeRTcompose(&move, &turn, &frame); // turned first, then moved
    qePFplaceInOwnFrame(node, frame);
}

// A point light has no direction, so its frame is the translation alone.
void placePointLight(VpNodeList *node) {
    const VpPointLight *r = recordOf<VpPointLight>(node);
    if (!r) return;
    QeRotateTrans frame{};
    qePFmakeTranslateMatrix(&r->location, &frame);
    qePFplaceInOwnFrame(node, frame);
}

void placeDirectionalLight(VpNodeList *node) {
    const VpDirectionalLight *r = recordOf<VpDirectionalLight>(node);
    if (!r) return;
    QeRotateTrans frame{};
    qePFmakeDirectionMatrix(&r->direction, &frame);
    qePFplaceInOwnFrame(node, frame);
}

// A light is built wherever it stands, in either dialect.
int qePFtrvSpotLight(VpNodeList *node) {
    return qePFtrvGeometry(node, VpGeometryTrv{nullptr, "qePFtrvSpotLight", true});
}
int qePFtrvPointLight(VpNodeList *node) {
    return qePFtrvGeometry(node, VpGeometryTrv{nullptr, "qePFtrvPointLight", true});
}
int qePFtrvDirectionalLight(VpNodeList *node) {
    return qePFtrvGeometry(node, VpGeometryTrv{nullptr, "qePFtrvDirectionalLight", true});
}

void *qePFnewSpotLight() {
    return qePFnewModuleRecord<VpSpotLight, initSpotLight>("qePFnewSpotLight", "VpSpotLight");
}
void *qePFnewPointLight() {
    return qePFnewModuleRecord<VpPointLight, initPointLight>("qePFnewPointLight", "VpPointLight");
}
void *qePFnewDirectionalLight() {
    return qePFnewModuleRecord<VpDirectionalLight, initDirectionalLight>("qePFnewDirectionalLight",
                                                                         "VpDirectionalLight");
}

} // namespace

// The entries are positional. The null is the slot where IndexedLineSet puts its rest traversal,
// which lights do without. Every entry must name the same record type, because the callbacks cast
// the record unchecked. The extern declaration in plight.h gives this const object external
// linkage.
const VpNodeClass qePFnodeClassSpotLight = {
    qePFnewSpotLight,
    deleteLight<VpSpotLight>,
    setLightField<VpSpotLight, kSpotFields>,
    qePFsearchTable<kSpotTable>,
    qePFtrvSpotLight,
    qePFnewLeafSpotLight,
    placeSpotLight,
    nullptr,
    qePFtableOf<kSpotTable>,
};

const VpNodeClass qePFnodeClassPointLight = {
    qePFnewPointLight,
    deleteLight<VpPointLight>,
    setLightField<VpPointLight, kPointFields>,
    qePFsearchTable<kPointTable>,
    qePFtrvPointLight,
    qePFnewLeafPointLight,
    placePointLight,
    nullptr,
    qePFtableOf<kPointTable>,
};

const VpNodeClass qePFnodeClassDirectionalLight = {
    qePFnewDirectionalLight,
    deleteLight<VpDirectionalLight>,
    setLightField<VpDirectionalLight, kDirectionalFields>,
    qePFsearchTable<kDirectionalTable>,
    qePFtrvDirectionalLight,
    qePFnewLeafDirectionalLight,
    placeDirectionalLight,
    nullptr,
    qePFtableOf<kDirectionalTable>,
};
