// dsound.cpp: secondary buffers mixed into one SDL2 audio device.
#include "dsound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

enum : uint32_t {
    MAX_BUFFER_BYTES = 64u << 20, // a secondary buffer's largest size
    MIX_FRAMES = 1024,            // frames mixed per pass of the callback
    DEFAULT_RATE = 22050,         // the primary buffer's format until SetFormat
};

std::mutex deviceLock;                       // guards everything below the device object
IDirectSound *device = nullptr;              // the open device object
IDirectSoundBuffer *primaryBuffer = nullptr; // its primary buffer, null until made
std::vector<IDirectSoundBuffer *> buffers;   // the live secondary buffers
WAVEFORMATEX mixFormat{1, 2, DEFAULT_RATE, DEFAULT_RATE * 2, 2, 8, 0}; // the device's format
SDL_AudioDeviceID sdlDevice = 0; // the opened SDL device, 0 none
std::string audioError;          // why no device could be had
int32_t mixAcc[MIX_FRAMES * 2];  // the callback's stereo accumulators
QeDsOutputMixer outputMixer = nullptr; // another output's mixer (wave-out), null none

bool validPcm(const WAVEFORMATEX *f) {
    return f && f->wFormatTag == 1 && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec > 0 &&
           f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

// 65,536 times the factor of an attenuation in hundredths of a decibel.
int32_t factorOf(int32_t hundredthsDb) {
    if (hundredthsDb >= 0) return 65536;
    if (hundredthsDb <= -10000) return 0;
    return static_cast<int32_t>(65536.0 * std::pow(10.0, hundredthsDb / 2000.0));
}

// Caller holds deviceLock.
void updateGains(IDirectSoundBuffer *b) {
    const int32_t v = factorOf(b->volume);
    b->gainLeft = static_cast<int32_t>((int64_t)v * factorOf(-std::max(b->pan, 0)) >> 16);
    b->gainRight = static_cast<int32_t>((int64_t)v * factorOf(std::min(b->pan, 0)) >> 16);
}
void updateStep(IDirectSoundBuffer *b) {
    b->step = ((uint64_t)b->frequency << 16) / mixFormat.nSamplesPerSec;
}

// The sample pair of a frame, 16-bit signed.
inline void readFrame(const QeDsData *d, uint32_t frame, int32_t &l, int32_t &r) {
    const uint8_t *p = d->bytes + (size_t)frame * d->format.nBlockAlign;
    if (d->format.wBitsPerSample == 8) {
        l = (p[0] - 128) * 256;
        r = d->format.nChannels == 2 ? (p[1] - 128) * 256 : l;
    } else {
        l = static_cast<int16_t>(p[0] | p[1] << 8);
        r = d->format.nChannels == 2 ? static_cast<int16_t>(p[2] | p[3] << 8) : l;
    }
}

// Adds n frames of a playing buffer into the accumulators; caller holds deviceLock.
void mixBuffer(IDirectSoundBuffer *b, uint32_t n) {
    const QeDsData *d = b->data;
    const uint64_t end = (uint64_t)d->frames << 16;
    if (!end) {
        b->playing = false;
        return;
    }
    int32_t *acc = mixAcc;
    for (uint32_t i = 0; i < n; ++i, acc += 2) {
        if (b->pos >= end) {
            if (!b->looping) {
                b->playing = false;
                b->pos = 0;
                return;
            }
            b->pos %= end;
        }
        int32_t l, r;
        readFrame(d, static_cast<uint32_t>(b->pos >> 16), l, r);
        acc[0] += (l * b->gainLeft) >> 16;
        acc[1] += (r * b->gainRight) >> 16;
        b->pos += b->step;
    }
}

inline int32_t clamp16(int32_t v) {
    return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
}

void writeOut(uint8_t *out, uint32_t n) {
    const bool stereo = mixFormat.nChannels == 2;
    const bool wide = mixFormat.wBitsPerSample == 16;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t l = clamp16(mixAcc[2 * i]), r = clamp16(mixAcc[2 * i + 1]);
        if (!stereo) l = (l + r) / 2;
        const int32_t s[2] = {l, r};
        for (int c = 0; c < (stereo ? 2 : 1); ++c) {
            if (wide) {
                *out++ = static_cast<uint8_t>(s[c] & 0xff);
                *out++ = static_cast<uint8_t>((s[c] >> 8) & 0xff);
            } else {
                *out++ = static_cast<uint8_t>((s[c] >> 8) + 128);
            }
        }
    }
}

// SDL keeps a thread's error text in storage of that thread, which it frees
// only for threads of its own; the engine calls in from threads that end
// (loaders, timer threads), so every call that reaches SDL's device functions
// lets that storage go on its way out (the text was copied into audioError).
// A thread with a current GL context keeps it: SDL holds that context there.
// A machine without a sound card has the ALSA library, which SDL opens, write
// its complaints to standard error; the reason SDL gives is what the engine
// tells. Its handler is replaced once, before SDL first opens it (the library
// stays loaded, so SDL's opening finds it as it was left).
void alsaLine(const char *, int, const char *, int, const char *, ...) {}

void quietAlsa() {
    static std::once_flag once;
    std::call_once(once, [] {
        void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
        auto setHandler =
            alsa ? reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))
                 : nullptr;
        if (setHandler) setHandler(alsaLine);
    });
}

// The scope also keeps the calls one at a time: SDL's audio start-up and
// shut-down are not safe on two threads at once, and the device probe runs
// on a thread of its own.
struct SdlCallScope {
    std::lock_guard<std::recursive_mutex> hold{sdlCallLock()};
    SdlCallScope() { quietAlsa(); }
    SdlCallScope(const SdlCallScope &) = delete;
    SdlCallScope &operator=(const SdlCallScope &) = delete;
    ~SdlCallScope() {
        if (!SDL_GL_GetCurrentContext()) SDL_TLSCleanup();
    }
    static std::recursive_mutex &sdlCallLock() {
        static std::recursive_mutex lock;
        return lock;
    }
};

void SDLCALL audioCallback(void *, Uint8 *stream, int len) {
    qeDsMix(stream, len);
}

void closeSdlDevice() {
    if (sdlDevice) SDL_CloseAudioDevice(sdlDevice);
    sdlDevice = 0;
}

// Opens SDL's default output device in the mixing format; the callback
// converts nothing, SDL does what the hardware needs.
HRESULT openSdlDevice() {
    closeSdlDevice();
    SDL_AudioSpec want{}, have{};
    want.freq = static_cast<int>(mixFormat.nSamplesPerSec);
    want.format = mixFormat.wBitsPerSample == 16 ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = static_cast<Uint8>(mixFormat.nChannels);
    want.samples = 512;
    want.callback = audioCallback;
    sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!sdlDevice) {
        audioError = SDL_GetError();
        return DSERR_NODRIVER;
    }
    SDL_PauseAudioDevice(sdlDevice, 0);
    return DS_OK;
}

IDirectSoundBuffer *newBuffer(bool primary) {
    auto *b = new (std::nothrow) IDirectSoundBuffer{};
    if (!b) return nullptr;
    b->primary = primary;
    b->refs = 1;
    return b;
}

} // namespace

// ---- buffers ----

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX *format) {
    SdlCallScope sdl;
    if (!primary) return DSERR_INVALIDCALL;
    if (!validPcm(format)) return DSERR_INVALIDPARAM;
    {
        std::lock_guard<std::mutex> hold(deviceLock);
        if (std::memcmp(&mixFormat, format, sizeof mixFormat) == 0 && sdlDevice) return DS_OK;
        mixFormat = *format;
        mixFormat.cbSize = 0;
        for (IDirectSoundBuffer *b : buffers)
            updateStep(b);
    }
    return openSdlDevice();
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(uint32_t offset) {
    if (primary) return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(deviceLock);
    if (offset > data->size) return DSERR_INVALIDPARAM;
    pos = (uint64_t)(offset / data->format.nBlockAlign) << 16;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(uint32_t *play, uint32_t *write) {
    if (primary) return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(deviceLock);
    const uint32_t at = static_cast<uint32_t>(pos >> 16) * data->format.nBlockAlign;
    if (play) *play = at;
    if (write) *write = at;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(uint32_t, uint32_t, uint32_t flags) {
    if (primary) return DS_OK; // the device always runs
    std::lock_guard<std::mutex> hold(deviceLock);
    playing = true;
    looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
    std::lock_guard<std::mutex> hold(deviceLock);
    playing = false;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(uint32_t hz) {
    if (primary) return DSERR_INVALIDCALL;
    if (hz && (hz < 100 || hz > 100000)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(deviceLock);
    frequency = hz ? hz : data->format.nSamplesPerSec;
    updateStep(this);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(int32_t hundredthsDb) {
    std::lock_guard<std::mutex> hold(deviceLock);
    volume = std::clamp(hundredthsDb, -10000, 0); // beyond either end: silent or full
    updateGains(this);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(int32_t hundredthsDb) {
    if (hundredthsDb > 10000 || hundredthsDb < -10000) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(deviceLock);
    pan = hundredthsDb;
    updateGains(this);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(uint32_t *status) {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(deviceLock);
    *status = (playing ? uint32_t{DSBSTATUS_PLAYING} : 0u) |
              (playing && looping ? uint32_t{DSBSTATUS_LOOPING} : 0u);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void **part1, uint32_t *bytes1,
                                 void **part2, uint32_t *bytes2, uint32_t) {
    if (primary || !part1 || !bytes1) return DSERR_INVALIDCALL;
    if (offset >= data->size || bytes == 0 || bytes > data->size) return DSERR_INVALIDPARAM;
    deviceLock.lock(); // until Unlock
    const uint32_t first = std::min(bytes, data->size - offset);
    *part1 = data->bytes + offset;
    *bytes1 = first;
    if (part2) *part2 = first < bytes ? data->bytes : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void *, uint32_t, void *, uint32_t) {
    if (primary) return DSERR_INVALIDCALL;
    deviceLock.unlock();
    return DS_OK;
}

uint32_t IDirectSoundBuffer::AddRef() {
    std::lock_guard<std::mutex> hold(deviceLock);
    return ++refs;
}

uint32_t IDirectSoundBuffer::Release() {
    QeDsData *gone = nullptr;
    {
        std::lock_guard<std::mutex> hold(deviceLock);
        if (--refs > 0) return refs;
        if (primary) {
            if (primaryBuffer == this) primaryBuffer = nullptr;
        } else {
            buffers.erase(std::find(buffers.begin(), buffers.end(), this));
            if (--data->refs == 0) gone = data;
        }
    }
    if (gone) {
        delete[] gone->bytes;
        delete gone;
    }
    delete this;
    return 0;
}

// ---- the device ----

HRESULT IDirectSound::SetCooperativeLevel(void *, uint32_t) {
    return DS_OK;
}

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC *desc, IDirectSoundBuffer **out,
                                        void *) {
    SdlCallScope sdl;
    if (!desc || !out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        if (desc->lpwfxFormat || desc->dwBufferBytes) return DSERR_INVALIDPARAM;
        if (primaryBuffer) {
            *out = primaryBuffer;
            primaryBuffer->AddRef();
            return DS_OK;
        }
        // The SDL device opens at the primary's SetFormat, or with the first
        // secondary buffer, so that it opens once in the format wanted.
        if (!(primaryBuffer = newBuffer(true))) return DSERR_OUTOFMEMORY;
        *out = primaryBuffer;
        return DS_OK;
    }
    const WAVEFORMATEX *f = desc->lpwfxFormat;
    if (!validPcm(f) || desc->dwBufferBytes < f->nBlockAlign ||
        desc->dwBufferBytes > MAX_BUFFER_BYTES)
        return DSERR_INVALIDPARAM;
    if (!sdlDevice && openSdlDevice() != DS_OK) return DSERR_NODRIVER;
    auto *data = new (std::nothrow) QeDsData{1, nullptr, desc->dwBufferBytes, 0, *f};
    auto *bytes = new (std::nothrow) uint8_t[desc->dwBufferBytes];
    IDirectSoundBuffer *b = newBuffer(false);
    if (!data || !bytes || !b) {
        delete data;
        delete[] bytes;
        delete b;
        return DSERR_OUTOFMEMORY;
    }
    std::memset(bytes, f->wBitsPerSample == 8 ? 128 : 0, desc->dwBufferBytes); // silence
    data->bytes = bytes;
    data->frames = desc->dwBufferBytes / f->nBlockAlign;
    data->format.cbSize = 0;
    b->data = data;
    std::lock_guard<std::mutex> hold(deviceLock);
    b->frequency = f->nSamplesPerSec;
    updateStep(b);
    updateGains(b);
    buffers.push_back(b);
    *out = b;
    return DS_OK;
}

HRESULT IDirectSound::DuplicateSoundBuffer(IDirectSoundBuffer *original, IDirectSoundBuffer **out) {
    if (!original || !out || original->primary) return DSERR_INVALIDPARAM;
    *out = nullptr;
    IDirectSoundBuffer *b = newBuffer(false);
    if (!b) return DSERR_OUTOFMEMORY;
    std::lock_guard<std::mutex> hold(deviceLock);
    b->data = original->data;
    ++b->data->refs;
    b->frequency = original->frequency;
    b->volume = original->volume;
    b->pan = original->pan;
    updateStep(b);
    updateGains(b);
    buffers.push_back(b);
    *out = b;
    return DS_OK;
}

uint32_t IDirectSound::AddRef() {
    return ++refs;
}

uint32_t IDirectSound::Release() {
    SdlCallScope sdl;
    if (--refs > 0) return refs;
    bool shared;
    {
        std::lock_guard<std::mutex> hold(deviceLock);
        shared = outputMixer != nullptr;
    }
    if (!shared) closeSdlDevice(); // else the other output still plays through it
    {
        std::lock_guard<std::mutex> hold(deviceLock);
        for (IDirectSoundBuffer *b : buffers)
            b->playing = false;
        device = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete this;
    return 0;
}

HRESULT DirectSoundCreate(const void *, IDirectSound **out, void *) {
    SdlCallScope sdl;
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (device) {
        device->AddRef();
        *out = device;
        return DS_OK;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audioError = SDL_GetError();
        return DSERR_NODRIVER;
    }
    device = new (std::nothrow) IDirectSound{1};
    if (!device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return DSERR_OUTOFMEMORY;
    }
    *out = device;
    return DS_OK;
}

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void *context) {
    SdlCallScope sdl;
    if (!callback) return DSERR_INVALIDPARAM;
    // The primary sound driver is listed whether or not a device stands behind it.
    if (!callback(nullptr, "Primary Sound Driver", "", context)) return DS_OK;
    // The list runs on the device probe's thread while the host's thread
    // opens its windows through SDL. SDL's subsystem start (and stop) of its
    // audio would start (and stop) SDL's event queue too, which the windows
    // share: its blocks freed on one thread while the other wrote to them
    // corrupted the heap now and then at start-up. SDL's audio alone is
    // started here, for the list only; audio that plays stays as it is.
    const bool started = !SDL_GetCurrentAudioDriver();
    if (started && SDL_AudioInit(nullptr) != 0) {
        audioError = SDL_GetError();
        return DS_OK;
    }
    int n = SDL_GetNumAudioDevices(0);
    if (n < 0) n = 1; // SDL cannot list them, but there is the default one
    audioError = n == 0 ? "no output device" : "";
    for (int i = 0; i < n; ++i) {
        const char *name = SDL_GetAudioDeviceName(i, 0);
        if (!callback(nullptr, name ? name : "default", "", context)) break;
    }
    if (started) SDL_AudioQuit();
    return DS_OK;
}

const char *qeDsAudioError() {
    return audioError.c_str();
}

void qeDsMix(uint8_t *stream, int bytes) {
    std::lock_guard<std::mutex> hold(deviceLock);
    const uint32_t align = mixFormat.nBlockAlign;
    uint32_t frames = bytes > 0 ? static_cast<uint32_t>(bytes) / align : 0;
    while (frames > 0) {
        const uint32_t n = std::min<uint32_t>(frames, MIX_FRAMES);
        std::memset(mixAcc, 0, sizeof(int32_t) * 2 * n);
        for (IDirectSoundBuffer *b : buffers)
            if (b->playing) mixBuffer(b, n);
        if (outputMixer) outputMixer(mixAcc, n, mixFormat.nSamplesPerSec);
        writeOut(stream, n);
        stream += n * align;
        frames -= n;
    }
}

bool qeDsSetMixFormat(const WAVEFORMATEX *format) {
    if (!validPcm(format)) return false;
    std::lock_guard<std::mutex> hold(deviceLock);
    mixFormat = *format;
    for (IDirectSoundBuffer *b : buffers)
        updateStep(b);
    return true;
}

HRESULT qeDsAttachOutput(const WAVEFORMATEX *format, QeDsOutputMixer mixer) {
    SdlCallScope sdl;
    if (!validPcm(format) || !mixer) return DSERR_INVALIDPARAM;
    if (outputMixer) return DSERR_INVALIDCALL;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audioError = SDL_GetError();
        return DSERR_NODRIVER;
    }
    if (!sdlDevice) {
        {
            std::lock_guard<std::mutex> hold(deviceLock);
            mixFormat = *format;
            mixFormat.cbSize = 0;
            for (IDirectSoundBuffer *b : buffers)
                updateStep(b);
        }
        if (openSdlDevice() != DS_OK) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return DSERR_NODRIVER;
        }
    }
    std::lock_guard<std::mutex> hold(deviceLock);
    outputMixer = mixer;
    return DS_OK;
}

void qeDsDetachOutput() {
    SdlCallScope sdl;
    {
        std::lock_guard<std::mutex> hold(deviceLock);
        if (!outputMixer) return;
        outputMixer = nullptr;
    }
    if (!device) closeSdlDevice(); // no device object plays through it either
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
