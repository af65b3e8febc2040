// tzsoundsources.cpp: the registration of the concrete sources.
#include "tzsoundsources.h"

#include "tzsoundkinds.h"
#include "tzsoundmodfile.h"
#include "tzsoundwavefile.h"
#include "tzsoundwavestream.h"

void qeRegisterSoundSources() {
    QeSoundSourceKinds kinds{};
    kinds.newWaveFile = [] { return static_cast<TzSound *>(new TzSoundWaveFile); };
    kinds.newWaveStream = [] { return static_cast<TzSound *>(new TzSoundWaveStream); };
    kinds.newModFile = [] { return static_cast<TzSound *>(new TzSoundModFile); };
    qeSetSoundSourceKinds(&kinds);
}
