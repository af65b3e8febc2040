// urlhash.cpp: the URL-to-local-file cache and MFUrlHash values.
#include "urlhash.h"

#include "madefile.h"
#include "message.h"
#include "msgtable.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qehash.h"
#include "qewwwurl.h"
#include "localfile.h"
#include "world.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One letter and ':' ("C:\w\x.wrl"): a path of a system with drives.
bool isDrivePath(const char *url) {
    // The cast keeps a byte above 127 from reaching isalpha as a negative int, which is undefined.
    // For an empty string isalpha is false on the terminator, so url[1] is not read.
    return std::isalpha(static_cast<unsigned char>(url[0])) && url[1] == ':';
}

// The URL form of a url as named (urlhash.h).
std::string urlForm(const char *url) {
    std::string s = url;
    bool drive = isDrivePath(url);
    // The drive test has to win over the protocol test, so that a drive path is rewritten whatever
    // protocol qeGetUrlProtocol finds in it. A URL with a scheme leaves here with its backslashes
    // intact, while a relative "..\tex\a.png" goes on to become "../tex/a.png".
    if (!drive && qeGetUrlProtocol(url) != QE_PROTO_RELATIVE) return s;
    std::replace(s.begin(), s.end(), '\\', '/');
    if (!drive) return s;
    s[1] = '|';
    return "file:///" + s;
}

// The absolute URL the base entry gives, or null for none.
const char *baseUrlOf(QeUrlHash *parent) {
    // Any non-null parent is dereferenced, so QE_URL_NO_BASE must not get this far; absoluteUrl
    // deals with it before calling.
    if (parent) return parent->absUrl;
    QeWorld *world = qeGetCurrentWorld();
    if (!world) {
        qeLogWarning("qeNewUrlHashEntry: world not created.");
        return nullptr;
    }
    // A world without its own entry yet gives null, the same answer as no world but without the
    // warning.
    return world->ownUrlHash ? world->ownUrlHash->absUrl : nullptr;
}

// The absolute URL of url named against parent; false when it cannot be resolved.
bool absoluteUrl(const char *url, QeUrlHash *parent, std::string *abs) {
    // Tested first because the marker is not a real entry. The url is taken exactly as given,
    // without urlForm, so its backslashes and drive letter stay as they are in the key.
    if (parent == QE_URL_NO_BASE) {
        *abs = url;
        return true;
    }
    std::string form = urlForm(url);
    const char *base = baseUrlOf(parent);
    // Having no base is not a failure: the normalised text itself becomes the key, and a relative
    // url stays relative.
    if (!base) {
        *abs = form;
        return true;
    }
    const char *resolved = qeDdeParseAnchor(base, form.c_str());
    if (!resolved) return false;
    *abs = resolved;
    return true;
}

// Frees an entry with its strings and, if the system made it, its local file. The file goes first
// because its name is freed just after. The parent is not owned and is left alone. The caller must
// make sure the table no longer leads to the entry.
void freeEntry(QeUrlHash *e) {
    // Only a file the system made goes; the user's own files stay whatever the URL.
    if (e->localFilename && *e->localFilename) qeDeleteMadeFile(e->localFilename);
    qeFree(e->url);
    qeFree(e->localFilename);
    qeFree(e->absUrl);
    qeFree(e);
}

int freeEachEntry(void *value, void *) {
    freeEntry(static_cast<QeUrlHash *>(value));
    return 0;
}

// Builds an entry that is not yet in any table, with its own copies of all three strings, so the
// caller's buffers may go afterwards.
QeUrlHash *newEntry(const char *url, const std::string &abs, const char *localFile, int kind,
                    QeUrlHash *parent) {
    auto *e = qeNew<QeUrlHash>();
    if (!e) return nullptr;
    e->url = qeStrdup(url);
    e->absUrl = qeStrdup(abs.c_str());
    e->localFilename = localFile ? qeStrdup(localFile) : nullptr;
    if (!e->url || !e->absUrl || (localFile && !e->localFilename)) {
        // The pieces are freed one by one rather than through freeEntry, which would also delete a
        // made file that localFile names.
        qeFree(e->url);
        qeFree(e->absUrl);
        qeFree(e->localFilename);
        qeFree(e);
        qeFatalError("qeAddHashedFilenameEntry: Memory Allocation Failed.");
        return nullptr;
    }
    e->mimeType = kind;
    // The marker is stored as null, so code that follows parent links never meets the fake
    // pointer.
    e->parent = parent == QE_URL_NO_BASE ? nullptr : parent;
    return e;
}

// The length counts the terminating zero, so "ab" gives 3. Insertion and lookup both take it from
// here, because a key stored with one length must be looked up with the same one.
uint32_t keyLength(const char *absUrl) {
    return static_cast<uint32_t>(std::strlen(absUrl) + 1);
}

} // namespace

// A world's cache holds what its files name, and a file (an avatar list,
// say) may name any number of URLs: the table grows with them.
int qeNewUrlHash(uint32_t size, QeHash **result) {
    const int status = qeNewHash(size, result, qeHashString);
    if (status == 0) qeLetHashGrow(*result);
    return status;
}

void qeDeleteUrlHash(QeHash *table) {
    if (!table) return;
    // The entries go while the table can still be walked to reach them; the table itself follows.
    qeForEachHashEntryDelete(table, freeEachEntry, nullptr);
    qeDeleteHash(table);
}

void qeDeleteWorldUrlHash(QeWorld *world) {
    if (!world) return;
    qeDeleteUrlHash(world->urlHash);
    world->urlHash = nullptr;
    // The own entry is only forgotten, not freed here. From then on baseUrlOf finds no base in
    // this world.
    world->ownUrlHash = nullptr;
}

QeUrlHash *qeNewUrlHashEntry(QeHash *table, const char *url, const char *localFile, int kind,
                             QeUrlHash *parent) {
    if (!url || !table) {
        qeLogWarning("qeNewUrlHashEntry: URL or pHashtable is NULL");
        return nullptr;
    }
    std::string abs;
    if (!absoluteUrl(url, parent, &abs)) return nullptr;
    // The search uses the resolved text, so different spellings share an entry exactly when they
    // resolve to the same absolute URL.
    if (QeUrlHash *found = qeFindUrlHashEntry(table, abs.c_str())) return found;
    QeUrlHash *e = newEntry(url, abs, localFile, kind, parent);
    if (!e) return nullptr;
    // The key handed over is the entry's own absUrl, which lives as long as the entry, and not the
    // local abs, which ends with this call. If the insertion fails, freeEntry also deletes
    // localFile when it is a made file.
    if (qeNewHashEntry(table, e->absUrl, keyLength(e->absUrl), e) != 0) {
        freeEntry(e);
        return nullptr;
    }
    return e;
}

QeUrlHash *qeFindUrlHashEntryOf(QeHash *table, const char *url, QeUrlHash *parent) {
    std::string abs;
    // An unresolvable url and one that is simply not in the table both give null; the caller
    // cannot tell them apart.
    if (!table || !url || !absoluteUrl(url, parent, &abs)) return nullptr;
    return qeFindUrlHashEntry(table, abs.c_str());
}

void qeDeleteUrlHashEntry(QeHash *table, const char *absUrl) {
    if (!table) {
        qeLogWarning("qeDeleteUrlHashEntry: pHashtable is NULL");
        return;
    }
    if (!absUrl) {
        qeLogWarning("qeDeleteUrlHashEntry: abs_url is NULL");
        return;
    }
    // The entry is fetched before unlinking, since afterwards the table can no longer lead to it.
    // Unlinking then comes before freeing because absUrl may be the entry's own string, which
    // freeEntry releases; a caller that passed it must not use it again.
    QeUrlHash *e = qeFindUrlHashEntry(table, absUrl);
    if (!e) return;
    qeDeleteHashEntry(table, absUrl);
    freeEntry(e);
}

QeUrlHash *qeFindUrlHashEntry(QeHash *table, const char *absUrl) {
    void *value = nullptr;
    if (!table || !absUrl || qeLookupHashEntry(table, absUrl, keyLength(absUrl), &value) != 0)
        return nullptr;
    return static_cast<QeUrlHash *>(value);
}

const char *qeGetUrlOfUrlHash(const QeUrlHash *e) {
    return e ? e->url : nullptr;
}
const char *qeGetAbsUrlOfUrlHash(const QeUrlHash *e) {
    return e ? e->absUrl : nullptr;
}
QeUrlHash *qeGetParentOfUrlHash(const QeUrlHash *e) {
    return e ? e->parent : nullptr;
}
const char *qeGetLocalFilenameOfUrlHash(const QeUrlHash *e) {
    return e ? e->localFilename : nullptr;
}

int qeHasLocalFile(const QeUrlHash *e) {
    QE_ASSERT(e != nullptr);
    return e->localFilename ? 1 : 0;
}

namespace {

// The entry's local file, fetched when need be; quiet: nothing is reported
// when it cannot be had.
const char *localFileOf(QeUrlHash *e, bool quiet) {
    if (!e) return nullptr;
    bool fetched = false;
    if (!e->localFilename) {
        // A failed entry skips the fetch. The flag is shared by quiet and reporting callers, so a
        // failure met by qeFindLocalFile also stops a later fetch by qeGetLocalFile, which still
        // logs its warning.
        const char *name = e->failed ? nullptr : qePluginGetLocalFile(e);
        if (!name) {
            e->failed = 1;
            if (!quiet) qeLogWarning("qeGetLocalFile(): NULL");
            return nullptr;
        }
        e->localFilename = qeStrdup(name);
        // Running out of memory does not set failed, so a later call may fetch again.
        if (!e->localFilename) {
            qeDeleteMadeFile(name); // nobody would know of it
            qeLogWarning("qeWwwLoadFile: inconsistent pUrlHash->local_filename");
            return nullptr;
        }
        fetched = true;
    }
    // Whether it opens, without waiting: a pipe with no writer would keep a
    // plain open for ever. Only a regular file is a world's part: a device
    // (/dev/zero, /dev/urandom) would be read without end.
    const int fd = open(e->localFilename, O_RDONLY | O_NONBLOCK);
    struct stat st {};
    // The check is made on the open descriptor, so it describes the very file that was opened even
    // if the name is replaced meanwhile.
    const bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0) close(fd);
    if (!regular) {
        // A name known from before that does not open stays silent. One that opens but is not
        // regular, such as a directory, is reported on each non-quiet call. Neither failed nor
        // localFilename changes, so the next call tests the file again.
        if ((fetched || fd >= 0) && !quiet) qeGFmessageLog(10, e->localFilename);
        return nullptr;
    }
    return e->localFilename;
}

} // namespace

const char *qeGetLocalFile(QeUrlHash *e) {
    return localFileOf(e, false);
}

const char *qeFindLocalFile(QeUrlHash *e) {
    return localFileOf(e, true);
}

int qeGetMimeType(QeUrlHash *e) {
    if (!e) {
        qeLogWarning("qeGetMimeType: argument pointer to QeUrlHash is null.");
        return QE_MIME_UNKNOWN;
    }
    // A known name is enough here: the file is not opened to check it.
    if (!e->localFilename && !qeGetLocalFile(e)) return QE_MIME_UNKNOWN;
    return e->mimeType;
}

void qeReleaseUrlHashEntry(QeUrlHash *) {}

// ---- MFUrlHash ----

int qeGFinitMFUrlHash(MFUrlHash *value, int n) {
    // The old contents are overwritten, not freed, so a value in use must be cleared first.
    QE_ASSERT(value != nullptr);
    *value = MFUrlHash{};
    if (n < 1) return 0;
    value->entries = qeNew<QeUrlHash *>(static_cast<size_t>(n));
    if (!value->entries) {
        qeLogWarning("qeGFinitMFUrlHash: cannot allocate memory.");
        return -5;
    }
    int status = qeGFinitMFString(&value->urls, n);
    if (status != 0) {
        qeLogWarning("qeGFinitMFUrlHash: qeGFinitMFString( ) failed.");
        qeGFclearMFUrlHash(value);
        return status;
    }
    // The count is set only once both arrays exist, so a failed call leaves it at 0.
    value->count = n;
    return 0;
}

MFUrlHash *qeGFnewMFUrlHash(int n) {
    auto *value = qeNew<MFUrlHash>();
    if (!value) {
        qeLogWarning("qeGFnewMFUrlHash: cannot allocate memory.");
        return nullptr;
    }
    if (qeGFinitMFUrlHash(value, n) != 0) {
        // A failed init leaves no arrays behind, so only the struct remains to be freed.
        qeFree(value);
        return nullptr;
    }
    return value;
}

void qeGFclearMFUrlHash(MFUrlHash *value) {
    if (!value) return;
    qeFree(value->entries);
    qeFree(value->urls.values); // the texts belong to the cache
    *value = MFUrlHash{};
}

void qeGFdeleteMFUrlHash(MFUrlHash *value) {
    qeGFclearMFUrlHash(value);
    qeFree(value);
}

int qeGFaddMFUrlHash(MFUrlHash *value, QeUrlHash *entry) {
    QE_ASSERT(value != nullptr && entry != nullptr);
    // The array grows by exactly one slot per call: with count 3 it is resized to 4 and the new
    // entry lands at index 3.
    auto *grown = static_cast<QeUrlHash **>(
        qeRealloc(value->entries, (static_cast<size_t>(value->count) + 1) * sizeof(QeUrlHash *)));
    if (!grown) {
        qeLogWarning("qeGFaddMFUrlHash: cannot allocate memory.");
        return -5;
    }
    // Stored at once because the old block may have moved. If adding the text then fails, there is
    // just a spare slot, and count still describes a valid list.
    value->entries = grown;
    int status = qeGFaddMFString(&value->urls, entry->url);
    if (status != 0) {
        qeLogWarning("qeGFaddMFUrlHash: qeGFaddMFString( ) failed.");
        return status;
    }
    value->entries[value->count++] = entry;
    return 0;
}

int qeGFcopyMFUrlHash(MFUrlHash *dst, const MFUrlHash *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (src->count < 1 || !src->entries) return 0;
    // dst is emptied before src is read, so the two must be different values. Its old contents are
    // lost even if the copy fails later.
    qeGFclearMFUrlHash(dst);
    dst->entries = qeNew<QeUrlHash *>(static_cast<size_t>(src->count));
    if (!dst->entries) {
        qeLogWarning("qeGFcopyMFUrlHash: cannot allocate memory.");
        return -5;
    }
    for (int i = 0; i < src->count; ++i) {
        int status = qeGFaddMFString(&dst->urls, src->entries[i]->url);
        if (status != 0) {
            qeLogWarning("qeGFcopyMFUrlHash: qeGFaddMFString( ) failed.");
            qeGFclearMFUrlHash(dst);
            return status;
        }
        dst->entries[i] = src->entries[i];
        dst->count = i + 1;
    }
    return 0;
}

int qeGFsetMFUrlHash(MFUrlHash *value, const QeMFString *urls, QeUrlHash *parent) {
    QE_ASSERT(value != nullptr && urls != nullptr);
    qeGFclearMFUrlHash(value);
    int status = qeGFinitMFUrlHash(value, urls->count);
    if (status != 0) return status;
    for (int i = 0; i < urls->count; ++i) {
        QeUrlHash *e = qeWwwLoadFile(urls->values[i], parent);
        // The value is not cleared on this path. If the second of three urls fails, count is
        // already 3 but only slot 0 has been filled.
        if (!e) return -1;
        value->entries[i] = e;
        value->urls.values[i] = e->url;
    }
    return 0;
}

const char *qeGetLocalFileOfMFUrlHash(MFUrlHash *value, QeUrlHash **used) {
    QeUrlHash *first = value && value->count > 0 ? value->entries[0] : nullptr;
    for (int i = 0; value && i < value->count; ++i) {
        // The search stops at the first usable file, so later entries are not fetched. If entry 0
        // fails and entry 1 succeeds, *used is entry 1 and entry 2 is never asked.
        if (const char *file = qeGetLocalFile(value->entries[i])) {
            if (used) *used = value->entries[i];
            return file;
        }
    }
    if (used) *used = first;
    return nullptr;
}

int qeGFhasUrlMFUrlHash(const MFUrlHash *value) {
    for (int i = 0; value && i < value->count; ++i)
        if (value->entries[i] && value->entries[i]->url && value->entries[i]->url[0]) return 1;
    return 0;
}
