// pfurl.h: the url-hash stack of the files being parsed, whose top is the base
// of the relative URLs a file names, and the cache entries of the URLs named
// by the file being parsed.
//
// Each parse pushes its file's cache entry and pops it at the end; a caller
// that reads a file on behalf of another base locks the stack on that base,
// and while it is locked the parse's own pushes and pops are ignored.
#pragma once

#include <cstdint>

struct QeUrlHash;

// The top of the stack, null when empty.
QeUrlHash *qePFgetQeUrlHash();
// Pushes entry (not owned): 0; locked: 0 and nothing; null: -1; -5.
int qePFaddQeUrlHash(QeUrlHash *entry);
// Drops the top: 0 (nothing happens while locked or empty).
int qePFpopQeUrlHash();
// A non-null entry is pushed and, when that worked, the stack locked; null
// unlocks and then pops.
int qePFlockQeUrlHash(QeUrlHash *entry);
// Drops the whole stack.
void qePFfreeQeUrlHashStack();
// 1 when a file of that absolute URL is being parsed (is on the stack).
int qePFisQeUrlHashParsed(const char *absUrl);
// 1 when the entry's file is being parsed under whatever name: its absolute
// URL, or a local file that is one of the stack's ("lib.wrl", ".//lib.wrl"
// and "../w/lib.wrl" name one file, which naming itself under another
// spelling would read again without end).
int qePFisFileParsed(const QeUrlHash *entry);
// Whether two entries name one file: the same absolute URL, or local files
// that are one.
bool qePFsameFile(const QeUrlHash *a, const QeUrlHash *b);

// The entry of url (null counts as "") in the current world's URL cache,
// resolved against the file being parsed (the top of the stack); its local
// file is fetched when first asked for. Null with "qeWwwLoadFile( ) failed."
// when it cannot be made (no current world, a URL that does not resolve).
QeUrlHash *qePFwwwLoadFile(const char *url);
// The URLs of one url field that are entered (and so may be fetched): a list
// is alternatives in order of preference, and a hostile one of 100,000
// missing files would be fetched one by one. Those after are left out.
inline constexpr int32_t qePFmaxUrlAlternatives = 32;
// How many of count URLs to enter; past the bound, a parser error names the
// field's function once.
int32_t qePFurlAlternatives(const char *function, int32_t count);
// *url = the "file:" URL of a local path (a text of the calling instance,
// valid until its next path conversion): 0; -1 (*url null) for a null or
// relative path.
int qePFabs2UrlFileName(const char **url, const char *path);
