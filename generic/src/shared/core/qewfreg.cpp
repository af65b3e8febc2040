// qewfreg.cpp: the system's key of the key store and its path notation.
#include "qewfreg.h"

#include "message.h"
#include "qealloc.h"
#include "registry.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string keyOf(const std::string &section) {
    return std::string("Software\\Dazu\\") + "Vereze Rerudez" + "\\" + section;
}

// The bytes a value counts as: a text's padding after its zero is left out.
size_t dataLength(const QeRegValue &value) {
    // Only a text can have padding: "ab" stored with three zeros counts as 3 bytes, while other
    // types count in full.
    if (value.type != REG_SZ) return value.data.size();
    const void *zero = std::memchr(value.data.data(), 0, value.data.size());
    return zero ? size_t(static_cast<const unsigned char *>(zero) - value.data.data()) + 1
                : value.data.size();
}

// A new copy of text (qeMalloc), null without memory.
char *copyOf(const std::string &text) {
    char *s = static_cast<char *>(qeMalloc(text.size() + 1));
    if (s) std::memcpy(s, text.c_str(), text.size() + 1);
    return s;
}

// The path split at its last backslash; false without one.
bool split(const char *path, std::string *key, std::string *name) {
    // "A\\B\\C" gives key "A\\B" and name "C". Without a backslash both outputs stay untouched.
    const char *slash = path ? std::strrchr(path, '\\') : nullptr;
    if (!slash) return false;
    *key = std::string(path, size_t(slash - path));
    *name = slash + 1;
    return true;
}

// The one text value of the path: 0 with a list of it, or -1.
int readOne(const std::string &key, const std::string &name, char ***list, int *count) {
    QeRegKeyInfo info;
    if (qeRegEnumValues(keyOf(key).c_str(), &info) != 0) return -1;
    // The extra byte leaves room for a terminating zero when the longest value was stored without
    // one.
    const size_t size = size_t(info.longestData) + 1;
    char *text = static_cast<char *>(qeMalloc(size));
    if (!text) return -1;
    auto **l = static_cast<char **>(qeMalloc(2 * sizeof(char *)));
    // The outputs are set only after this succeeds, so on failure qeWFregGetValues can go on to
    // listNames with them still null and 0.
    if (!l || qeWFregGetValue(key.c_str(), name.c_str(), text, size, REG_SZ) != 0) {
        qeFree(text);
        qeFree(l);
        return -1;
    }
    l[0] = text;
    l[1] = nullptr;
    *list = l;
    *count = 1;
    return 0;
}

// The value names of the sub-key the whole path names.
int listNames(const char *path, char ***list, int *count) {
    QeRegKeyInfo info;
    if (qeRegEnumValues(keyOf(path).c_str(), &info) != 0) return -1;
    *count = int(info.values.size());
    // An existing key without values is a success: the count is 0 and the list stays null, as the
    // caller set it.
    if (info.values.empty()) return 0;
    auto **l = static_cast<char **>(qeMalloc((info.values.size() + 1) * sizeof(char *)));
    if (!l) return -1;
    for (size_t i = 0; i < info.values.size(); ++i) {
        l[i] = copyOf(info.values[i].first);
        if (!l[i]) {
            // The null ends the partial list here, so qeWFregFreeValues frees just the strings
            // copied so far.
            l[i] = nullptr;
            qeWFregFreeValues(l);
            return -1;
        }
    }
    l[info.values.size()] = nullptr;
    *list = l;
    return 0;
}

} // namespace

int qeWFregGetValue(const char *section, const char *name, void *buffer, size_t size,
                    unsigned type) {
    if (!section || !name || !buffer) return -1;
    QeRegKeyInfo info;
    if (qeRegEnumValues(keyOf(section).c_str(), &info) != 0) return -1;
    for (const auto &[n, value] : info.values) {
        // The check comes before the name comparison, so an overlong value also hides those listed
        // after it: if the second of three has 300 bytes, the first can still be read but the
        // third gives -1.
        if (dataLength(value) > QE_WFREG_MAX_DATA) return -1; // the listing stops at it
        if (n != name) continue;
        const size_t copied = value.data.size() < size ? value.data.size() : size;
        // Zeroing first terminates a shorter text that was stored without its zero, and leaves no
        // old bytes behind it.
        std::memset(buffer, 0, size);
        if (copied) std::memcpy(buffer, value.data.data(), copied);
        // A text cut off by a small buffer fails here, after the buffer has been overwritten.
        if (type == REG_SZ && !std::memchr(buffer, 0, size)) return -1; // would be unterminated
        return 0;
    }
    return -1;
}

int qeWFregSetValue(const char *section, const char *name, const void *data, size_t size,
                    unsigned type) {
    if (!section || !name || (!data && size)) return -1;
    std::string key = keyOf(section);
    if (qeRegCreateKey(key.c_str()) != 0) {
        qeLogWarning("qeWFregSetValue: CreateKey failure");
        return -1;
    }
    // The size is checked before the cast, which would otherwise wrap: 2^32 + 5 would store 5
    // bytes.
    if (size > UINT32_MAX ||
        qeRegSetValue(key.c_str(), name, type, data, static_cast<uint32_t>(size)) != 0) {
        qeLogWarning("qeWFregSetValue: RegSetValueEx failure");
        return -1;
    }
    return 0;
}

int qeWFregGetValues(const char *path, char ***list, int *count) {
    std::string key, name;
    if (!list || !count || !split(path, &key, &name)) return -1;
    *list = nullptr;
    *count = 0;
    // A value wins over a sub-key of the same path. Any failure to read it, an overlong value
    // included, falls through to the sub-key.
    if (readOne(key, name, list, count) == 0) return 0;
    return listNames(path, list, count);
}

void qeWFregFreeValues(char **list) {
    if (!list) return;
    // The null entry is the only mark of the end, so every list built here must carry one.
    for (char **s = list; *s; ++s)
        qeFree(*s);
    qeFree(list);
}

int qeWFregSetString(const char *path, const char *string) {
    std::string key, name;
    if (!string || !split(path, &key, &name)) return -1;
    // The zero is stored and counts towards QE_WFREG_MAX_DATA, so 255 characters are the longest
    // text that can be read back.
    return qeWFregSetValue(key.c_str(), name.c_str(), string, std::strlen(string) + 1, REG_SZ);
}
