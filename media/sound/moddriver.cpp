// moddriver.cpp: the driver seam, its silent default, and the player's
// memory and file operations.
#include "moddriver.h"

#include "qealloc.h"

#include <cstdint>

namespace {

enum : uint32_t { SEEK_FAILED = 0x80000000 }; // what a failed file seek answers

// Zero counts as success in qeModLoad, which drops a song with QE_MOD_DEVICE when create answers
// anything else, so songs load on the silent driver too.
int nothing(QeModSong *) {
    return 0;
}
int nothingOn(QeModSong *, int) {
    return 0;
}
int nothingWith(QeModSong *, int, int) {
    return 0;
}

const QeModDriver silent = {
    nothing, nothing, nothingWith, nothingWith, nothingOn, nothingWith, nothingWith, nothingWith,
};
QeModDriver current = silent;

} // namespace

const QeModDriver &qeModDriver() {
    return current;
}

// The table is copied, so the caller's may be a local, as in RecordingModDriver's constructor.
void qeSetModDriver(const QeModDriver *driver) {
    current = driver ? *driver : silent;
}

void *qeDModAlloc(size_t bytes) {
    return qeMalloc(bytes);
}

int qeDModFree(void *p) {
    qeFree(p);
    return 0;
}

FILE *qeDModOpen(const char *name, const char *mode) {
    return name && mode ? std::fopen(name, mode) : nullptr;
}

int qeDModClose(FILE *file) {
    return std::fclose(file);
}

size_t qeDModRead(void *buffer, size_t bytes, FILE *file) {
    // With an element size of 1 the result counts bytes, which readSong compares with the size it
    // asked for to detect a short file.
    return std::fread(buffer, 1, bytes, file);
}

int qeDModSeek(FILE *file, long offset, int origin) {
    return std::fseek(file, offset, origin) == 0 ? 0 : static_cast<int>(SEEK_FAILED);
}
