// urlfetch.cpp: local files, "file:" URLs and downloads with libcurl.
#include "urlfetch.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A transfer in the background: its thread writes the file and keeps the
// bytes for the caller, who takes them with the end.
struct HostDownload {
    std::string url;                    // what is fetched
    std::string file;                   // the temporary file it goes into
    FILE *out = nullptr;                // that file, open while the transfer runs
    CURLM *multi = nullptr;             // drives the transfer; woken by a cancel
    std::atomic<bool> cancelled{false}; // asked to stop
    std::mutex lock;                    // guards arrived, over and result
    std::string arrived;                // bytes not taken yet
    bool over = false;                  // the transfer ended
    HostFetch result;                   // how it ended
    bool handedOver = false;            // the caller took result, its file with it
    std::thread worker;                 // runs the transfer
};

namespace {

enum {
    CONNECT_TIMEOUT_S = 10, // a server that does not answer at all
    STALL_TIME_S = 30,      // a download that stops moving
    MAX_REDIRECTS = 10,
    POLL_MS = 100, // the longest a transfer waits before it looks at a cancel again
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes valid %XX escapes except %00; the rest stays as it is.
std::string percentDecode(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        int hi = s[i] == '%' && i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
        int lo = hi >= 0 && i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
        if (hi < 0 || lo < 0 || hi * 16 + lo == 0) {
            out += s[i];
            continue;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Characters a path keeps in a URL as they are.
bool plainInUrl(unsigned char c) {
    return std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c) != nullptr;
}

std::string escapeForUrl(const std::string &path) {
    std::string out;
    char hex[4];
    for (unsigned char c : path) {
        if (plainInUrl(c)) {
            out += static_cast<char>(c);
            continue;
        }
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
    }
    return out;
}

// Checks that path is a regular file this process can read; *why tells why not.
bool readableFile(const std::string &path, std::string *why) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && access(path.c_str(), R_OK) != 0)) {
        *why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        return false;
    }
    return true;
}

// "file:" then the path: "file:///p", "file://localhost/p" and "file:/p".
HostFetch fetchFile(const std::string &url) {
    HostFetch f;
    std::string rest = url.substr(5);
    if (rest.rfind("//", 0) == 0) {
        size_t slash = rest.find('/', 2);
        std::string host =
            rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && host != "localhost") {
            f.error = "cannot open '" + url + "': files of other hosts are not reachable";
            return f;
        }
        rest = slash == std::string::npos ? "" : rest.substr(slash);
    }
    size_t cut = rest.find_first_of("?#");
    if (cut != std::string::npos) rest.erase(cut);
    std::string path = percentDecode(rest);
    if (path.empty() || path[0] != '/') {
        f.error = "cannot open '" + url + "': not an absolute file URL";
        return f;
    }
    std::string why;
    if (!readableFile(path, &why)) {
        f.error = "cannot open '" + url + "': " + why;
        return f;
    }
    f.ok = true;
    f.file = path;
    return f;
}

enum { NAME_KEPT = 64 }; // characters of the URL's file name a download keeps, from its end

// The name of the URL's last path step as a download's file keeps it
// ("tex.jpg.gz"), for the unpacker and the converters, which know a file's
// kind by all of its extensions and not only the last: characters other
// than letters, digits and ".-_~" become '-', and a long name keeps its end.
// "" when the step has no name.
std::string fileNameOf(const std::string &url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::string name = path.substr(path.rfind('/') + 1);
    if (name.size() > NAME_KEPT) name.erase(0, name.size() - NAME_KEPT);
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(".-_~", c)) c = '-';
    return name;
}

// The hosts not to reach through a proxy: the user's list, and always this machine.
std::string noProxyList() {
    const char *user = std::getenv("no_proxy");
    if (!user || !*user) user = std::getenv("NO_PROXY");
    std::string list = user && *user ? std::string(user) + "," : std::string();
    return list + "localhost,127.0.0.1,::1";
}

std::string tempFolder() {
    const char *t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// ---- the temporary files made and not yet removed ----

// One file of the list. A signal handler may walk the list at any moment and
// without a lock, so records are never freed or unlinked from it: one whose
// file was removed is marked so and taken again for a later file that fits.
struct TempRecord {
    std::atomic<bool> live{false}; // holds a file to remove; its path is set before
    TempRecord *next = nullptr;    // the record made before it, set before it is published
    size_t room = 0;               // bytes path has room for
    char *path = nullptr;          // the file's path, never freed
};

std::atomic<TempRecord *> tempRecords{nullptr}; // the last record made
std::mutex tempLock; // one holder or remover at a time (never the handler)

enum { TEMP_PATH_ROOM = 256 }; // the least a record is made for: a later file fits

// Notes a temporary file just made, for its removal.
void holdTemporary(const std::string &file) {
    std::lock_guard<std::mutex> hold(tempLock);
    TempRecord *r = tempRecords.load(std::memory_order_acquire);
    while (r && (r->live.load(std::memory_order_relaxed) || r->room <= file.size()))
        r = r->next;
    const bool made = r == nullptr;
    if (made) {
        r = new TempRecord;
        r->room = std::max<size_t>(file.size() + 1, TEMP_PATH_ROOM);
        r->path = new char[r->room];
        r->next = tempRecords.load(std::memory_order_relaxed);
    }
    std::memcpy(r->path, file.c_str(), file.size() + 1);
    r->live.store(true, std::memory_order_release);
    if (made) tempRecords.store(r, std::memory_order_release);
}

HostFetch fetchHttp(const std::string &url) {
    std::string error;
    HostDownload *d = hostStartDownload(url, &error);
    HostFetch f;
    if (!d) {
        f.error = error;
        return f;
    }
    d->worker.join(); // the caller waits for the whole file
    std::string data;
    hostTakeDownload(d, &data, &f);
    hostEndDownload(d);
    return f;
}

size_t writeArrived(char *data, size_t size, size_t count, void *user) {
    auto *d = static_cast<HostDownload *>(user);
    const size_t n = size * count;
    if (std::fwrite(data, 1, n, d->out) != n) return 0; // a write error ends the transfer
    std::lock_guard<std::mutex> hold(d->lock);
    d->arrived.append(data, n);
    return n;
}

// Between two polls libcurl asks whether to go on: not once cancelled.
int goOn(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<HostDownload *>(user)->cancelled ? 1 : 0;
}

// The transfer of d's URL into its file; reasons go to why.
void setUpTransfer(CURL *curl, HostDownload *d, char *why, const std::string &noProxy) {
    curl_easy_setopt(curl, CURLOPT_URL, d->url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeArrived);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, d);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, goOn);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, d);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, why);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(MAX_REDIRECTS));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(CONNECT_TIMEOUT_S));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(STALL_TIME_S));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
}

// Drives the transfer until it is over or cancelled; its result.
CURLcode transfer(HostDownload *d, CURL *curl) {
    curl_multi_add_handle(d->multi, curl);
    int running = 1;
    while (running && !d->cancelled) {
        if (curl_multi_perform(d->multi, &running) != CURLM_OK) break;
        if (running) curl_multi_poll(d->multi, nullptr, 0, POLL_MS, nullptr);
    }
    CURLcode rc = d->cancelled ? CURLE_ABORTED_BY_CALLBACK : CURLE_RECV_ERROR;
    int left = 0;
    while (CURLMsg *m = curl_multi_info_read(d->multi, &left))
        if (m->msg == CURLMSG_DONE && !d->cancelled) rc = m->data.result;
    curl_multi_remove_handle(d->multi, curl);
    return rc;
}

// The download's thread: the transfer, then how it ended.
void runDownload(HostDownload *d) {
    char why[CURL_ERROR_SIZE] = "";
    const std::string noProxy = noProxyList();
    CURL *curl = curl_easy_init();
    CURLcode rc = CURLE_FAILED_INIT;
    if (curl) {
        setUpTransfer(curl, d, why, noProxy);
        rc = transfer(d, curl);
        curl_easy_cleanup(curl);
    }
    const bool written = std::fclose(d->out) == 0;
    d->out = nullptr;
    HostFetch f;
    if (rc == CURLE_OK && written) {
        f.ok = true;
        f.file = d->file;
        f.temporary = true;
    } else {
        hostRemoveTemporary(d->file);
        f.error = "cannot fetch '" + d->url + "': " +
                  (d->cancelled             ? std::string("stopped")
                   : rc != CURLE_OK && *why ? std::string(why)
                   : rc != CURLE_OK         ? std::string(curl_easy_strerror(rc))
                                            : std::string("write error"));
    }
    std::lock_guard<std::mutex> hold(d->lock);
    d->result = f;
    d->over = true;
}

} // namespace

void hostFetchGlobalInit() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

void hostFetchGlobalTerm() {
    curl_global_cleanup();
}

std::string hostUrlScheme(const std::string &url) {
    size_t n = 0;
    while (n < url.size() && (std::isalnum(static_cast<unsigned char>(url[n])) || url[n] == '+' ||
                              url[n] == '-' || url[n] == '.'))
        ++n;
    if (n < 2 || n >= url.size() || url[n] != ':' ||
        !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    std::string s = url.substr(0, n);
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int hostIsDownload(const std::string &url) {
    const std::string scheme = hostUrlScheme(url);
    return scheme == "http" || scheme == "https" ? 1 : 0;
}

HostDownload *hostStartDownload(const std::string &url, std::string *error) {
    const std::string named = fileNameOf(url);
    const std::string suffix = named.empty() ? "" : "-" + named;
    std::string name = tempFolder() + "/vrhost-XXXXXX" + suffix;
    int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        *error = "cannot make a temporary file in " + tempFolder() + ": " + std::strerror(errno);
        return nullptr;
    }
    holdTemporary(name);
    FILE *out = fdopen(fd, "wb");
    CURLM *multi = out ? curl_multi_init() : nullptr;
    if (!multi) {
        out ? std::fclose(out) : close(fd);
        hostRemoveTemporary(name);
        *error = "cannot start a download of '" + url + "'";
        return nullptr;
    }
    auto *d = new HostDownload;
    d->url = url;
    d->file = name;
    d->out = out;
    d->multi = multi;
    d->worker = std::thread(runDownload, d);
    return d;
}

bool hostTakeDownload(HostDownload *d, std::string *data, HostFetch *result) {
    std::lock_guard<std::mutex> hold(d->lock);
    data->append(d->arrived);
    d->arrived.clear();
    if (d->over) *result = d->result;
    d->handedOver = d->over;
    return d->over;
}

void hostCancelDownload(HostDownload *d) {
    if (!d) return;
    d->cancelled = true;
    curl_multi_wakeup(d->multi); // out of its poll at once
}

void hostEndDownload(HostDownload *d) {
    if (!d) return;
    hostCancelDownload(d); // no matter once it is over
    if (d->worker.joinable()) d->worker.join();
    // A download that came whole while nobody looked: no caller knows its file.
    if (!d->handedOver && d->result.temporary) hostRemoveTemporary(d->result.file);
    curl_multi_cleanup(d->multi);
    delete d;
}

void hostRemoveTemporary(const std::string &file) {
    std::lock_guard<std::mutex> hold(tempLock);
    unlink(file.c_str());
    for (TempRecord *r = tempRecords.load(std::memory_order_acquire); r; r = r->next)
        if (r->live.load(std::memory_order_relaxed) && file == r->path) {
            r->live.store(false, std::memory_order_release);
            return;
        }
}

void hostRemoveTemporariesNow() {
    for (TempRecord *r = tempRecords.load(std::memory_order_acquire); r; r = r->next)
        if (r->live.load(std::memory_order_acquire)) unlink(r->path);
}

HostFetch hostFetchUrl(const std::string &url) {
    std::string scheme = hostUrlScheme(url);
    if (scheme == "file") return fetchFile(url);
    if (hostIsDownload(url)) return fetchHttp(url);
    HostFetch f;
    f.error = scheme.empty()
                  ? "cannot fetch '" + url + "': not an absolute URL"
                  : "cannot fetch '" + url + "': the scheme '" + scheme + "' is not supported";
    return f;
}

std::string hostUrlOfArgument(const std::string &arg, std::string *error) {
    if (!hostUrlScheme(arg).empty()) return arg;
    std::string why;
    if (!readableFile(arg, &why)) {
        *error = "cannot open '" + arg + "': " + why;
        return {};
    }
    char absolute[PATH_MAX];
    if (!realpath(arg.c_str(), absolute)) {
        *error = "cannot open '" + arg + "': " + std::strerror(errno);
        return {};
    }
    return "file://" + escapeForUrl(absolute);
}

namespace {

// The path of a URL without its "." and ".." segments, as a browser gives it
// (".." above the top stays at the top): "/a/b/../c" is "/a/c".
std::string withoutDotSegments(const std::string &path) {
    std::vector<std::string> kept;
    size_t at = path[0] == '/' ? 1 : 0;
    bool endsInFolder = false; // the last segment named a folder ("." or "..")
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string segment = path.substr(at, end - at);
        endsInFolder = segment == "." || segment == "..";
        if (segment == "..") {
            if (!kept.empty()) kept.pop_back();
        } else if (segment != ".") {
            kept.push_back(segment);
        }
        at = end + 1;
    }
    std::string out = path[0] == '/' ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i)
        out += (i ? "/" : "") + kept[i];
    if (endsInFolder && !kept.empty()) out += "/";
    return out;
}

// The URL with its path's dot segments taken out.
std::string normalised(const std::string &url, const std::string &scheme) {
    size_t start = scheme.size() + 1;
    if (url.compare(start, 2, "//") == 0) start = std::min(url.find('/', start + 2), url.size());
    const size_t end = std::min(url.find_first_of("?#", start), url.size());
    if (end == start) return url;
    return url.substr(0, start) + withoutDotSegments(url.substr(start, end - start)) +
           url.substr(end);
}

} // namespace

std::string hostResolveUrl(const std::string &base, const std::string &ref) {
    if (!hostUrlScheme(ref).empty() || base.empty()) return ref;
    std::string scheme = hostUrlScheme(base);
    if (ref.rfind("//", 0) == 0) return scheme + ":" + ref;
    std::string b = base.substr(0, base.find_first_of("?#"));
    if (!ref.empty() && ref[0] == '/') {
        // scheme://authority then the reference's own path.
        size_t start = scheme.size() + 1;
        if (b.compare(start, 2, "//") == 0) {
            size_t end = b.find('/', start + 2);
            return normalised(b.substr(0, end) + ref, scheme);
        }
        return normalised(scheme + ":" + ref, scheme);
    }
    size_t slash = b.rfind('/');
    return normalised((slash == std::string::npos ? b + "/" : b.substr(0, slash + 1)) + ref,
                      scheme);
}

std::string hostEscapeFileName(const std::string &path) {
    std::string out;
    for (char c : path)
        out += c == '%' ? std::string("%25") : std::string(1, c);
    return out;
}
