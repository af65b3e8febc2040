// tzsound_fake.h: a recording sound source for tests of the sound interface
// and of what builds on it. FakeSoundKinds registers it as all three kinds
// of source while it lives; every made source writes its calls into the
// shared log, and its answers come from the settings.
#pragma once

#include "tzsound.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

struct FakeSoundKinds;

class FakeSound : public TzSound {
  public:
    explicit FakeSound(FakeSoundKinds *owner, const char *kind);
    ~FakeSound() override; // logs "destroy" and whether the engine lock was held

    int open(const TzWaveFormat &format, int ms) override;
    int load(const char *fileName) override;
    void play() override;
    void stop() override;
    void setVolume(double volume) override;
    void setPan(double pan) override;
    void setFrequency(double factor) override;
    void setLoop(int loop) override;
    void setPosition(int ms) override;
    int length() override;
    int isPlaying() override;
    void writeStreamData(const void *data, int length) override;
    int bufferedTime() override;

    FakeSoundKinds *owner; // the settings and the log
    const char *kind;      // "wave", "stream" or "mod"
    bool playing = false;  // between play and stop

  private:
    void note(const std::string &call);
};

struct FakeSoundKinds {
    FakeSoundKinds();  // registers the fake's makers
    ~FakeSoundKinds(); // the defaults again
    FakeSoundKinds(const FakeSoundKinds &) = delete;
    FakeSoundKinds &operator=(const FakeSoundKinds &) = delete;

    // Settings.
    int loadResult = 1;   // what load answers
    int openResult = 1;   // what open answers
    int lengthMs = 2500;  // what length answers
    int bufferedMs = 120; // what buffered time answers
    // Records.
    std::vector<std::string> log; // "kind:call(args)", in order; "destroy held=0/1"
    std::mutex logLock;           // sources are made and destroyed on any thread
    std::atomic<int> made{0};     // sources made
    std::atomic<int> live{0};     // sources not yet destroyed
    bool lockHeldInCall = true;   // every operation ran under the engine lock
    bool soundLockHeldInCall = false; // an operation ran under the sound system's lock
    int modInits = 0, modTerms = 0;
};
