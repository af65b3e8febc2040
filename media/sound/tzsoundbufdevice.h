// tzsoundbufdevice.h: an output device buffer: carries one sound from its
// source buffer to the sound card, ticked by its device list. Two kinds
// exist: tzsoundbufdirectsound.h (a device buffer of its own per sound) and
// tzsoundbufwavedevice.h (every sound mixed into the one wave-out device).
// Both share the play states and the volume, pan and frequency kept here.
//
// States: stopped (0), playing (1), draining (2: the source ran dry, what was
// written plays out), holding (3: waiting for the source to have data again).
#pragma once

#include "tzsoundbufauto.h"

class TzSoundBufDevice : public TzSoundBufAuto {
  public:
    enum { STOPPED = 0, PLAYING = 1, DRAINING = 2, HOLDING = 3 };

    // Sets the state, then starts, stops, drains or holds the output.
    void play();
    void stop();
    void drain();
    void hold();
    // A changed value is stored and applied; an equal one does nothing.
    void setVolume(double v); // 0 silent .. 1 full
    void setPan(double p);    // -1 left .. 1 right
    void setFrequency(double f); // 1: the source's own rate

    virtual int open(int ms) = 0; // 1 ok, 0 failed
    virtual void refill() = 0;    // moves sound from the source toward the card
    virtual int isActive();       // 1 while playing, draining or holding
    int playState() const { return state; }

  protected:
    virtual void startOutput() = 0;
    virtual void stopOutput() = 0;
    virtual void drainOutput() = 0;
    virtual void holdOutput() = 0;
    virtual void applyVolume(double v) = 0;
    virtual void applyPan(double p) = 0;
    virtual void applyFrequency(double f) = 0;

    int state = STOPPED;    // the play state
    double volume = 1.0;    // 1 full level
    double pan = 0.0;       // -1 left .. 1 right
    double frequency = 1.0; // factor on the source's rate
};
