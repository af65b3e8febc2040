// qewwwurl.cpp: media kinds, URL schemes, resolution and the preparation of
// fetched files.
#include "qewwwurl.h"

#include "decompress.h"
#include "frontend.h"
#include "imgconv.h"
#include "insttext.h"
#include "madefile.h"
#include "message.h"
#include "msgtable.h"
#include "qelocal.h"
#include "tempfile.h"
#include "urlhash.h"
#include "world.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

// ---- tables ----

// Extensions that give a kind.
struct QeExtension {
    const char *extension; // without its '.'
    int kind;              // the media kind it gives
};
const QeExtension extensions[] = {
    {"bmp", 0},  {"ras", 1},  {"avi", 2},    {"wav", 3},  {"wrl", 4}, {"tcl", 5},
    {"wkn", 6},  {"jpeg", 7}, {"jpe", 7},    {"jpg", 7},  {"gif", 8}, {"gz", 9},
    {"lzh", 10}, {"mod", 11}, {"class", 12}, {"txt", 13},
};

// The MIME table: a lookup by name takes the first pair, so "text/plain" is 13;
// kind 9 reaches it only as its second name.
struct QeMimePair {
    int kind;         // media kind
    const char *name; // MIME name; null in the end pair
};
const QeMimePair mimePairs[] = {
    {0, "image/x-MS-bmp"},
    {1, "image/x-cmu-raster"},
    {2, "video/x-msvideo"},
    {3, "audio/x-wav"},
    {4, "x-world/x-vrml"},
    {5, "application/x-tcl"},
    {6, "application/x-kinemation"},
    {7, "image/jpeg"},
    {8, "image/gif"},
    {9, "application/x-gzip"},
    {10, "application/x-lha"},
    {11, "audio/x-mod"},
    {12, "application/x-java"},
    {12, "application/octet-stream"},
    {12, "application/java"},
    {13, "text/plain"},
    {9, "text/plain"},
    {14, nullptr},
};
const int mimePairCount = sizeof mimePairs / sizeof mimePairs[0];

// Extensions files of a kind are given, by kind (0-14).
const char *const kindExtensions[] = {".bmp", "", ".avi", ".wav", ".wrl",   ".tcl", ".wkn", ".jpg",
                                      ".gif", "", "",     ".mod", ".class", ".txt", ""};

// The schemes with a code of their own.
struct QeScheme {
    const char *name; // without its ':'
    int protocol;     // its code
};
const QeScheme schemes[] = {
    {"file", QE_PROTO_FILE}, {"http", QE_PROTO_HTTP}, {"dizoza", QE_PROTO_DIZOZA}};

// The kind of an extension of length bytes; 14 when unknown.
int kindOfExtension(const char *ext, size_t length, bool ignoreCase) {
    for (const QeExtension &e : extensions) {
        if (std::strlen(e.extension) != length) continue;
        if (ignoreCase ? strncasecmp(e.extension, ext, length) == 0
                       : std::strncmp(e.extension, ext, length) == 0)
            return e.kind;
    }
    return QE_MIME_UNKNOWN;
}

// ---- resolution ----

bool isDriveAt(const std::string &s, size_t p) {
    return p + 2 <= s.size() && std::isalpha(static_cast<unsigned char>(s[p])) &&
           (s[p + 1] == '|' || s[p + 1] == ':') && (p + 2 == s.size() || s[p + 2] == '/');
}

// The length of url's root (qewwwurl.h); 0 for a URL without scheme.
size_t rootLength(const std::string &url) {
    const size_t scheme = qeUrlSchemeLength(url.c_str());
    if (scheme == 0) return 0;
    size_t p = scheme + 1;
    if (url.compare(p, 2, "//") == 0) {
        p = url.find('/', p + 2);
        if (p == std::string::npos) return url.size();
    }
    if (qeGetUrlProtocol(url.c_str()) == QE_PROTO_FILE && p < url.size() && url[p] == '/' &&
        isDriveAt(url, p + 1))
        p += 3;
    return p;
}

void normalizePath(std::string &s, size_t start) {
    for (size_t i = start; (i = s.find('/', i)) != std::string::npos;) {
        if (s.compare(i, 3, "/./") == 0) {
            s.erase(i, 2);
        } else if (s.compare(i, 4, "/../") == 0) {
            if (i == start) break; // nothing above the root
            size_t k = s.rfind('/', i - 1);
            if (k == std::string::npos || k < start) {
                s.erase(start, i + 4 - start); // the first segment of a relative URL
                i = start;
            } else {
                s.erase(k, i + 3 - k);
                i = k;
            }
        } else {
            ++i;
        }
    }
}

// Removes the "./" and "../" steps of the URL's path; its query and fragment
// are data, not steps, and stay as they are.
void normalize(std::string &s) {
    const size_t start = rootLength(s);
    const size_t tailAt = s.find_first_of("?#", start);
    std::string tail = tailAt == std::string::npos ? "" : s.substr(tailAt);
    if (tailAt != std::string::npos) s.erase(tailAt);
    normalizePath(s, start);
    s += tail;
}

const char *anchorResult(std::string text) {
    return qeSetInstanceText(qeGetCurrentInstance(), QE_TEXT_ANCHOR, std::move(text));
}

const char *resolutionFails(const char *base, const char *url) {
    qeLogWarning("qeDdeParseAnchor: %s",
                 qeFormat("absolute : %s, relative : %s\n", base, url).c_str());
    return nullptr;
}

// The URL without its query and fragment: a '/' in them is no step of its path.
std::string pathOf(const char *url) {
    std::string s = url;
    const size_t cut = s.find_first_of("?#", rootLength(s));
    if (cut != std::string::npos) s.erase(cut);
    return s;
}

// A relative url without leading '/' against base: its "../" steps climb from
// the base's last segment; false when they climb above the root.
bool resolveRelative(const std::string &base, const char *url, std::string *out) {
    while (std::strncmp(url, "./", 2) == 0)
        url += 2;
    int steps = 0;
    for (; std::strncmp(url, "../", 3) == 0; url += 3)
        ++steps;
    const size_t root = rootLength(base);
    if (root == base.size() && root > 0) { // "http://host": the root is the folder
        *out = base + "/" + url;
        return steps == 0;
    }
    size_t end = base.size();
    for (;;) {
        size_t slash = end ? base.rfind('/', end - 1) : std::string::npos;
        if (slash == std::string::npos || slash < root) return false;
        if (steps == 0) {
            *out = base.substr(0, slash + 1) + url;
            return true;
        }
        --steps;
        end = slash;
    }
}

// ---- preparing a fetched file ----

bool nonEmptyFile(const char *file) {
    struct stat st {};
    return stat(file, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// Only a regular file is looked into: opening a pipe without a writer waits
// for ever.
bool startsWithGzipMagic(const char *file) {
    unsigned char head[2] = {0, 0};
    if (!nonEmptyFile(file)) return false;
    FILE *f = std::fopen(file, "rb");
    if (!f) return false;
    size_t n = std::fread(head, 1, 2, f);
    std::fclose(f);
    return n == 2 && head[0] == 0x1F && (head[1] == 0x8B || head[1] == 0x9E);
}

// The mask of a BMP name: its final ".bmp" (any case) made "_@m@_.bmp"; "" for none.
std::string maskNameOf(const std::string &bmp) {
    if (bmp.size() <= 4 || strcasecmp(bmp.c_str() + bmp.size() - 4, ".bmp") != 0) return "";
    std::string mask = bmp.substr(0, bmp.size() - 4) + "_@m@_.bmp";
    return mask.size() < 260 ? mask : "";
}

// Remembers in the current world's cache that the BMP's mask is mask.
void enterMask(const std::string &bmp, const std::string &mask) {
    QeWorld *world = qeGetCurrentWorld();
    QeUrlHash *entry = world ? qeNewUrlHashEntry(world->urlHash, bmp.c_str(), mask.c_str(),
                                                 QE_MIME_BMP, QE_URL_NO_BASE)
                             : nullptr;
    if (!entry || !entry->localFilename || mask != entry->localFilename)
        qeDeleteMadeFile(mask.c_str()); // nobody would find it, nobody would delete it
}

int convertJpeg(const char *source, const std::string &bmp) {
    return qeJpg2Bmp(source, bmp.c_str(), 0, &QE_TEXTURE_JPG_OPTIONS);
}

int convertGif(const char *source, const std::string &bmp) {
    std::string mask = maskNameOf(bmp);
    int transparent = 0;
    int status =
        qeGif2Bmp(source, bmp.c_str(), mask.empty() ? nullptr : mask.c_str(), &transparent);
    if (status == 0 && transparent == 1 && !mask.empty()) {
        qeMarkMadeFile(mask.c_str());
        enterMask(bmp, mask);
    }
    return status;
}

// Converts a JPEG or GIF into a BMP, an AVI into a movie strip, named into
// *bmp: 0 or -1. The source goes
// when the caller handed it over (delete flag 1) or the system made it.
int convertImage(int deleteFlag, const char *source, int kind, std::string *bmp) {
    if (!qeMakeFilenameFromMime(deleteFlag, source, bmp, QE_MIME_BMP) || !nonEmptyFile(source)) {
        qeDeleteMadeFile(source); // an empty unpacked copy is of no use either
        return -1;
    }
    qeMarkMadeFile(bmp->c_str());
    int status = kind == QE_MIME_JPEG  ? convertJpeg(source, *bmp)
                 : kind == QE_MIME_AVI ? qeAvi2Bmp(source, bmp->c_str())
                                       : convertGif(source, *bmp);
    if (deleteFlag == 1)
        qeRemoveOwnedFile(source);
    else
        qeDeleteMadeFile(source); // only an unpacked copy is ours; a user's image stays
    if (status != 0) {
        qeDeleteMadeFile(bmp->c_str());
        return -1;
    }
    return 0;
}

// The kinds that become BMP files; a movie becomes a strip of its frames.
bool isImage(int kind) {
    return kind == QE_MIME_JPEG || kind == QE_MIME_GIF || kind == QE_MIME_AVI;
}

// The prepared name of file into *prepared: 0 or -1.
int prepare(int deleteFlag, const char *file, std::string *prepared) {
    int kind = qeGetMimeTypeFromExtension(file);
    if (kind != QE_MIME_GZIP && !startsWithGzipMagic(file)) {
        *prepared = file;
        return isImage(kind) ? convertImage(deleteFlag, file, kind, prepared) : 0;
    }
    std::string unpacked;
    // A gzip file without an inner extension is taken for a world, the common case.
    if (Decompress(deleteFlag, qeGetFrameHwnd(), file, &unpacked, QE_MIME_WRL) != 0) return -1;
    if (deleteFlag == 1) qeRemoveOwnedFile(file);
    int inner = qeGetMimeTypeFromExtension(unpacked.c_str());
    *prepared = unpacked;
    if (!isImage(inner)) return 0;
    if (unpacked.size() > 255) {
        qeGFmessageBox(__LINE__, __FILE__, 1, 7);
        qeDeleteMadeFile(unpacked.c_str());
        return -1;
    }
    return convertImage(deleteFlag, unpacked.c_str(), inner, prepared);
}

std::atomic<int> nameCounter{0}; // numbers the names made in "tmp/", from 0

} // namespace

int qeGetMimeTypeFromExtension(const char *name) {
    if (!name) return QE_MIME_UNKNOWN;
    size_t end = std::strlen(name);
    for (size_t i = end; i-- > 1;) {
        if (name[i] != '.') continue;
        int kind = kindOfExtension(name + i + 1, end - i - 1, true);
        if (kind != QE_MIME_UNKNOWN) return kind;
        end = i;
    }
    return QE_MIME_UNKNOWN;
}

int qeGetInnerMimeType(const char *name) {
    const char *last = name ? std::strrchr(name, '.') : nullptr;
    if (!last || last == name) return QE_MIME_UNKNOWN;
    const char *inner = last;
    while (inner > name + 1 && inner[-1] != '.')
        --inner;
    if (inner <= name + 1) return QE_MIME_UNKNOWN;
    int kind = kindOfExtension(inner, static_cast<size_t>(last - inner), false);
    return kind == QE_MIME_LZH || kind == QE_MIME_MOD ? QE_MIME_UNKNOWN : kind;
}

const char *qeGetMimeNameFromExtension(const char *name, int *cursor) {
    int start = cursor ? *cursor : 0;
    if (start < 0 || start >= mimePairCount) return nullptr;
    int kind = qeGetMimeTypeFromExtension(name);
    for (int p = start; p < mimePairCount; ++p) {
        if (mimePairs[p].kind == kind && mimePairs[p].name) {
            if (cursor) *cursor = p + 1;
            return mimePairs[p].name;
        }
    }
    return nullptr;
}

const char *qeGetMimeName(const char *name) {
    return qeGetMimeNameFromExtension(name, nullptr);
}

int qeGetMimeTypeFromMimeName(const char *mimeName) {
    if (!mimeName) return QE_MIME_UNKNOWN;
    for (const QeMimePair &p : mimePairs)
        if (p.name && std::strcmp(p.name, mimeName) == 0) return p.kind;
    return QE_MIME_UNKNOWN;
}

const char *qeGetExtensionOfMimeType(int kind) {
    return kind >= 0 && kind <= QE_MIME_UNKNOWN ? kindExtensions[kind] : "";
}

size_t qeUrlSchemeLength(const char *url) {
    if (!url || !std::isalpha(static_cast<unsigned char>(url[0]))) return 0;
    size_t n = 1;
    while (std::isalnum(static_cast<unsigned char>(url[n])) || url[n] == '+' || url[n] == '-' ||
           url[n] == '.')
        ++n;
    return url[n] == ':' ? n : 0;
}

int qeGetUrlProtocol(const char *url) {
    const size_t length = qeUrlSchemeLength(url);
    if (length == 0) return QE_PROTO_RELATIVE;
    for (const QeScheme &s : schemes)
        if (std::strlen(s.name) == length && strncasecmp(s.name, url, length) == 0)
            return s.protocol;
    return QE_PROTO_OTHER;
}

const char *qeDdeParseAnchor(const char *base, const char *url) {
    if (!url) return resolutionFails(base ? base : "", "");
    std::string result;
    if (qeGetUrlProtocol(url) != QE_PROTO_RELATIVE) {
        result = url;
    } else if (!base || !*base) {
        return anchorResult(url); // nothing to resolve against: as it is
    } else if (url[0] == '/') {
        size_t root = rootLength(base);
        if (root == 0) return resolutionFails(base, url);
        result = std::string(base, root) + url;
    } else if (!resolveRelative(pathOf(base), url, &result)) {
        return resolutionFails(base, url);
    }
    normalize(result);
    return anchorResult(std::move(result));
}

char *qeNormalizeUrl(char *url) {
    if (!url) return url;
    std::string s = url;
    normalize(s);
    std::memcpy(url, s.c_str(), s.size() + 1); // never longer than before
    return url;
}

int qePreProcessFile(int deleteFlag, const char *file, char *out, size_t size) {
    if (!file || !out || size == 0) return -1;
    out[0] = '\0';
    std::string prepared;
    if (prepare(deleteFlag, file, &prepared) != 0) return -1;
    if (prepared.size() >= size) {
        qeLogWarning("qePreProcessFile : '%s' is longer than %d characters.", prepared.c_str(),
                     static_cast<int>(size) - 1);
        if (prepared != file) qeDeleteMadeFile(prepared.c_str());
        return -1;
    }
    std::memcpy(out, prepared.c_str(), prepared.size() + 1);
    return 0;
}

const char *qeMakeFilenameFromMime(int deleteFlag, const char *source, std::string *out, int kind) {
    out->clear();
    std::string name = source ? source : "";
    if (deleteFlag != 1) {
        std::string folder;
        if (qeMFmakeOwnTempDir(&folder) != 0) {
            qeFatalError("qeMakeFilenameFromMime: qeMFgetTzDirName failed");
            return nullptr;
        }
        name = folder + std::to_string(nameCounter++) + name.substr(name.rfind('/') + 1);
    }
    // Cut in the last component only: a dot folder ("~/.cache") is not an extension.
    size_t component = name.rfind('/') + 1;
    size_t dot = name.find('.', component + 1);
    if (dot != std::string::npos) name.erase(dot);
    *out = name + qeGetExtensionOfMimeType(kind);
    return out->c_str();
}

void qeSetCurrentWorldUrl(const char *url) {
    QeInstance *inst = qeGetCurrentInstance();
    if (inst) qeSetInstanceText(inst, QE_TEXT_WORLD_URL, url ? url : "");
}

const char *qeGetCurrentWorldUrl() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst ? qeGetInstanceText(inst, QE_TEXT_WORLD_URL) : nullptr;
}
