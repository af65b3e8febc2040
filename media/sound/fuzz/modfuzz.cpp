// modfuzz.cpp: the fuzz entry of the MOD song loader and player. Each input
// is written to a file of its own and loaded as a song; a loaded song is
// measured, started, sought and played for ten seconds on a driver that
// checks every call: channels and samples that exist, offsets inside the
// sample's data, volumes and pans in range. The driver also reads every byte
// the loader says a sample plays, so a sample described past its data is the
// sanitizers' finding; a broken promise traps.
#include "moddriver.h"
#include "modplay.h"
#include "modplayer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void require(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "modfuzz.cpp:%d: broken promise\n", line);
    __builtin_trap();
}

int selected[QE_MOD_MAX_CHANNELS]; // the sample each channel plays
volatile unsigned sink;            // keeps the sample reads

bool channelOk(QeModSong *s, int ch) {
    return qeModInUse(s) && ch >= 0 && ch < s->channels;
}

int check(bool ok) {
    require(ok);
    return 0;
}

const QeModDriver checking = {
    [](QeModSong *s) {
        for (int i = 1; i <= s->samples; ++i)
            for (int b = 0; b < s->sample[i].playLength; ++b)
                sink = sink + s->sample[i].data[b];
        for (int &c : selected)
            c = 0;
        return 0;
    },
    [](QeModSong *) { return 0; },
    [](QeModSong *s, int ch, int sample) {
        require(channelOk(s, ch) && sample >= 0 && sample <= s->samples);
        require(sample == 0 || s->sample[sample].flags != 0);
        selected[ch] = sample;
        return 0;
    },
    [](QeModSong *s, int ch, int offset) {
        require(channelOk(s, ch) && selected[ch] > 0);
        return check(offset >= 0 && offset < s->sample[selected[ch]].playLength);
    },
    [](QeModSong *s, int ch) { return check(channelOk(s, ch)); },
    [](QeModSong *s, int ch, int f) { return check(channelOk(s, ch) && f >= 0); },
    [](QeModSong *s, int ch, int v) { return check(channelOk(s, ch) && v >= 0 && v <= 64); },
    [](QeModSong *s, int ch, int p) { return check(channelOk(s, ch) && p >= 0 && p <= 128); },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    qeModInit();
    qeSetModDriver(&checking);
    char input[] = "/tmp/qe_modfuzz_XXXXXX";
    int fd = mkstemp(input);
    require(fd >= 0);
    require(write(fd, data, size) == ssize_t(size));
    close(fd);
    QeModSong *song = nullptr;
    if (qeModLoad(input, &song) == 0) {
        require(qeModInUse(song) == 1);
        require(song->patterns >= 0 && song->patterns <= 128);
        require(size_t(song->patternBytes) + size_t(song->sampleBytes) <= size);
        const int length = qeModLength(song);
        require(length >= 0);
        // Settings from the input's last bytes, so that they vary with it.
        const uint8_t a = data[size - 1], b = data[size - 2];
        qeModSetVolume(song, a);
        qeModSetPan(song, b);
        qeModSetSpeed(song, 50 + a % 200);
        qeModStart(song);
        for (int i = 0; i < 500; ++i) {
            if (i == 100) qeModSeek(song, b % 8);
            require(qeModAdvance(song, 20000) == 0);
        }
        require(qeModFree(song) == 0);
        require(qeModInUse(song) == 0);
    } else {
        require(song == nullptr);
    }
    qeSetModDriver(nullptr);
    unlink(input);
    return 0;
}
