// tzsound.h: a sound source, the object behind one channel of the sound
// interface (winsound.h). The concrete sources (wave files, wave streams, MOD
// songs) are made through the kinds registered in tzsoundkinds.h.
//
// Every operation the interface invokes goes through a non-virtual member
// here that holds the engine lock (TzSoundMutex) around the one virtual
// operation. Destroying a source (delete) is not wrapped: the destructors of
// the concrete sources take the lock themselves.
#pragma once

#include "tzalloc.h"
#include "tzwaveformat.h"

class TzSound : public TzHeapObject {
  public:
    TzSound() = default;
    virtual ~TzSound() = default;
    TzSound(const TzSound &) = delete;
    TzSound &operator=(const TzSound &) = delete;

    // The operations, in the order of the original slot table.
    // Opens a stream on the format with a buffer of ms; 1 ok, 0 failed.
    virtual int open(const TzWaveFormat &format, int ms) { return 0; }
    // Loads a file; 1 ok, 0 failed.
    virtual int load(const char *fileName) { return 0; }
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void setVolume(double volume) = 0;                    // 0..1
    virtual void setPan(double pan) = 0;                          // -1 left .. 1 right
    virtual void setFrequency(double factor) = 0;                 // 1 as recorded
    virtual void setLoop(int loop) = 0;                           // nonzero: start again at the end
    virtual void setPosition(int ms) = 0;                         // from the start
    virtual int length() = 0;                                     // ms; -1 when it has none
    virtual int isPlaying() = 0;                                  // nonzero while playing
    virtual void writeStreamData(const void *data, int length) {} // more PCM for a stream
    virtual int bufferedTime() { return 0; }                      // ms of sound waiting to play

    // The same, each under the engine lock.
    int lockedOpen(const TzWaveFormat &format, int ms);
    int lockedLoad(const char *fileName);
    void lockedPlay();
    void lockedStop();
    void lockedSetVolume(double volume);
    void lockedSetPan(double pan);
    void lockedSetFrequency(double factor);
    void lockedSetLoop(int loop);
    void lockedSetPosition(int ms);
    int lockedLength();
    int lockedIsPlaying();
    void lockedWriteStreamData(const void *data, int length);
    int lockedBufferedTime();
};
