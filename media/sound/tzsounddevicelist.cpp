// tzsounddevicelist.cpp: the two device lists and their ticks.
#include "tzsounddevicelist.h"

#include "tzsoundbufwavedevice.h"

#include <algorithm>
#include <new>

namespace {

enum { WAVE_CHUNK_MS = 200 }; // the wave-out chunk before any device has set it

// The lists, never destroyed: a timer thread may still look at one while the
// process ends.
TzSoundDeviceListDirectSound *dsList = nullptr;
TzSoundDeviceListWaveDevice *waveList = nullptr;

} // namespace

void TzSoundDeviceList::add(TzSoundBufDevice *device) {
    devices.push_back(device);
    // Only the step from empty to one entry starts the clock; later devices share the running
    // timer.
    if (devices.size() == 1) clock.start();
}

void TzSoundDeviceList::remove(TzSoundBufDevice *device) {
    const size_t before = devices.size();
    devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
    // The check on before keeps a removal from an already empty list from stopping the clock
    // again.
    if (before && devices.empty()) clock.stop();
}

TzSoundDeviceListDirectSound *TzSoundDeviceListDirectSound::instance() {
    if (!dsList) {
        alignas(TzSoundDeviceListDirectSound) static unsigned char
            place[sizeof(TzSoundDeviceListDirectSound)];
        dsList = ::new (place) TzSoundDeviceListDirectSound;
    }
    return dsList;
}

int TzSoundDeviceListDirectSound::exists() {
    return dsList ? 1 : 0;
}

void TzSoundDeviceListDirectSound::tick() {
    for (TzSoundBufDevice *d : devices)
        d->update();
}

TzSoundDeviceListWaveDevice *TzSoundDeviceListWaveDevice::instance() {
    if (!waveList) {
        alignas(TzSoundDeviceListWaveDevice) static unsigned char
            place[sizeof(TzSoundDeviceListWaveDevice)];
        // The period is fixed here for good and should equal the chunk length, because each tick
        // counts one chunk as played.
        const int low = TzSoundBufWaveDevice::lowMsShared();
        waveList = ::new (place) TzSoundDeviceListWaveDevice(low > 0 ? low : WAVE_CHUNK_MS);
    }
    return waveList;
}

int TzSoundDeviceListWaveDevice::exists() {
    return waveList ? 1 : 0;
}

void TzSoundDeviceListWaveDevice::tick() {
    if (devices.empty()) return;
    // The ring and its counts are shared by all wave-out devices, so any entry could stand for
    // them.
    auto *first = static_cast<TzSoundBufWaveDevice *>(devices.front());
    if (first->filled() <= first->lowBytes()) {
        // With 17,640-byte chunks and a high mark of 35,280, an empty queue gets two chunks and
        // each later tick one.
        while (first->filled() < first->highBytes()) {
            first->prepareChunk();
            for (TzSoundBufDevice *d : devices)
                d->update();
            // Without this break the loop would never end, as filled does not grow when nothing is
            // queued.
            if (!first->submitChunk()) break;
            first->advanceWrite(1);
        }
    }
    // Done on every tick, even when nothing was queued, so the count runs down to 0 once the
    // sounds fall silent.
    first->advanceRead(1);
}
