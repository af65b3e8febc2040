// tzsoundkinds.cpp: the registration of the concrete sound sources.
#include "tzsoundkinds.h"

namespace {

// Keeps one process-wide table of source makers, which starts as these do-nothing defaults so that
// a caller can call any member without testing it for null.
const QeSoundSourceKinds defaults = {
    [] { return static_cast<TzSound *>(nullptr); },
    [] { return static_cast<TzSound *>(nullptr); },
    [] { return static_cast<TzSound *>(nullptr); },
    [] { return 0; },
    [] {},
};
QeSoundSourceKinds current = defaults;

// A null value leaves the slot as it stands, perhaps with an earlier registration's function.
template <class F> void take(F &slot, F value) {
    if (value) slot = value;
}

} // namespace

void qeSetSoundSourceKinds(const QeSoundSourceKinds *kinds) {
    if (!kinds) {
        current = defaults;
        return;
    }
    take(current.newWaveFile, kinds->newWaveFile);
    take(current.newWaveStream, kinds->newWaveStream);
    take(current.newModFile, kinds->newModFile);
    take(current.modInit, kinds->modInit);
    take(current.modTerm, kinds->modTerm);
}

const QeSoundSourceKinds &qeSoundSourceKinds() {
    return current;
}
