// rwimagefile_fake.cpp: BMP and Sun raster writers for tests.
#include "rwimagefile_fake.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void put16(std::vector<std::uint8_t> &b, std::uint32_t v) {
    b.push_back(v & 0xff);
    b.push_back(v >> 8 & 0xff);
}
void put32(std::vector<std::uint8_t> &b, std::uint32_t v) {
    // Low half first, which with put16 makes the whole value little-endian.
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
void putBig32(std::vector<std::uint8_t> &b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(v >> shift & 0xff);
}

} // namespace

// Expects bits to be 24 or 8 and pixels to hold width * height entries. At 8 bits there may be at
// most 256 different colours, because each index is written as one byte.
std::vector<std::uint8_t> rwFakeBmp(int width, int height, const RwFakePixels &pixels, int bits) {
    RwFakePixels palette;
    // The palette lists colours in order of first use. It stays empty at 24 bits, which makes the
    // stored colour count 0.
    if (bits == 8)
        for (std::uint32_t p : pixels)
            if (std::find(palette.begin(), palette.end(), p) == palette.end()) palette.push_back(p);
    size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    // Four colours at 8 bits put the pixels at 54 + 16 = 70, the same number as the whole size of
    // a 2 x 2 file of 24 bits.
    std::uint32_t offset = 54 + static_cast<std::uint32_t>(palette.size()) * 4;
    std::vector<std::uint8_t> b = {'B', 'M'};
    put32(b, offset + static_cast<std::uint32_t>(stride * height));
    put32(b, 0);
    put32(b, offset);
    // The height is written positive, which tells a reader that the bottom row comes first.
    for (std::uint32_t v :
         {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
        put32(b, v);
    put16(b, 1);
    put16(b, static_cast<std::uint32_t>(bits));
    // The first zero is the compression, at offset 30, and the palette size lands at offset 46.
    // The tests overwrite both by offset, so this order must hold.
    for (std::uint32_t v : {0u, 0u, 0u, 0u, static_cast<std::uint32_t>(palette.size()), 0u})
        put32(b, v);
    for (std::uint32_t p : palette)
        put32(b, p); // B, G, R, 0 in file order
    for (int y = height - 1; y >= 0; y--) {
        size_t start = b.size();
        for (int x = 0; x < width; x++) {
            std::uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            if (bits == 8) {
                b.push_back(static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), p) -
                                                      palette.begin()));
            } else {
                b.push_back(p & 0xff);
                b.push_back(p >> 8 & 0xff);
                b.push_back(p >> 16 & 0xff);
            }
        }
        // Pads the row with zeros to its stride: 2 pixels of 24 bits grow from 6 bytes to 8.
        b.resize(start + stride, 0);
    }
    return b;
}

std::vector<std::uint8_t> rwFakeSun(int width, int height, const RwFakePixels &pixels,
                                    bool encoded) {
    std::vector<std::uint8_t> data;
    size_t stride = ((static_cast<size_t>(width) * 24 + 15) / 16) * 2;
    for (int y = 0; y < height; y++) {
        size_t start = data.size();
        for (int x = 0; x < width; x++) {
            std::uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            data.push_back(p & 0xff); // blue, green, red
            data.push_back(p >> 8 & 0xff);
            data.push_back(p >> 16 & 0xff);
        }
        data.resize(start + stride, 0);
    }
    std::vector<std::uint8_t> body;
    if (!encoded) body = data;
    for (size_t i = 0; encoded && i < data.size();) { // runs of equal bytes
        size_t run = 1;
        // A run stops at 256 because the count byte holds run - 1, at most 255.
        while (i + run < data.size() && data[i + run] == data[i] && run < 256)
            run++;
        // A single 0x80 needs its own form, since a count of 0 already means one literal 0x80.
        if (data[i] == 0x80 && run == 1) {
            body.insert(body.end(), {0x80, 0x00});
        } else if (run > 2 || data[i] == 0x80) {
            // Runs of two ordinary bytes are copied as they are, because an escape takes three. A
            // 0x80 must be escaped at any length or it would be read as the start of a run.
            body.insert(body.end(), {0x80, static_cast<std::uint8_t>(run - 1), data[i]});
        } else {
            body.insert(body.end(), data.begin() + static_cast<long>(i),
                        data.begin() + static_cast<long>(i + run));
        }
        i += run;
    }
    std::vector<std::uint8_t> b;
    // Magic, width, height, depth, data length, type, map type and map length. The length counts
    // the body after encoding.
    for (std::uint32_t v :
         {0x59a66a95u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 24u,
          static_cast<std::uint32_t>(body.size()), encoded ? 2u : 1u, 0u, 0u})
        putBig32(b, v);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

namespace {

// The files rwFakeFile made, removed as the test program ends; only by the
// process that made them, not by a child forked from it that exits.
struct MadeFiles {
    // Set when the list is first used. A child forked later inherits this value, so its own
    // getpid() differs and the destructor leaves the files alone.
    pid_t owner = getpid();         // the process that made them
    std::vector<std::string> paths; // their paths
    ~MadeFiles() {
        if (getpid() != owner) return;
        for (const std::string &p : paths)
            std::remove(p.c_str());
    }
};

MadeFiles &madeFiles() {
    // Built at the first call and destroyed at normal program exit, which is when the files are
    // removed.
    static MadeFiles files;
    return files;
}

} // namespace

std::string rwFakeFile(const std::string &name, const std::vector<std::uint8_t> &bytes) {
    const char *dir = std::getenv("TEST_TMPDIR");
    // The process id keeps test programs running side by side from overwriting each other's files.
    std::string path =
        std::string(dir ? dir : "/tmp") + "/qe_rw_" + std::to_string(getpid()) + "_" + name;
    if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::vector<std::string> &made = madeFiles().paths;
    // Using a name again overwrites the file, so its path is listed only once.
    if (std::find(made.begin(), made.end(), path) == made.end()) made.push_back(path);
    return path;
}
