// pascii.cpp: the AsciiText node module.
#include "pascii.h"

#include "leafnew.h"
#include "pfkeyword.h"
#include "pfontstyle.h"
#include "pfutil.h"
#include "pnode.h"
#include "qeleaf.h"
#include "vrml.h"

#include <cstddef>

namespace {

constexpr auto row = qePFfieldRow;
constexpr QePFfieldKind k10 = qePEkindField10;
const VpFieldTable kTable[] = {
    row(k10, qeGEmfString, qeGEfieldString, "string"),
    row(k10, qeGEsfFloat, qeGEfieldSpacing, "spacing"),
    row(k10, qeGEsfEnum, qeGEfieldJustification, "justification"),
    row(k10, qeGEmfFloat, qeGEfieldWidth, "width"),
    qePFfieldTableEnd,
};

const VpValueField kValues[] = {
    {qeGEfieldSpacing, offsetof(VpAsciiText, spacing), sizeof(float)},
};
const VpKeywordField kKeywords[] = {
    {qeGEfieldJustification, offsetof(VpAsciiText, justification), qePFstr2JustificationType},
};

constexpr const char *kLeafName = "qePFnewLeafAsciiText";

// An AsciiText has no IS list: its record is not tied to the parse node's.
void *qePFnewAsciiText() {
    auto *r = qeNew<VpAsciiText>();
    if (!r) {
        qePFprintError("qePFnewAsciiText", "cannot allocate memory for %s.", "VpAsciiText");
        return nullptr;
    }
    r->spacing = 1.0f;
    return r;
}

void qePFdeleteAsciiText(void *record) {
    auto *r = static_cast<VpAsciiText *>(record);
    if (!r) return;
    qeGFclearMFFloat(&r->width);
    qeGFclearMFString(&r->string);
    qeFree(r);
}

int qePFsetFieldAsciiText(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpAsciiText *>(node->vpRecord);
    if (!r) return -1;
    switch (field->fieldId) {
    case qeGEfieldString:
        if (!field->value) return -1;
        qeGFclearMFString(&r->string);
        r->string = *static_cast<QeMFString *>(field->value);
        return 0;
    case qeGEfieldWidth:
        if (!field->value) return -1;
        qeGFclearMFFloat(&r->width);
        r->width = *static_cast<QeMFFloat *>(field->value);
        return 0;
    case qeGEfieldJustification:
        return qePFstoreKeywordField(kKeywords, r, field);
    default:
        return qePFstoreValueField(kValues, r, field);
    }
}

// The leaf's own copy of the record's lines and widths: the record keeps
// them for every USE of the node. The lines show what the file's strings
// say ("C:\\" is C:\). 0, or -5 out of memory.
int copyText(QeAsciiText *text, const VpAsciiText &r) {
    if (r.string.count > 0 && r.string.values && qeGFcopyMFString(&text->strings, &r.string) != 0)
        return -5;
    for (int32_t i = 0; i < text->strings.count; ++i)
        qePFunescapeText(text->strings.values[i]);
    if (r.width.count > 0 && r.width.values && qeGFcopyMFFloat(&text->widths, &r.width) != 0)
        return -5;
    return 0;
}

// A USE builds its leaf from the record of the node it names.
int qePFnewLeafAsciiText(VpNodeList *node) {
    VpNodeList *named = qePFresolveNode(node);
    const auto *r = named ? static_cast<const VpAsciiText *>(named->vpRecord) : nullptr;
    if (!r) return 0;
    auto *text = static_cast<QeAsciiText *>(qeNewAsciiText(qePEversion10));
    if (!text) {
        qePFprintError2(kLeafName, "Can not allocate memory for QeAsciiText.");
        return -5;
    }
    QeLeaf *chain = text;
    if (int status = qePFsetQeFontStyle(&text->font, node->dialect); status != 0) {
        qePFprintNumberedMessage(kLeafName, 140, qeGFgetVrmlTypeName(node->type));
        qeDeleteAllLeaf(chain);
        return status;
    }
    if (int status = qePFsetLeafParts(node, &chain); status != 0) return status;
    if (copyText(text, *r) != 0) {
        qePFprintError2(kLeafName, "Can not allocate memory for QeAsciiText.");
        qeDeleteAllLeaf(chain);
        return -5;
    }
    text->spacing = r->spacing;
    text->justification = static_cast<int32_t>(r->justification);
    text->textWord = 0;
    node->leafChain = text;
    return 0;
}

// A VRML 1.0 node: the VRML 1.0 steps whatever the file, with the reader's
// default placement.
int qePFtrvAsciiText(VpNodeList *node) {
    return qePFtrvGeometry10(node, VpGeometryTrv{nullptr, "qePFtrvAsciiText", true});
}

} // namespace

const VpNodeClass qePFnodeClassAsciiText = {
    qePFnewAsciiText,
    qePFdeleteAsciiText,
    qePFsetFieldAsciiText,
    qePFsearchTable<kTable>,
    qePFtrvAsciiText,
    qePFnewLeafAsciiText,
    nullptr,
    nullptr,
    qePFtableOf<kTable>,
};
