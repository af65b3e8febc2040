// panchor.cpp: the Anchor node module.
#include "panchor.h"

#include "pfkeyword.h"
#include "pfurl.h"
#include "pgroup.h"
#include "pnode.h"
#include "qealloc.h"
#include "sjis.h"
#include "vrml.h"
#include "wwwanchor.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// Turns Anchor and WWWAnchor nodes into grouping objects that carry a link record. While a file is
// read, setAnchorField moves field values into the node's VpWWWAnchor. On traverse, the dialect
// picks the VRML 2.0 or 1.0 grouping helper, which gets a callback ending in setAnchorExtension.
// That function builds a temporary QeWWWAnchor from the parse record and has it copied onto
// node->qeObj, so the object does not depend on the parse record afterwards.
constexpr const char *kName = "trvWWWAnchorMW";
constexpr const char *kName10 = "trvWWWAnchor10";

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfNode, qeGEfieldChildren, "children"),
    qePFfieldRow(qePEkindExposedField, qeGEsfString, qeGEfieldDescription, "description"),
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldParameter, "parameter"),
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldUrl, "url"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxCenter, "bboxCenter"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxSize, "bboxSize"),
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldAddChildren, "addChildren"),
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldRemoveChildren, "removeChildren"),
    qePFfieldRow(qePEkindField10, qeGEmfString, qeGEfieldName, "name"),
    qePFfieldRow(qePEkindField10, qeGEsfEnum, qeGEfieldMap, "map"),
    qePFfieldTableEnd,
};
// Plain values stored by offset and size, so each size must match its member's type. The two event
// rows fill the value words addValue and removeValue, not the VpSFEvent members named after the
// fields.
const VpValueField kFields[] = {
    {qeGEfieldBboxCenter, offsetof(VpWWWAnchor, bboxCenter), sizeof(QeSFVec3f)},
    {qeGEfieldBboxSize, offsetof(VpWWWAnchor, bboxSize), sizeof(QeSFVec3f)},
    {qeGEfieldAddChildren, offsetof(VpWWWAnchor, addValue), sizeof(uint32_t)},
    {qeGEfieldRemoveChildren, offsetof(VpWWWAnchor, removeValue), sizeof(uint32_t)},
};

// The record's list becomes its own copy of the interface's, so that record
// and PROTO instance each free their own texts.
int copyList(QeMFString *dst, const QeMFString *src) {
    // The old list goes even when the source is empty, so an IS to an empty interface list leaves
    // an empty list, not the previous one. dst and src must be different lists.
    qeGFclearMFString(dst);
    if (src->count < 1 || !src->values) return 0;
    return qeGFcopyMFString(dst, src);
}

int takeISText(void *record, const char *name, const void *value) {
    auto *r = static_cast<VpWWWAnchor *>(record);
    if (qeStreq(name, "description")) {
        // The copy is made before the old text is freed, so a failed allocation leaves the
        // record's description as it was.
        char *copy = qeStrdup(static_cast<const char *>(value));
        if (!copy) return -5;
        qeFree(r->description);
        r->description = copy;
        return 0;
    }
    if (qeStreq(name, "parameter"))
        return copyList(&r->parameter, static_cast<const QeMFString *>(value));
    if (qeStreq(name, "url")) return copyList(&r->url, static_cast<const QeMFString *>(value));
    return 0;
}
const VpISValueField kISFields[] = {
    {"bboxCenter", offsetof(VpWWWAnchor, bboxCenter), sizeof(QeSFVec3f)},
    {"bboxSize", offsetof(VpWWWAnchor, bboxSize), sizeof(QeSFVec3f)},
};
// Only the two box vectors are copied by size. The members that own memory go through takeISText,
// because copying their bytes would share pointers.
const VpGroupingIS kIS{"children", kISFields, std::size(kISFields), takeISText};

VpWWWAnchor *rec(VpNodeList *node) {
    return static_cast<VpWWWAnchor *>(node->vpRecord);
}

void clearAnchor(VpWWWAnchor *r) {
    qePFclearGroupingRecord(r);
    qeGFclearMFString(&r->parameter);
    qeGFclearMFString(&r->url);
    qeFree(r->description);
    // The null keeps a second clear of the same record from freeing the text twice.
    r->description = nullptr;
}

int initAnchor(VpWWWAnchor *r) {
    // The box size is the one default here that is not zero; the other plain members must already
    // be zero when this runs.
    r->bboxSize = QeSFVec3f{-1, -1, -1};
    if (qePFinitChildEvents(r) == 0) return 0;
    clearAnchor(r);
    return -5;
}

void *qePFnewWWWAnchor() {
    return qePFnewModuleRecord<VpWWWAnchor, initAnchor>("qePFnewWWWAnchor", "VpWWWAnchor");
}

void qePFdeleteWWWAnchor(void *record) {
    qePFdeleteModuleRecord<VpWWWAnchor, clearAnchor>(record);
}

// Descriptions and lists are taken over, not copied: the memory behind field->value belongs to the
// record after a return of 0.
int setAnchorField(VpWWWAnchor *r, VpFieldList *field) {
    switch (field->fieldId) {
    case qeGEfieldDescription:
        qeFree(r->description);
        r->description = static_cast<char *>(field->value);
        return 0;
    case qeGEfieldParameter:
    case qeGEfieldUrl:
    case qeGEfieldName: {
        // The VRML 1.0 name shares the url list, so name "x.wrl" ends up as url.values[0]. If both
        // fields are given, the one read last replaces the other.
        QeMFString &list = field->fieldId == qeGEfieldParameter ? r->parameter : r->url;
        qeGFclearMFString(&list);
        list = *static_cast<QeMFString *>(field->value);
        return 0;
    }
    case qeGEfieldMap: {
        // The keyword is decoded into a local first, so an unknown one such as FOO returns its
        // status and leaves r->map unchanged.
        int code = 0;
        if (int status = qePFstr2MapType(static_cast<const char *>(field->value), &code);
            status != 0)
            return status;
        r->map = code;
        return 0;
    }
    default:
        return qePFstoreValueField(kFields, r, field);
    }
}

int qePFsetFieldWWWAnchor(VpNodeList *node, VpFieldList *field) {
    return qePFsetGroupingField<VpWWWAnchor, setAnchorField>(node, field);
}

// The temporary record the extension is copied from.
struct TempAnchor {
    // Cleared by the destructor on every return from setAnchorExtension. Copying is deleted
    // because two copies would clear the same members.
    QeWWWAnchor r;
    TempAnchor() { qeGFinitQeWWWAnchor(&r); }
    ~TempAnchor() { qeGFclearQeWWWAnchor(&r); }
    TempAnchor(const TempAnchor &) = delete;
    TempAnchor &operator=(const TempAnchor &) = delete;
};

// The target: the first URL only, against the file being read. One that
// cannot be entered has been reported there (message 213); the Anchor then
// has no target and still groups its children.
void setTarget(VpNodeList *node, QeWWWAnchor *tmp) {
    const VpWWWAnchor *r = rec(node);
    if (r->url.count < 1 || !r->url.values || !r->url.values[0]) return;
    if (qeGFsetUrlQeWWWAnchor(tmp, r->url.values[0], qePFgetQeUrlHash()) == 0) return;
    // Drops whatever the failed call left, so that list and entry agree on having no target. The
    // entry is only forgotten, not freed, since it belongs to the URL cache.
    qeGFclearMFString(&tmp->url);
    tmp->urlEntry = nullptr;
}

// The VRML 2.0 description in Shift-JIS; one that does not convert as written.
int setDescription(VpNodeList *node, QeWWWAnchor *tmp) {
    const char *text = rec(node)->description;
    // The converted text is freed on return, so the extension must hold its own copy of it.
    std::unique_ptr<char, void (*)(void *)> sjis(qeUtf8ToSjis(text), qeFree);
    // A missing or empty description is no error and stays silent. A failed conversion is reported
    // but does not fail the node.
    if (!sjis && text && *text)
        qePFprintError2(kName, "Line %lu: fail to convert utf8 to sjis.",
                        static_cast<unsigned long>(node->line));
    return qeGFsetDescriptionQeWWWAnchor(tmp, sjis ? sjis.get() : text);
}

// Builds the kind-10 extension on the node's object; the failing status.
int setAnchorExtension(VpNodeList *node, bool v20) {
    VpWWWAnchor *r = rec(node);
    TempAnchor tmp;
    setTarget(node, &tmp.r);
    int status =
        v20 ? setDescription(node, &tmp.r) : qeGFsetDescriptionQeWWWAnchor(&tmp.r, r->description);
    // Each step runs only if the ones before it succeeded, so a failure leaves the object without
    // this extension. The map code goes back to its keyword here, 1 becoming POINT.
    if (status == 0) status = qeGFsetMapQeWWWAnchor(&tmp.r, qePFmapType2str(r->map));
    if (status == 0 && v20) status = qeGFsetParameterQeWWWAnchor(&tmp.r, &r->parameter);
    if (status == 0) status = qeGFsetQeWWWAnchorInQeObjExtension(node->qeObj, &tmp.r);
    return status;
}

int setAnchorExtensionMW(VpNodeList *node) {
    return setAnchorExtension(node, true);
}
int setAnchorExtension10(VpNodeList *node) {
    return setAnchorExtension(node, false);
}

int trvWWWAnchorMW(VpNodeList *node) {
    VpGroupingTrv how{kName, true, nullptr, nullptr};
    // Given as a callback because the extension can be set only once node->qeObj exists.
    how.withObject = setAnchorExtensionMW;
    return qePFtrvGroupingRecord<VpWWWAnchor>(node, "Anchor", kIS, how);
}

int trvWWWAnchor10(VpNodeList *node) {
    // Checked here because setAnchorExtension uses the record without a null test.
    if (!rec(node)) {
        qePFprintError2(kName10, "WWWAnchor has no data.");
        return -1;
    }
    return qePFtrvGrouping10(node, VpGrouping10Names{kName10, kName10, kName10},
                             setAnchorExtension10);
}

int qePFtrvWWWAnchor(VpNodeList *node) {
    if (node->dialect == qePEversion20) return trvWWWAnchorMW(node);
    if (node->dialect == qePEversion10) return trvWWWAnchor10(node);
    return -1;
}

} // namespace

const VpNodeClass qePFnodeClassWWWAnchor = {
    qePFnewWWWAnchor,
    qePFdeleteWWWAnchor,
    qePFsetFieldWWWAnchor,
    qePFsearchTable<kTable>,
    qePFtrvWWWAnchor,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kTable>,
};
