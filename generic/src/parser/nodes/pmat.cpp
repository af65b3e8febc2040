// pmat.cpp: the Material node module.
#include "pmat.h"

#include "mwmaterial.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pmwnode.h"
#include "pnode.h"
#include "qealloc.h"
#include "qematerial.h"
#include "vrml.h"

#include <algorithm>

namespace {

constexpr QePFfieldKind k10 = qePEkindField10;
constexpr QePFfieldKind kEx = qePEkindExposedField;

// Read with list types in both dialects: a VRML 2.0 file gives one value.
const VpFieldTable kTable10[] = {
    qePFfieldRow(k10, qeGEmfFloat, qeGEfieldAmbientIntensity, "ambientIntensity"),
    qePFfieldRow(k10, qeGEmfColor, qeGEfieldDiffuseColor, "diffuseColor"),
    qePFfieldRow(k10, qeGEmfColor, qeGEfieldEmissiveColor, "emissiveColor"),
    qePFfieldRow(k10, qeGEmfFloat, qeGEfieldShininess, "shininess"),
    qePFfieldRow(k10, qeGEmfColor, qeGEfieldSpecularColor, "specularColor"),
    qePFfieldRow(k10, qeGEmfFloat, qeGEfieldTransparency, "transparency"),
    qePFfieldRow(k10, qeGEmfColor, qeGEfieldAmbientColor, "ambientColor"),
    qePFfieldRow(k10, qeGEmfFloat, qeGEfieldSpecularpower, "specularpower"),
    qePFfieldTableEnd,
};
// The VRML 2.0 interface, for ROUTEs and IS mappings.
const VpFieldTable kTable20[] = {
    qePFfieldRow(kEx, qeGEsfFloat, qeGEfieldAmbientIntensity, "ambientIntensity"),
    qePFfieldRow(kEx, qeGEsfColor, qeGEfieldDiffuseColor, "diffuseColor"),
    qePFfieldRow(kEx, qeGEsfColor, qeGEfieldEmissiveColor, "emissiveColor"),
    qePFfieldRow(kEx, qeGEsfFloat, qeGEfieldShininess, "shininess"),
    qePFfieldRow(kEx, qeGEsfColor, qeGEfieldSpecularColor, "specularColor"),
    qePFfieldRow(kEx, qeGEsfFloat, qeGEfieldTransparency, "transparency"),
    qePFfieldTableEnd,
};

// The ambient colour a VRML 2.0 file gets when it gives no intensity.
constexpr float kDefaultAmbient = 0.2f;

// One list of the record: where it is, its name, and its default.
struct MaterialList {
    // Compared with the parsed field's id in listOf.
    uint32_t fieldId;         // field id
    // Decides which of colorsAt and floatsAt may be used to read or write elements.
    bool color;               // MFColor, else MFFloat
    size_t offset;            // place in VpMaterial
    const char *name;         // field name for messages
    QeSFColor colorDefault;   // default colour
    // For ambientIntensity, initMaterial replaces this with 0 in VRML 1.0.
    float floatDefault;       // default float (VRML 2.0)
};
// Pastes the id onto qeGEfield and takes offset and name from the member. A colour default with
// commas must stand in parentheses at the call, because the preprocessor does not treat braces as
// grouping and would split it into several arguments.
#define QE_LIST(id, color, member, c, f)                                                           \
    MaterialList { qeGEfield##id, color, offsetof(VpMaterial, member), #member, c, f }
// Drives initMaterial, clearMaterial and the field lookup alike. A list added to VpMaterial needs
// a row here, or it gets no default, cannot be set from a file and is not freed.
const MaterialList kLists[] = {
    QE_LIST(AmbientIntensity, false, ambientIntensity, {}, 0.2f),
    QE_LIST(DiffuseColor, true, diffuseColor, (QeSFColor{0.8f, 0.8f, 0.8f}), 0),
    QE_LIST(EmissiveColor, true, emissiveColor, {}, 0),
    QE_LIST(Shininess, false, shininess, {}, 0.2f),
    QE_LIST(SpecularColor, true, specularColor, {}, 0),
    QE_LIST(Transparency, false, transparency, {}, 0),
    QE_LIST(AmbientColor, true, ambientColor, (QeSFColor{0.2f, 0.2f, 0.2f}), 0),
    QE_LIST(Specularpower, false, specularpower, {}, 0),
};
#undef QE_LIST

// Every MF record begins with its count and its array.
QeMFFloat *floatsAt(VpMaterial *r, const MaterialList &l) {
    return reinterpret_cast<QeMFFloat *>(reinterpret_cast<char *>(r) + l.offset);
}
QeMFColor *colorsAt(VpMaterial *r, const MaterialList &l) {
    return reinterpret_cast<QeMFColor *>(reinterpret_cast<char *>(r) + l.offset);
}
// Null means the field is not one of the material lists, and qePFsetFieldMaterial then refuses it.
const MaterialList *listOf(uint32_t fieldId) {
    for (const MaterialList &l : kLists)
        if (l.fieldId == fieldId) return &l;
    return nullptr;
}

// The list becomes the one value given.
int setOneColor(QeMFColor *mf, QeSFColor c) {
    // The old array goes before the new one is made, so after -5 the former value is lost.
    qeGFclearMFColor(mf);
    if (qeGFinitMFColor(mf, 1) != 0) return -5;
    mf->values[0] = c;
    return 0;
}
int setOneFloat(QeMFFloat *mf, float f) {
    qeGFclearMFFloat(mf);
    if (qeGFinitMFFloat(mf, 1) != 0) return -5;
    mf->values[0] = f;
    return 0;
}

// The array of an MF value is taken over: the old one goes.
void takeList(QeMFFloat *dst, void *value) {
    // Freed first, as the pointer is overwritten below. No element is copied: the record owns the
    // given array from here on, so it must come from the allocator that qeFree serves, and the
    // caller must not free it.
    qeFree(dst->values);
    const auto *v = static_cast<const QeMFFloat *>(value);
    dst->count = v->count;
    dst->values = v->values;
}

// A VRML 2.0 ambientIntensity sets the ambient colour to its grey.
int followAmbientIntensity(VpMaterial *r) {
    float a = r->ambientIntensity.count > 0 ? r->ambientIntensity.values[0] : kDefaultAmbient;
    return setOneColor(&r->ambientColor, QeSFColor{a, a, a});
}

VpMaterial *rec(VpNodeList *node) {
    return static_cast<VpMaterial *>(node->vpRecord);
}

int initCurrentMaterial(VpMaterial *r) {
    // The constructor slot takes no arguments, so the dialect has to come from the parser's
    // current node.
    return initMaterial(r, qePFgetVRMLVersionType(qePFgetCurrentVpNodeList()));
}

// Copies a list into a fresh array of the leaf's block.
int copyInto(QeMFColor *dst, const QeMFColor *src) {
    // An empty source is no failure: the target is left as it was, which in the leaf is empty,
    // because setLeafMaterialFromVp clears the block beforehand.
    return src->count < 1 || !src->values ? 0 : qeGFcopyMFColor(dst, src);
}
int copyInto(QeMFFloat *dst, const QeMFFloat *src) {
    return src->count < 1 || !src->values ? 0 : qeGFcopyMFFloat(dst, src);
}

} // namespace

// The record must be zeroed or hold valid lists, since each setter first clears what is there. A
// wrong dialect is refused before anything is touched.
int initMaterial(VpMaterial *r, int dialect) {
    if (dialect != qePEversion20 && dialect != qePEversion10) return -1;
    for (const MaterialList &l : kLists) {
        // A VRML 1.0 Material starts with intensity 0, yet its ambient colour still starts at 0.2
        // 0.2 0.2.
        float f = l.fieldId == qeGEfieldAmbientIntensity && dialect == qePEversion10 ? 0.0f
                                                                                  : l.floatDefault;
        int status = l.color ? setOneColor(colorsAt(r, l), l.colorDefault)
                             : setOneFloat(floatsAt(r, l), f);
        if (status != 0) {
            // Frees the lists already made along with the rest, so a failed start leaves no
            // half-filled record.
            clearMaterial(r);
            return status;
        }
    }
    return 0;
}

void clearMaterial(VpMaterial *r) {
    // Resetting to an empty list after the free makes it possible to clear the record again or
    // fill it anew without freeing an array twice.
    for (const MaterialList &l : kLists)
        qeFree(floatsAt(r, l)->values), *floatsAt(r, l) = QeMFFloat{};
}

void *qePFnewMaterial() {
    return qePFnewModuleRecord<VpMaterial, initCurrentMaterial>("qePFnewMaterial", "VpMaterial");
}

void qePFdeleteMaterial(void *record) {
    auto *r = static_cast<VpMaterial *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    clearMaterial(r);
    qeFree(r);
}

// The order of fields matters in VRML 2.0: an ambientIntensity replaces an ambientColor set
// earlier, while an ambientColor that comes later replaces the grey.
int qePFsetFieldMaterial(VpNodeList *node, VpFieldList *field) {
    VpMaterial *r = rec(node);
    if (!r) return -1;
    // Comes before the list lookup, since an IS entry is no list of the record and would be
    // refused there.
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    const MaterialList *l = listOf(field->fieldId);
    if (!l || !field->value) return -1;
    takeList(floatsAt(r, *l), field->value);
    if (l->fieldId == qeGEfieldAmbientIntensity && node->dialect == qePEversion20)
        return followAmbientIntensity(r);
    return 0;
}

int qePFsrhMaterial(VpFieldList *field) {
    // With the IS flag set, diffuseColor must be found as SFColor to match a PROTO interface field
    // of that type. For plain values it is found as MFColor, so that the reader delivers the list
    // that takeList expects.
    return qePFsrhFieldTable(qePFgetISFlag() == 1 ? kTable20 : kTable10, field);
}

int qePFtrvMaterial(VpNodeList *node) {
    return qePFtrvProperty(node, VpPropertyTrv{9, "qePFtrvMaterial", "material"});
}

const VpFieldTable *qePFgetFieldTableMaterial() {
    return kTable20;
}

const VpNodeClass qePFnodeClassMaterial = {
    qePFnewMaterial, qePFdeleteMaterial, qePFsetFieldMaterial, qePFsrhMaterial, qePFtrvMaterial,
    nullptr,         nullptr,            nullptr,              qePFgetFieldTableMaterial,
};

namespace {
// The leaf's block from a parse record: every list with its own count.
int setLeafMaterialFromVp(QeMaterial *m, const VpMaterial *vp) {
    // Clears the block, so it must have been initialised before. The copies below then start from
    // empty lists.
    qeDeleteMaterial(m);
    m->ambientIntensity = vp->ambientIntensity.count > 0 ? vp->ambientIntensity.values[0] : 0.0f;
    int status = 0;
    // The chain stops at the first failed copy, and the block is emptied again below instead of
    // staying partly filled.
    if (status == 0) status = copyInto(&m->ambient_color, &vp->ambientColor);
    if (status == 0) status = copyInto(&m->diffuse_color, &vp->diffuseColor);
    if (status == 0) status = copyInto(&m->specular_color, &vp->specularColor);
    if (status == 0) status = copyInto(&m->emmisive_color, &vp->emissiveColor);
    if (status == 0) status = copyInto(&m->shininess, &vp->shininess);
    if (status == 0) status = copyInto(&m->transparency, &vp->transparency);
    if (status == 0) status = copyInto(&m->specularpower, &vp->specularpower);
    if (status != 0) {
        qeDeleteMaterial(m);
        return -5;
    }
    // The longest list decides. With two diffuse colours and one entry in the others the number is
    // 2, so a reader must check a list's own count before it indexes that list by material number.
    m->numMaterials = std::max({m->ambient_color.count, m->diffuse_color.count,
                                m->specular_color.count, m->emmisive_color.count,
                                m->shininess.count, m->transparency.count, m->specularpower.count});
    return 0;
}
} // namespace

int qePFsetLeafMaterial(QeMaterial *material, int dialect) {
    // Looks through a USE to the node that holds the record.
    VpNodeList *resolved = qePFresolvedElementOfType(qeGEvrmlMaterial);
    if (resolved && resolved->vpRecord)
        return setLeafMaterialFromVp(material, static_cast<VpMaterial *>(resolved->vpRecord));
    // A record of defaults of its own: no parse node is tied to it.
    VpMaterial defaults{};
    // Any dialect but VRML 1.0 is treated as 2.0, so initMaterial cannot refuse it here and a
    // failure means that memory ran out.
    if (int status = initMaterial(&defaults, dialect == qePEversion10 ? dialect : qePEversion20);
        status != 0)
        return -5;
    int status = setLeafMaterialFromVp(material, &defaults);
    // The leaf has its own copies by now, so the local lists are freed whether or not the copying
    // worked.
    clearMaterial(&defaults);
    return status;
}

int qePFattachMaterialToShape(QeObj *obj) {
    return qePFattachCurrentQeMwNode(obj, qeGEvrmlMaterial, "qePFattachMaterialToShape");
}

// Without a parse record this returns 0 and leaves the target untouched.
int setMaterialVp2Qe(QeMwMaterial *record, VpNodeList *node) {
    auto *vp = static_cast<VpMaterial *>(qePFmwParseRecord(node, "setMaterialVp2Qe"));
    if (!vp) return 0;
    // Each field takes the list's first value; an empty list keeps the default.
    auto first = [](const auto &mf, auto *dst) {
        if (mf.count > 0 && mf.values) *dst = mf.values[0];
    };
    first(vp->diffuseColor, &record->diffuseColor);
    first(vp->ambientIntensity, &record->ambientIntensity);
    first(vp->specularColor, &record->specularColor);
    first(vp->emissiveColor, &record->emissiveColor);
    first(vp->shininess, &record->shininess);
    first(vp->transparency, &record->transparency);
    return 0;
}

// Turns each field back into a list of one. Lists written before a failure keep their new values.
int setMaterialQe2Vp(VpNodeList *node, QeMwMaterial *record) {
    auto *vp = static_cast<VpMaterial *>(qePFmwParseRecord(node, "setMaterialQe2Vp"));
    if (!vp) return 0;
    // Each row fills exactly one of the two pointers; the null one makes the loop below skip that
    // kind.
    struct Back {
        QeMFColor *colors; // a colour field, or null
        QeSFColor color;   // its value
        QeMFFloat *floats; // a float field, or null
        float value;       // its value
        const char *name;  // field name for messages
    };
    const Back backs[] = {
        {nullptr, {}, &vp->ambientIntensity, record->ambientIntensity, "ambientIntensity"},
        {&vp->diffuseColor, record->diffuseColor, nullptr, 0, "diffuseColor"},
        {&vp->emissiveColor, record->emissiveColor, nullptr, 0, "emissiveColor"},
        {nullptr, {}, &vp->shininess, record->shininess, "shininess"},
        {&vp->specularColor, record->specularColor, nullptr, 0, "specularColor"},
        {nullptr, {}, &vp->transparency, record->transparency, "transparency"},
    };
    for (const Back &b : backs) {
        if (b.colors && setOneColor(b.colors, b.color) != 0) {
            qePFprintError("setMaterialQe2VpForMFColor", "fail to initial MFColor for %s.", b.name);
            return -5;
        }
        if (b.floats && setOneFloat(b.floats, b.value) != 0) {
            qePFprintError("setMaterialQe2VpForMFFloat", "fail to initial MFFloat for %s.", b.name);
            return -5;
        }
    }
    return 0;
}
