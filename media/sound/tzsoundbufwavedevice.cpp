// tzsoundbufwavedevice.cpp: the shared wave-out ring and one sound's share of it.
#include "tzsoundbufwavedevice.h"

#include "frontend.h"
#include "waveout.h"
#include "winsound.h"

namespace {

// What every wave-out device of the process shares.
struct Shared {
    int openCount = 0;           // devices opened and not yet destroyed
    int mixCount = 0;            // sounds mixed into the current chunk
    HWAVEOUT handle = nullptr;   // the device; null when closed
    WAVEHDR **headers = nullptr; // one per chunk, owned
    uint8_t *ring = nullptr;     // the chunks, owned
    int size = 0;                // ring bytes
    int filled = 0;              // bytes queued and not yet counted as played
    int headerCount = 0;         // chunks
    int writeIndex = 0;          // the header the next chunk goes into
    int lengthMs = 0;            // the ring's length
    int lowBytes = 0, highBytes = 0, lowMs = 0, highMs = 0; // chunk and high mark
    TzWaveFormat format{};       // the output format
};
Shared shared;

} // namespace

TzSoundBufWaveDevice::~TzSoundBufWaveDevice() {
    // Only a device that open has counted is taken off, so destroying one that was never opened
    // cannot close the ring under the others.
    if (opened && --shared.openCount == 0) closeDevice();
}

int TzSoundBufWaveDevice::open(int ms) {
    TzWaveFormat out;
    out.fromWaveFormatEx(*qeWinSoundGetOutputFormat());
    // A device whose first open failed is opened afresh by the next sound,
    // rather than answered as open with no ring to mix into.
    int ok = 1;
    if (!shared.handle) {
        // Releases whatever a failed open left behind, before openDevice overwrites the pointers
        // to it.
        closeDevice();
        ok = openDevice(out, ms);
    }
    // Counted even when the open failed, so that the last destructor still frees a partly made
    // ring. Opening the same device again does not count it twice.
    if (!opened) ++shared.openCount;
    opened = 1;
    // Chosen after openDevice, which sets the shared format. When the device is already open, its
    // format stands and the one read into out is not used.
    converter = qeWaveCnvSelect(*source->format(), shared.format);
    return ok;
}

int TzSoundBufWaveDevice::openDevice(const TzWaveFormat &f, int ms) {
    shared.writeIndex = 0;
    shared.handle = nullptr;
    shared.headers = nullptr;
    shared.headerCount = 0;
    shared.filled = 0;
    // The format comes first, because the marks and the ring size that follow are byte counts
    // worked out from it.
    setFormat(&f);
    setLowMs(200);
    setHighMs(400);
    setLength(ms);
    // A chunk of no bytes would make the division below one by zero.
    if (shared.lowBytes <= 0) return 0;
    if (!(shared.ring = static_cast<uint8_t *>(qeMalloc(static_cast<size_t>(shared.size)))))
        return 0;
    // At 22,050 Hz, 16-bit stereo, 2,000 ms is 176,400 bytes and a chunk 17,640, which gives 10
    // headers.
    const int count = shared.size / shared.lowBytes;
    shared.headers = static_cast<WAVEHDR **>(qeMalloc(sizeof(WAVEHDR *) * count));
    if (!shared.headers) return 0;
    for (int i = 0; i < count; ++i) {
        auto *h = static_cast<WAVEHDR *>(qeMalloc(sizeof(WAVEHDR)));
        if (!h) {
            // headerCount is still 0 here, so closeDevice would not find these headers; they are
            // freed on the spot. The ring is left for closeDevice.
            for (int j = 0; j < i; ++j)
                qeFree(shared.headers[j]);
            qeFree(shared.headers);
            shared.headers = nullptr;
            return 0;
        }
        h->lpData = reinterpret_cast<char *>(shared.ring + i * shared.lowBytes);
        h->dwBufferLength = static_cast<uint32_t>(shared.lowBytes);
        h->dwFlags = WHDR_DONE;
        shared.headers[i] = h;
    }
    // Set only when every header exists, as closeDevice frees exactly this many.
    shared.headerCount = count;
    const WAVEFORMATEX record = f.toWaveFormatEx();
    if (waveOutOpen(&shared.handle, WAVE_MAPPER, &record,
                    reinterpret_cast<uintptr_t>(qeGetFrameHwnd()), 0, CALLBACK_WINDOW) != 0) {
        shared.handle = nullptr;
        return 0;
    }
    for (int i = 0; i < count; ++i)
        if (waveOutPrepareHeader(shared.handle, shared.headers[i], sizeof(WAVEHDR)) != 0) return 0;
    return 1;
}

void TzSoundBufWaveDevice::closeDevice() {
    // Reset makes the device give back its queued headers; one still queued cannot be unprepared.
    if (shared.handle) waveOutReset(shared.handle);
    if (shared.headers) {
        for (int i = 0; i < shared.headerCount; ++i) {
            if (shared.handle)
                waveOutUnprepareHeader(shared.handle, shared.headers[i], sizeof(WAVEHDR));
            qeFree(shared.headers[i]);
        }
        qeFree(shared.headers);
        shared.headers = nullptr;
    }
    if (shared.handle) waveOutClose(shared.handle);
    shared.handle = nullptr;
    shared.headerCount = 0;
    shared.filled = 0;
    shared.writeIndex = 0;
    // The ring goes last, after the device is closed, because the headers' data pointers lead into
    // it.
    qeFree(shared.ring);
    shared.ring = nullptr;
}

void TzSoundBufWaveDevice::prepareChunk() {
    shared.mixCount = 0;
    fillBytes(silenceByte(), shared.lowBytes);
}

// Adds one chunk of time, not of equal bytes: n is counted in the source's format, while the place
// in the ring is in the output format. Frames are the source's too, so 200 ms at 44,100 Hz is
// 8,820 of them.
void TzSoundBufWaveDevice::refill() {
    if (!shared.ring) return;
    const TzWaveFormat *f = source->format();
    const int n = source->msToBytes(shared.lowMs);
    const int frames = static_cast<int>(static_cast<int64_t>(f->samplesPerSec) * shared.lowMs / 1000);
    // Volume and pan go in as fixed point with 256 for 1.0, so a volume of 0.8 becomes 204.
    if (const uint8_t *p = source->read(n))
        qeWaveCnvMix(converter, shared.ring + writePos(), p, frames, static_cast<int>(volume * 256),
                     static_cast<int>(pan * 256));
    source->advanceRead(n);
    // Counted even when read gave nothing, so the chunk is still queued, as silence if no other
    // sound added to it.
    ++shared.mixCount;
}

int TzSoundBufWaveDevice::submitChunk() {
    // With no sound mixed in, nothing is queued, and the 0 ends the list's filling loop.
    if (shared.mixCount == 0 || !shared.handle || !shared.headers) return 0;
    waveOutWrite(shared.handle, shared.headers[shared.writeIndex], sizeof(WAVEHDR));
    return 1;
}

void TzSoundBufWaveDevice::update() {
    switch (state) {
    case HOLDING:
        if (source->isFinished())
            stop();
        else if (source->filled() > 0) {
            // Mixed before play, so the sound is already in the chunk now being prepared rather
            // than in the next one.
            refill();
            play();
        }
        break;
    case DRAINING:
        // A draining sound mixes nothing in this pass; its last data went into an earlier chunk.
        hold();
        break;
    case PLAYING:
        refill();
        // Looked at after the refill: if that chunk emptied the source, draining starts now and
        // the next pass does not read from it.
        if (source->contiguousFilled() == 0) drain();
        break;
    default:
        break;
    }
}

uint8_t *TzSoundBufWaveDevice::data() {
    return shared.ring;
}
int TzSoundBufWaveDevice::size() {
    return shared.size;
}
int TzSoundBufWaveDevice::filled() {
    return shared.filled;
}
int TzSoundBufWaveDevice::writePos() {
    return shared.lowBytes * shared.writeIndex;
}
void TzSoundBufWaveDevice::advanceWrite(int chunks) {
    // The index wraps over the headers, from 9 back to 0 with ten of them. Without headers the
    // remainder would divide by zero.
    if (shared.headerCount > 0)
        shared.writeIndex = (shared.writeIndex + chunks) % shared.headerCount;
    shared.filled += chunks * shared.lowBytes;
}
void TzSoundBufWaveDevice::advanceRead(int chunks) {
    if (shared.filled <= 0) return;
    shared.filled -= chunks * shared.lowBytes;
    // Held at 0, since a negative count would make the list queue more than its high mark.
    if (shared.filled < 0) shared.filled = 0;
}
void TzSoundBufWaveDevice::setFormat(const TzWaveFormat *f) {
    if (f) shared.format = *f;
}
int TzSoundBufWaveDevice::setLength(int ms) {
    shared.lengthMs = ms;
    shared.size = msToBytes(ms);
    return shared.size != 0 ? 1 : 0;
}
const TzWaveFormat *TzSoundBufWaveDevice::format() {
    return &shared.format;
}
int TzSoundBufWaveDevice::lowBytes() {
    return shared.lowBytes;
}
int TzSoundBufWaveDevice::highBytes() {
    return shared.highBytes;
}
int TzSoundBufWaveDevice::lowMs() {
    return shared.lowMs;
}
int TzSoundBufWaveDevice::highMs() {
    return shared.highMs;
}
void TzSoundBufWaveDevice::setLowMs(int ms) {
    shared.lowMs = ms;
    // Worked out once from the format in force at this call; a later setFormat does not change it.
    shared.lowBytes = msToBytes(ms);
}
void TzSoundBufWaveDevice::setHighMs(int ms) {
    shared.highMs = ms;
    shared.highBytes = msToBytes(ms);
}

int TzSoundBufWaveDevice::openCount() {
    return shared.openCount;
}
int TzSoundBufWaveDevice::headerCount() {
    return shared.headerCount;
}
int TzSoundBufWaveDevice::lowMsShared() {
    return shared.lowMs;
}
int TzSoundBufWaveDevice::isDeviceOpen() {
    return shared.handle ? 1 : 0;
}
int TzSoundBufWaveDevice::inFlight() {
    return shared.filled;
}
const uint8_t *TzSoundBufWaveDevice::ring() {
    return shared.ring;
}
