// tzsoundbufferoutput.cpp: a wave source's output device.
#include "tzsoundbufferoutput.h"

#include "tzsoundbufdevice.h"
#include "tzsounddevicelist.h"
#include "tzsoundfactory.h"

// Ties a source buffer to an output device from the factory and passes playback calls on to it.
// The device joins its list only once it is open, so the list's tick does not reach one that
// failed; the pointer is set at the same point, and the calls below do nothing while it is null.
int TzSoundBufferOutput::attach(TzSoundBuf *buffer) {
    if (!buffer) return 0;
    TzSoundBufDevice *d = TzSoundFactory::createDevice(buffer);
    if (!d) return 0;
    if (!d->open(2000)) {
        delete d;
        return 0;
    }
    device = d;
    // The list is remembered: the device leaves the list it joined.
    list = TzSoundFactory::deviceList();
    list->add(device);
    return 1;
}

void TzSoundBufferOutput::detach() {
    if (!device) return;
    // Delisted before deletion, because the list's tick calls update through the plain pointer it
    // holds.
    list->remove(device);
    delete device;
    device = nullptr;
    list = nullptr;
}

void TzSoundBufferOutput::play() {
    if (device) device->play();
}
void TzSoundBufferOutput::stop() {
    if (device) device->stop();
}
void TzSoundBufferOutput::setVolume(double volume) {
    if (device) device->setVolume(volume);
}
void TzSoundBufferOutput::setPan(double pan) {
    if (device) device->setPan(pan);
}
void TzSoundBufferOutput::setFrequency(double factor) {
    if (device) device->setFrequency(factor);
}
int TzSoundBufferOutput::isPlaying() {
    return device ? device->isActive() : 0;
}

int TzSoundBufferOutput::bytesToMs(int bytes) {
    if (!device) return 0;
    const uint32_t rate = device->format()->avgBytesPerSec;
    // The product is taken in 64 bits, since bytes * 1000 leaves the int range above about 2.1
    // million bytes. 17,640 bytes at 88,200 bytes per second give 200 ms.
    return rate ? static_cast<int>(static_cast<int64_t>(bytes) * 1000 / rate) : 0;
}

int TzSoundBufferOutput::bufferedTime() {
    return device ? bytesToMs(device->filled()) : 0;
}
