// urlhash.h: the URL-to-local-file cache of a world, and MFUrlHash, the field
// value form of a list of URLs.
//
// Each world keeps one cache (a QeHash keyed by absolute URL, 203 buckets at
// first and more as it fills, in QeWorld::urlHash) that maps every URL the world names to the local
// file holding its contents. A URL is made absolute against the URL of the file that named it, so
// the same file named from two places is fetched once. An entry is made when a URL is first named
// and gets its local file on first use (qeGetLocalFile). When the cache is deleted with its world,
// the local files the system made (downloads, unpacked and converted copies, masks; see madefile.h)
// go with it; every other file is the user's and stays.
//
// Naming a URL: a drive path ("C:\w\x.wrl", one letter and ':') becomes
// "file:///C|/w/x.wrl"; a URL with a scheme (compared without regard to case)
// is kept; any other text has its '\' turned into '/' and is relative. The
// base is the parent entry's absolute URL, or for a null parent that of the
// current world's own entry (QeWorld::ownUrlHash).
#pragma once

#include "funmf.h"

#include <cstdint>

struct QeHash;
struct QeWorld;

// One URL of the cache.
struct QeUrlHash {
    char *url;           // the URL as it was named, owned
    char *localFilename; // the local file, owned; null until known
    int mimeType;        // media kind (qewwwurl.h), 14 while unknown
    char *absUrl;        // the absolute URL, owned; the cache's key
    QeUrlHash *parent;   // the entry this one was resolved against, null for none
    int failed;          // 1 once its file could not be had: it is not asked for again
    int unreadableTold;  // 1 once its file was told unreadable as a picture, or as a
                         // mask not of its picture's size
};

// The parent that says "the url is absolute already; no base".
#define QE_URL_NO_BASE (reinterpret_cast<QeUrlHash *>(-1))

enum { QE_URL_HASH_SIZE = 203 }; // buckets of a world's new cache

// A table of size buckets in *result: 0, or -5 after a fatal report.
int qeNewUrlHash(uint32_t size, QeHash **result);
// Frees every entry (deleting the local files the system made), then the table.
void qeDeleteUrlHash(QeHash *table);
// The same for the world's cache; the world's cache and own entry become null.
void qeDeleteWorldUrlHash(QeWorld *world);

// Finds or adds the entry of url: an entry whose absolute URL is already
// there is returned unchanged (its local file, kind and parent untouched); a
// new one gets copies of url, the absolute URL and localFile (null: none), the
// kind and the parent (null for QE_URL_NO_BASE). Null on a null url or table
// ("qeNewUrlHashEntry: URL or pHashtable is NULL"), a failed resolution, or
// out of memory (fatal report).
QeUrlHash *qeNewUrlHashEntry(QeHash *table, const char *url, const char *localFile, int kind,
                             QeUrlHash *parent);
// The entry url names against parent (resolved as qeNewUrlHashEntry resolves
// it), or null; nothing is added.
QeUrlHash *qeFindUrlHashEntryOf(QeHash *table, const char *url, QeUrlHash *parent);
// Unlinks and frees the entry of absUrl (deleting a local file the system made).
void qeDeleteUrlHashEntry(QeHash *table, const char *absUrl);
// The entry of absUrl, or null.
QeUrlHash *qeFindUrlHashEntry(QeHash *table, const char *absUrl);

// Accessors; null for a null entry.
const char *qeGetUrlOfUrlHash(const QeUrlHash *entry);
const char *qeGetAbsUrlOfUrlHash(const QeUrlHash *entry);
QeUrlHash *qeGetParentOfUrlHash(const QeUrlHash *entry);
const char *qeGetLocalFilenameOfUrlHash(const QeUrlHash *entry);
// 1 when the entry knows its local file (entry asserted).
int qeHasLocalFile(const QeUrlHash *entry);

// The local file, fetched first (qePluginGetLocalFile) when not yet known;
// null when it cannot be had or does not open (a file just fetched that does
// not open is reported with numbered message 10). A URL whose fetch failed is
// not fetched again for the life of the cache: every shape that names a
// missing texture asks once, not once each.
const char *qeGetLocalFile(QeUrlHash *entry);
// The same for a file that may well not be there (a world's optional lists):
// one that cannot be had is no news, and nothing is reported.
const char *qeFindLocalFile(QeUrlHash *entry);
// The entry's kind, fetching the file first when needed; 14 for a null entry
// or a failed fetch.
int qeGetMimeType(QeUrlHash *entry);
// Does nothing: entries live as long as their cache.
void qeReleaseUrlHashEntry(QeUrlHash *entry);

// Finds or adds url's entry in the current world's cache, resolved against
// base (null: the world's own entry), kind 14, without fetching; null with
// "qeWwwLoadFileWithWorld: pWorld is null." without a current world.
QeUrlHash *qeWwwLoadFile(const char *url, QeUrlHash *base);

// ---- MFUrlHash ----

// A list of cache entries and their url texts, in the same order.
struct MFUrlHash {
    int32_t count;       // entries in the list
    QeUrlHash **entries; // count entries, shared with the cache (not owned)
    QeMFString urls;     // their url texts, owned by the cache (never freed here)
};

// Empty value; for n >= 1, n empty slots. 0, -5 ("qeGFinitMFUrlHash: cannot
// allocate memory.") or the text list's failure ("qeGFinitMFUrlHash:
// qeGFinitMFString( ) failed.", value cleared).
int qeGFinitMFUrlHash(MFUrlHash *value, int n);
// A new value initialised for n; null on failure.
MFUrlHash *qeGFnewMFUrlHash(int n);
// Frees both arrays (not the entries, not the texts); count 0.
void qeGFclearMFUrlHash(MFUrlHash *value);
// Clears and frees the value; null is ignored.
void qeGFdeleteMFUrlHash(MFUrlHash *value);
// Appends entry and its url text: 0 or -5.
int qeGFaddMFUrlHash(MFUrlHash *value, QeUrlHash *entry);
// dst gets src's entries and texts (shared); an empty src leaves dst as it is. 0 or -5.
int qeGFcopyMFUrlHash(MFUrlHash *dst, const MFUrlHash *src);
// The value becomes the entries of urls, registered with qeWwwLoadFile against
// parent: 0, -5, or -1 when a URL cannot be registered.
int qeGFsetMFUrlHash(MFUrlHash *value, const QeMFString *urls, QeUrlHash *parent);
// The first local file the entries give, in order, with its entry in *used;
// null when none does (*used then the first entry, null for an empty value).
const char *qeGetLocalFileOfMFUrlHash(MFUrlHash *value, QeUrlHash **used);
// 1 when an entry's url is a non-empty text.
int qeGFhasUrlMFUrlHash(const MFUrlHash *value);
