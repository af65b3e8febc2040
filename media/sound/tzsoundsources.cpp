// tzsoundsources.cpp: the registration of the concrete sources.
#include "tzsoundsources.h"

#include "modplay.h"
#include "modplayer.h"
#include "qedmod.h"
#include "tzmodplayer.h"
#include "tzsoundkinds.h"
#include "tzsoundmodfile.h"
#include "tzsoundwavefile.h"
#include "tzsoundwavestream.h"

// Fills tables of function pointers and hands them to the sound interface and the MOD sources,
// which reach the concrete classes and player functions through them. Each registration sets just
// its own entries in a fresh table.
void qeRegisterSoundSources() {
    QeSoundSourceKinds kinds{};
    // The cast makes the lambda return TzSound * instead of the concrete class's pointer; whoever
    // calls the factory owns the new object.
    kinds.newWaveFile = [] { return static_cast<TzSound *>(new TzSoundWaveFile); };
    kinds.newWaveStream = [] { return static_cast<TzSound *>(new TzSoundWaveStream); };
    kinds.newModFile = [] { return static_cast<TzSound *>(new TzSoundModFile); };
    qeSetSoundSourceKinds(&kinds);
}

void qeRegisterModPlayer() {
    QeModPlayer p{};
    p.load = qeModLoad;
    p.free = qeModFree;
    p.start = qeModStart;
    p.stop = qeModStop;
    p.seek = qeModSeek;
    p.setVolume = qeModSetVolume;
    p.setPan = qeModSetPan;
    p.setSpeed = qeModSetSpeed;
    p.state = qeModState;
    p.length = qeModLength;
    p.advance = qeModAdvance;
    qeSetModPlayer(&p);
    qeSetModDriver(&qeDModSoundBuffers());
    QeSoundSourceKinds kinds{};
    kinds.modInit = qeModInit;
    kinds.modTerm = [] { qeModTerm(); };
    qeSetSoundSourceKinds(&kinds);
}
