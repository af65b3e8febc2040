// winsoundworld.h: the least automatic play of a world's sound objects, until
// the 3-D sound manager takes the part over: when another world becomes the
// world of sound, the previous world's sounds close and every sound object of
// the new world marked for automatic play (its VRML 1.0 AmbientSound) starts
// as an ambient sound: its file's media type by extension, pitch 1, gain its
// volume / 255, its loop flag, centred. A null world closes them.
#pragma once

struct QeWorld;

// 0; the same world again changes nothing.
int qeWinSoundSetWorld(QeWorld *world);
// The channels the world's sounds play on now.
int qeWinSoundWorldChannelCount();
