// coreseam.cpp: the registration point of the core's URL services and the
// defaults that stand in for them.
#include "coreseam.h"

#include "frontend.h"
#include "message.h"
#include "qepath.h"
#include "qeplugin.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

int putString(const std::string &s, char *out, size_t size) {
    if (!out || size == 0) return -1;
    if (s.size() + 1 > size) {
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return 0;
}

// The scheme of url in lower case, "" when there is none. A single letter
// before the colon is a drive, not a scheme.
std::string schemeOf(const char *url) {
    if (!url) return {};
    size_t n = 0;
    while (std::isalnum(static_cast<unsigned char>(url[n])) || url[n] == '+' || url[n] == '-' ||
           url[n] == '.')
        ++n;
    if (url[n] != ':' || n < 2 || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    std::string s(url, n);
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int defaultProtocol(const char *url) {
    std::string s = schemeOf(url);
    if (s.empty()) return QE_PROTO_RELATIVE;
    if (s == "file") return QE_PROTO_FILE;
    if (s == "http") return QE_PROTO_HTTP;
    if (s == "dizoza") return QE_PROTO_DIZOZA;
    return QE_PROTO_OTHER;
}

int unknownMime(const char *) {
    return QE_MIME_UNKNOWN;
}

// "file:" then slashes: two are kept for four or more (a network path), none
// before a drive, else one (an absolute path of this system).
int defaultFileUrlToPath(const char *url, char *out, size_t size) {
    if (defaultProtocol(url) != QE_PROTO_FILE) return putString("", out, size), -1;
    const char *p = url + 5;
    size_t slashes = 0;
    while (p[slashes] == '/' || p[slashes] == '\\')
        ++slashes;
    std::string rest(std::strlen(p + slashes) + 1, '\0');
    qeUnescapeFileName(p + slashes, rest.data(), rest.size());
    rest.resize(std::strlen(rest.c_str()));
    for (char &c : rest)
        if (c == '|') c = ':';
    bool drive =
        rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':';
    std::string path = (slashes >= 4 ? "//" : drive ? "" : "/") + rest;
    return qePathToLocal(path.c_str(), out, size);
}

// "file://" and the path; '%' and '#' escaped so the URL reads back as the path.
int defaultPathToFileUrl(const char *path, char *out, size_t size) {
    if (!path || path[0] != '/') return putString("", out, size), -1;
    std::string url = "file://";
    for (const char *p = path; *p; ++p) {
        if (*p == '%')
            url += "%25";
        else if (*p == '#')
            url += "%23";
        else
            url += *p;
    }
    return putString(url, out, size);
}

// A URL with a scheme or an empty base is taken as it is; a relative one is
// put beside the base's last slash.
int defaultParseAnchor(const char *base, const char *url, char *out, size_t size) {
    if (!url) return putString("", out, size), -1;
    if (!base || !*base || defaultProtocol(url) != QE_PROTO_RELATIVE)
        return putString(url, out, size);
    std::string b(base);
    size_t slash = b.rfind('/');
    return putString((slash == std::string::npos ? "" : b.substr(0, slash + 1)) + url, out, size);
}

int defaultPreProcess(int, const char *file, char *out, size_t size) {
    if (!file) return putString("", out, size), -1;
    return putString(file, out, size);
}

struct NumberedText {
    int number;       // message number
    const char *text; // its English text, with one %s for the argument
};

const NumberedText numberedTexts[] = {
    {0, "Can not get the file of '%s'."},
};

int defaultMessageBox(unsigned style, int number, const char *arg) {
    std::string text = qeFormat("Message %d: %s", number, arg ? arg : "");
    for (const NumberedText &t : numberedTexts)
        if (t.number == number) text = qeFormat(t.text, arg ? arg : "");
    return qeMessageBox(qeGetFrameHwnd(), text.c_str(), "Vereze Rerudez Message", style);
}

const QeCoreServices defaults = {defaultProtocol,      unknownMime,        defaultFileUrlToPath,
                                 defaultPathToFileUrl, defaultParseAnchor, defaultPreProcess,
                                 defaultMessageBox};
QeCoreServices current = defaults;

} // namespace

void qeSetCoreServices(const QeCoreServices *s) {
    current = defaults;
    if (!s) return;
    if (s->getUrlProtocol) current.getUrlProtocol = s->getUrlProtocol;
    if (s->getMimeTypeFromExtension) current.getMimeTypeFromExtension = s->getMimeTypeFromExtension;
    if (s->fileUrlToPath) current.fileUrlToPath = s->fileUrlToPath;
    if (s->pathToFileUrl) current.pathToFileUrl = s->pathToFileUrl;
    if (s->parseAnchor) current.parseAnchor = s->parseAnchor;
    if (s->preProcessFile) current.preProcessFile = s->preProcessFile;
    if (s->messageBox) current.messageBox = s->messageBox;
}

const QeCoreServices &qeCore() {
    return current;
}
