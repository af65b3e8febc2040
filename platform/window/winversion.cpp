// winversion.cpp: the version record.
#include "winversion.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#ifndef QE_PRODUCT_VERSION
#define QE_PRODUCT_VERSION "0.0.0"
#endif

namespace {

const char *const stringTable = "\\StringFileInfo\\040904E4\\";

// The record's values, in the order they are laid out.
const struct {
    const char *key;   // the name under the string table
    const char *value; // its text
} values[] = {
    {"CompanyName", "Vereze Rerudez"},
    {"FileDescription", "Vereze Rerudez VRML browser plug-in"},
    {"FileVersion", QE_PRODUCT_VERSION},
    {"LegalCopyright", "Copyright (C) 2026 the Vereze Rerudez developers"},
    {"ProductName", "Vereze Rerudez"},
    {"ProductVersion", QE_PRODUCT_VERSION},
};

// The record as a block: a magic word, then "path\0value\0" for every value.
const std::string &record() {
    static const std::string block = [] {
        std::string b("QEVR", 4);
        for (const auto &v : values) {
            b += stringTable;
            b += v.key;
            b += '\0';
            b += v.value;
            b += '\0';
        }
        b += '\0';
        return b;
    }();
    return block;
}

bool exists(const char *file) {
    struct stat st {};
    return file && stat(file, &st) == 0;
}

} // namespace

unsigned long GetFileVersionInfoSizeA(const char *file, unsigned long *handle) {
    if (handle) *handle = 0;
    return exists(file) ? static_cast<unsigned long>(record().size()) : 0;
}

int GetFileVersionInfoA(const char *file, unsigned long, unsigned long size, void *data) {
    const std::string &block = record();
    if (!exists(file) || !data || size < block.size()) return 0;
    std::memcpy(data, block.data(), block.size());
    return 1;
}

int VerQueryValueA(const void *data, const char *path, void **value, unsigned *length) {
    const auto *block = static_cast<const char *>(data);
    if (!block || !path || std::memcmp(block, "QEVR", 4) != 0) return 0;
    // Paths, values and the closing empty path follow the magic word.
    for (const char *at = block + 4; *at;) {
        const char *text = at + std::strlen(at) + 1;
        if (strcasecmp(at, path) == 0) {
            if (value) *value = const_cast<char *>(text);
            if (length) *length = unsigned(std::strlen(text) + 1);
            return 1;
        }
        at = text + std::strlen(text) + 1;
    }
    return 0;
}
