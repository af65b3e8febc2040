// tzsoundbufauto.cpp: the thresholds of a ticked ring.
#include "tzsoundbufauto.h"

// Keeps each threshold as a pair of milliseconds and bytes, converted once when set, so the marks
// must be set again after the format changes.
int TzSoundBufAuto::lowBytes() {
    return lowB;
}
int TzSoundBufAuto::highBytes() {
    return highB;
}
int TzSoundBufAuto::chunkBytes() {
    return chunkB;
}
int TzSoundBufAuto::lowMs() {
    return lowM;
}
int TzSoundBufAuto::highMs() {
    return highM;
}
int TzSoundBufAuto::chunkMs() {
    return chunkM;
}
void TzSoundBufAuto::setLowMs(int ms) {
    lowM = ms;
    lowB = msToBytes(ms);
}
void TzSoundBufAuto::setHighMs(int ms) {
    highM = ms;
    highB = msToBytes(ms);
}
void TzSoundBufAuto::setChunkMs(int ms) {
    chunkM = ms;
    chunkB = msToBytes(ms);
}
