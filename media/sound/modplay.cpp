// modplay.cpp: the song table and the song loader.
#include "modplay.h"

#include "modplayer.h"
#include "moddriver.h"

#include <algorithm>
#include <cstring>

namespace {

enum {
    HEAD_BYTES = 1084,     // title, 31 sample headers, length, orders, signature
    TITLE_BYTES = 20,
    HEADER_BYTES = 30,     // one sample header
    NAME_BYTES = 22,
    SIGNATURE_AT = 1080,
    TAIL_BYTES = 150,      // song length, unused byte, orders, after the headers
    PATTERN_CELL = 4,      // bytes of one channel's cell of a row
    BLOCK_SLACK = 16,      // spare bytes after the data block
};

QeModSong songs[QE_MOD_SLOTS]; // the song table
bool inUse[QE_MOD_SLOTS];      // a slot holds a loaded song

// The signatures that name a file of 31 samples, and its channels.
const struct {
    char tag[5];
    int channels;
} signatures[] = {
    {"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"4CHN", 4}, {"6CHN", 6}, {"FLT8", 8}, {"8CHN", 8},
};

uint16_t bigEndian16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// The format of the file: samples, channels, the old-format flag.
void readSignature(QeModSong *s, const uint8_t *head) {
    std::memcpy(s->signature, head + SIGNATURE_AT, 4);
    s->samples = 15;
    s->channels = 4;
    s->oldFormat = 1;
    for (const auto &sig : signatures)
        if (std::memcmp(sig.tag, s->signature, 4) == 0) {
            s->samples = 31;
            s->channels = sig.channels;
            s->oldFormat = 0;
        }
}

void readHeaders(QeModSong *s, const uint8_t *head) {
    std::memcpy(s->title, head, TITLE_BYTES);
    s->title[TITLE_BYTES] = 0;
    for (int i = 1; i <= s->samples; ++i) {
        const uint8_t *h = head + TITLE_BYTES + HEADER_BYTES * (i - 1);
        QeModSampleHeader &out = s->header[i];
        std::memcpy(out.name, h, NAME_BYTES);
        out.name[NAME_BYTES] = 0;
        out.length = bigEndian16(h + 22);
        out.finetune = h[24];
        out.volume = h[25];
        out.repeatStart = bigEndian16(h + 26);
        out.repeatLength = bigEndian16(h + 28);
        s->sampleBytes += out.length * 2;
    }
}

// Song length and order table; the pattern count is the largest order
// entry read as a signed byte, plus one (entries of 128 and more count as
// negative and end the song where they are played).
// A song of one pattern (every order entry 0) is a valid song, common among
// short jingles: it loads and plays, where refusing it (with the answer of a
// full slot table) would lose a world's sound for nothing. Only a count above
// the 128 pattern slots is refused.
int readOrders(QeModSong *s, const uint8_t *head) {
    const uint8_t *tail = head + TITLE_BYTES + HEADER_BYTES * s->samples;
    s->songLength = static_cast<int8_t>(tail[0]);
    if (s->songLength < 1) return QE_MOD_NO_LENGTH;
    std::memcpy(s->order, tail + 2, QE_MOD_ORDERS);
    int largest = -1;
    for (uint8_t o : s->order)
        largest = std::max(largest, static_cast<int>(static_cast<int8_t>(o)));
    s->patterns = largest + 1;
    if (s->patterns > QE_MOD_ORDERS) return QE_MOD_NO_SLOT;
    return 0;
}

// Lays patterns and samples out in the data block.
void placeData(QeModSong *s) {
    s->patternData = s->block;
    const int patternSize = s->channels * QE_MOD_ROWS * PATTERN_CELL;
    for (int p = 0; p < s->patterns; ++p)
        s->pattern[p] = s->block + p * patternSize;
    s->sampleData = s->block + s->patternBytes;
    uint8_t *at = s->sampleData;
    for (int i = 1; i <= s->samples; ++i) {
        s->sampleStart[i] = at;
        at += s->header[i].length * 2;
    }
}

// What the driver plays of each sample. A loop never reaches past the
// sample's data: its end is held to the sample's length, and a loop that
// starts at or past the end is no loop.
void describeSamples(QeModSong *s) {
    for (int i = 1; i <= s->samples; ++i) {
        const QeModSampleHeader &h = s->header[i];
        QeModSample &d = s->sample[i];
        if (h.length < 2) continue;
        d.data = s->sampleStart[i];
        d.data[0] = d.data[1] = 0;
        d.flags = QE_MOD_8BIT | QE_MOD_SIGNED | QE_MOD_SAMPLE;
        d.playLength = h.length * 2;
        if (h.repeatLength >= 2 && h.repeatStart < h.length) {
            d.flags |= QE_MOD_LOOPING;
            d.playLength = std::min(h.repeatStart + h.repeatLength, int(h.length)) * 2;
            d.loopStart = h.repeatStart * 2;
        }
        d.playLengthCopy = d.playLength;
        d.one = 1;
    }
}

// Reads the file into the claimed record; the file is closed by the caller.
int readSong(QeModSong *s, FILE *file) {
    uint8_t head[HEAD_BYTES];
    if (qeDModRead(head, HEAD_BYTES, file) != HEAD_BYTES) return QE_MOD_SHORT;
    readSignature(s, head);
    readHeaders(s, head);
    if (const int st = readOrders(s, head)) return st;
    s->patternBytes = s->patterns * s->channels * QE_MOD_ROWS * PATTERN_CELL;
    s->block = static_cast<uint8_t *>(
        qeDModAlloc(size_t(s->patternBytes) + size_t(s->sampleBytes) + BLOCK_SLACK));
    if (!s->block) return QE_MOD_NO_MEMORY;
    placeData(s);
    const long dataAt = HEADER_BYTES * s->samples + TAIL_BYTES + (s->oldFormat ? 0 : 4);
    if (qeDModSeek(file, dataAt, SEEK_SET) != 0) return QE_MOD_NO_SEEK;
    if (qeDModRead(s->patternData, size_t(s->patternBytes), file) != size_t(s->patternBytes) ||
        qeDModRead(s->sampleData, size_t(s->sampleBytes), file) != size_t(s->sampleBytes))
        return QE_MOD_SHORT;
    return 0;
}

// Gives back what a record holds: driver records, data block, slot.
void release(QeModSong *s) {
    if (s->driver) qeModDriver().free(s);
    qeDModFree(s->block);
    s->block = nullptr;
    inUse[s->slot] = false;
}

int claimSlot() {
    for (int i = 0; i < QE_MOD_SLOTS; ++i)
        if (!inUse[i]) {
            inUse[i] = true;
            std::memset(&songs[i], 0, sizeof songs[i]);
            songs[i].slot = i;
            return i;
        }
    return -1;
}

} // namespace

int qeModInit() {
    for (int i = 0; i < QE_MOD_SLOTS; ++i) {
        inUse[i] = false;
        std::memset(&songs[i], 0, sizeof songs[i]);
        songs[i].slot = i;
    }
    qeModBuildTables();
    return 0;
}

int qeModTerm() {
    // A song still loaded here would keep its data for ever; give it back.
    for (int i = 0; i < QE_MOD_SLOTS; ++i)
        if (inUse[i]) release(&songs[i]);
    return 0;
}

int qeModInUse(const QeModSong *song) {
    if (!song || song < songs || song >= songs + QE_MOD_SLOTS) return 0;
    return inUse[song - songs] ? 1 : 0;
}

int qeModLoad(const char *fileName, QeModSong **out) {
    if (out) *out = nullptr;
    const int slot = claimSlot();
    if (slot < 0) return QE_MOD_NO_SLOT;
    QeModSong *s = &songs[slot];
    FILE *file = qeDModOpen(fileName, "rb");
    if (!file) {
        release(s);
        return QE_MOD_NO_FILE;
    }
    int status = readSong(s, file);
    if (qeDModClose(file) != 0 && status == 0) status = QE_MOD_SHORT;
    if (status == 0) {
        describeSamples(s);
        if (qeModDriver().create(s) != 0 || qeModReset(s) != 0) status = QE_MOD_DEVICE;
    }
    if (status != 0) {
        release(s);
        return status;
    }
    if (out) *out = s;
    return 0;
}

int qeModFree(QeModSong *song) {
    if (!qeModInUse(song)) return QE_MOD_NO_SONG;
    song->playing = 0;
    const int status = song->driver ? qeModDriver().free(song) : 0;
    song->driver = nullptr;
    release(song);
    return status ? static_cast<int>(QE_MOD_DEVICE) : 0;
}
