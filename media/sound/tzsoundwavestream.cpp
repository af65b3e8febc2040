// tzsoundwavestream.cpp: the stream source.
#include "tzsoundwavestream.h"

#include "tzsoundbufdevice.h"
#include "tzsoundbufstore.h"
#include "tzsoundmutex.h"

TzSoundWaveStream::~TzSoundWaveStream() {
    TzSoundLock hold;
    detach();
    delete store;
}

int TzSoundWaveStream::open(const TzWaveFormat &format, int ms) {
    if (store) return 0; // opened once
    store = new TzSoundBufStore;
    // A store whose inner ring could not be made is no stream at all.
    if (!store || !store->ready()) return 0;
    store->setFormat(&format);
    if (!store->setLength(ms) || !attach(store)) return 0;
    store->setHighMs(device->lowMs() + device->highMs());
    store->setLowMs(device->lowMs());
    return 1;
}

void TzSoundWaveStream::writeStreamData(const void *data, int length) {
    if (store) store->write(data, length);
}

int TzSoundWaveStream::bufferedTime() {
    return store ? bytesToMs(store->filled()) : 0;
}
