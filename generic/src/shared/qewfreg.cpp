// qewfreg.cpp: the system's key of the key store.
#include "qewfreg.h"

#include "message.h"
#include "registry.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Reads and writes values of the key store under one fixed prefix, to which keyOf adds the
// section. Both functions turn a store failure into -1, but only writing creates the section's key
// first and logs what failed.
std::string keyOf(const char *section) {
    return std::string("Software\\Dazu\\") + "Vereze Rerudez" + "\\" + section;
}

} // namespace

int qeWFregGetValue(const char *section, const char *name, void *buffer, size_t size,
                    unsigned type) {
    if (!section || !name || !buffer) return -1;
    QeRegValue value;
    if (qeRegQueryValue(keyOf(section).c_str(), name, &value) != 0) return -1;
    // A longer value is cut to size and still answers 0; a shorter one is padded, so 2 stored
    // bytes in a 4-byte buffer are followed by 2 zeros.
    size_t n = value.data.size() < size ? value.data.size() : size;
    std::memset(buffer, 0, size);
    if (n) std::memcpy(buffer, value.data.data(), n);
    return 0;
}

int qeWFregSetValue(const char *section, const char *name, const void *data, size_t size,
                    unsigned type) {
    // Null data is accepted with size 0, which sets an empty value.
    if (!section || !name || (!data && size)) return -1;
    std::string key = keyOf(section);
    if (qeRegCreateKey(key.c_str()) != 0) {
        qeLogWarning("qeWFregSetValue: CreateKey failure");
        return -1;
    }
    // The store takes a 32-bit length; testing first keeps the cast from wrapping a huge size to a
    // small one.
    if (size > UINT32_MAX ||
        qeRegSetValue(key.c_str(), name, type, data, static_cast<uint32_t>(size)) != 0) {
        qeLogWarning("qeWFregSetValue: RegSetValueEx failure");
        return -1;
    }
    return 0;
}
