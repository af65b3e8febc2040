// tzsoundwavefile.cpp: the wave-file source.
#include "tzsoundwavefile.h"

#include "tzsoundbuffile.h"
#include "tzsoundbuflist.h"
#include "tzsoundmutex.h"

TzSoundWaveFile::~TzSoundWaveFile() {
    // The lock keeps ticks out while the buffer leaves the output side, then the list, and is
    // freed last, so neither can be left holding a deleted buffer.
    TzSoundLock hold;
    detach();
    if (listed) TzSoundBufList::instance()->remove(file);
    delete file;
}

int TzSoundWaveFile::load(const char *fileName) {
    if (file) return 0; // loaded once
    file = new TzSoundBufFile;
    // A failed load leaves listed at 0, so the destructor skips remove().
    if (!file || !file->load(fileName)) return 0;
    TzSoundBufList::instance()->add(file);
    listed = 1;
    return attach(file);
}

void TzSoundWaveFile::setLoop(int loop) {
    if (file) file->loop = loop;
}

void TzSoundWaveFile::setPosition(int ms) {
    if (file) file->seek(ms);
}

int TzSoundWaveFile::length() {
    return file ? file->totalLength() : 0;
}
