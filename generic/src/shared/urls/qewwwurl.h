// qewwwurl.h: the road from a URL to a local file: media kinds by extension
// and MIME name, URL schemes, resolving a relative URL against a base,
// normalising, and preparing a fetched file (gzip files are unpacked, GIF and
// JPEG images turned into BMP files, everything else used as it is).
//
// Schemes are compared without regard to case. A URL's "root" is what a URL
// beginning with '/' keeps of its base: the scheme and host ("http://host",
// "file://"), and for a "file:" URL of a drive its drive ("file:///C|"). ".."
// steps never climb above the root.
//
// Resolved URLs are handed back as the calling instance's anchor result
// (insttext.h): valid until the next resolution in the same instance.
#pragma once

#include <cstddef>
#include <string>

// Media kinds: the MIME code of every URL cache entry.
enum QeMimeKind {
    QE_MIME_BMP = 0,
    QE_MIME_RAS = 1,
    QE_MIME_AVI = 2,
    QE_MIME_WAV = 3,
    QE_MIME_WRL = 4,
    QE_MIME_TCL = 5,
    QE_MIME_WKN = 6,
    QE_MIME_JPEG = 7,
    QE_MIME_GIF = 8,
    QE_MIME_GZIP = 9,
    QE_MIME_LZH = 10,
    QE_MIME_MOD = 11,
    QE_MIME_CLASS = 12,
    QE_MIME_TXT = 13,
    QE_MIME_UNKNOWN = 14,
};

// URL schemes.
enum QeUrlProtocol {
    QE_PROTO_FILE = 0,     // "file:"
    QE_PROTO_HTTP = 1,     // "http:"
    QE_PROTO_DIZOZA = 2,   // "dizoza:", the system's own scheme
    QE_PROTO_OTHER = 3,    // any other scheme before the first ':' (a drive "C:" too)
    QE_PROTO_RELATIVE = 4, // no scheme: no ':', or text before it that is none ("a/b:c")
};

// The kind of name by extension: from the last '.' leftwards (never the first
// character), the first extension known (case ignored) wins, so "x.wrl.bak"
// is a world; 14 when none is.
int qeGetMimeTypeFromExtension(const char *name);
// The kind of the extension before the last one, case-sensitive, for kinds
// 0-9 and 12-13 ("x.wrl.gz" gives 4); 14 when none.
int qeGetInnerMimeType(const char *name);
// The MIME name of name's kind. With a cursor (0-17) the search starts at that
// pair of the MIME table and the cursor moves past the pair found, so repeated
// calls list every name of the kind; null when there is none or the cursor is
// out of range.
const char *qeGetMimeNameFromExtension(const char *name, int *cursor);
const char *qeGetMimeName(const char *name);
// The kind of the first MIME table pair with that name (case-sensitive); 14 when none.
int qeGetMimeTypeFromMimeName(const char *mimeName);
// The extension files of kind get, with its '.' (".wrl"); "" for 1, 9, 10 and 14.
const char *qeGetExtensionOfMimeType(int kind);

// The length of url's scheme: the letter, then letters, digits, '+', '-' and
// '.', before its first ':'; 0 when it has none.
size_t qeUrlSchemeLength(const char *url);
// The scheme code of url (of its scheme before its first ':').
int qeGetUrlProtocol(const char *url);
// url resolved against base (null or "" for none): a URL with a scheme is
// only normalised; a relative one replaces the base's last segment, climbing
// one segment per leading "../"; one beginning with '/' goes after the base's
// root. Null after the warning "qeDdeParseAnchor: %s" ("absolute : %s,
// relative : %s\n") when the steps climb above the root or the base has no
// root for a '/' URL.
const char *qeDdeParseAnchor(const char *base, const char *url);
// Removes the steps "/./" and "/segment/../" in place, never above the root;
// returns url.
char *qeNormalizeUrl(char *url);

// Prepares the fetched file: 0 with the name of the file to use in out (size
// bytes), or -1. The delete flag 1 says that the caller hands the file over:
// it is deleted once it has been unpacked or converted, and converted images
// are named after it. Every file made here is marked as made (madefile.h);
// unpacked copies that only fed a conversion are deleted.
int qePreProcessFile(int deleteFlag, const char *file, char *out, size_t size);
// The name of a file of kind made from source: with the delete flag 1 the
// source's own name, else a new name in the installation's "tmp/" folder (a
// process-wide counter and the source's base name); the last path component
// is cut at its first '.' (after its first character) and the kind's
// extension appended. Null (fatal report) when the folder cannot be had.
const char *qeMakeFilenameFromMime(int deleteFlag, const char *source, std::string *out, int kind);

// The URL of the world being loaded in the calling instance; the getter gives
// null without an instance, the setter then does nothing.
void qeSetCurrentWorldUrl(const char *url);
const char *qeGetCurrentWorldUrl();
