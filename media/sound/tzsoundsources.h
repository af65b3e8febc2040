// tzsoundsources.h: registers the engine's own sound sources (wave files,
// wave streams, MOD songs) as the kinds the sound interface makes
// (tzsoundkinds.h).
#pragma once

void qeRegisterSoundSources();
