// tzsoundbufdevice.cpp: the play states and settings of an output device.
#include "tzsoundbufdevice.h"

// Records the new state or setting first and then calls the device's own hook, so a hook already
// sees the new value; an output that refills on starting, for one, no longer finds the draining
// state.
void TzSoundBufDevice::play() {
    state = PLAYING;
    startOutput();
}
void TzSoundBufDevice::stop() {
    state = STOPPED;
    stopOutput();
}
void TzSoundBufDevice::drain() {
    state = DRAINING;
    drainOutput();
}
void TzSoundBufDevice::hold() {
    state = HOLDING;
    holdOutput();
}

void TzSoundBufDevice::setVolume(double v) {
    if (v == volume) return;
    volume = v;
    applyVolume(v);
}
void TzSoundBufDevice::setPan(double p) {
    if (p == pan) return;
    pan = p;
    applyPan(p);
}
void TzSoundBufDevice::setFrequency(double f) {
    if (f == frequency) return;
    frequency = f;
    applyFrequency(f);
}

int TzSoundBufDevice::isActive() {
    return state == PLAYING || state == DRAINING || state == HOLDING ? 1 : 0;
}
