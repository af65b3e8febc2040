// tzsoundmodfile.h: a MOD song as a sound source, played by the MOD player
// (tzmodplayer.h) and advanced every 20 ms by the process-wide MOD list while
// it is loaded. MOD songs need the buffer-mixing device: without it none
// loads.
#pragma once

#include "tzsound.h"
#include "tzsoundtimer.h"

#include <vector>

struct QeModSong;

class TzSoundModFile : public TzSound {
  public:
    TzSoundModFile() = default;
    ~TzSoundModFile() override; // takes the engine lock when a song is held

    int load(const char *fileName) override; // 1 ok, 0 failed
    void play() override;
    void stop() override;
    void setVolume(double v) override;    // player volume v x 64
    void setPan(double p) override;       // player pan p x 64 + 64
    void setFrequency(double f) override; // player speed f x 100 %
    void setLoop(int loop) override;
    void setPosition(int ms) override; // whole seconds
    int length() override;             // ms
    int isPlaying() override;
    // The MOD list's tick: plays on by elapsed ms, and starts a looping song
    // again at its end.
    void update(int elapsedMs);

  private:
    QeModSong *song = nullptr; // the player's song; null until loaded
    int loop = 0;              // nonzero: starts again at its end
    int playing = 0;           // 1 between play and stop
};

class TzSoundModFileList : public TzSoundListElement {
  public:
    enum { PERIOD_MS = 20 };
    // The one list, made on first use and kept for the process.
    static TzSoundModFileList *instance();

    void add(TzSoundModFile *song);    // appended (twice when added twice)
    void remove(TzSoundModFile *song); // every entry of it
    void tick() override;              // update(20) on every song, in order
    int count() const { return static_cast<int>(songs.size()); }
    TzSoundTimer &timer() { return clock; }

  private:
    TzSoundModFileList() : clock(this, PERIOD_MS) {}
    TzSoundTimer clock;                 // ticks the list
    std::vector<TzSoundModFile *> songs; // not owned, insertion order
};
