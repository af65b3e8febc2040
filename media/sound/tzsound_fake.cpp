// tzsound_fake.cpp: the recording sound source.
#include "tzsound_fake.h"

#include "soundseam.h"

#include "tzsoundkinds.h"
#include "tzsoundmutex.h"

#include <cstdio>

namespace {

// Makes sources that log their calls and take their answers from the one active settings object.
// The registered makers are plain functions, so they find that object through this pointer, while
// each source keeps its own owner pointer from then on. Sources must therefore be destroyed before
// their owner, since even their destructor writes to its log.
FakeSoundKinds *active = nullptr;

// %g drops trailing zeros, so 0.5 is logged as "0.5" and 1.0 as "1".
std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

} // namespace

FakeSound::FakeSound(FakeSoundKinds *o, const char *k) : owner(o), kind(k) {
    ++owner->made;
    ++owner->live;
}

// Does not go through note: destruction has no locking wrapper, so the lock state is written into
// the log entry instead of clearing lockHeldInCall.
FakeSound::~FakeSound() {
    std::lock_guard<std::mutex> hold(owner->logLock);
    owner->log.push_back(std::string(kind) +
                         ":destroy held=" + std::to_string(TzSoundMutex::isHeld()));
    --owner->live;
}

void FakeSound::note(const std::string &call) {
    std::lock_guard<std::mutex> hold(owner->logLock);
    // Both flags are sticky: one operation under the wrong locking marks the whole run, and later
    // correct calls do not reset it.
    if (!TzSoundMutex::isHeld()) owner->lockHeldInCall = false;
    if (qeSoundLockHeld()) owner->soundLockHeldInCall = true;
    owner->log.push_back(std::string(kind) + ":" + call);
}

int FakeSound::open(const TzWaveFormat &format, int ms) {
    note("open(" + std::to_string(format.samplesPerSec) + "," + std::to_string(ms) + ")");
    return owner->openResult;
}
int FakeSound::load(const char *fileName) {
    note(std::string("load(") + (fileName ? fileName : "null") + ")");
    return owner->loadResult;
}
void FakeSound::play() {
    note("play");
    playing = true;
}
void FakeSound::stop() {
    note("stop");
    playing = false;
}
void FakeSound::setVolume(double volume) {
    note("setVolume(" + num(volume) + ")");
}
void FakeSound::setPan(double pan) {
    note("setPan(" + num(pan) + ")");
}
void FakeSound::setFrequency(double factor) {
    note("setFrequency(" + num(factor) + ")");
}
void FakeSound::setLoop(int loop) {
    note("setLoop(" + std::to_string(loop) + ")");
}
void FakeSound::setPosition(int ms) {
    note("setPosition(" + std::to_string(ms) + ")");
}
int FakeSound::length() {
    note("length");
    return owner->lengthMs;
}
int FakeSound::isPlaying() {
    note("isPlaying");
    return playing;
}
void FakeSound::writeStreamData(const void *, int length) {
    note("write(" + std::to_string(length) + ")");
}
int FakeSound::bufferedTime() {
    note("bufferedTime");
    return owner->bufferedMs;
}

FakeSoundKinds::FakeSoundKinds() {
    active = this;
    QeSoundSourceKinds kinds{};
    // The class's operator new is noexcept, so when memory runs out the expression gives null and
    // the constructor is skipped, leaving made and live unchanged.
    kinds.newWaveFile = [] { return static_cast<TzSound *>(new FakeSound(active, "wave")); };
    kinds.newWaveStream = [] { return static_cast<TzSound *>(new FakeSound(active, "stream")); };
    kinds.newModFile = [] { return static_cast<TzSound *>(new FakeSound(active, "mod")); };
    // The comma counts the call and then returns 0.
    kinds.modInit = [] { return ++active->modInits, 0; };
    kinds.modTerm = [] { ++active->modTerms; };
    qeSetSoundSourceKinds(&kinds);
}

FakeSoundKinds::~FakeSoundKinds() {
    qeSetSoundSourceKinds(nullptr);
    active = nullptr;
}
