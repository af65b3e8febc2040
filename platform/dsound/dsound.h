// dsound.h: the sound output device, our stand-in over SDL2 audio for the
// buffer-mixing sound interface of the platform the system was written for.
//
// One device object (IDirectSound) at a time opens SDL's default output
// device; its primary buffer's format is the device's format. Secondary
// buffers hold PCM data (8-bit unsigned or 16-bit signed, mono or stereo) in
// their own format and are mixed into the device by SDL's audio callback, each
// at its own frequency (Hz), volume (hundredths of a decibel, 0 full, -10,000
// silent) and pan (hundredths of a decibel taken off the other side: -10,000
// only left, 10,000 only right). A duplicate shares its original's data but
// plays on its own. Mixed samples saturate instead of wrapping.
//
// The callback takes only this device's own lock, which every buffer call
// holds for a few instructions (a Lock holds it until its Unlock), so output
// flows whatever locks the callers hold.
//
// Results: DS_OK, or a negative error code.
#pragma once

#include <cstdint>

typedef int32_t HRESULT;
enum : HRESULT {
    DS_OK = 0,
    DSERR_GENERIC = -1,      // the device failed
    DSERR_INVALIDPARAM = -2, // a bad argument (a range past the buffer's end)
    DSERR_NODRIVER = -3,     // no output device can be opened
    DSERR_OUTOFMEMORY = -5,  // no memory
    DSERR_INVALIDCALL = -6,  // not for this kind of buffer
};

// A PCM format, laid out as the platform's record.
struct WAVEFORMATEX {
    uint16_t wFormatTag;      // 1 PCM
    uint16_t nChannels;       // 1 or 2
    uint32_t nSamplesPerSec;  // frames per second
    uint32_t nAvgBytesPerSec; // bytes per second
    uint16_t nBlockAlign;     // bytes per frame
    uint16_t wBitsPerSample;  // 8 or 16
    uint16_t cbSize;          // extra bytes after the record, 0
};

enum : uint32_t {
    DSBCAPS_PRIMARYBUFFER = 0x1,  // the device's own buffer
    DSBCAPS_GLOBALFOCUS = 0x8000, // plays without the focus (every buffer does here)
};
enum : uint32_t { DSBPLAY_LOOPING = 1 };
enum : uint32_t { DSBSTATUS_PLAYING = 1, DSBSTATUS_LOOPING = 4 };
enum : uint32_t { DSSCL_NORMAL = 1, DSSCL_PRIORITY = 2 };

// What CreateSoundBuffer makes.
struct DSBUFFERDESC {
    uint32_t dwSize;           // 20 on the original platform; not checked
    uint32_t dwFlags;          // DSBCAPS_*
    uint32_t dwBufferBytes;    // secondary buffers: bytes of data, 4 to 16 MB
    uint32_t dwReserved;       // 0
    WAVEFORMATEX *lpwfxFormat; // secondary buffers: the data's format; primary: null
};

// PCM data that a buffer and its duplicates share.
struct QeDsData {
    uint32_t refs;       // buffers that hold it
    uint8_t *bytes;      // the samples
    uint32_t size;       // bytes
    uint32_t frames;     // whole frames in size
    WAVEFORMATEX format; // the samples' format
};

// One buffer: the primary one (the device's format) or a secondary one.
class IDirectSoundBuffer {
  public:
    HRESULT SetFormat(const WAVEFORMATEX *format); // primary only: reopens the device
    HRESULT SetCurrentPosition(uint32_t offset);   // byte offset of the play cursor
    HRESULT GetCurrentPosition(uint32_t *play, uint32_t *write);
    HRESULT Play(uint32_t reserved1, uint32_t priority, uint32_t flags);
    HRESULT Stop();
    HRESULT SetFrequency(uint32_t hz);       // 100-100,000; 0 for the format's own rate
    HRESULT SetVolume(int32_t hundredthsDb); // -10,000..0; beyond is taken as the end
    HRESULT SetPan(int32_t hundredthsDb);    // -10,000..10,000
    HRESULT GetStatus(uint32_t *status);     // DSBSTATUS_*
    // Up to two regions of bytes from offset (the second one where the range
    // wraps past the end); the device's lock is held until Unlock.
    HRESULT Lock(uint32_t offset, uint32_t bytes, void **part1, uint32_t *bytes1, void **part2,
                 uint32_t *bytes2, uint32_t flags);
    HRESULT Unlock(void *part1, uint32_t bytes1, void *part2, uint32_t bytes2);
    uint32_t AddRef();
    uint32_t Release(); // the references left; at 0 the buffer is gone

    // The stand-in's own state, for the device's callback.
    bool primary;       // the device's buffer: no data, never mixed
    uint32_t refs;      // references
    QeDsData *data;     // shared PCM data; null for the primary buffer
    uint64_t pos;       // play cursor in frames, 16 bits of fraction
    uint64_t step;      // frames per output frame, 16 bits of fraction
    uint32_t frequency; // Hz
    int32_t volume;     // hundredths of a decibel
    int32_t pan;        // hundredths of a decibel
    int32_t gainLeft;   // volume and pan as factors, 1.0 = 65,536
    int32_t gainRight;  // same for the right channel
    bool playing;       // mixed by the callback
    bool looping;       // starts again at its end
};

// The device.
class IDirectSound {
  public:
    HRESULT SetCooperativeLevel(void *window, uint32_t level); // accepted as given
    HRESULT CreateSoundBuffer(const DSBUFFERDESC *desc, IDirectSoundBuffer **out, void *outer);
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer *original, IDirectSoundBuffer **out);
    uint32_t AddRef();
    uint32_t Release(); // at 0 the device closes and its buffers stop sounding

    uint32_t refs; // references
};

// Opens the device object (guid null: the default device).
HRESULT DirectSoundCreate(const void *guid, IDirectSound **out, void *outer);
// Called once per entry: the primary sound driver first, then one per output
// device SDL reports; returns nonzero to go on.
typedef int (*LPDSENUMCALLBACKA)(void *guid, const char *description, const char *module,
                                 void *context);
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void *context);

// The stand-in's extras.
// Why the last enumeration or open found no output device (SDL's words); ""
// when it found one.
const char *qeDsAudioError();
// The callback's work: mixes every playing buffer into bytes of the device's
// format (whatever is in stream is replaced).
void qeDsMix(uint8_t *stream, int bytes);
// Another output sharing the SDL device (the wave-out stand-in): the mixer
// adds frames stereo frames at rate Hz into acc (16-bit scale, left then
// right), called by the callback after the buffers, under the device's lock.
typedef void (*QeDsOutputMixer)(int32_t *acc, uint32_t frames, uint32_t rate);
// Opens the SDL device in format when it is not open yet (else it keeps its
// format) and mixes the output in from now on; DSERR_NODRIVER when no device
// can be had, DSERR_INVALIDCALL while another output is attached.
HRESULT qeDsAttachOutput(const WAVEFORMATEX *format, QeDsOutputMixer mixer);
// Stops mixing it; closes the SDL device unless the device object uses it.
void qeDsDetachOutput();
// Makes the device's format the mixing format without opening an SDL device
// (for measuring the mix alone); false when the format is not PCM 8/16 bits,
// 1/2 channels.
bool qeDsSetMixFormat(const WAVEFORMATEX *format);
