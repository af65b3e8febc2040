// waveout.cpp: the queue of chunks, played by the SDL device's callback.
#include "waveout.h"

#include <deque>
#include <mutex>
#include <new>

struct QeWaveOut {
    WAVEFORMATEX format;          // the chunks' format
    std::deque<WAVEHDR *> queue;  // written, not yet played, in order
    uint64_t pos;                 // the head chunk's position in frames, 16 bits of fraction
    QeWaveOutCounts counts;       // what was written and played
};

namespace {

std::mutex queueLock;         // guards the device; taken inside the SDL device's lock
QeWaveOut *open = nullptr;    // the open device, null when closed
QeWaveOutCounts lastCounts{}; // the counts of the device last closed

bool validPcm(const WAVEFORMATEX *f) {
    return f && f->wFormatTag == 1 && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec > 0 &&
           f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

// The sample pair of frame i of a chunk, 16-bit signed.
inline void frameAt(const WAVEFORMATEX &f, const char *data, uint32_t i, int32_t &l, int32_t &r) {
    const auto *p = reinterpret_cast<const uint8_t *>(data) + size_t(i) * f.nBlockAlign;
    if (f.wBitsPerSample == 8) {
        l = (p[0] - 128) * 256;
        r = f.nChannels == 2 ? (p[1] - 128) * 256 : l;
    } else {
        l = static_cast<int16_t>(p[0] | p[1] << 8);
        r = f.nChannels == 2 ? static_cast<int16_t>(p[2] | p[3] << 8) : l;
    }
}

// Caller holds queueLock.
void markPlayed(QeWaveOut *w) {
    WAVEHDR *h = w->queue.front();
    w->queue.pop_front();
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    ++w->counts.played;
}

// The SDL callback's share: the queued chunks, in order, at their own rate.
void mix(int32_t *acc, uint32_t frames, uint32_t rate) {
    std::lock_guard<std::mutex> hold(queueLock);
    QeWaveOut *w = open;
    if (!w) return;
    const WAVEFORMATEX &f = w->format;
    const uint64_t step = (uint64_t(f.nSamplesPerSec) << 16) / rate;
    uint32_t i = 0;
    while (i < frames && !w->queue.empty()) {
        const WAVEHDR *h = w->queue.front();
        const uint32_t chunkFrames = h->dwBufferLength / f.nBlockAlign;
        if ((w->pos >> 16) >= chunkFrames) { // played to its end: the next one goes on
            w->pos -= uint64_t(chunkFrames) << 16;
            markPlayed(w);
            continue;
        }
        int32_t l, r;
        frameAt(f, h->lpData, static_cast<uint32_t>(w->pos >> 16), l, r);
        acc[2 * i] += l;
        acc[2 * i + 1] += r;
        w->pos += step;
        ++i;
    }
    // A chunk whose last frame was just played is done now, not at the next call.
    while (!w->queue.empty() &&
           (w->pos >> 16) >= w->queue.front()->dwBufferLength / f.nBlockAlign) {
        w->pos -= uint64_t(w->queue.front()->dwBufferLength / f.nBlockAlign) << 16;
        markPlayed(w);
    }
}

bool isOpen(HWAVEOUT handle) {
    return handle && handle == open;
}

} // namespace

unsigned waveOutOpen(HWAVEOUT *out, unsigned deviceId, const WAVEFORMATEX *format, uintptr_t,
                     uintptr_t, uint32_t) {
    if (!out) return MMSYSERR_INVALPARAM;
    *out = nullptr;
    if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
    if (!validPcm(format)) return WAVERR_BADFORMAT;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        if (open) return MMSYSERR_ALLOCATED;
    }
    auto *w = new (std::nothrow) QeWaveOut{*format, {}, 0, {}};
    if (!w) return MMSYSERR_INVALPARAM;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        open = w;
    }
    if (qeDsAttachOutput(format, mix) != DS_OK) {
        std::lock_guard<std::mutex> hold(queueLock);
        open = nullptr;
        delete w;
        return MMSYSERR_NODRIVER;
    }
    *out = w;
    return MMSYSERR_NOERROR;
}

unsigned waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR *header, unsigned size) {
    if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR) || !header->lpData) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> hold(queueLock);
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

unsigned waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR *header, unsigned size) {
    if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> hold(queueLock);
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

unsigned waveOutWrite(HWAVEOUT handle, WAVEHDR *header, unsigned size) {
    if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> hold(queueLock);
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    open->queue.push_back(header);
    ++open->counts.written;
    return MMSYSERR_NOERROR;
}

unsigned waveOutReset(HWAVEOUT handle) {
    if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> hold(queueLock);
    for (WAVEHDR *h : open->queue)
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    open->queue.clear();
    open->pos = 0;
    return MMSYSERR_NOERROR;
}

unsigned waveOutClose(HWAVEOUT handle) {
    if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        if (!open->queue.empty()) return WAVERR_STILLPLAYING;
    }
    qeDsDetachOutput(); // after this the callback no longer reaches the queue
    std::lock_guard<std::mutex> hold(queueLock);
    lastCounts = open->counts;
    delete open;
    open = nullptr;
    return MMSYSERR_NOERROR;
}

QeWaveOutCounts qeWaveOutCounts() {
    std::lock_guard<std::mutex> hold(queueLock);
    return open ? open->counts : lastCounts;
}
