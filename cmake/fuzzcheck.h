// fuzzcheck.h: what fuzz entries that read files share: a promise that traps
// (a finding) naming its file and line when broken, and a file written whole
// from the input's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline void qeFuzzRequire(bool ok, const char *file = __builtin_FILE(),
                          int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "%s:%d: broken promise\n", file, line);
    __builtin_trap();
}

// The bytes as the whole file at path: false when it could not be written.
inline bool qeFuzzWriteFile(const std::string &path, const uint8_t *data, size_t size) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
