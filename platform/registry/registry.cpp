// registry.cpp: the key store file: reading, editing and replacing it whole.
#include "registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// One key of the store with its values in the order they were first set.
struct StoreKey {
    std::string name;                                       // the key's path
    std::vector<std::pair<std::string, QeRegValue>> values; // value name and value
};

// The whole store as read from its file.
struct Store {
    // Pointers from findKey point into this vector, so appending a key makes them invalid.
    std::vector<StoreKey> keys; // keys in file order
    bool damaged = false;       // a line could not be read: never write this store back
};

std::mutex storeLock;     // one reader-modifier-writer at a time within the process
std::string overridePath; // set by qeRegSetStorePath, "" for the default

// The store kept in memory (qeRegKeepInMemory).
struct MemoryStore {
    // While this is set, load reads the file at most once with success, and save changes only the
    // copy in memory.
    bool on = false;     // the file is read once and never written
    bool loaded = false; // the file was read into store
    Store store;         // the store with the changes made since
};
MemoryStore memory;

const char *const hexDigits = "0123456789ABCDEF";

// Characters that would break the line format: '%' starts an escape, a tab separates fields, '\n'
// ends a line, parseLine strips a trailing '\r', and a value name starting with '[' would be read
// as a key line.
bool mustEscape(char c) {
    return c == '%' || c == '\t' || c == '\n' || c == '\r' || c == '[';
}

// Writes each such character as '%' and two hexadecimal digits: a tab (0x09) becomes "%09" and '%'
// (0x25) becomes "%25", so unescape gets the exact name back.
std::string escape(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (mustEscape(c)) {
            auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hexDigits[b >> 4];
            out += hexDigits[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The value 0 to 15 of a hexadecimal digit in either case, or -1, which the callers take as a
// malformed line.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes escape; false for a '%' not followed by two hexadecimal digits.
bool unescape(const std::string &s, std::string *out) {
    out->clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            *out += s[i];
            continue;
        }
        // Past the end of the string the digit counts as -1, so a name cut off after '%' or after
        // one digit is refused without reading out of range.
        int hi = i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
        int lo = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::string hexOf(const std::vector<unsigned char> &data) {
    std::string out;
    for (unsigned char b : data) {
        out += hexDigits[b >> 4];
        out += hexDigits[b & 15];
    }
    return out;
}

// Reads pairs of digits, so an odd length is refused. Empty text is valid and gives a value
// without data, which is how hexOf writes one.
bool bytesOf(const std::string &hex, std::vector<unsigned char> *out) {
    if (hex.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

bool typeOf(const std::string &text, uint32_t *type) {
    // UINT32_MAX, 4294967295, has ten digits. With at most ten, v cannot overflow its 64 bits, and
    // the comparison below turns away what is too large, such as 9999999999.
    if (text.empty() || text.size() > 10) return false;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > UINT32_MAX) return false;
    *type = static_cast<uint32_t>(v);
    return true;
}

// A value line "name<TAB>type<TAB>hex"; false when it is not one.
bool parseValue(const std::string &line, std::string *name, QeRegValue *value) {
    // Exactly two tabs are expected, as escape leaves none inside a name. For
    // "Lang<TAB>1<TAB>6A61" t1 is 4 and t2 is 6, giving the name "Lang", type 1 and the bytes 0x6A
    // 0x61.
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos || line.find('\t', t2 + 1) != std::string::npos) return false;
    return unescape(line.substr(0, t1), name) &&
           typeOf(line.substr(t1 + 1, t2 - t1 - 1), &value->type) &&
           bytesOf(line.substr(t2 + 1), &value->data);
}

// Adds one line to the store. A line that cannot be read only marks the store as damaged, and
// reading goes on, so the readable keys can still be queried while save refuses to replace the
// file.
void parseLine(std::string line, Store *store) {
    // loadFile splits at '\n' alone, so a file with CR LF line ends leaves a '\r' here. A '\r'
    // belonging to a name is stored as "%0D" and is not touched.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return;
    if (line.front() == '[') {
        std::string name;
        if (line.back() != ']' || line.size() < 2 ||
            !unescape(line.substr(1, line.size() - 2), &name)) {
            store->damaged = true;
            return;
        }
        store->keys.push_back({name, {}});
        return;
    }
    std::string name;
    QeRegValue value;
    // A value belongs to the last key line above it, so a value line before the first key is
    // damage too.
    if (store->keys.empty() || !parseValue(line, &name, &value)) {
        store->damaged = true;
        return;
    }
    store->keys.back().values.emplace_back(name, value);
}

std::string homeFolder() {
    const char *home = std::getenv("HOME");
    if (home && *home) return home;
    struct passwd pw, *found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no entry, hence the test of found. The folder
    // name lies in buffer and is copied into the returned string before buffer goes away.
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && pw.pw_dir)
        return pw.pw_dir;
    return "";
}

std::string defaultStorePath() {
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    std::string config;
    if (xdg && xdg[0] == '/') { // the XDG rules ignore a relative value
        config = xdg;
    } else {
        std::string home = homeFolder();
        // With no home folder the path stays empty, which loadFile reports as a failure instead of
        // an empty store.
        if (home.empty()) return "";
        config = home + "/.config";
    }
    return config + "/vereze-rerudez/registry";
}

// Reads the store; a missing file is an empty store. False when the file
// exists but cannot be read, or no store path is known.
bool loadFile(const std::string &path, Store *store) {
    if (path.empty()) return false;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return errno == ENOENT;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line counts even without a newline at its end.
        if (end == std::string::npos) end = text.size();
        parseLine(text.substr(start, end - start), store);
        start = end + 1;
    }
    return ok;
}

// Gives the caller its own copy of the store, so edits take effect only through save. In memory
// mode the first successful read is kept; a failed one is not, and the next call tries the file
// again.
bool load(const std::string &path, Store *store) {
    if (memory.on && memory.loaded) {
        *store = memory.store;
        return true;
    }
    const bool ok = loadFile(path, store);
    if (memory.on && ok) {
        memory.store = *store;
        memory.loaded = true;
    }
    return ok;
}

// The inverse of parseLine: key lines in brackets, each followed by its value lines, with the
// order of both kept.
std::string render(const Store &store) {
    std::string out;
    for (const StoreKey &key : store.keys) {
        out += "[" + escape(key.name) + "]\n";
        for (const auto &[name, value] : key.values)
            out +=
                escape(name) + "\t" + std::to_string(value.type) + "\t" + hexOf(value.data) + "\n";
    }
    return out;
}

// Creates every missing folder of path's parent (mode 0700: the store is private).
bool makeParentFolders(const std::string &path) {
    // The search starts at 1 to skip the root's slash. For "/a/b/file" it makes "/a" and then
    // "/a/b"; the last part is never made, being the file itself.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string folder = path.substr(0, at);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// write may take only part of the data, so the loop goes on from what is done. An interrupted call
// is repeated, while a result of 0 counts as failure and keeps the loop from running forever.
bool writeAll(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces the store file by a temporary file holding the new contents, so
// that readers see either the old or the new store, never a part.
bool save(const std::string &path, const Store &store) {
    if (store.damaged) return false;
    if (memory.on) {
        memory.store = store;
        memory.loaded = true;
        return true;
    }
    if (!makeParentFolders(path)) return false;
    // The temporary file lies in the store's own folder because rename cannot move a file between
    // file systems. mkstemp replaces the X's in temp, so temp then holds the real name.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // The data is flushed before the rename, so that the store's name does not come to stand for
    // contents not yet on disk.
    bool ok = writeAll(fd, render(store)) && fsync(fd) == 0;
    // close stands first so that the descriptor is released even when writing failed.
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
}

StoreKey *findKey(Store &store, const char *key) {
    for (StoreKey &k : store.keys)
        if (k.name == key) return &k;
    return nullptr;
}

} // namespace

std::string qeRegStorePath() {
    std::lock_guard<std::mutex> hold(storeLock);
    return overridePath.empty() ? defaultStorePath() : overridePath;
}

void qeRegSetStorePath(const char *path) {
    std::lock_guard<std::mutex> hold(storeLock);
    overridePath = path ? path : "";
}

void qeRegKeepInMemory(int on) {
    std::lock_guard<std::mutex> hold(storeLock);
    // Switching either way drops the copy and the changes made in it; the next load reads the file
    // again.
    memory = MemoryStore{};
    memory.on = on != 0;
}

int qeRegKeyExists(const char *key) {
    if (!key) return 0;
    // qeRegStorePath takes storeLock itself, and a std::mutex cannot be locked twice by one
    // thread, so the path must be fetched before the lock below. The other functions keep the same
    // order.
    std::string path = qeRegStorePath();
    std::lock_guard<std::mutex> hold(storeLock);
    Store store;
    return load(path, &store) && findKey(store, key) ? 1 : 0;
}

int qeRegCreateKey(const char *key) {
    if (!key) return -1;
    std::string path = qeRegStorePath();
    std::lock_guard<std::mutex> hold(storeLock);
    Store store;
    // Damage is tested before the lookup, so a damaged store gives -1 even for a key it already
    // holds.
    if (!load(path, &store) || store.damaged) return -1;
    // An existing key is a success and keeps its values; nothing is written.
    if (findKey(store, key)) return 0;
    store.keys.push_back({key, {}});
    return save(path, store) ? 0 : -1;
}

// Returns 0 with the value copied to *out. A missing key, a missing value and an unreadable store
// all give -1 and leave *out as it was.
int qeRegQueryValue(const char *key, const char *name, QeRegValue *out) {
    if (!key || !name || !out) return -1;
    std::string path = qeRegStorePath();
    std::lock_guard<std::mutex> hold(storeLock);
    Store store;
    StoreKey *k = load(path, &store) ? findKey(store, key) : nullptr;
    if (!k) return -1;
    for (const auto &[n, value] : k->values) {
        if (n == name) {
            *out = value;
            return 0;
        }
    }
    return -1;
}

int qeRegSetValue(const char *key, const char *name, uint32_t type, const void *data,
                  uint32_t size) {
    // Null data is accepted with size 0 and stores an empty value.
    if (!key || !name || (!data && size)) return -1;
    std::string path = qeRegStorePath();
    std::lock_guard<std::mutex> hold(storeLock);
    Store store;
    StoreKey *k = load(path, &store) ? findKey(store, key) : nullptr;
    // The key must exist already; setting a value does not create it.
    if (!k) return -1;
    const auto *bytes = static_cast<const unsigned char *>(data);
    QeRegValue value{type, std::vector<unsigned char>(bytes, bytes + size)};
    bool replaced = false;
    // A replaced value keeps its place in the order; a new one goes to the end.
    for (auto &[n, v] : k->values) {
        if (n == name) {
            v = value;
            replaced = true;
            break;
        }
    }
    if (!replaced) k->values.emplace_back(name, value);
    return save(path, store) ? 0 : -1;
}

int qeRegEnumValues(const char *key, QeRegKeyInfo *out) {
    if (!key || !out) return -1;
    std::string path = qeRegStorePath();
    std::lock_guard<std::mutex> hold(storeLock);
    Store store;
    StoreKey *k = load(path, &store) ? findKey(store, key) : nullptr;
    if (!k) return -1;
    out->values = k->values;
    // Both lengths count bytes, names without a terminating null, and stay 0 for a key without
    // values.
    out->longestName = out->longestData = 0;
    for (const auto &[n, value] : k->values) {
        out->longestName = std::max(out->longestName, uint32_t(n.size()));
        out->longestData = std::max(out->longestData, uint32_t(value.data.size()));
    }
    return 0;
}
