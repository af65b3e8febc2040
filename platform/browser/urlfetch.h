// urlfetch.h: how the host brings a URL to a local file, as a browser would:
// a local path or "file:" URL is used where it lies, an "http:" or "https:"
// URL is downloaded with libcurl into a temporary file that the caller removes
// when done (hostRemoveTemporary; a process ending by a signal removes them
// all). Any failure comes back as a one-line reason, never as a hang:
// connections and stalled downloads time out. A download may also run in the
// background, on a thread of its own, while the caller takes the data as it
// comes and may stop it at any moment.
#pragma once

#include <string>

// The outcome of one fetch.
struct HostFetch {
    bool ok = false;        // the file is there
    std::string file;       // the local file holding the data
    bool temporary = false; // the file was made for this fetch (the caller removes it)
    std::string error;      // why it failed, one line
};

// Starts and ends libcurl for the program (once each, on the main thread).
void hostFetchGlobalInit();
void hostFetchGlobalTerm();

// Fetches an absolute URL ("file:", "http:", "https:").
HostFetch hostFetchUrl(const std::string &url);

// A download going on in the background (below).
struct HostDownload;

// 1 when url is fetched over the network ("http:", "https:"): a download.
int hostIsDownload(const std::string &url);
// Starts downloading an "http:" or "https:" URL into a temporary file on a
// thread of its own; null, with *error set, when it cannot start. The file's
// name ends with the URL's file name ("vrhost-XXXXXX-tex.jpg.gz"), each of
// its characters but letters, digits and ".-_~" made '-', so that the
// file's kind is known from it as from a local file's.
HostDownload *hostStartDownload(const std::string &url, std::string *error);
// Moves the bytes that arrived since the last call to *data. True once the
// transfer is over, *result then telling how it ended (its file, or why not).
bool hostTakeDownload(HostDownload *d, std::string *data, HostFetch *result);
// Asks the transfer to stop; any thread may ask. It ends at once, its file
// removed.
void hostCancelDownload(HostDownload *d);
// Stops the transfer unless it is over, waits for its thread and frees it. A
// file that holds the whole download stays when hostTakeDownload handed it
// over (the caller removes it); else it is removed.
void hostEndDownload(HostDownload *d);

// Removes a temporary file a fetch made (HostFetch::temporary), once the
// caller is done with it.
void hostRemoveTemporary(const std::string &file);
// Removes every temporary file made and not yet removed, downloads under way
// too, at once: for a process about to end by a signal. Safe in a signal
// handler (it takes no lock and allocates nothing), and at any moment while
// other threads fetch.
void hostRemoveTemporariesNow();

// The absolute URL of a command-line argument: a URL as it is, a local path as a
// "file:" URL of its absolute form; empty, with *error set, for a path that
// can't be opened.
std::string hostUrlOfArgument(const std::string &arg, std::string *error);

// ref resolved against the URL base (of the document that asked for it).
std::string hostResolveUrl(const std::string &base, const std::string &ref);

// A local path as a browser hands it to a plug-in: every '%' escaped as "%25",
// so that the plug-in's unescaping gives the path back.
std::string hostEscapeFileName(const std::string &path);

// The scheme of a URL in lower case ("http"), "" when it has none (a single
// letter before the colon is a drive, not a scheme).
std::string hostUrlScheme(const std::string &url);
