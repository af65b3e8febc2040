// localfile.h: bringing a cache entry's URL to a prepared local file.
//
// A "file:" URL names its local file directly, for a world that came from a
// local file; one named by a world (or a document on the way to it) that came
// from the network is refused with a log line, as a browser refuses a page
// from the network the user's files. Any other URL is fetched by the
// fetcher the plug-in host registers (it downloads the URL and names the
// downloaded file, blocking the calling worker thread); without one such URLs
// cannot be had. Downloads are the system's own files: they are marked as
// made and handed to qePreProcessFile to be unpacked or converted.
#pragma once

#include <string>

struct QeUrlHash;
struct QeWorld;

// Fetches absUrl into a local file whose name goes to *localFile: 0, or -1.
typedef int (*QeUrlFetcher)(const char *absUrl, std::string *localFile);
// Registers the fetcher; null removes it.
void qeSetUrlFetcher(QeUrlFetcher fetcher);
// The fetcher in force, null when none.
QeUrlFetcher qeUrlFetcherInForce();

// Whether absUrl (absolute) lies in the folder of the world's own file, or
// below: for a "file:" URL, its decoded path taken step by step ("%2e%2e"
// is a step up too); for another URL, its text. 0 when the world has no URL,
// or when one is a "file:" URL and the other not.
int qeUrlInWorldFolder(const QeWorld *world, const char *absUrl);
// Whether a shared-world server of the world may name absUrl (absolute): the
// server is a source from the network, so a "file:" URL only inside the
// world's folder (where a world from a local file keeps its avatars), any
// other URL as it is (the network origin rule of the cache holds for it).
int qeServerMayName(const QeWorld *world, const char *absUrl);

// The prepared local file of the entry's URL, setting the entry's kind (from
// the URL, then from the prepared file's name); null when it cannot be had.
// The text is the calling instance's work-file result.
const char *qePluginGetLocalFile(QeUrlHash *entry);
