// tzsoundkinds.h: where the concrete sound sources and the MOD player come
// in. The wave-file, wave-stream and MOD sources register their makers here;
// until they do, nothing is made and every sound fails to start.
#pragma once

class TzSound;

// The registered functions; a null member keeps its default (in brackets).
struct QeSoundSourceKinds {
    TzSound *(*newWaveFile)();   // an empty wave-file source (wave and AVI sound) [null]
    TzSound *(*newWaveStream)(); // an empty wave-stream source [null]
    TzSound *(*newModFile)();    // an empty MOD source [null]
    int (*modInit)();            // starts the MOD player; 0 [0]
    void (*modTerm)();           // ends it [nothing]
};

// Takes over the non-null members; null restores every default.
void qeSetSoundSourceKinds(const QeSoundSourceKinds *kinds);
// The functions in force.
const QeSoundSourceKinds &qeSoundSourceKinds();
