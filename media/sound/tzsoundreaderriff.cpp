// tzsoundreaderriff.cpp: RIFF WAVE files read chunk by chunk.
#include "tzsoundreaderriff.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t le32(const unsigned char *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const unsigned char *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A chunk's head: its id and the size of its data.
struct Chunk {
    char id[4];    // four characters
    uint64_t at;   // file offset of its data
    uint64_t size; // bytes of data as the head says
};

bool readAt(FILE *f, uint64_t at, void *out, size_t n) {
    return std::fseek(f, static_cast<long>(at), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
}

// The first chunk named id whose head lies in [from, end); chunks are padded
// to an even size.
bool findChunk(FILE *f, uint64_t from, uint64_t end, const char *id, Chunk &out) {
    unsigned char head[8];
    for (uint64_t at = from; at + 8 <= end; at += 8 + out.size + (out.size & 1)) {
        if (!readAt(f, at, head, 8)) return false;
        std::memcpy(out.id, head, 4);
        out.at = at + 8;
        out.size = le32(head + 4);
        if (std::memcmp(out.id, id, 4) == 0) return true;
    }
    return false;
}

} // namespace

TzSoundReaderRiff::~TzSoundReaderRiff() {
    close();
}

// The "WAVE" form, its format and its data chunk; false at any fault.
bool TzSoundReaderRiff::findFormat(uint64_t fileSize) {
    Chunk riff{};
    unsigned char form[4];
    uint64_t from = 0;
    for (;;) { // the first RIFF chunk of the WAVE form
        if (!findChunk(file, from, fileSize, "RIFF", riff)) return false;
        if (!readAt(file, riff.at, form, 4)) return false;
        if (std::memcmp(form, "WAVE", 4) == 0) break;
        from = riff.at + riff.size + (riff.size & 1);
    }
    const uint64_t end = std::min(riff.at + riff.size, fileSize);
    Chunk fmt{};
    if (!findChunk(file, riff.at + 4, end, "fmt ", fmt)) return false;
    if (fmt.size != 16 && fmt.size != 18) return false; // only plain PCM records
    unsigned char rec[18];
    if (!readAt(file, fmt.at, rec, fmt.size)) return false;
    if (le16(rec) != 1) return false; // compressed data
    TzWaveFormat::set(&wave, le16(rec + 2), le32(rec + 4), le32(rec + 8), le16(rec + 12),
                      le16(rec + 14));
    if (!wave.playable()) return false;
    Chunk data{};
    if (!findChunk(file, fmt.at + fmt.size + (fmt.size & 1), end, "data", data)) return false;
    // A data chunk that says it is longer than the file holds what the file has.
    const uint64_t size =
        std::min<uint64_t>({data.size, fileSize - std::min(data.at, fileSize), 0x7fffffffu});
    offset = static_cast<long>(data.at);
    lengthBytes = static_cast<int>(size);
    lengthFrames = lengthBytes / static_cast<int>(wave.blockAlign);
    return true;
}

int TzSoundReaderRiff::open() {
    close();
    if (!name || !(file = std::fopen(name, "rb"))) return 0;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || size > 0x7fffffffL || !findFormat(static_cast<uint64_t>(size))) {
        close();
        return 0;
    }
    posBytes = posFrames = 0;
    return 1;
}

void TzSoundReaderRiff::close() {
    if (file) std::fclose(file);
    file = nullptr;
}

int TzSoundReaderRiff::read(void *buffer, int bytes) {
    if (!file) return -1;
    if (bytes <= 0 || posFrames >= lengthFrames || posBytes >= lengthBytes) return 0;
    const int n = std::min(bytes, lengthBytes - posBytes);
    if (std::fseek(file, offset + posBytes, SEEK_SET) != 0) return 0;
    const int got = static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(n), file));
    posBytes += got;
    posFrames = posBytes / static_cast<int>(wave.blockAlign);
    return got;
}
