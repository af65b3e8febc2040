// pinline.cpp: the Inline node module.
#include "pinline.h"

#include "idcounter.h"
#include "objext.h"
#include "pfnodelist.h"
#include "pfparse.h"
#include "pftrav.h"
#include "pfurl.h"
#include "pfutil.h"
#include "pnode.h"
#include "qealloc.h"
#include "qeobj.h"
#include "urlhash.h"
#include "vrml.h"
#include "wwwanchor.h"

#include <cstring>

namespace {

constexpr const char *kName = "qePFtrvWWWInline";

// Module state of the parse that runs.
struct InlineState {
    // Starts at 1 for a world and drops to -1 with each successful pushIdCounter, so a record's
    // number also tells whether it gets an id range of its own.
    int32_t counter = 1;        // number of the next record
    VpNodeList *head = nullptr; // put-off Inlines, in order
    VpNodeList *tail = nullptr;
};
InlineState st;

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldUrl, "url"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxCenter, "bboxCenter"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxSize, "bboxSize"),
    qePFfieldRow(qePEkindField10, qeGEmfString, qeGEfieldName, "name"),
    qePFfieldTableEnd,
};

VpWWWInline *rec(VpNodeList *node) {
    return static_cast<VpWWWInline *>(node->vpRecord);
}

// The number is taken when the record is made, not at the traverse, so Inlines already parsed keep
// theirs when loading a file changes the counter. With the counter at 1, two records in a row get
// 1 and 2.
int initWWWInline(VpWWWInline *r) {
    if (qePFgetVRMLVersionType(nullptr) != qePEversion10) r->bboxSize = QeSFVec3f{-1, -1, -1};
    r->number = st.counter++;
    return 0;
}

void *qePFnewWWWInline() {
    return qePFnewModuleRecord<VpWWWInline, initWWWInline>("qePFnewWWWInline", "VpWWWInline");
}

// Frees the IS mappings and the URL strings with the record; urlEntry is borrowed and stays
// untouched. A null record is accepted.
void qePFdeleteWWWInline(void *record) {
    auto *r = static_cast<VpWWWInline *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qeGFclearMFString(&r->url);
    qeFree(r);
}

int qePFsetFieldWWWInline(VpNodeList *node, VpFieldList *field) {
    VpWWWInline *r = rec(node);
    if (!r) return -1;
    // Tested before the null check on the value, because an IS mapping is recorded from the field
    // itself.
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    if (!field->value) return -1;
    switch (field->fieldId) {
    case qeGEfieldBboxCenter:
        std::memcpy(&r->bboxCenter, field->value, sizeof(QeSFVec3f));
        return 0;
    case qeGEfieldBboxSize:
        std::memcpy(&r->bboxSize, field->value, sizeof(QeSFVec3f));
        return 0;
    case qeGEfieldUrl:
    case qeGEfieldName:
        // The old list goes first, so a repeated field, or name after url, replaces it. The struct
        // copy that follows takes over the string pointers without duplicating them, and the
        // record frees them later.
        qeGFclearMFString(&r->url);
        r->url = *static_cast<QeMFString *>(field->value);
        return 0;
    default:
        return -1;
    }
}

// The url and the box through IS; false when an entry could not be applied.
bool setISValues(VpWWWInline *r) {
    // One bad entry does not stop the loop: the remaining mappings are still applied. An entry
    // without a value or a field name is skipped and does not count as a failure.
    bool ok = true;
    for (int32_t i = 0; i < r->isList.count; ++i) {
        const VpSFIS &m = r->isList.values[i];
        const void *value = qePFisValue(m);
        if (!value || !m.fieldName) continue;
        if (qeStreq(m.fieldName, "url")) {
            const auto *urls = static_cast<const QeMFString *>(value);
            qeGFclearMFString(&r->url);
            // Copied deeply, unlike in the field setter, since the value still belongs to the IS
            // source. An empty source list leaves the url cleared.
            if (urls->count > 0 && urls->values && qeGFcopyMFString(&r->url, urls) != 0) ok = false;
        } else if (qeStreq(m.fieldName, "bboxCenter")) {
            r->bboxCenter = *static_cast<const QeSFVec3f *>(value);
        } else if (qeStreq(m.fieldName, "bboxSize")) {
            r->bboxSize = *static_cast<const QeSFVec3f *>(value);
        } else {
            ok = false;
        }
    }
    return ok;
}

bool hasUrl(const VpWWWInline *r) {
    return r->url.count > 0 && r->url.values;
}

const char *firstUrl(const VpWWWInline *r) {
    return hasUrl(r) && r->url.values[0] ? r->url.values[0] : "";
}

// An Inline whose file is not built: message 223 with the URL.
void reportUnread(VpNodeList *node, const char *url) {
    qePFprintNumberedMessage(kName, 223, static_cast<long>(node->line), "Inline", "url",
                             url ? url : "");
}

// The extension with the box alone, for an Inline whose URLs cannot be entered.
int setBoxOnlyQeWWWInline(VpNodeList *node) {
    // No URL is entered here, so the step that made setQeWWWInline fail is left out and the box is
    // still kept on the object.
    QeWWWInline tmp;
    qeGFinitQeWWWInline(&tmp);
    tmp.bboxCenter = rec(node)->bboxCenter;
    tmp.bboxSize = rec(node)->bboxSize;
    return qeGFsetQeWWWInlineInQeObjExtension(node->qeObj, &tmp);
}

// The file found from the extension's URLs, read under the object in the
// Inline's id range. A file that cannot be had or read, or that has no id
// range left, leaves the object without the file's nodes and is reported;
// the traverse goes on. Only a broken id range stack fails it.
int loadFile(VpNodeList *node, VpWWWInline *r) {
    const char *local = nullptr;
    QeUrlHash *entry = nullptr;
    // Failures other than -8 are reported there, with the URL.
    if (qeGetLocalNameOfWWW(node->qeObj, QE_EXT_INLINE, &local, &entry) != 0 || !local || !*local)
        return 0;
    const char *url = qeGetUrlOfUrlHash(entry);
    if (!url) url = firstUrl(r);
    // Must come before the read, so that the file's objects take their ids from this Inline's
    // range.
    if (pushIdCounter(r) != 0) {
        reportUnread(node, url);
        return 0;
    }
    int status = qePFinQeObjVRML(entry, node->qeObj);
    // Popped before the read's status is looked at, so a failed read also leaves the stack as it
    // was before the push.
    if (qePopIdCounter() != 0) {
        qePFprintError2(kName, "qePopIdCounter( ) failed.");
        qePFdeleteQeObj(kName, node);
        return -1;
    }
    if (status != 0) {
        reportUnread(node, url);
        return 0;
    }
    // Done after the read, when the file's nodes hang under the object and can count towards its
    // box.
    qePFupdateBoundingCube(node);
    return 0;
}

int qePFtrvWWWInline(VpNodeList *node) {
    VpWWWInline *r = rec(node);
    if (!r) {
        qePFprintError2(kName, "Inline has no data.");
        return -1;
    }
    // Applied before the extension is built, which copies the url and box from the record. A
    // failure is reported and the traverse goes on with what could be applied.
    if (!setISValues(r)) qePFprintError2(kName, "Fail to url's IS value.");
    if (int status = qePFnewQeObj(node); status != 0) return status;
    qePFskipSubtree(node);
    int status = setQeWWWInline(node);
    // Only -1 is taken as a URL that cannot be entered and falls back to the box alone; any other
    // failure deletes the object and is returned.
    if (status == -1) {
        // A URL that cannot be entered: the Inline stays, empty.
        reportUnread(node, firstUrl(r));
        status = setBoxOnlyQeWWWInline(node);
        if (status != 0) qePFdeleteQeObj(kName, node);
        return status;
    }
    if (status != 0) {
        qePFdeleteQeObj(kName, node);
        return status;
    }
    return hasUrl(r) ? loadFile(node, r) : 0;
}

} // namespace

const VpNodeClass qePFnodeClassWWWInline = {
    qePFnewWWWInline,
    qePFdeleteWWWInline,
    qePFsetFieldWWWInline,
    qePFsearchTable<kTable>,
    qePFtrvWWWInline,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kTable>,
};

int pushIdCounter(const VpWWWInline *r) {
    QeId low = qeGetNullQeId(), high = qeGetNullQeId();
    if (r->number >= 1) {
        // Each number from 1 up owns 10000 negative ids, and neighbouring ranges do not overlap:
        // number 1 gives -19999 to -10000, number 2 gives -29999 to -20000. A number below 1 keeps
        // the null range.
        low = 1 - 10000 * (r->number + 1);
        high = low + 9999;
    }
    int status = qePushIdCounter(&low, &high, 0);
    if (status != 0) {
        qePFprintError2("pushIdCounter", "qePushIdCounter( ) failed.");
        return status;
    }
    // The first Inline record made while the file is parsed gets -1 and so the null range. A
    // failed push returns earlier and leaves the counter alone.
    st.counter = -1;
    return 0;
}

int setQeWWWInline(VpNodeList *node) {
    static const char *const name = "setQeWWWInline";
    VpWWWInline *r = rec(node);
    if (!r) {
        qePFprintError2(name, "Inline has no data.");
        return -1;
    }
    QeWWWInline tmp;
    qeGFinitQeWWWInline(&tmp);
    // The status is handed back unchanged, since the traverse treats -1 differently from other
    // failures. Without a url the extension carries the box alone.
    int status = hasUrl(r) ? qeGFsetUrlQeWWWInline(&tmp, &r->url, qePFgetQeUrlHash()) : 0;
    if (status == 0) {
        qeGFsetBboxCenterQeWWWInline(&tmp, r->bboxCenter.x, r->bboxCenter.y, r->bboxCenter.z);
        qeGFsetBboxSizeQeWWWInline(&tmp, r->bboxSize.x, r->bboxSize.y, r->bboxSize.z);
        status = qeGFsetQeWWWInlineInQeObjExtension(node->qeObj, &tmp);
    }
    // The extension holds its own copy of the list.
    qeGFclearQeWWWInline(&tmp);
    return status;
}

// ---- the put-off Inlines ----

void qePFinitWWWInlineList() {
    // Nodes still on the list are not freed here; whoever holds them must free them.
    st.counter = 1;
    st.head = st.tail = nullptr;
}

// The counter keeps its value, unlike in qePFinitWWWInlineList.
void qePFclearWWWInlineList() {
    st.head = st.tail = nullptr;
}

VpNodeList *qePFgetWWWInlineListHead() {
    return st.head;
}

VpNodeList *qePFgetWWWInlineListTail() {
    return st.tail;
}

// The module's head and tail are not reset, so call qePFclearWWWInlineList as well, or they point
// at freed nodes.
void qePFfreeWWWInlineList(VpNodeList *tail) {
    if (tail) qePFfreeVpNodeList(tail);
}

int qePFappendWWWInlineList(VpNodeList *node) {
    VpNodeList *copy = nullptr;
    if (int status = qePFallocVpNodeList(&copy); status != 0) return status;
    if (int status = qePFcpyVpNodeList(copy, node); status != 0) {
        qeFree(copy);
        return status;
    }
    // The record moves only once the copy has succeeded, so a failure leaves node with its record.
    // Nulling node's pointer keeps a single owner.
    copy->vpRecord = node->vpRecord;
    node->vpRecord = nullptr;
    qePFappendVpNodeList(&st.head, &st.tail, copy);
    return 0;
}

int qePFparserWWWInline(VpNodeList *node) {
    static const char *const name = "qePFparserWWWInline";
    VpWWWInline *r = rec(node);
    const char *local = r ? qeGetLocalFilenameOfUrlHash(r->urlEntry) : nullptr;
    // Nothing to load is reported but answers 0, and the object stays. A second call for the same
    // node ends here, because a successful load clears urlEntry.
    if (!local || !*local) {
        qePFprintError2(name, "no local_filename in UrlHash.");
        return 0;
    }
    if (int status = pushIdCounter(r); status != 0) {
        qePFdeleteQeObj(name, node);
        return status;
    }
    int status = qePFinQeObjVRML(r->urlEntry, node->qeObj);
    // The pop comes first here too, whatever the read gave. Unlike in loadFile, a failed read then
    // deletes the object and returns its status.
    if (qePopIdCounter() != 0) {
        qePFprintError2(name, "qePopIdCounter( ) failed.");
        qePFdeleteQeObj(name, node);
        return -1;
    }
    if (status != 0) {
        qePFprintError2(name, "qePFinQeObjVRML( ) failed.");
        qePFdeleteQeObj(name, node);
        return status;
    }
    qePFupdateBoundingCube(node);
    r->urlEntry = nullptr;
    return 0;
}
