// tzsound.cpp: the locking wrapper of the source operations.
#include "tzsound.h"

#include "tzsoundmutex.h"

// Wraps each virtual source operation in a scoped engine lock. The lock object is built before the
// virtual call and destroyed after the result has been computed, so it is released on every way
// out. An override therefore runs with the lock already held and can touch shared engine state
// without taking it first. A new operation needs the same pairing of a virtual and a wrapper.
int TzSound::lockedOpen(const TzWaveFormat &format, int ms) {
    TzSoundLock hold;
    return open(format, ms);
}
int TzSound::lockedLoad(const char *fileName) {
    TzSoundLock hold;
    return load(fileName);
}
void TzSound::lockedPlay() {
    TzSoundLock hold;
    play();
}
void TzSound::lockedStop() {
    TzSoundLock hold;
    stop();
}
void TzSound::lockedSetVolume(double volume) {
    TzSoundLock hold;
    setVolume(volume);
}
void TzSound::lockedSetPan(double pan) {
    TzSoundLock hold;
    setPan(pan);
}
void TzSound::lockedSetFrequency(double factor) {
    TzSoundLock hold;
    setFrequency(factor);
}
void TzSound::lockedSetLoop(int loop) {
    TzSoundLock hold;
    setLoop(loop);
}
void TzSound::lockedSetPosition(int ms) {
    TzSoundLock hold;
    setPosition(ms);
}
int TzSound::lockedLength() {
    TzSoundLock hold;
    return length();
}
int TzSound::lockedIsPlaying() {
    TzSoundLock hold;
    return isPlaying();
}
void TzSound::lockedWriteStreamData(const void *data, int length) {
    TzSoundLock hold;
    writeStreamData(data, length);
}
int TzSound::lockedBufferedTime() {
    TzSoundLock hold;
    return bufferedTime();
}
