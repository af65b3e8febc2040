// wwwanchor.cpp: Inline and Anchor records and fetching by URL.
#include "wwwanchor.h"

#include "message.h"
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

bool empty(const char *s) {
    return !s || !*s;
}

// Also treats a positive count without an array as empty, so callers can go on to use the values.
bool emptyList(const QeMFString *mf) {
    return !mf || mf->count < 1 || !mf->values;
}

// Replaces *slot by a copy of text (null for none): false when the copy fails.
bool replaceText(char **slot, const char *text) {
    // The copy is made before the old text is freed: a failure leaves the slot untouched, and text
    // may even be the slot's own string.
    char *copy = text ? qeStrdup(text) : nullptr;
    if (text && !copy) return false;
    qeFree(*slot);
    *slot = copy;
    return true;
}

// The value of s for key: the rest after the key, blanks, '=' and blanks, or
// null when s is not such a parameter or its value is empty.
const char *parameterValue(const char *s, const char *key) {
    // The key is compared without regard to case and must be followed by blanks or '='. With the
    // key "target", "TARGET = _blank" gives "_blank", while "targets=x" gives null because an 's'
    // stands where '=' is due. Blanks after the value are kept, and the result points into s.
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

// This and deleteAnchor adapt the typed deleters to the untyped pointers that the object seam
// passes.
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
    // The entry is made in the world's own URL table, which is why a world is required.
    return qeNewUrlHashEntry(world->urlHash, url, nullptr, QE_MIME_UNKNOWN, base);
}

QeUrlHash *qeWwwLoadFile(const char *url, QeUrlHash *base) {
    return qeWwwLoadFileWithWorld(url, base, qeGetCurrentWorld());
}

// ---- Inline ----

void qeGFinitQeWWWInline(QeWWWInline *r) {
    *r = QeWWWInline{};
}

void qeGFclearQeWWWInline(QeWWWInline *r) {
    // The list must be released before the reset, which would otherwise overwrite the only pointer
    // to it.
    qeGFclearMFUrlHash(&r->url);
    qeGFinitQeWWWInline(r);
}

void qeGFdeleteQeWWWInline(QeWWWInline *r) {
    if (!r) return;
    qeGFclearQeWWWInline(r);
    qeFree(r);
}

int qeGFsetUrlQeWWWInline(QeWWWInline *r, const QeMFString *urls, QeUrlHash *base) {
    // The old list goes first, so an empty list of URLs leaves the record without any and still
    // counts as success.
    qeGFclearMFUrlHash(&r->url);
    if (emptyList(urls)) return 0;
    return qeGFsetMFUrlHash(&r->url, urls, base);
}

int qeGFsetQeWWWInlineInQeObjExtension(QeObj *obj, const QeWWWInline *r) {
    static const char *const kName = "qeGFsetQeWWWInlineInQeObjExtension";
    auto *copy = qeNew<QeWWWInline>();
    // The object's record gets lists of its own, so the caller's record and
    // the object's are each freed once.
    if (!copy || (r->url.count > 0 && qeGFcopyMFUrlHash(&copy->url, &r->url) != 0)) {
        // Reached with a null copy too, which the deleter accepts, so both failures share this
        // branch.
        qeGFdeleteQeWWWInline(copy);
        qeLogWarning("%s: cannot allocate memory for QeWWWInline.", kName);
        return -5;
    }
    copy->bboxCenter = r->bboxCenter;
    copy->bboxSize = r->bboxSize;
    // From a successful registration on, the object holds the copy; after a failure it is still
    // ours and is freed below. The caller keeps its own record either way.
    const int status = qeRegisterObjExtension(obj, QE_EXT_INLINE, copy);
    if (status != 0) {
        qeGFdeleteQeWWWInline(copy);
        qeLogWarning("%s: qeRegisterObjExtension failed.", kName);
    }
    return status;
}

int qeGFgetQeWWWInlineInQeObjExtension(QeObj *obj, QeWWWInline **out) {
    *out = static_cast<QeWWWInline *>(qeGetObjExtension(obj, QE_EXT_INLINE));
    if (*out) return 0;
    qeLogWarning("%s: qeGetObjExtension failed.", "qeGFgetQeWWWInlineInQeObjExtension");
    return -1;
}

// ---- Anchor ----

void qeGFinitQeWWWAnchor(QeWWWAnchor *r) {
    *r = QeWWWAnchor{};
}

void qeGFclearQeWWWAnchor(QeWWWAnchor *r) {
    // The four owned members are freed; urlEntry is only forgotten by the reset, since the record
    // does not own it.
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
        // Only the first text becomes null; the list's count and urlEntry stay as they are.
        if (r->url.count > 0 && r->url.values) replaceText(&r->url.values[0], nullptr);
        return 0;
    }
    if (r->url.count > 0 && r->url.values) {
        // Replaces the first URL alone; further ones in the list remain.
        if (!replaceText(&r->url.values[0], url)) return -1;
    } else {
        // The list owns what it holds: a copy, never the caller's text.
        char *copy = qeStrdup(url);
        if (!copy || qeGFaddMFString(&r->url, copy) != 0) {
            qeFree(copy);
            return -1;
        }
    }
    // The text is already stored at this point, so when no entry comes back the record has the new
    // URL but keeps its former urlEntry.
    QeUrlHash *entry = qeWwwLoadFile(url, base);
    if (!entry) {
        qeGFmessageBox(__LINE__, __FILE__, 0, 213, url, "Anchor");
        return -1;
    }
    r->urlEntry = entry;
    return 0;
}

int qeGFsetDescriptionQeWWWAnchor(QeWWWAnchor *r, const char *text) {
    // An empty text removes the description, unlike qeGFsetMapQeWWWAnchor, where an empty text
    // leaves the map in place.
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
    if (emptyList(values)) return 0;
    QeMFString copy{};
    // Copying into a local first keeps the old parameters when memory runs out.
    if (qeGFcopyMFString(&copy, values) != 0) {
        qeLogWarning("%s: cannot allocate memory for parameter.", "qeGFsetParameterQeWWWAnchor");
        return -5;
    }
    qeGFclearMFString(&r->parameter);
    // The assignment hands the copied list over to the record, so the local must not be cleared
    // afterwards.
    r->parameter = copy;
    return 0;
}

int qeGFgetParameterQeWWWAnchor(const QeWWWAnchor *r, const char *key, char **out) {
    *out = nullptr;
    if (!key) return 0;
    // The first parameter with a value for the key wins: of "target=" and "target=_top", the empty
    // one is passed over and "_top" is returned. The caller owns the copy; a null result together
    // with 0 means that nothing matched.
    for (int i = 0; i < r->parameter.count && r->parameter.values; ++i) {
        const char *value = parameterValue(r->parameter.values[i], key);
        if (!value) continue;
        *out = qeStrdup(value);
        if (*out) return 0;
        qeLogWarning("%s: cannot allocate memory for parameter.", "qeGFgetParameterQeWWWAnchor");
        return -5;
    }
    return 0;
}

int qeGFsetQeWWWAnchorInQeObjExtension(QeObj *obj, QeWWWAnchor *r) {
    static const char *const kName = "qeGFsetQeWWWAnchorInQeObjExtension";
    auto *copy = qeNew<QeWWWAnchor>();
    if (!copy) {
        qeLogWarning("%s: cannot allocate memory for QeWWWAnchor.", kName);
        return -5;
    }
    // The entry pointer is shared with the copy, whereas the texts and lists below are duplicated.
    copy->urlEntry = r->urlEntry;
    copy->bboxCenter = r->bboxCenter;
    copy->bboxSize = r->bboxSize;
    // The chain stops at the first failure. Members not yet reached are still empty, so deleting
    // the half-filled copy frees just what was made.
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
    // Only after a successful registration does the caller's record lose its description, map and
    // parameters; its url and urlEntry stay usable. After a failure the record is unchanged.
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

void qeRegisterWWWRecords() {
    // Starts from the functions in force and changes two of them, so that what other modules
    // registered is passed back along with them.
    QeObjSeam seam = qeObjSeam();
    seam.deleteWWWInline = deleteInline;
    seam.deleteWWWAnchor = deleteAnchor;
    qeSetObjSeam(&seam);
}
