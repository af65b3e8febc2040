// wwwanchor.cpp: Inline and Anchor records and fetching by URL.
#include "wwwanchor.h"

#include "message.h"
#include "nodefield.h"
#include "vrml.h"
#include "msgtable.h"
#include "objext.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeobj.h"
#include "qewwwurl.h"
#include "world.h"

#include <cstring>
#include <strings.h>

namespace {

// Keeps the records of Inline and Anchor nodes as extensions of their objects, and fetches, reads
// and changes what they name. A caller fills a record with the setters, then stores it on an
// object, which receives a copy of its own; later access looks that copy up by extension kind. An
// Inline holds a list of URL cache entries, an Anchor holds URL texts and one fetched entry, so
// the shared lookups branch on the kind. qeRegisterWWWRecords has to run before objects free their
// records or Anchor fields are reached through their nodes.
bool empty(const char *s) {
    return !s || !*s;
}

// A positive count without an array is empty too, so callers may read values[0] once this has said
// false.
bool emptyList(const QeMFString *mf) {
    return !mf || mf->count < 1 || !mf->values;
}

// Replaces *slot by a copy of text (null for none): false when the copy fails.
bool replaceText(char **slot, const char *text) {
    // Copying before freeing leaves the old text in place on failure, and lets text be the slot's
    // own string. Null text cannot fail.
    char *copy = text ? qeStrdup(text) : nullptr;
    if (text && !copy) return false;
    qeFree(*slot);
    *slot = copy;
    return true;
}

// The value of s for key: the rest after the key, blanks, '=' and blanks, or
// null when s is not such a parameter or its value is empty.
const char *parameterValue(const char *s, const char *key) {
    // For the key "target", "TARGET = _top" gives "_top": six characters match without regard to
    // case, then the blanks and '=' are skipped. "targets=x" gives null, as 's' stands where '='
    // must, and so does "target=". The result points into s and keeps any trailing blanks.
    const size_t n = std::strlen(key);
    if (!s || strncasecmp(s, key, n) != 0) return nullptr;
    const char *p = s + n;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '=') return nullptr;
    ++p;
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p ? p : nullptr;
}

void deleteInline(void *p) {
    qeGFdeleteQeWWWInline(static_cast<QeWWWInline *>(p));
}
void deleteAnchor(void *p) {
    qeGFdeleteQeWWWAnchor(static_cast<QeWWWAnchor *>(p));
}

} // namespace

QeUrlHash *qeWwwLoadFileWithWorld(const char *url, QeUrlHash *base, QeWorld *world) {
    if (!world) {
        qeLogWarning("qeWwwLoadFileWithWorld: pWorld is null.");
        return nullptr;
    }
    return qeNewUrlHashEntry(world->urlHash, url, nullptr, QE_MIME_UNKNOWN, base);
}

QeUrlHash *qeWwwLoadFile(const char *url, QeUrlHash *base) {
    // Without a current world this logs and gives null, through the check in the call.
    return qeWwwLoadFileWithWorld(url, base, qeGetCurrentWorld());
}

// ---- Inline ----

void qeGFinitQeWWWInline(QeWWWInline *r) {
    *r = QeWWWInline{};
}

void qeGFclearQeWWWInline(QeWWWInline *r) {
    // The list is released first, because the init that follows merely overwrites the fields and
    // would lose it.
    qeGFclearMFUrlHash(&r->url);
    qeGFinitQeWWWInline(r);
}

void qeGFdeleteQeWWWInline(QeWWWInline *r) {
    if (!r) return;
    qeGFclearQeWWWInline(r);
    qeFree(r);
}

int qeGFsetUrlQeWWWInline(QeWWWInline *r, const QeMFString *urls, QeUrlHash *base) {
    // The old URLs go before the new list is looked at, so a null or empty list leaves the record
    // with none and still counts as success.
    qeGFclearMFUrlHash(&r->url);
    if (emptyList(urls)) return 0;
    return qeGFsetMFUrlHash(&r->url, urls, base);
}

void qeGFsetBboxCenterQeWWWInline(QeWWWInline *r, float x, float y, float z) {
    r->bboxCenter = {x, y, z};
}

void qeGFsetBboxSizeQeWWWInline(QeWWWInline *r, float x, float y, float z) {
    r->bboxSize = {x, y, z};
}

int qeGFsetQeWWWInlineInQeObjExtension(QeObj *obj, const QeWWWInline *r) {
    static const char *const kName = "qeGFsetQeWWWInlineInQeObjExtension";
    auto *copy = qeNew<QeWWWInline>();
    // The object's record gets lists of its own, so the caller's record and
    // the object's are each freed once.
    if (!copy || (r->url.count > 0 && qeGFcopyMFUrlHash(&copy->url, &r->url) != 0)) {
        // Serves both failures: the delete accepts null for a record that was not allocated, and
        // releases whatever a failed list copy left behind.
        qeGFdeleteQeWWWInline(copy);
        qeLogWarning("%s: cannot allocate memory for QeWWWInline.", kName);
        return -5;
    }
    copy->bboxCenter = r->bboxCenter;
    copy->bboxSize = r->bboxSize;
    // From success on, the object owns the copy; on failure it is still ours to delete.
    const int status = qeRegisterObjExtension(obj, QE_EXT_INLINE, copy);
    if (status != 0) {
        qeGFdeleteQeWWWInline(copy);
        qeLogWarning("%s: qeRegisterObjExtension failed.", kName);
    }
    return status;
}

int qeGFgetQeWWWInlineInQeObjExtension(QeObj *obj, QeWWWInline **out) {
    *out = static_cast<QeWWWInline *>(qeGetObjExtension(obj, QE_EXT_INLINE));
    // The record handed out stays the object's, so callers change it in place and do not free it.
    if (*out) return 0;
    qeLogWarning("%s: qeGetObjExtension failed.", "qeGFgetQeWWWInlineInQeObjExtension");
    return -1;
}

// ---- Anchor ----

void qeGFinitQeWWWAnchor(QeWWWAnchor *r) {
    *r = QeWWWAnchor{};
}

// Leaves an empty record that can be filled again. The cache entry is just forgotten here, not
// released, while the texts and lists are the record's own and are freed.
void qeGFclearQeWWWAnchor(QeWWWAnchor *r) {
    qeFree(r->description);
    qeFree(r->map);
    qeGFclearMFString(&r->url);
    qeGFclearMFString(&r->parameter);
    qeGFinitQeWWWAnchor(r);
}

void qeGFdeleteQeWWWAnchor(QeWWWAnchor *r) {
    if (!r) return;
    qeGFclearQeWWWAnchor(r);
    qeFree(r);
}

int qeGFsetUrlQeWWWAnchor(QeWWWAnchor *r, const char *url, QeUrlHash *base) {
    if (empty(url)) {
        // The first slot stays in the list with a null text, and urlEntry keeps its value.
        if (r->url.count > 0 && r->url.values) replaceText(&r->url.values[0], nullptr);
        return 0;
    }
    if (r->url.count > 0 && r->url.values) {
        if (!replaceText(&r->url.values[0], url)) return -1;
    } else {
        // The list owns what it holds: a copy, never the caller's text.
        char *copy = qeStrdup(url);
        if (!copy || qeGFaddMFString(&r->url, copy) != 0) {
            // The list takes the copy over when the add succeeds; after a failed add it still
            // belongs to this function.
            qeFree(copy);
            return -1;
        }
    }
    // The list holds the new text by now. If no entry comes back, urlEntry keeps the earlier one
    // and the caller gets -1.
    QeUrlHash *entry = qeWwwLoadFile(url, base);
    if (!entry) {
        qeGFmessageBox(__LINE__, __FILE__, 1, 213, url, "Anchor");
        return -1;
    }
    r->urlEntry = entry;
    return 0;
}

int qeGFsetDescriptionQeWWWAnchor(QeWWWAnchor *r, const char *text) {
    // An empty text removes the description, unlike the map setter below, where it leaves the old
    // value standing.
    if (replaceText(&r->description, empty(text) ? nullptr : text)) return 0;
    qeLogWarning("%s: cannot allocate memory for description.", "qeGFsetDescriptionQeWWWAnchor");
    return -5;
}

int qeGFsetMapQeWWWAnchor(QeWWWAnchor *r, const char *text) {
    if (empty(text) || replaceText(&r->map, text)) return 0;
    qeLogWarning("%s: cannot allocate memory for map.", "qeGFsetMapQeWWWAnchor");
    return -5;
}

int qeGFsetParameterQeWWWAnchor(QeWWWAnchor *r, const QeMFString *values) {
    // An empty list is no request to clear: the parameters stay as they are.
    if (emptyList(values)) return 0;
    QeMFString copy{};
    // Copied before the old list is cleared, so a failure loses nothing and values may even be the
    // record's own list.
    if (qeGFcopyMFString(&copy, values) != 0) {
        qeLogWarning("%s: cannot allocate memory for parameter.", "qeGFsetParameterQeWWWAnchor");
        return -5;
    }
    qeGFclearMFString(&r->parameter);
    // The plain assignment hands over the arrays, so the local copy must not be cleared
    // afterwards.
    r->parameter = copy;
    return 0;
}

// Searches the parameters in order and gives the first value found for key as a new string, which
// the caller must free. Finding nothing is also 0, so callers have to test *out and not just the
// status.
int qeGFgetParameterQeWWWAnchor(const QeWWWAnchor *r, const char *key, char **out) {
    *out = nullptr;
    if (!key) return 0;
    for (int i = 0; i < r->parameter.count && r->parameter.values; ++i) {
        const char *value = parameterValue(r->parameter.values[i], key);
        // An entry whose value is empty is passed over as well, so a later entry with the same key
        // can still answer.
        if (!value) continue;
        *out = qeStrdup(value);
        if (*out) return 0;
        qeLogWarning("%s: cannot allocate memory for parameter.", "qeGFgetParameterQeWWWAnchor");
        return -5;
    }
    return 0;
}

// Stores a copy on the object as the Inline version does, but on success also empties part of the
// caller's record.
int qeGFsetQeWWWAnchorInQeObjExtension(QeObj *obj, QeWWWAnchor *r) {
    static const char *const kName = "qeGFsetQeWWWAnchorInQeObjExtension";
    auto *copy = qeNew<QeWWWAnchor>();
    if (!copy) {
        qeLogWarning("%s: cannot allocate memory for QeWWWAnchor.", kName);
        return -5;
    }
    // The entry is shared as a bare pointer, which fits qeGFclearQeWWWAnchor: it does not release
    // the entry.
    copy->urlEntry = r->urlEntry;
    copy->bboxCenter = r->bboxCenter;
    copy->bboxSize = r->bboxSize;
    // The chain stops at the first copy that fails. The new record started out zeroed, so deleting
    // it frees just what was copied up to then.
    const bool copied = replaceText(&copy->description, r->description) &&
                        replaceText(&copy->map, r->map) &&
                        (emptyList(&r->url) || qeGFcopyMFString(&copy->url, &r->url) == 0) &&
                        (emptyList(&r->parameter) || qeGFcopyMFString(&copy->parameter, &r->parameter) == 0);
    if (!copied) {
        qeGFdeleteQeWWWAnchor(copy);
        return -1;
    }
    const int status = qeRegisterObjExtension(obj, QE_EXT_ANCHOR, copy);
    if (status != 0) {
        qeGFdeleteQeWWWAnchor(copy);
        qeLogWarning("%s: qeRegisterObjExtension failed.", kName);
        return status;
    }
    // Done after registration has succeeded, so a caller that gets an error still has its whole
    // record. The url list, urlEntry and box values stay with the caller even now.
    replaceText(&r->description, nullptr);
    replaceText(&r->map, nullptr);
    qeGFclearMFString(&r->parameter);
    return 0;
}

int qeGFgetQeWWWAnchorInQeObjExtension(QeObj *obj, QeWWWAnchor **out) {
    *out = static_cast<QeWWWAnchor *>(qeGetObjExtension(obj, QE_EXT_ANCHOR));
    if (*out) return 0;
    qeLogWarning("%s: qeGetObjExtension failed.", "qeGFgetQeWWWAnchorInQeObjExtension");
    return -1;
}

// ---- either record ----

namespace {

// The entry of the record's URL: 0, or -1 for another kind or no record.
int urlEntryOf(QeObj *obj, int kind, QeUrlHash **out, const char *caller) {
    *out = nullptr;
    if (kind == QE_EXT_INLINE) {
        QeWWWInline *in = nullptr;
        if (qeGFgetQeWWWInlineInQeObjExtension(obj, &in) != 0) return -1;
        // A record without entries is still success with a null *out, so callers have to check
        // both.
        if (in->url.count > 0 && in->url.entries) *out = in->url.entries[0];
        return 0;
    }
    if (kind == QE_EXT_ANCHOR) {
        QeWWWAnchor *a = nullptr;
        if (qeGFgetQeWWWAnchorInQeObjExtension(obj, &a) != 0) return -1;
        *out = a->urlEntry;
        return 0;
    }
    qeLogWarning("%s: Invalid QeObjExtensionID.", caller);
    return -1;
}

// A text of the record's URL entry, chosen by get; -1 when there is none.
int urlTextOf(QeObj *obj, int kind, const char **out, const char *caller,
              const char *(*get)(const QeUrlHash *)) {
    *out = nullptr;
    QeUrlHash *entry = nullptr;
    // A record may have no entry yet; get is then called with null, so a getter passed in here has
    // to accept that.
    if (urlEntryOf(obj, kind, &entry, caller) != 0) return -1;
    *out = get(entry);
    return *out ? 0 : -1;
}

// The name of a field for messages.
const char *fieldName(int fieldId) {
    const char *name = qeGFgetFieldName(fieldId);
    // Gives the warnings a printable text for an unknown field, since null must not reach their
    // %s.
    return name ? name : "?";
}

// Anchor fields that are accepted by the node but have no handling yet.
bool notImplemented(int fieldId) {
    switch (fieldId) {
    case qeGEfieldAddChildren:
    case qeGEfieldBboxCenter:
    case qeGEfieldBboxSize:
    case qeGEfieldChildren:
    case qeGEfieldRemoveChildren:
        return true;
    default:
        return false;
    }
}

// The data type each handled Anchor field travels as; 0 for another field.
int anchorFieldType(int fieldId) {
    switch (fieldId) {
    case qeGEfieldDescription:
        return qeGEsfString;
    case qeGEfieldParameter:
    case qeGEfieldUrl:
        return qeGEmfString;
    default:
        return 0;
    }
}

// Setting url: copies the list, then fetches the first URL against the
// folder of the URL it replaces. No current entry: nothing is fetched.
int setAnchorUrl(QeObj *obj, QeWWWAnchor *a, const QeMFString *urls) {
    // An empty list leaves the present URLs and entry untouched.
    if (emptyList(urls)) return 0;
    QeMFString copy{};
    if (int status = qeGFcopyMFString(&copy, urls); status != 0) return status;
    qeGFclearMFString(&a->url);
    a->url = copy;
    QeUrlHash *current = nullptr;
    // The record may have texts but no fetched entry. The new list is then kept and 0 returned,
    // with no base to resolve it against.
    if (qeGFgetUrlHashOfWWW(obj, QE_EXT_ANCHOR, &current) != 0 || !current) return 0;
    // Has to be read before the set below, which replaces the entry it is derived from.
    QeUrlHash *base = qeGetParentOfUrlHash(current);
    // The caller's text, not the list's: setting replaces the list's first text.
    const int status = qeGFsetUrlQeWWWAnchor(a, urls->values[0], base);
    a->base = base;
    return status;
}

} // namespace

int qeGetDescriptionOfWWW(QeObj *obj, const char **out) {
    *out = nullptr;
    QeWWWAnchor *a = nullptr;
    const int status = qeGFgetQeWWWAnchorInQeObjExtension(obj, &a);
    // A record without a description gives 0 and null. The text remains the record's, and setting
    // a new description frees it.
    if (status == 0) *out = a->description;
    return status;
}

int qeGFgetUrlHashOfWWW(QeObj *obj, int kind, QeUrlHash **out) {
    return urlEntryOf(obj, kind, out, "qeGFgetUrlHashOfWWW");
}

int qeGFgetMFUrlHashOfWWW(QeObj *obj, int kind, MFUrlHash **out) {
    *out = nullptr;
    // An Anchor is a valid kind that has no list of cache entries, so it fails without the warning
    // given for an unknown kind.
    if (kind == QE_EXT_ANCHOR) return -1;
    if (kind != QE_EXT_INLINE) {
        qeLogWarning("%s: Invalid QeObjExtensionID.", "qeGFgetMFUrlHashOfWWW");
        return -1;
    }
    QeWWWInline *in = nullptr;
    if (qeGFgetQeWWWInlineInQeObjExtension(obj, &in) != 0) return -1;
    *out = &in->url;
    return 0;
}

int qeGFgetAbsUrlNameOfWWW(QeObj *obj, int kind, const char **out) {
    return urlTextOf(obj, kind, out, "qeGFgetAbsUrlNameOfWWW", qeGetAbsUrlOfUrlHash);
}

int qeGFgetRelativeUrlNameOfWWW(QeObj *obj, int kind, const char **out) {
    return urlTextOf(obj, kind, out, "qeGFgetRelativeUrlNameOfWWW", qeGetUrlOfUrlHash);
}

// Finds the local file for an Inline's URL list or an Anchor's single entry, and reports the entry
// as well. Gives 0 with a name, -8 without a message box when the entry has a local file but no
// name came back, and otherwise -1, shown to the user unless the lookup itself failed.
int qeGetLocalNameOfWWW(QeObj *obj, int kind, const char **name, QeUrlHash **entry) {
    *name = nullptr;
    *entry = nullptr;
    MFUrlHash *list = nullptr;
    if (kind == QE_EXT_INLINE) {
        if (qeGFgetMFUrlHashOfWWW(obj, kind, &list) != 0) return -1;
        // Dropping the empty list leaves both list and *entry null, so an Inline without URLs
        // meets the same check as an Anchor without an entry.
        if (list->count < 1) list = nullptr;
    } else if (urlEntryOf(obj, kind, entry, "qeGetLocalNameOfWWW") != 0) {
        return -1;
    }
    if (!list && !*entry) {
        qeGFmessageBox(__LINE__, __FILE__, 1, 9);
        return -1;
    }
    *name = list ? qeGetLocalFileOfMFUrlHash(list, entry) : qeGetLocalFile(*entry);
    if (*name) return 0;
    if (*entry && qeHasLocalFile(*entry)) return -8;
    const char *abs = qeGetAbsUrlOfUrlHash(*entry);
    if (abs)
        qeGFmessageBox(__LINE__, __FILE__, 1, 10, abs);
    else
        qeGFmessageBox(__LINE__, __FILE__, 1, 9);
    return -1;
}

int qeGFsetAnchorField(QeNode *node, int fieldId, int dataType, void *value) {
    static const char *const kName = "qeGFsetAnchorField";
    // Holds as long as the node sits at the very start of QeObj, where both pointers have the same
    // address.
    QeObj *obj = reinterpret_cast<QeObj *>(node);
    QeWWWAnchor *a = nullptr;
    if (qeGFgetQeWWWAnchorInQeObjExtension(obj, &a) != 0) return -1;
    // Asked before the type lookup, which gives 0 for these fields too and would report them as
    // invalid.
    if (notImplemented(fieldId)) {
        qeLogWarning("%s : changing '%s' is not implemented yet.", kName, fieldName(fieldId));
        return -1;
    }
    const int type = anchorFieldType(fieldId);
    // An unknown field is logged but counts as done here, whereas qeGFgetAnchorField answers -1
    // for it.
    if (type == 0) {
        qeLogWarning("%s : invalid field kind (%s)", kName, fieldName(fieldId));
        return 0;
    }
    // A value of another type would be read as the wrong record.
    if (dataType != type) {
        qeLogWarning("%s : data type %d does not fit '%s'.", kName, dataType, fieldName(fieldId));
        return -1;
    }
    if (fieldId == qeGEfieldDescription)
        return qeGFsetDescriptionQeWWWAnchor(a, static_cast<const char *>(value));
    if (fieldId == qeGEfieldParameter)
        return qeGFsetParameterQeWWWAnchor(a, static_cast<const QeMFString *>(value));
    // Just url can get this far, as the type lookup let through description, parameter and url.
    return setAnchorUrl(obj, a, static_cast<const QeMFString *>(value));
}

int qeGFgetAnchorField(QeNode *node, int fieldId, int *dataType, void **value) {
    static const char *const kName = "qeGFgetAnchorField";
    QeWWWAnchor *a = nullptr;
    if (qeGFgetQeWWWAnchorInQeObjExtension(reinterpret_cast<QeObj *>(node), &a) != 0) return -1;
    if (notImplemented(fieldId)) {
        qeLogWarning("%s : getting '%s' is not implemented yet.", kName, fieldName(fieldId));
        return -1;
    }
    const int type = anchorFieldType(fieldId);
    if (type == 0) {
        qeLogWarning("%s : invalid field kind '%s'", kName, fieldName(fieldId));
        return -1;
    }
    *dataType = type;
    // The value points into the record and is not a copy: the text itself for the description, the
    // address of the list for the other two. These are the same shapes qeGFsetAnchorField takes.
    if (fieldId == qeGEfieldDescription)
        *value = a->description;
    else
        *value = fieldId == qeGEfieldParameter ? &a->parameter : &a->url;
    return 0;
}

void qeRegisterWWWRecords() {
    // Starts from the table in force and changes two members, so functions others have registered
    // in it survive the set below.
    QeObjSeam seam = qeObjSeam();
    seam.deleteWWWInline = deleteInline;
    seam.deleteWWWAnchor = deleteAnchor;
    qeSetObjSeam(&seam);
    qeGFregisterNodeFieldAccess(qeGEvrmlAnchor, qeGFsetAnchorField, qeGFgetAnchorField);
}
