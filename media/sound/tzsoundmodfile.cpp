// tzsoundmodfile.cpp: the MOD source and its list.
#include "tzsoundmodfile.h"

#include "qedsound.h"
#include "tzmodplayer.h"
#include "tzsoundmutex.h"

#include <algorithm>
#include <new>

namespace {
// Wraps a song of the qeModPlayer table as a sound source and keeps the loaded songs in one list,
// whose timer runs only while it holds an entry. Each tick has update advance the player and
// restart a looping song. Except for the destructor, the methods pass song on without a null test,
// so load comes first.
const QeModPlayer &player() {
    return qeModPlayer();
}
} // namespace

TzSoundModFile::~TzSoundModFile() {
    if (!song) return;
    TzSoundLock hold;
    player().stop(song);
    player().advance(song, 0);
    // Leaves the list before the song is freed, so that no later tick reaches it.
    TzSoundModFileList::instance()->remove(this);
    player().free(song);
    song = nullptr;
}

int TzSoundModFile::load(const char *fileName) {
    // A second load returns 0 and keeps the first song.
    if (song || !qeDSoundIsAvailable()) return 0;
    TzSoundModFileList *list = TzSoundModFileList::instance();
    QeModSong *loaded = nullptr;
    if (player().load(fileName, &loaded) != 0 || !loaded) return 0;
    song = loaded;
    list->add(this);
    return 1;
}

void TzSoundModFile::play() {
    player().start(song);
    playing = 1;
}

void TzSoundModFile::stop() {
    player().stop(song);
    playing = 0;
}

void TzSoundModFile::setVolume(double v) {
    player().setVolume(song, static_cast<int>(v * 64.0));
    player().advance(song, 0);
}

void TzSoundModFile::setPan(double p) {
    // Pan -1 gives 0, 0 gives 64 and 1 gives 128.
    player().setPan(song, static_cast<int>(p * 64.0 + 64.0));
}

void TzSoundModFile::setFrequency(double f) {
    player().setSpeed(song, static_cast<int>(f * 100.0));
    player().advance(song, 0);
}

void TzSoundModFile::setLoop(int flag) {
    loop = flag;
}

void TzSoundModFile::setPosition(int ms) {
    // The division drops the remainder: 2900 ms seeks to 2.
    player().seek(song, ms / 1000);
}

int TzSoundModFile::length() {
    return player().length(song) * 1000;
}

int TzSoundModFile::isPlaying() {
    return player().state(song) == 1 ? 1 : 0;
}

void TzSoundModFile::update(int elapsedMs) {
    if (!playing) return;
    if (player().advance(song, static_cast<int64_t>(elapsedMs) * 1000) != 0) player().stop(song);
    // playing stays 1 when a song ends by itself, so setting loop afterwards still restarts it at
    // the next tick.
    if (!isPlaying() && loop) {
        setPosition(0);
        player().start(song);
        player().advance(song, 0);
    }
}

TzSoundModFileList *TzSoundModFileList::instance() {
    // Never destroyed: a timer thread may still look at it while the process ends.
    alignas(TzSoundModFileList) static unsigned char place[sizeof(TzSoundModFileList)];
    static TzSoundModFileList *list = ::new (place) TzSoundModFileList;
    return list;
}

void TzSoundModFileList::add(TzSoundModFile *song) {
    songs.push_back(song);
    if (songs.size() == 1) clock.start();
}

void TzSoundModFileList::remove(TzSoundModFile *song) {
    const size_t before = songs.size();
    songs.erase(std::remove(songs.begin(), songs.end(), song), songs.end());
    // Testing before keeps a removal from an already empty list from stopping the clock again.
    if (before && songs.empty()) clock.stop();
}

void TzSoundModFileList::tick() {
    for (TzSoundModFile *s : songs)
        s->update(PERIOD_MS);
}
