// imgfuzz.cpp: the fuzz entry of the image converters. Each input is written
// to a file of its own and handed to both converters as the URL layer hands
// over a fetched image: the texture options for the JPEG one, a mask name for
// the GIF one. Any read outside the data is the sanitizers' finding; a BMP
// reported as written whose header does not give its own size traps.
#include "gif2bmp.h"
#include "jpg2bmp.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Traps (a finding) naming the line of the broken promise.
void require(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "imgfuzz.cpp:%d: broken promise\n", line);
    __builtin_trap();
}

// A BMP said to be written: "BM" and the file's size in its header.
void requireWhole(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    require(f != nullptr);
    unsigned char head[6] = {};
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    long stated = long(head[2]) | long(head[3]) << 8 | long(head[4]) << 16 | long(head[5]) << 24;
    require(n == sizeof head && head[0] == 'B' && head[1] == 'M' && stated == size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char input[] = "/tmp/qe_imgfuzz_XXXXXX";
    int fd = mkstemp(input);
    require(fd >= 0);
    require(write(fd, data, size) == ssize_t(size));
    close(fd);
    std::string bmp = std::string(input) + ".bmp", mask = std::string(input) + "_@m@_.bmp";
    if (qeConvertJpg2Bmp(input, bmp.c_str(), 0, &QE_TEXTURE_JPG_OPTIONS) == 0) requireWhole(bmp);
    int transparent = 0;
    if (qeConvertGif2Bmp(input, bmp.c_str(), mask.c_str(), &transparent) == 0) {
        requireWhole(bmp);
        if (transparent) requireWhole(mask);
    }
    unlink(input);
    unlink(bmp.c_str());
    unlink(mask.c_str());
    return 0;
}
