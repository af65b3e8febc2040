// ptext.cpp: the Text node module.
#include "ptext.h"

#include "leafnew.h"
#include "pappear.h"
#include "pfontstyle.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pnode.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

namespace {

constexpr const char *kTrv = "qePFtrvText";

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldString, "string"),
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldFontStyle, "fontStyle"),
    qePFfieldRow(qePEkindExposedField, qeGEmfFloat, qeGEfieldLength, "length"),
    qePFfieldRow(qePEkindExposedField, qeGEsfFloat, qeGEfieldMaxExtent, "maxExtent"),
    qePFfieldTableEnd,
};

VpText *rec(VpNodeList *node) {
    return static_cast<VpText *>(node->vpRecord);
}

int initText(VpText *r) {
    qePFinitSFNode(&r->fontStyle);
    return 0;
}

void *qePFnewText() {
    return qePFnewModuleRecord<VpText, initText>("qePFnewText", "VpText");
}

// The FontStyle the Text made for itself goes with it; one read into the
// field is its reader's.
void qePFdeleteText(void *record) {
    auto *r = static_cast<VpText *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qeGFclearMFFloat(&r->length);
    qeGFclearMFString(&r->string);
    qePFfreeSFNode(&r->fontStyle);
    qeFree(r);
}

int qePFsetFieldText(VpNodeList *node, VpFieldList *field) {
    VpText *r = rec(node);
    if (!r) return -1;
    void *v = field->value;
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    if (!v) return -1;
    switch (field->fieldId) {
    case qeGEfieldFontStyle:
        qePFstoreSFNode(&r->fontStyle, *static_cast<const VpSFNode *>(v));
        return 0;
    case qeGEfieldLength:
        qeGFclearMFFloat(&r->length);
        r->length = *static_cast<QeMFFloat *>(v);
        return 0;
    case qeGEfieldString:
        qeGFclearMFString(&r->string);
        r->string = *static_cast<QeMFString *>(v);
        return 0;
    case qeGEfieldMaxExtent:
        r->maxExtent = *static_cast<const float *>(v);
        return 0;
    default:
        return -1;
    }
}

// Only the fontStyle field takes an interface value here.
void setTextISValues(VpText *r) {
    for (int32_t i = 0; i < r->isList.count; ++i) {
        const VpSFIS &is = r->isList.values[i];
        if (!qeStreq(is.fieldName, "fontStyle")) continue;
        if (const auto *value = static_cast<const VpSFNode *>(qePFisValue(is)))
            qePFstoreSFNode(&r->fontStyle, *value);
    }
}

// The Text's FontStyle becomes the current one: its own, else a default one.
int trvFontStyle(VpNodeList *node, VpText *r) {
    if (!qePFholdsNode(r->fontStyle)) {
        qePFfreeSFNode(&r->fontStyle);
        if (int status = qePFsetDefaultSFNode(&r->fontStyle, qeGEvrmlFontStyle, qePEversion20);
            status != 0)
            return status;
        r->fontStyle.node->parent = node;
    }
    return qePFtrvStackingSFNodeMW(node, &r->fontStyle);
}

// The object's steps inside the Text's own element frame; nonzero ends the
// traverse (the object is gone then).
int buildText(VpNodeList *node, VpText *r) {
    if (int status = trvFontStyle(node, r); status != 0) return status;
    if (qePFnewLeaf(node) != 0) qePFprintError(kTrv, "qePFnewQeLeaf( ) failed.");
    if (qePFsetQeDazuAppearance(node) != 0)
        qePFprintError("\"qePFtrvText\"", "%s( ) failed.", "qePFsetQeDazuAppearance");
    qePFsetQeObjMatrix(node);
    qePFaddQeLeaf(node);
    return qePFtrvRestMW(node);
}

int qePFtrvText(VpNodeList *node) {
    if (!qePFjudgeTravNode(node, "Shape", "geometry")) {
        qePFskipSubtree(node);
        return 0;
    }
    VpText *r = rec(node);
    if (!r) {
        qePFprintError(kTrv, "Text has no data, so it ignored.");
        qePFskipSubtree(node);
        return 0;
    }
    setTextISValues(r);
    if (int status = qePFnewQeObj(node); status != 0) return status;
    if (int status = qePFpushStackVpElement(0); status != 0) {
        qePFdeleteQeObj(kTrv, node);
        return status;
    }
    if (int status = buildText(node, r); status != 0) {
        qePFpopStackVpElement();
        qePFdeleteQeObj(kTrv, node);
        return status;
    }
    if (int status = qePFpopStackVpElement(); status != 0) {
        qePFdeleteQeObj(kTrv, node);
        return status;
    }
    qePFupdateBoundingCube(node);
    qePFskipSubtree(node);
    return 0;
}

int qePFnewLeafText(VpNodeList *node) {
    VpText *r = rec(node);
    if (!r) return 0;
    auto *text = static_cast<QeAsciiText *>(qeNewAsciiText(1));
    if (!text) {
        qePFprintError("qePFnewLeafText", "cannot allocate memory for QeAsciiText.");
        return -5;
    }
    QeLeaf *chain = text;
    if (int status = qePFsetQeFontStyle(&text->font, node->dialect); status != 0) {
        qePFprintNumberedMessage("qePFnewLeafText", 140, qeGFgetVrmlTypeName(node->type));
        qeDeleteAllLeaf(chain);
        return status;
    }
    if (int status = qePFsetLeafParts(node, &chain); status != 0) return status;
    // The leaf takes the lines and lengths over; the record keeps empty ones.
    // The lines show what the file's strings say ("C:\\" is C:\).
    text->strings = r->string;
    r->string = QeMFString{};
    for (int32_t i = 0; i < text->strings.count; ++i)
        qePFunescapeText(text->strings.values[i]);
    text->widths = r->length;
    r->length = QeMFFloat{};
    text->justification = 0;
    text->spacing = 1.0f;
    text->maxExtent = r->maxExtent;
    node->leafChain = text;
    return 0;
}

// The Appearance and the FontStyle onto the object. The text keeps its
// collide flag, as a VRML 1.0 AsciiText does: the rays of picking and
// navigation meet it by its box, and a moving object, tested against faces
// alone, never collides with it.
int qePFtrvRestText(VpNodeList *node) {
    QeObj *obj = node->qeObj;
    if (!obj) return 0;
    if (int status = qePFattachAppearanceToShape(obj); status != 0) {
        qePFprintError("qePFtrvRestText", "Can not attach Appearance to Shape.");
        return status;
    }
    if (int status = qePFattachFontStyleToShape(obj); status != 0) {
        qePFprintError("qePFtrvRestText", "Can not attach FontStyle to Shape.");
        return status;
    }
    return 0;
}

} // namespace

const VpNodeClass qePFnodeClassText = {
    qePFnewText,     qePFdeleteText, qePFsetFieldText, qePFsearchTable<kTable>, qePFtrvText,
    qePFnewLeafText, nullptr,        qePFtrvRestText,  qePFtableOf<kTable>,
};
