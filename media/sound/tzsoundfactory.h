// tzsoundfactory.h: makes the engine's parts that depend on what the machine
// has; here the wave reader of a file.
#pragma once

class TzSoundReader;

class TzSoundFactory {
  public:
    // A new reader for the file, not yet opened: the RIFF reader for a file
    // that begins as a RIFF WAVE file, else the AVI reader (which reads the
    // sound of anything libavformat opens). Null without memory. The caller
    // opens it, uses it and deletes it.
    static TzSoundReader *createReader(const char *fileName);
};
