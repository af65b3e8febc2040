// coreseam.h: the core services the instance layer uses for URLs, local files
// and numbered messages, as a table the core registers.
//
// Until the core's URL services exist, small defaults stand in: they know the
// URL schemes, turn "file:" URLs into local paths and back, resolve nothing
// but plain relative names, prepare a file by using it as it is, and show a
// numbered message as a plain box. Registering a table with null members keeps
// the defaults of those members.
#pragma once

#include <cstddef>

enum {
    QE_PROTO_FILE = 0,     // "file:"
    QE_PROTO_HTTP = 1,     // "http:"
    QE_PROTO_DIZOZA = 2,   // "dizoza:", the shared-world scheme
    QE_PROTO_OTHER = 3,    // another scheme
    QE_PROTO_RELATIVE = 4, // no scheme
};

enum { QE_MIME_UNKNOWN = 14 }; // the media kind of a name whose extension isn't known

struct QeCoreServices {
    // The scheme of url, QE_PROTO_*.
    int (*getUrlProtocol)(const char *url);
    // The media kind of a file name by its extension.
    int (*getMimeTypeFromExtension)(const char *name);
    // The local path of a "file:" URL into out; 0 or -1.
    int (*fileUrlToPath)(const char *url, char *out, size_t size);
    // A "file:" URL for an absolute local path into out; 0 or -1.
    int (*pathToFileUrl)(const char *path, char *out, size_t size);
    // url resolved against base (may be empty) into out; 0 or -1.
    int (*parseAnchor)(const char *base, const char *url, char *out, size_t size);
    // Prepares a fetched file (unpacks, converts) and puts the name to use into
    // out; deleteSource is non-zero when the fetched file may be removed; 0 or -1.
    int (*preProcessFile)(int deleteSource, const char *file, char *out, size_t size);
    // Shows numbered message number with its argument in a box of that style;
    // the answer.
    int (*messageBox)(unsigned style, int number, const char *arg);
};

// Installs the core's services; null members (or a null table) keep the defaults.
void qeSetCoreServices(const QeCoreServices *services);
// The services in force.
const QeCoreServices &qeCore();
