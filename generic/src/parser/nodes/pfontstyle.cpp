// pfontstyle.cpp: the FontStyle node module.
#include "pfontstyle.h"

#include "mwfont.h"
#include "pfkeyword.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pmwnode.h"
#include "pnode.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "vrml.h"

#include <cstring>

namespace {

// Reads FontStyle nodes of both VRML dialects into a VpFontStyle record and hands the result on to
// text objects. A record starts with the defaults of the dialect being read and then takes its
// fields through the setter. Traversal pushes the node as the current element
// kQePFfontStyleElement, and qePFsetQeFontStyle and qePFattachFontStyleToShape read that element,
// so they find a FontStyle only after the push. A VRML 2.0 node also gets a world record, and the
// two setFontStyle functions copy between it and the parse record.
constexpr int kDefaultFamily = 0; // SERIF

// The family stands here as a single string; qePFsrhFontStyle changes the type to a list after the
// lookup, so the row alone does not tell what setFamily receives.
const VpFieldTable kTable20[] = {
    qePFfieldRow(qePEkindField, qeGEsfString, qeGEfieldFamily, "family"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldHorizontal, "horizontal"),
    qePFfieldRow(qePEkindField, qeGEmfString, qeGEfieldJustify, "justify"),
    qePFfieldRow(qePEkindField, qeGEsfString, qeGEfieldLanguage, "language"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldLeftToRight, "leftToRight"),
    qePFfieldRow(qePEkindField, qeGEsfFloat, qeGEfieldSize, "size"),
    qePFfieldRow(qePEkindField, qeGEsfFloat, qeGEfieldSpacing, "spacing"),
    qePFfieldRow(qePEkindField, qeGEsfString, qeGEfieldStyle, "style"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldTopToBottom, "topToBottom"),
    qePFfieldTableEnd,
};

// VRML 1.0 has three fields, with family as a keyword and style as a ready bit mask. That is why
// setFamily and setStyle read the same value pointer differently by dialect.
const VpFieldTable kTable10[] = {
    qePFfieldRow(qePEkindField10, qeGEsfFloat, qeGEfieldSize, "size"),
    qePFfieldRow(qePEkindField10, qeGEsfEnum, qeGEfieldFamily, "family"),
    qePFfieldRow(qePEkindField10, qeGEsfBitMask, qeGEfieldStyle, "style"),
    qePFfieldTableEnd,
};

// The fields stored as one word, by id.
const VpValueField kWords[] = {
    {qeGEfieldHorizontal, offsetof(VpFontStyle, horizontal), sizeof(uint32_t)},
    {qeGEfieldLeftToRight, offsetof(VpFontStyle, leftToRight), sizeof(uint32_t)},
    {qeGEfieldSize, offsetof(VpFontStyle, size), sizeof(float)},
    {qeGEfieldSpacing, offsetof(VpFontStyle, spacing), sizeof(float)},
    {qeGEfieldTopToBottom, offsetof(VpFontStyle, topToBottom), sizeof(uint32_t)},
};

// Gives null both for a null node and for a node without a record, so callers need one test only.
VpFontStyle *rec(VpNodeList *node) {
    return node ? static_cast<VpFontStyle *>(node->vpRecord) : nullptr;
}

int initFontStyle(VpFontStyle *r) {
    // The record is not tied to a node here, so the dialect comes from the node list being read.
    const int dialect = qePFgetVRMLVersionType(qePFgetCurrentVpNodeList());
    const bool v20 = dialect == qePEversion20;
    if (!v20 && dialect != qePEversion10) return -1;
    r->family = kDefaultFamily;
    r->horizontal = r->leftToRight = r->topToBottom = v20 ? 1 : 0;
    r->size = v20 ? 1.0f : 10.0f;
    r->spacing = v20 ? 1.0f : 0.0f;
    r->style = 1;
    if (v20) {
        char *begin = qeStrdup("BEGIN");
        // The string is freed here only when it could not be added; after a successful add it must
        // not be freed in this function.
        if (!begin || qeGFaddMFString(&r->justify, begin) != 0) {
            qeFree(begin);
            qePFprintError("initFontStyle", "cannot allocate memory.");
            return -5;
        }
    }
    return 0;
}

void *qePFnewFontStyle() {
    return qePFnewModuleRecord<VpFontStyle, initFontStyle>("qePFnewFontStyle", "VpFontStyle");
}

void qePFdeleteFontStyle(void *record) {
    auto *r = static_cast<VpFontStyle *>(record);
    if (!r) return;
    // What the record holds goes first, because these pointers are out of reach once the record is
    // freed.
    qePFfreeMFIS(&r->isList);
    qeFree(r->language);
    qeGFclearMFString(&r->justify);
    qeFree(r);
}

// The code of a family the browser knows, without a word about others.
bool knownFamily(const char *name, int *code) {
    // Codes run from 0 without gaps, and an empty string from qePFfamilyType2str marks the end.
    // For "SANS", code 0 (SERIF) does not match and code 1 does, so *code becomes 1. A null name
    // ends the loop before the first comparison.
    for (int c = 0; name && *qePFfamilyType2str(c); ++c)
        if (qeStreq(qePFfamilyType2str(c), name)) {
            *code = c;
            return true;
        }
    // *code is left as the caller set it.
    return false;
}

// The first family of the list the browser knows; with none, the default,
// and the first name is told (by the keyword lookup): a font name costs no
// world.
int familyOfList(const QeMFString &names) {
    int code = kDefaultFamily;
    // For the list "Fancy", "SANS" the pick is index 1 and the code is 1. For "Fancy" alone the
    // pick is index 0, the lookup fails and the code goes back to 0. An empty list must not reach
    // values[], hence the count test.
    if (names.count > 0 && qePFstr2FamilyType(names.values[qePFpickFamily(&names)], &code) != 0)
        code = kDefaultFamily;
    return code;
}

// The family: in VRML 1.0 one keyword, in VRML 2.0 a list of names in the
// order of preference (one name alone is read as a list of one), which the
// record takes and frees.
int setFamily(VpNodeList *node, VpFontStyle *r, void *value) {
    int code = kDefaultFamily;
    if (node->dialect == qePEversion20) {
        auto *names = static_cast<QeMFString *>(value);
        code = familyOfList(*names);
        // The list is cleared only after the code has been worked out, since familyOfList reads
        // its strings.
        qeGFclearMFString(names);
    } else if (qePFstr2FamilyType(static_cast<const char *>(value), &code) != 0) {
        // An unknown keyword is no error: the family falls back to SERIF and the field still
        // counts as set.
        code = kDefaultFamily;
    }
    r->family = static_cast<uint32_t>(code);
    return 0;
}

// VRML 2.0: the bits of every word of the string; VRML 1.0: the mask read.
int setStyle(VpNodeList *node, VpFontStyle *r, void *value) {
    if (node->dialect == qePEversion20) {
        // The mask starts empty, so the PLAIN bit set by initFontStyle does not stay on beside the
        // new bits. "BOLD" gives 4, not 5.
        uint32_t mask = 0;
        qePFstr2StyleType(static_cast<const char *>(value), &mask);
        r->style = mask;
        // Only the bits are kept, so the string is released here.
        qeFree(value);
        return 0;
    }
    if (node->dialect != qePEversion10) return -1;
    // In VRML 1.0 the value points at a mask as wide as the style member, which is copied as it
    // is.
    std::memcpy(&r->style, value, sizeof r->style);
    return 0;
}

int qePFsetFieldFontStyle(VpNodeList *node, VpFieldList *field) {
    VpFontStyle *r = rec(node);
    if (!r) return -1;
    void *v = field->value;
    // An IS is stored as a mapping and not as a value. Family, style and justify refuse a null
    // value, while a null language is accepted and clears the field.
    switch (field->fieldId) {
    case qeGEfieldIS:
        return qePFaddMFIS(&r->isList, field);
    case qeGEfieldFamily:
        return v ? setFamily(node, r, v) : -1;
    case qeGEfieldStyle:
        return v ? setStyle(node, r, v) : -1;
    case qeGEfieldJustify:
        if (!v) return -1;
        // The struct assignment below takes over the new list's array, so the old list has to be
        // released before it is overwritten. This also makes a given justify replace the default
        // "BEGIN" instead of adding to it.
        qeGFclearMFString(&r->justify);
        r->justify = *static_cast<QeMFString *>(v);
        return 0;
    case qeGEfieldLanguage:
        qeFree(r->language);
        r->language = static_cast<char *>(v);
        return 0;
    default:
        // The one-word fields are copied by id to the offsets given in kWords.
        return qePFstoreValueField(kWords, r, field);
    }
}

// Fields by the dialect of the node being read. A VRML 2.0 family is read as
// a list, which takes one name or several; the record and an IS keep the one
// name chosen, and an IS joins it to a PROTO field of either type.
int qePFsrhFontStyle(VpFieldList *field) {
    const int dialect = qePFgetVRMLVersionType(qePFgetCurrentVpNodeList());
    if (dialect == qePEversion20) {
        const int status = qePFsrhFieldTable(kTable20, field);
        if (status == 0 && field->fieldId == qeGEfieldFamily) {
            // Outside an IS the type becomes a string list, which is what the cast in setFamily
            // relies on. Under an IS the type stays a single string and only listType names the
            // list.
            if (qePFgetISFlag() != 1) field->type = qeGEmfString;
            field->listType = qeGEmfString; // IS: a list field of the PROTO as well
        }
        return status;
    }
    if (dialect == qePEversion10) return qePFsrhFieldTable(kTable10, field);
    return -1;
}

int qePFtrvFontStyle(VpNodeList *node) {
    if (node->dialect == qePEversion20) return qePFtrvFontStyleMw(node);
    if (node->dialect != qePEversion10) return -1;
    const int status = qePFpushVpElement(kQePFfontStyleElement, node);
    // The walk moves on to the next sibling only when the push has succeeded.
    if (status == 0) node->nextTraverse = node->next;
    return status;
}

const VpFieldTable *qePFgetFieldTableFontStyle() {
    // This is the VRML 2.0 table whatever dialect is being read.
    return kTable20;
}

// An own copy of text; false out of memory.
bool copyText(char **dst, const char *text) {
    // The copy is made before the old text is freed, so a failure leaves *dst as it was, and text
    // may even be *dst itself. A null text sets *dst to null and counts as success.
    char *copy = text ? qeStrdup(text) : nullptr;
    if (text && !copy) return false;
    qeFree(*dst);
    *dst = copy;
    return true;
}

int copyJustify(QeMFString *dst, const QeMFString *src) {
    // Unlike copyText, this drops the old list first, so a failed copy does not keep it, and dst
    // and src must be different lists. An empty source leaves dst empty and returns 0.
    qeGFclearMFString(dst);
    if (src->count < 1 || !src->values) return 0;
    return qeGFcopyMFString(dst, src);
}

int familyCode(const char *text, int *code) {
    return qePFstr2FamilyType(text, code);
}

} // namespace

// The null slots are hooks that FontStyle does not provide.
const VpNodeClass qePFnodeClassFontStyle = {
    qePFnewFontStyle,
    qePFdeleteFontStyle,
    qePFsetFieldFontStyle,
    qePFsrhFontStyle,
    qePFtrvFontStyle,
    nullptr,
    nullptr,
    nullptr,
    qePFgetFieldTableFontStyle,
};

int qePFtrvFontStyleMw(VpNodeList *node) {
    VpNodeList *parent = node->parent;
    // The marker for an unchecked parent is compared first, so that it is never asked for its type
    // name.
    const bool inText =
        parent == qePFuncheckedParent() || (parent && qeStreq(qePFnodeTypeName(parent), "Text"));
    if (!inText && !qePFjudgeTravNode(node, "Text", "fontStyle")) {
        // A FontStyle out of place is skipped without failing the traverse: it gets no world
        // record and does not become the current one.
        qePFskipSubtree(node);
        return 0;
    }
    // The world record comes before the push, because qePFattachFontStyleToShape takes mwNode from
    // the pushed node.
    if (int status = qePFcreateQeMwNode(node); status != 0) {
        qePFprintError("qePFtrvFontStyleMw", "qePFcreateQeMwNode( ) failed.");
        return status;
    }
    const int status = qePFpushVpElement(kQePFfontStyleElement, node);
    if (status == 0) node->nextTraverse = node->next;
    return status;
}

int qePFsetQeFontStyle(QeFontStyle *font, int dialect) {
    auto *element = static_cast<VpNodeList *>(qePFgetVpElement(kQePFfontStyleElement));
    const VpFontStyle *r = rec(qePFresolveNode(element));
    if (!r) return 0;
    if (dialect == qePEversion20) {
        // copyText frees what font->language held and copyJustify clears font->justify, so both
        // must be initialised before this call. The copies belong to the font part.
        if (!copyText(&font->language, r->language)) {
            qePFprintError("qePFsetQeFontStyle", "cannot allocate memory for language.");
            return -5;
        }
        if (int status = copyJustify(&font->justify, &r->justify); status != 0) return status;
        font->horizontal = static_cast<int32_t>(r->horizontal);
        font->leftToRight = static_cast<int32_t>(r->leftToRight);
        font->topToBottom = static_cast<int32_t>(r->topToBottom);
        font->spacing = r->spacing;
    } else if (dialect != qePEversion10) {
        return -1;
    }
    // These three are written for both dialects, and only after the copies have succeeded; in VRML
    // 1.0 the other members of the font part stay untouched.
    font->size = r->size;
    font->family = static_cast<int32_t>(r->family);
    font->style = static_cast<int32_t>(r->style);
    return 0;
}

int qePFattachFontStyleToShape(QeObj *obj) {
    auto *element = static_cast<VpNodeList *>(qePFgetVpElement(kQePFfontStyleElement));
    auto *record = element ? static_cast<QeMwFontStyle *>(element->mwNode) : nullptr;
    // Without a world record there is nothing to attach, which is no failure; the VRML 1.0 path
    // above pushes its node without creating one.
    if (!record) return 0;
    const int status = qeGFattachFontStyleToShape(obj, record);
    if (status != 0)
        qePFprintError("qePFattachFontStyleToShape", "qeGFattachFontStyleToShape( ) failed.");
    return status;
}

int setFontStyleVp2Qe(QeMwFontStyle *record, VpNodeList *node) {
    auto *vp = static_cast<VpFontStyle *>(qePFmwParseRecord(node, "setFontStyleVp2Qe"));
    if (!vp) return 0;
    const char *family = qePFfamilyType2str(static_cast<int>(vp->family));
    const char *style = qePFstyleType2str(vp->style, qePEversion20);
    // The chain stops at the first failed copy, so the texts before it are already replaced while
    // the flags and sizes below keep their old values. Missing keywords become "SERIF" and
    // "PLAIN", and a null language becomes an empty string.
    if (!copyText(&record->family, family && *family ? family : "SERIF") ||
        !copyText(&record->style, style && *style ? style : "PLAIN") ||
        !copyText(&record->language, vp->language ? vp->language : "") ||
        copyJustify(&record->justify, &vp->justify) != 0) {
        qePFprintError("setFontStyleVp2Qe", "fail to copy data from VpFontStyle to QeMwFontStyle");
        return -1;
    }
    record->horizontal = static_cast<int32_t>(vp->horizontal);
    record->leftToRight = static_cast<int32_t>(vp->leftToRight);
    record->topToBottom = static_cast<int32_t>(vp->topToBottom);
    record->size = vp->size;
    record->spacing = vp->spacing;
    return 0;
}

int setFontStyleQe2Vp(VpNodeList *node, QeMwFontStyle *record) {
    auto *vp = static_cast<VpFontStyle *>(qePFmwParseRecord(node, "setFontStyleQe2Vp"));
    if (!vp) return 0;
    int family = static_cast<int>(vp->family);
    // A family the lookup does not know leaves the parse record's family as it was.
    if (record->family && familyCode(record->family, &family) == 0)
        vp->family = static_cast<uint32_t>(family);
    uint32_t mask = 0;
    if (record->style) qePFstr2StyleType(record->style, &mask);
    // A mask of 0 means that no style word was recognised, and the old style stays; "ITALIC" gives
    // 8 and replaces it.
    if (mask != 0) vp->style = mask;
    // An empty language goes back to null, the reverse of what setFontStyleVp2Qe does.
    const bool hasLanguage = record->language && *record->language;
    if (!copyText(&vp->language, hasLanguage ? record->language : nullptr) ||
        copyJustify(&vp->justify, &record->justify) != 0) {
        qePFprintError("setFontStyleQe2Vp", "fail to copy data from VpFontStyle to QeMwFontStyle");
        return -1;
    }
    vp->horizontal = static_cast<uint32_t>(record->horizontal);
    vp->leftToRight = static_cast<uint32_t>(record->leftToRight);
    vp->topToBottom = static_cast<uint32_t>(record->topToBottom);
    vp->size = record->size;
    vp->spacing = record->spacing;
    return 0;
}

int qePFpickFamily(const QeMFString *names) {
    // The code is only a by-product here; the result is an index. Since 0 can mean a known first
    // name, no known name or an empty list, callers must check the count and still look the name
    // up, as familyOfList does.
    int code = kDefaultFamily;
    for (int32_t i = 0; i < names->count; ++i)
        if (knownFamily(names->values[i], &code)) return i;
    return 0;
}

void qePFregisterFontKeywords() {
    // The converters are the ones the parser uses, so both sides turn the same keyword into the
    // same code.
    qeGFsetFontKeywordConverters(qePFstr2FamilyType, qePFstr2StyleType, qePFpickFamily);
}
