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

// Fetches absUrl into a local file whose name goes to *localFile: 0, or -1.
typedef int (*QeUrlFetcher)(const char *absUrl, std::string *localFile);
// Registers the fetcher; null removes it.
void qeSetUrlFetcher(QeUrlFetcher fetcher);
// The fetcher in force, null when none.
QeUrlFetcher qeUrlFetcherInForce();

// The prepared local file of the entry's URL, setting the entry's kind (from
// the URL, then from the prepared file's name); null when it cannot be had.
// The text is the calling instance's work-file result.
const char *qePluginGetLocalFile(QeUrlHash *entry);
