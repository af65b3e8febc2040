// qedsound.cpp: the device binding: probe, shared device object, buffer calls.
#include "qedsound.h"

#include "frontend.h"
#include "winsound.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Atomic, as is the flag below, because the probe's thread stores both while other threads may be
// reading them.
std::atomic<int> deviceCount{0};       // entries of the last enumeration
std::atomic<int> available{0};         // 1 when the device is usable
std::thread probe;                     // the enumeration, while it runs or until joined
QeDsEnumerator enumerate = DirectSoundEnumerateA; // the device layer's list of devices
IDirectSound *device = nullptr;        // the open device object
IDirectSoundBuffer *primary = nullptr; // its primary buffer
int refCount = 0;                      // holders of the device object

// The last argument is the context pointer handed to the enumeration, here the probe's own
// counter. Returning 1 asks for the next entry; 0 would end the list early.
int countEntry(void *, const char *, const char *, void *entries) {
    ++*static_cast<int *>(entries);
    return 1;
}

// "on" / "1" forces the device on, "off" / "0" off; anything else leaves the probe.
int forced() {
    const char *v = std::getenv("QE_DSOUND");
    if (!v) return -1;
    if (!std::strcmp(v, "on") || !std::strcmp(v, "1")) return 1;
    if (!std::strcmp(v, "off") || !std::strcmp(v, "0")) return 0;
    return -1;
}

int ok(HRESULT hr) {
    return hr == DS_OK ? 0 : -1;
}

// Opens the device object and its primary buffer in the output format.
int openDevice() {
    // A failure after this point goes through qeDSoundFree, which copes with a primary buffer that
    // was never made, so no half-open device is left behind.
    if (DirectSoundCreate(nullptr, &device, nullptr) != DS_OK) return -1;
    if (device->SetCooperativeLevel(qeGetFrameHwnd(), DSSCL_PRIORITY) != DS_OK) {
        qeDSoundFree();
        return -1;
    }
    // A primary buffer is described with no size and no format; the format is set on it
    // afterwards.
    DSBUFFERDESC desc{20, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    if (device->CreateSoundBuffer(&desc, &primary, nullptr) != DS_OK) {
        qeDSoundFree();
        return -1;
    }
    primary->SetFormat(qeWinSoundGetOutputFormat()); // its result does not matter
    return 0;
}

} // namespace

int qeDSoundStartProbe(void (*probed)()) {
    // Joining first keeps an earlier probe from overwriting the values reset below, and assigning
    // to a thread object that is still joinable would end the program.
    qeDSoundWaitProbe();
    deviceCount = 0;
    available = 0;
    refCount = 0;
    const int force = forced();
    if (force == 0) return -1; // as if the library were missing
    if (force == 1) {
        // Forced on, no thread starts: the entry count stays 0 and probed is not called.
        available = 1;
        return 0;
    }
    // The device layer may take its time to answer (a sound server that is
    // slow to start): nothing waits for it but the sounds.
    probe = std::thread([probed, list = enumerate] {
        int entries = 0;
        list(countEntry, &entries);
        deviceCount = entries;
        // Two entries, the primary driver and one device, give 1; the primary driver alone gives
        // 0. The count is stored first, so whoever sees the flag set also sees the final count.
        // The callback must not wait for the probe, as the thread would be joining itself.
        available = entries > 1 ? 1 : 0;
        if (probed) probed();
    });
    return 0;
}

void qeDSoundWaitProbe() {
    // A finished thread stays joinable until it is joined, so this also collects a probe that
    // ended long ago; a second call does nothing.
    if (probe.joinable()) probe.join();
}

int qeDSoundInit() {
    const int status = qeDSoundStartProbe(nullptr);
    qeDSoundWaitProbe();
    return status;
}

void qeDSoundSetEnumerator(QeDsEnumerator list) {
    enumerate = list ? list : DirectSoundEnumerateA;
}

int qeDSoundTerm() {
    // The flag is final only once the probe has ended.
    qeDSoundWaitProbe();
    return available ? qeDSoundRelease() : 0;
}

int qeDSoundIsAvailable() {
    return available;
}

int qeDSoundGetDeviceCount() {
    return deviceCount;
}

int qeDSoundGetRefCount() {
    return refCount;
}

int qeDSoundAcquire() {
    // A failed open leaves the count at 0, so the next call tries again.
    if (refCount == 0 && openDevice() != 0) return -1;
    ++refCount;
    return 0;
}

int qeDSoundRelease() {
    if (refCount <= 0) return -1;
    if (--refCount == 0) qeDSoundFree();
    return 0;
}

int qeDSoundFree() {
    // The pointers are cleared so that a repeated call releases nothing twice. The reference count
    // is left to the callers.
    if (primary) primary->Release();
    primary = nullptr;
    if (device) device->Release();
    device = nullptr;
    return 0;
}

IDirectSoundBuffer *qeDSoundCreateBuffer(const WAVEFORMATEX *format, uint32_t bytes,
                                         uint32_t flags) {
    // On success the reference taken here stays with the buffer until qeDSoundReleaseBuffer gives
    // it back.
    if (!format || qeDSoundAcquire() != 0) return nullptr;
    WAVEFORMATEX copy = *format;
    DSBUFFERDESC desc{20, flags | DSBCAPS_GLOBALFOCUS, bytes, 0, &copy};
    IDirectSoundBuffer *buffer = nullptr;
    if (device->CreateSoundBuffer(&desc, &buffer, nullptr) == DS_OK) return buffer;
    // Second try with the caller's flags alone, in case the device refused the global focus flag.
    desc.dwFlags = flags;
    if (device->CreateSoundBuffer(&desc, &buffer, nullptr) == DS_OK) return buffer;
    qeDSoundRelease(); // no buffer holds the reference taken for it
    return nullptr;
}

IDirectSoundBuffer *qeDSoundDuplicateBuffer(IDirectSoundBuffer *buffer) {
    if (!buffer || qeDSoundAcquire() != 0) return nullptr;
    IDirectSoundBuffer *copy = nullptr;
    if (device->DuplicateSoundBuffer(buffer, &copy) == DS_OK) return copy;
    qeDSoundRelease();
    return nullptr;
}

int qeDSoundReleaseBuffer(IDirectSoundBuffer *buffer) {
    if (!buffer) return -1;
    // The buffer goes before its reference, since giving back the last one frees the device. The
    // reference is given back even when the buffer still has other holders and the result is -1.
    const uint32_t left = buffer->Release();
    qeDSoundRelease();
    return left == 0 ? 0 : -1;
}

int qeDSoundSetPosition(IDirectSoundBuffer *buffer, uint32_t offset) {
    return buffer ? ok(buffer->SetCurrentPosition(offset)) : -1;
}

int qeDSoundPlayFrom(IDirectSoundBuffer *buffer, uint32_t offset, int loop) {
    if (!buffer) return -1;
    buffer->SetCurrentPosition(offset);
    return qeDSoundPlay(buffer, loop);
}

int qeDSoundPlay(IDirectSoundBuffer *buffer, int loop) {
    return buffer ? ok(buffer->Play(0, 0, loop == 1 ? uint32_t{DSBPLAY_LOOPING} : 0u)) : -1;
}

int qeDSoundStop(IDirectSoundBuffer *buffer) {
    return buffer ? ok(buffer->Stop()) : -1;
}

int qeDSoundSetFrequency(IDirectSoundBuffer *buffer, int hz) {
    // Clamped while still signed: a negative rate becomes 100 instead of wrapping to a huge
    // unsigned value.
    return buffer ? ok(buffer->SetFrequency(static_cast<uint32_t>(std::clamp(hz, 100, 100000))))
                  : -1;
}

int qeDSoundSetVolume(IDirectSoundBuffer *buffer, int hundredthsDb) {
    return buffer ? ok(buffer->SetVolume(hundredthsDb)) : -1;
}

int qeDSoundSetPan(IDirectSoundBuffer *buffer, int pan) {
    return buffer ? ok(buffer->SetPan(std::clamp(pan, -10000, 10000))) : -1;
}

int qeDSoundWrite(IDirectSoundBuffer *buffer, const void *source, uint32_t offset, uint32_t count) {
    if (!buffer || !source) return -1;
    void *part1 = nullptr, *part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    // A range that crosses the end comes back in two parts. For 6 bytes at offset 5 of an 8-byte
    // buffer, part1 is the 3 bytes at 5 to 7 and part2 the 3 bytes at 0 to 2; without a wrap part2
    // is null.
    if (buffer->Lock(offset, count, &part1, &bytes1, &part2, &bytes2, 0) != DS_OK) return -1;
    std::memcpy(part1, source, bytes1);
    if (part2) std::memcpy(part2, static_cast<const uint8_t *>(source) + bytes1, bytes2);
    return ok(buffer->Unlock(part1, bytes1, part2, bytes2));
}

int qeDSoundGetPosition(IDirectSoundBuffer *buffer) {
    uint32_t play = 0;
    if (!buffer || buffer->GetCurrentPosition(&play, nullptr) != DS_OK) return -1;
    return static_cast<int>(play);
}

uint32_t qeDSoundGetStatus(IDirectSoundBuffer *buffer) {
    uint32_t status = 0;
    // A stopped buffer also reports 0, so callers cannot tell a failure from silence.
    if (!buffer || buffer->GetStatus(&status) != DS_OK) return 0;
    return status;
}
