// pfstandin.cpp: the stand-in node classes.
#include "pfstandin.h"

#include "funmf.h"
#include "objtrans.h"
#include "pfclass.h"
#include "pfkin.h"
#include "pfmfnode.h"
#include "pfnodelist.h"
#include "pfproto.h"
#include "pftrav.h"
#include "pmodules.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"
#include "vrml.h"

#include <cstring>
#include <iterator>

// Shared with the reader's test classes (pfstandin.h).
const VpFieldTable qePFstandInGroupTable[] = {
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldAddChildren, "addChildren"),
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldRemoveChildren, "removeChildren"),
    qePFfieldRow(qePEkindExposedField, qeGEmfNode, qeGEfieldChildren, "children"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxCenter, "bboxCenter"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxSize, "bboxSize"),
    qePFfieldTableEnd,
};
const VpFieldTable qePFstandInMaterialTable[] = {
    qePFfieldRow(qePEkindField10, qeGEmfColor, qeGEfieldAmbientColor, "ambientColor"),
    qePFfieldRow(qePEkindField10, qeGEmfColor, qeGEfieldDiffuseColor, "diffuseColor"),
    qePFfieldRow(qePEkindField10, qeGEmfColor, qeGEfieldSpecularColor, "specularColor"),
    qePFfieldRow(qePEkindField10, qeGEmfColor, qeGEfieldEmissiveColor, "emissiveColor"),
    qePFfieldRow(qePEkindField10, qeGEmfFloat, qeGEfieldShininess, "shininess"),
    qePFfieldRow(qePEkindField10, qeGEmfFloat, qeGEfieldTransparency, "transparency"),
    qePFfieldTableEnd,
};

namespace {

// The record of every stand-in class: the fields any of them keeps.
struct StandIn {
    QeSFVec3f translation; // Translation, Transform
    QeSFVec3f scale;       // Transform; (1, 1, 1) until set
    QeSFRotation rotation; // Transform
    bool hasRotation;      // rotation was given
    VpMFNode children;     // Group, Transform (VRML 2.0)
    char *text;            // Info string; owned
};

void *newRecord() {
    auto *r = static_cast<StandIn *>(qeMalloc(sizeof(StandIn)));
    if (r) r->scale = QeSFVec3f{1, 1, 1};
    return r;
}

void deleteRecord(void *record) {
    auto *r = static_cast<StandIn *>(record);
    if (!r) return;
    qePFfreeMFNode(&r->children);
    qeFree(r->text);
    qeFree(r);
}

// What a taken value owns and the record does not keep goes at once.
void dropValue(uint32_t type, void *v) {
    switch (type) {
    case qeGEmfBool:
    case qeGEmfColor:
    case qeGEmfFloat:
    case qeGEmfInt32:
    case qeGEmfRotation:
    case qeGEmfTime:
    case qeGEmfVec2f:
    case qeGEmfVec3f:
        // Every MF value begins with its count and its array.
        qeFree(static_cast<QeMFFloat *>(v)->values);
        break;
    case qeGEmfString:
        qeGFclearMFString(static_cast<QeMFString *>(v));
        break;
    case qeGEmfNode:
        qePFfreeMFNode(static_cast<VpMFNode *>(v));
        break;
    case qeGEsfString:
        qeFree(v);
        break;
    case qeGEsfImage:
        qeFree(static_cast<QeSFImage *>(v)->pixels);
        break;
    default:
        break; // SF values and an enum's text belong to the reader
    }
}

// An Info DEF'd with this name names a kinematic body file in its string.
constexpr const char *kKinName = "Zodevozuzu";

int setInfoString(VpNodeList *node, char *text) {
    if (qePFgetKinFlag() == 0 && node->defName && std::strcmp(node->defName, kKinName) == 0)
        qePFsetKinFlag(1);
    if (qePFgetKinFlag() == 1) {
        int status = qePFsetKinFile(text ? text : "");
        qeFree(text);
        if (status != 0) return status;
        qePFsetKinFlag(2);
        return -11;
    }
    return 1; // an ordinary string: kept
}

int setField(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<StandIn *>(node->vpRecord);
    void *v = field->value;
    if (!r || !v) {
        if (v) dropValue(field->type, v);
        return 0;
    }
    switch (field->fieldId) {
    case qeGEfieldTranslation:
        r->translation = *static_cast<QeSFVec3f *>(v);
        return 0;
    case qeGEfieldScale:
        r->scale = *static_cast<QeSFVec3f *>(v);
        return 0;
    case qeGEfieldRotation:
        r->rotation = *static_cast<QeSFRotation *>(v);
        r->hasRotation = true;
        return 0;
    case qeGEfieldChildren:
        qePFfreeMFNode(&r->children);
        r->children = *static_cast<VpMFNode *>(v);
        return 0;
    case qeGEfieldString: {
        char *text = static_cast<char *>(v);
        if (node->type == qeGEvrmlInfo) {
            int status = setInfoString(node, text);
            if (status != 1) return status;
        }
        qeFree(r->text);
        r->text = text;
        return 0;
    }
    default:
        dropValue(field->type, v);
        return 0;
    }
}

StandIn *rec(VpNodeList *node) {
    return static_cast<StandIn *>(node->vpRecord);
}

// ---- field tables ----

constexpr auto row = qePFfieldRow;

constexpr QePFfieldKind k10 = qePEkindField10;
constexpr QePFfieldKind kEx = qePEkindExposedField;
constexpr QePFfieldKind kIn = qePEkindEventIn;

const VpFieldTable kInfo[] = {
    row(k10, qeGEsfString, qeGEfieldString, "string"),
    qePFfieldTableEnd,
};

struct ClassRow {
    int type;                          // node type id
    int (*traverse)(VpNodeList *node); // null: none (nextTraverse = next)
    int (*srh)(VpFieldList *field);    // field lookup
    const VpFieldTable *(*table)();    // field table
};

const ClassRow kClasses[] = {
    {qeGEvrmlInfo, nullptr, qePFsearchTable<kInfo>, qePFtableOf<kInfo>},
};

} // namespace

void qePFregisterStandInClasses() {
    for (const ClassRow &c : kClasses) {
        const VpNodeClass ops{newRecord, deleteRecord, setField, c.srh,  c.traverse,
                              nullptr,   nullptr,      nullptr,  c.table};
        qePFregisterNodeClass(c.type, &ops);
    }
    qePFregisterProtoClasses();
    // The real node modules answer for their own types.
    qePFregisterNodeModules();
}
