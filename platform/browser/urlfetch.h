// urlfetch.h: how the host brings a URL to a local file, as a browser would:
// a local path or "file:" URL is used where it lies, an "http:" or "https:"
// URL is downloaded with libcurl into a temporary file that the caller removes
// when done. Any failure comes back as a one-line reason, never as a hang:
// connections and stalled downloads time out.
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
