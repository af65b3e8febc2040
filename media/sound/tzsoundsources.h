// tzsoundsources.h: registers the engine's own sound sources (wave files,
// wave streams, MOD songs) as the kinds the sound interface makes
// (tzsoundkinds.h).
#pragma once

void qeRegisterSoundSources();
// Makes the engine's MOD player the one the MOD sources use (tzmodplayer.h),
// playing on the sound buffers (qedmod.h), and the one the engine starts and
// ends (tzsoundkinds.h).
void qeRegisterModPlayer();
