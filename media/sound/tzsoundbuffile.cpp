// tzsoundbuffile.cpp: the file buffer and its refill.
#include "tzsoundbuffile.h"

#include "tzsoundfactory.h"
#include "tzsoundreader.h"

namespace {
enum { MAX_FILL_PASSES = 16 }; // reads and rewinds of one refill at most
}

TzSoundBufFile::~TzSoundBufFile() {
    delete reader;
    qeFree(name);
}

int TzSoundBufFile::load(const char *fileName) {
    qeFree(name);
    name = nullptr;
    delete reader;
    reader = nullptr;
    if (!fileName || !(name = qeStrdup(fileName))) return 0;
    reader = TzSoundFactory::createReader(name);
    if (!reader || !reader->open()) return 0;
    setFormat(&reader->format());
    const int r = setLength(2000);
    setLowMs(1000);
    setHighMs(2000);
    update();
    return r;
}

void TzSoundBufFile::seek(int ms) {
    if (reader) {
        reader->seekByTime(ms);
        reset();
        finished = 0;
        update();
    }
    finished = 0; // a short sound read whole by the refill above ends at the next tick
}

int TzSoundBufFile::totalLength() {
    return reader ? reader->length() : 0;
}

void TzSoundBufFile::update() {
    if (!reader || !data() || finished || filled() >= lowBytes()) return;
    // Bytes read since the last rewind: a looping file that gives none right
    // after one has no data at all and must not be rewound forever.
    int sinceRewind = -1;
    // Each pass fills the free run before the ring's end or rewinds: a few
    // do; the bound keeps a reader that misbehaves from holding the sound
    // lock for ever.
    for (int passes = MAX_FILL_PASSES; passes > 0 && filled() < highBytes(); --passes) {
        const int n = contiguousFree();
        if (n == 0) return;
        const int r = reader->read(writePtr(), n);
        if (r > 0) {
            advanceWrite(r);
            if (sinceRewind >= 0) sinceRewind += r;
        }
        if (r == n) continue;
        if (!loop || sinceRewind == 0) {
            finished = 1;
            return;
        }
        reader->seekByTime(0);
        sinceRewind = 0;
    }
}
