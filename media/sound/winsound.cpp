// winsound.cpp: the sound interface over the engine's sources and channel table.
#include "winsound.h"

#include "message.h"
#include "mmtimer.h"
#include "qedsound.h"
#include "qeftime.h"
#include "qewwwurl.h"
#include "snd3d.h"
#include "soundobj.h"
#include "soundseam.h"
#include "timesensor.h"
#include "tzsound.h"
#include "tzsoundchannel.h"
#include "tzsoundfactory.h"
#include "tzsoundkinds.h"
#include "tzsoundreader.h"
#include "tzsoundsources.h"
#include "urlhash.h"
#include "worldsvc.h"

#include <atomic>
#include <cmath>

namespace {

enum {
    STREAM_MS = 1000, // the buffer of a wave stream
};

std::atomic<int> soundOn{1};   // 0: qeWinSoundStart makes nothing
std::atomic<int> loadSound{1}; // 0: clips do not fetch their sounds

// The derived fields must agree with the rest: 2 channels of 1 byte make a 2-byte frame, and
// 22,050 frames make 44,100 bytes a second.
const WAVEFORMATEX firstFormat{1, 2, 22050, 44100, 2, 8, 0};
WAVEFORMATEX outputFormat = firstFormat;

TzSoundChannel &table() {
    return TzSoundChannel::instance();
}

// Enters a made sound in the table; a full table destroys it.
int enter(TzSound *sound) {
    // The table owns the sound from the moment add returns an index. After a negative answer the
    // caller's pointer is dead and must not be used.
    const int index = table().add(sound);
    if (index < 0) delete sound;
    return index;
}

// Runs fn on the record's sound; -1 for a null record or no sound.
template <class F> int onChannel(Qe3dSoundSource *src, F fn) {
    // The 0 says only that the channel named a sound and fn ran on it.
    if (!src) return -1;
    return table().with(src->channel, fn) ? 0 : -1;
}

// The offset a VRML 2.0 Sound starts at: how far into its current round it is.
int startOffsetMs(const Qe3dSoundSource *src) {
    if (src->kind != QE_SOUND_KIND_VRML2) return 0;
    QeFtime stamp;
    double now = 0;
    qeGetCurrentFtime(&stamp);
    qeGFtimeToDouble(&now, &stamp);
    // In double: a start time far in the past must not overflow an int.
    const double elapsed = now - src->startTime;
    // The negated >= sends a NaN to 0 as well, along with a start in the future or under a second
    // ago. A zero length must stop here, since fmod by 0 gives NaN.
    if (src->soundLength <= 0 || !(elapsed >= 1)) return 0;
    // A start 25 s ago with a length of 10 s leaves 5, so the sound begins at 5000 ms.
    return static_cast<int>(std::fmod(std::floor(elapsed), src->soundLength)) * 1000;
}

// An empty source of the media type, made and loaded (or opened); null on failure.
TzSound *makeSource(const Qe3dSoundSource *src, const char *file) {
    const QeSoundSourceKinds &kinds = qeSoundSourceKinds();
    TzSound *sound = nullptr;
    int ready = 0;
    switch (src->mediaType) {
    case QE_SOUND_MEDIA_WAVE:
    case QE_SOUND_MEDIA_AVI:
        if ((sound = kinds.newWaveFile())) ready = sound->lockedLoad(file);
        break;
    case QE_SOUND_MEDIA_MOD:
        if ((sound = kinds.newModFile())) ready = sound->lockedLoad(file);
        break;
    case QE_SOUND_MEDIA_STREAM: {
        TzWaveFormat format;
        // A stream takes the output format as it is at this moment; file may be null here.
        format.fromWaveFormatEx(outputFormat);
        if ((sound = kinds.newWaveStream())) ready = sound->lockedOpen(format, STREAM_MS);
        break;
    }
    default:
        return nullptr;
    }
    if (!ready) {
        delete sound;
        return nullptr;
    }
    return sound;
}

// Preloading is the duration query itself, which fetches the entry's file on its way to the
// length.
int registeredPreload(QeUrlHash *entry) {
    return qeWinSoundGetDuration(entry);
}

} // namespace

// ---- the engine ----

int qeWinSoundInit() {
    // The probe ends on its own thread: the world shows meanwhile, and its
    // sounds play once the device is there.
    qeDSoundStartProbe([] {
        // Runs once the probe has ended, perhaps after qeWinSoundInit returned; a null or empty
        // text means nothing to log.
        if (const char *why = qeDsAudioError(); why && *why)
            qeLogMessage("No sound can be played: %s", why);
    });
    qeSoundSourceKinds().modInit();
    return 0;
}

// The order matters: sounds are deleted while the MOD player and the device still exist, and the
// device goes last.
int qeWinSoundTerm() {
    qeSoundDetachWorld();
    table().deleteAll();
    // Every list is empty now and its timer stopped; no timer thread outlives the engine.
    qeTimeKillAll();
    qeSoundSourceKinds().modTerm();
    qeDSoundTerm();
    return 0;
}

void qeWinSoundRegister() {
    QeSoundSeam seam{};
    seam.getLoadSound = qeWinSoundLoadSoundSwitch;
    seam.preloadSound = registeredPreload;
    qeFill3dSoundSeam(&seam);
    qeFillSoundObjSeam(&seam);
    qeSetSoundSeam(&seam);
    qeRegisterSoundSources();
    qeRegisterModPlayer();
    QeWorldServices world{};
    world.soundSetWorld = qeSoundSetWorld;
    qeSetWorldServices(&world);
}

// ---- switches and the output format ----

int qeWinSoundSetSoundOn(int on) {
    return soundOn.exchange(on);
}
int qeWinSoundSetLoadSound(int load) {
    return loadSound.exchange(load);
}
int qeWinSoundGetSoundOn() {
    return soundOn;
}
int qeWinSoundLoadSoundSwitch() {
    return loadSound;
}

const WAVEFORMATEX *qeWinSoundGetOutputFormat() {
    return &outputFormat;
}

void qeWinSoundSetOutputFormat(int rate, int bits) {
    if (rate == 0 || bits == 0) {
        outputFormat = firstFormat;
        return;
    }
    // Bytes in a stereo frame: 16 bits give 2 * (16 / 8) = 4, and 44,100 Hz then makes 176,400
    // bytes a second.
    const auto align = static_cast<uint16_t>(2 * (bits / 8));
    outputFormat = WAVEFORMATEX{1,
                                2,
                                static_cast<uint32_t>(rate),
                                align * static_cast<uint32_t>(rate),
                                align,
                                static_cast<uint16_t>(bits),
                                0};
}

// ---- a 3-D sound source's sound ----

int qeWinSoundStart(Qe3dSoundSource *src) {
    if (!src) return -1;
    // Tested before the file is asked for, so with sound off nothing is fetched and the channel
    // field stays as it was.
    if (!soundOn) return 0;
    const char *file = nullptr;
    if (src->mediaType != QE_SOUND_MEDIA_STREAM && !(file = qeGetLocalFile(src->url))) return -1;
    // Read after the file is here, so time spent fetching it counts toward the offset.
    const int offset = startOffsetMs(src);
    TzSound *sound = makeSource(src, file);
    if (!sound) return -1;
    const int index = enter(sound);
    if (index < 0) return -1;
    src->channel = index;
    // Everything is set before lockedPlay, so the sound starts at the right place, gain, pitch and
    // pan.
    table().with(index, [&](TzSound *s) {
        s->lockedSetLoop(src->loop);
        s->lockedSetPosition(offset);
        s->lockedSetVolume(src->gain);
        s->lockedSetFrequency(src->pitch);
        s->lockedSetPan(src->pan);
        s->lockedPlay();
    });
    return 0;
}

int qeWinSoundStop(Qe3dSoundSource *src) {
    if (!src) return -1;
    // take removes the sound from the table first, so no other call can reach it by index while it
    // is stopped. The delete must stay outside the lock, which the destructor takes itself.
    if (TzSound *sound = table().take(src->channel)) {
        sound->lockedStop();
        delete sound;
    }
    src->channel = -1;
    return 0;
}

int qeWinSoundIsFinished(Qe3dSoundSource *src) {
    // Stays 0 when no sound is found, which makes a null record or a dead channel count as
    // finished.
    int playing = 0;
    if (src) table().with(src->channel, [&](TzSound *s) { playing = s->lockedIsPlaying(); });
    return playing ? 0 : 1;
}

int qeWinSoundSetVolume(Qe3dSoundSource *src) {
    return onChannel(src, [&](TzSound *s) { s->lockedSetVolume(src->gain); });
}

int qeWinSoundSetPitch(Qe3dSoundSource *src) {
    return onChannel(src, [&](TzSound *s) { s->lockedSetFrequency(src->pitch); });
}

int qeWinSoundSetPan(Qe3dSoundSource *src) {
    return onChannel(src, [&](TzSound *s) { s->lockedSetPan(src->pan); });
}

int qeWinSoundWriteStream(Qe3dSoundSource *src, const void *data, int length) {
    return onChannel(src, [&](TzSound *s) { s->lockedWriteStreamData(data, length); });
}

int qeWinSoundGetStreamTime(Qe3dSoundSource *src) {
    if (!src) return -1;
    int ms = 0;
    table().with(src->channel, [&](TzSound *s) { ms = s->lockedBufferedTime(); });
    return ms;
}

int qeWinSoundGetDuration(QeUrlHash *entry) {
    const char *url = qeGetUrlOfUrlHash(entry);
    // The system's own scheme is turned away before qeGetLocalFile, so nothing is fetched for it.
    if (!url || qeGetUrlProtocol(url) == QE_PROTO_DIZOZA) return -1;
    const char *file = qeGetLocalFile(entry);
    if (!file) return -1;
    int ms = -1;
    switch (qeGetMimeTypeFromExtension(url)) {
    case QE_MIME_WAV: {
        TzSoundReader *reader = TzSoundFactory::createReader(file);
        if (!reader) return -1;
        if (reader->open()) ms = reader->length();
        delete reader;
        break;
    }
    case QE_MIME_MOD:
        // The song is loaded only to be measured: it never enters the table, so it uses up no
        // channel.
        if (TzSound *song = qeSoundSourceKinds().newModFile()) {
            if (song->lockedLoad(file)) ms = song->lockedLength();
            delete song;
        }
        break;
    default:
        break;
    }
    // The fraction is dropped: 2,500 ms gives 3. A length still at -1 divides to 0 and gives 1.
    return ms / 1000 + 1;
}

// ---- sounds by channel index ----

int qeWinSoundOpenWaveFile(const char *fileName) {
    // soundOn is not consulted here or in qeWinSoundOpenWaveStream: that switch holds back only
    // qeWinSoundStart.
    TzSound *sound = qeSoundSourceKinds().newWaveFile();
    if (!sound) return -1;
    if (!sound->lockedLoad(fileName)) {
        delete sound;
        return -1;
    }
    return enter(sound);
}

int qeWinSoundOpenWaveStream() {
    TzSound *sound = qeSoundSourceKinds().newWaveStream();
    if (!sound) return -1;
    TzWaveFormat format;
    format.fromWaveFormatEx(outputFormat);
    if (!sound->lockedOpen(format, STREAM_MS)) {
        delete sound;
        return -1;
    }
    return enter(sound);
}

int qeWinSoundClose(int index) {
    // take hands over ownership, so a second close of the same index answers -1, unless a new
    // sound has got that index meanwhile.
    TzSound *sound = table().take(index);
    if (!sound) return -1;
    sound->lockedStop();
    delete sound;
    return 0;
}

int qeWinSoundPlay(int index) {
    return table().with(index, [](TzSound *s) { s->lockedPlay(); }) ? 0 : -1;
}

int qeWinSoundIsDone(int index) {
    int playing = 0;
    table().with(index, [&](TzSound *s) { playing = s->lockedIsPlaying(); });
    return playing ? 0 : 1;
}

int qeWinSoundWrite(int index, const void *data, int length) {
    return table().with(index, [&](TzSound *s) { s->lockedWriteStreamData(data, length); }) ? 0
                                                                                            : -1;
}

int qeWinSoundWaveOutProc(void *, unsigned, uintptr_t, intptr_t) {
    return 0;
}
