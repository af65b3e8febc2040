// modplay.h: the MOD player's song table and song loader. Up to 50 songs are
// loaded at once, each into a slot of a fixed table; a song file is read
// whole (patterns and samples into one block) and its samples are handed to
// the output driver (qedmod.h). Playing a loaded song is modplayer.h.
//
// A song file is untrusted input: every length, offset and pattern number is
// checked against what was read, so a broken file fails with a status and
// never makes the player read outside its data.
#pragma once

#include "modsong.h"

// Clears the song table and builds the player's tables; 0.
int qeModInit();
// Frees every song still loaded and clears the table; 0.
int qeModTerm();
// Loads the file into a free slot; on success *song is the record.
int qeModLoad(const char *fileName, QeModSong **song);
// Gives the song's slot, data and driver records back; QE_MOD_NO_SONG for a
// null song or one not in use.
int qeModFree(QeModSong *song);
// 1 when the record is a loaded song of the table.
int qeModInUse(const QeModSong *song);
