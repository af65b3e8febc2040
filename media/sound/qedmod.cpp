// qedmod.cpp: the MOD output driver over the sound buffers of qedsound.h.
#include "qedmod.h"

#include "qedsound.h"

#include <algorithm>
#include <cmath>

namespace {

// Plays a song's channels by starting, stopping and adjusting sound buffers, found as the
// channel's current sample record and then that record's entry for the channel. driverCreate must
// run first, since the channel operations look up their state through song->driver; driverFree
// undoes it. Frequency, volume and pan are stored in the channel even when there is no buffer, so
// that driverSelectSample can apply them to the next sample's buffer.
enum {
    SAMPLE_RATE = 8000,     // the rate a sample's buffer is made at; notes set their own
    BUFFER_CAPS = 0xE2,     // a static buffer with frequency, pan and volume control
    SILENT_DB = -10000,     // hundredths of a decibel of silence
    FULL_RIGHT_DB = 10000,  // pan of the right side alone
};

// Null covers a missing song, a missing driver record and a channel outside the song's own count,
// so callers need one test before touching either record.
QeModDriverChannel *channelOf(QeModSong *song, int channel) {
    if (!song || !song->driver || channel < 0 || channel >= song->channels) return nullptr;
    return &song->driver->channel[channel];
}

// The buffer a channel plays, null without a sample or where none was made.
IDirectSoundBuffer *bufferOf(QeModSong *song, int channel) {
    // There is no check here: callers must first have got a non-null channelOf for the same song
    // and channel.
    const QeModDriverChannel *c = &song->driver->channel[channel];
    return c->sample ? c->sample->buffer[channel] : nullptr;
}

int fails(int result) {
    return result != 0 ? static_cast<int>(QE_MOD_DEVICE) : 0;
}

// Makes the buffers of one playable sample; a buffer that cannot be made is
// left null, so that its channel plays silently.
void makeBuffers(QeModSong *song, QeModSample &s, QeModDriverSample *rec, int index) {
    if (!(s.flags & QE_MOD_8BIT)) return;
    const WAVEFORMATEX format{1, 1, SAMPLE_RATE, SAMPLE_RATE, 1, 8, 0};
    IDirectSoundBuffer *first =
        qeDSoundCreateBuffer(&format, static_cast<uint32_t>(s.playLength), BUFFER_CAPS);
    if (!first) return;
    // On a failed write the record keeps no buffers and its index stays -1, so the sample is
    // silent on every channel.
    if (qeDSoundWrite(first, s.data, 0, static_cast<uint32_t>(s.playLength)) != 0) {
        qeDSoundReleaseBuffer(first);
        return;
    }
    rec->buffer[0] = first;
    for (int c = 1; c < song->channels; ++c)
        rec->buffer[c] = qeDSoundDuplicateBuffer(first);
    rec->index = index;
    rec->loop = (s.flags & QE_MOD_LOOPING) ? 1 : 0;
}

int driverCreate(QeModSong *song) {
    if (!song) return QE_MOD_NO_SONG;
    auto *d = static_cast<QeModDriverSong *>(qeDModAlloc(sizeof(QeModDriverSong)));
    if (!d) return QE_MOD_NO_MEMORY;
    d->song = song;
    // Attached before the samples are handled, so that driverFree can still find the records made
    // if a later allocation fails.
    song->driver = d;
    for (int i = 0; i <= song->samples && i < QE_MOD_SAMPLES; ++i) {
        QeModSample &s = song->sample[i];
        s.driver = nullptr;
        if (!s.flags || s.playLength <= 0 || !s.data) continue;
        // The conversion is done in place in the song's data block and the flag stays set, so it
        // must run once per loaded data: 0 becomes 128 and 100 becomes 228, but a second pass
        // would turn them back.
        if (s.flags & QE_MOD_SIGNED)
            for (int b = 0; b < s.playLength; ++b)
                s.data[b] = static_cast<uint8_t>(s.data[b] ^ 0x80); // each byte - 128
        // makeBuffers may return without writing any buffer entry, so the record has to start
        // zeroed for bufferOf and driverFree to read null there.
        auto *rec = static_cast<QeModDriverSample *>(qeDModAlloc(sizeof(QeModDriverSample)));
        if (!rec) return QE_MOD_NO_MEMORY;
        rec->index = -1;
        rec->song = d;
        s.driver = rec;
        makeBuffers(song, s, rec, i);
    }
    return 0;
}

int driverNoteOff(QeModSong *song, int channel) {
    QeModDriverChannel *c = channelOf(song, channel);
    if (!c) return song ? static_cast<int>(QE_MOD_NO_DRIVER) : static_cast<int>(QE_MOD_NO_SONG);
    if (!c->sample || !c->playing) return 0;
    c->playing = 0;
    IDirectSoundBuffer *b = bufferOf(song, channel);
    return b ? fails(qeDSoundStop(b)) : 0;
}

int driverFree(QeModSong *song) {
    if (!song) return QE_MOD_NO_SONG;
    if (!song->driver) return 0;
    // Channels are stopped while the sample records still exist, because driverNoteOff finds the
    // buffer through them.
    for (int c = 0; c < song->channels; ++c)
        driverNoteOff(song, c);
    for (QeModSample &s : song->sample) {
        if (!s.driver) continue;
        for (IDirectSoundBuffer *&b : s.driver->buffer) {
            // A buffer still held elsewhere is no failure of ours: its
            // duplicates share its data and go one by one.
            if (b) qeDSoundReleaseBuffer(b);
            b = nullptr;
        }
        qeDModFree(s.driver);
        s.driver = nullptr;
    }
    qeDModFree(song->driver);
    song->driver = nullptr;
    return 0;
}

int driverSetFrequency(QeModSong *song, int channel, int hz256) {
    QeModDriverChannel *c = channelOf(song, channel);
    if (!c) return QE_MOD_NO_DRIVER;
    c->frequency = hz256;
    IDirectSoundBuffer *b = bufferOf(song, channel);
    // Drops the 8 fraction bits: 2121507 becomes 8287 Hz.
    return b ? fails(qeDSoundSetFrequency(b, hz256 >> 8)) : 0;
}

int driverSetVolume(QeModSong *song, int channel, int volume) {
    QeModDriverChannel *c = channelOf(song, channel);
    if (!c) return QE_MOD_NO_DRIVER;
    c->volume = volume;
    IDirectSoundBuffer *b = bufferOf(song, channel);
    return b ? fails(qeDSoundSetVolume(b, qeDModVolumeDb(volume))) : 0;
}

int driverSetPan(QeModSong *song, int channel, int pan) {
    QeModDriverChannel *c = channelOf(song, channel);
    if (!c) return QE_MOD_NO_DRIVER;
    c->pan = pan;
    IDirectSoundBuffer *b = bufferOf(song, channel);
    return b ? fails(qeDSoundSetPan(b, qeDModPanDb(pan))) : 0;
}

int driverSelectSample(QeModSong *song, int channel, int sample) {
    QeModDriverChannel *c = channelOf(song, channel);
    if (!c) return QE_MOD_NO_DRIVER;
    int stopFailed = 0;
    // The stop has to come before c->sample changes, since bufferOf would then return the new
    // sample's buffer and the old one would play on.
    if (c->sample && c->playing)
        if (IDirectSoundBuffer *b = bufferOf(song, channel)) stopFailed = qeDSoundStop(b);
    c->sample = sample >= 0 && sample < QE_MOD_SAMPLES ? song->sample[sample].driver : nullptr;
    // Joined with | rather than ||, so all three settings are applied even when one fails.
    const int applied = driverSetFrequency(song, channel, c->frequency) |
                        driverSetVolume(song, channel, c->volume) |
                        driverSetPan(song, channel, c->pan);
    return stopFailed || applied ? static_cast<int>(QE_MOD_DEVICE) : 0;
}

int driverNoteOn(QeModSong *song, int channel, int offset) {
    QeModDriverChannel *c = channelOf(song, channel);
    if (!c) return QE_MOD_NO_DRIVER;
    IDirectSoundBuffer *b = bufferOf(song, channel);
    // Cleared before the stop, so a failed stop or a channel without a buffer is left marked as
    // not playing.
    if (c->playing) {
        c->playing = 0;
        if (b && qeDSoundStop(b) != 0) return QE_MOD_DEVICE;
    }
    if (!b) return 0; // a silent channel
    if (qeDSoundPlayFrom(b, static_cast<uint32_t>(std::max(offset, 0)), c->sample->loop) != 0)
        return QE_MOD_DEVICE;
    c->playing = 1;
    return 0;
}

// The entries are matched by position and must keep the order of QeModDriver's members.
const QeModDriver soundBuffers = {
    driverCreate,  driverFree,         driverSelectSample, driverNoteOn,
    driverNoteOff, driverSetFrequency, driverSetVolume,    driverSetPan,
};

} // namespace

const QeModDriver &qeDModSoundBuffers() {
    return soundBuffers;
}

int qeDModVolumeDb(int volume) {
    if (volume <= 0) return SILENT_DB;
    // The cast truncates before 600 is taken off: 32 gives -602 - 600 = -1202, and 64 or more
    // gives -600, the loudest value sent.
    return static_cast<int>(2000.0 * std::log10(std::min(volume, 64) / 64.0)) - 600;
}

int qeDModPanDb(int pan) {
    if (pan <= 0) return SILENT_DB;
    if (pan >= 128) return FULL_RIGHT_DB;
    // The ratio of right to left: 32 gives 32/96, or -954, and 64 gives 0. The ends are handled
    // above because 0 has no logarithm and 128 would divide by zero.
    return static_cast<int>(2000.0 * std::log10(pan / double(128 - pan)));
}
