// tzsoundfactory.h: makes the engine's parts that depend on what the machine
// has: the wave reader of a file, and the output device of a sound with the
// list that ticks it (the buffer-mixing device when it is usable, else
// wave-out; the same test chooses both, so every device stands in the list
// of its kind).
#pragma once

class TzSoundBuf;
class TzSoundBufDevice;
class TzSoundDeviceList;
class TzSoundReader;

class TzSoundFactory {
  public:
    // A new reader for the file, not yet opened: the RIFF reader for a file
    // that begins as a RIFF WAVE file, else the AVI reader (which reads the
    // sound of anything libavformat opens). Null without memory. The caller
    // opens it, uses it and deletes it.
    static TzSoundReader *createReader(const char *fileName);
    // A new output device for the source buffer, not yet opened; null without memory.
    static TzSoundBufDevice *createDevice(TzSoundBuf *source);
    // The device list of the kind createDevice makes.
    static TzSoundDeviceList *deviceList();
};
