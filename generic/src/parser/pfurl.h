// pfurl.h: the url-hash stack of the files being parsed, whose top is the base
// of the relative URLs a file names, and the cache entries of the URLs named
// by the file being parsed.
//
// Each parse pushes its file's cache entry and pops it at the end; a caller
// that reads a file on behalf of another base locks the stack on that base,
// and while it is locked the parse's own pushes and pops are ignored.
#pragma once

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

// The entry of url (null counts as "") in the current world's URL cache,
// resolved against the file being parsed (the top of the stack); its local
// file is fetched when first asked for. Null with "qeWwwLoadFile( ) failed."
// when it cannot be made (no current world, a URL that does not resolve).
QeUrlHash *qePFwwwLoadFile(const char *url);
// *url = the "file:" URL of a local path (a text of the calling instance,
// valid until its next path conversion): 0; -1 (*url null) for a null or
// relative path.
int qePFabs2UrlFileName(const char **url, const char *path);
