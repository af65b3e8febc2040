// movfuzz.cpp: the fuzz entry of the movie path: the bytes are a file a world
// downloaded as a movie or a sound. It is converted to a movie strip, as a
// MovieTexture's file is, and read as a Sound's AVI file: opened, read to its
// end in pieces, sought and read again. Any read outside the data is the
// sanitizers' finding; a strip reported as written that is no whole strip,
// or a reader that tells or reads more than it said it holds or than the
// file holds, traps.
#include "avi2bmp.h"
#include "tzsoundreaderavi.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Traps (a finding) naming the line of the broken promise.
void require(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "movfuzz.cpp:%d: broken promise\n", line);
    __builtin_trap();
}

uint32_t le32(const unsigned char *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A strip said to be written: a BMP of its own size, 128 wide, of whole
// square frames, two at least.
void requireStrip(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    require(f != nullptr);
    unsigned char head[26] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    require(n == sizeof head && head[0] == 'B' && head[1] == 'M' &&
            le32(head + 2) == uint32_t(size));
    const uint32_t width = le32(head + 18), height = le32(head + 22);
    require(width == QE_STRIP_SIDE && height % QE_STRIP_SIDE == 0 && height / QE_STRIP_SIDE >= 2 &&
            height / QE_STRIP_SIDE <= QE_STRIP_MAX_FRAMES);
}

// The whole sound in pieces: never more than the reader said it holds, nor
// than the file holds, whatever its head claims.
void readSound(TzSoundReaderAvi &r, size_t fileSize) {
    char piece[4096];
    long total = 0;
    for (int n; (n = r.read(piece, sizeof piece)) > 0;) {
        total += n;
        require(total <= r.dataBytes() && size_t(total) <= fileSize);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char input[] = "/tmp/qe_movfuzz_XXXXXX";
    const int fd = mkstemp(input);
    require(fd >= 0);
    require(write(fd, data, size) == ssize_t(size));
    close(fd);
    const std::string strip = std::string(input) + ".bmp";
    if (qeConvertAvi2Bmp(input, strip.c_str()) == 0) requireStrip(strip);
    TzSoundReaderAvi sound(input);
    if (sound.open()) {
        require(sound.format().playable());
        require(size_t(sound.dataBytes()) <= size);
        readSound(sound, size);
        sound.seekByTime(sound.length() / 2);
        readSound(sound, size);
        sound.close();
    }
    unlink(input);
    unlink(strip.c_str());
    return 0;
}
