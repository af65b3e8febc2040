// tzsoundbufferoutput.h: what the two wave sources (file and stream) share: an
// output device (tzsoundbufdevice.h) fed from their source buffer and ticked
// by its device list. Play, stop, volume, pan and frequency go to the device.
#pragma once

#include "tzsound.h"

class TzSoundBuf;
class TzSoundBufDevice;
class TzSoundDeviceList;

class TzSoundBufferOutput : public TzSound {
  public:
    void play() override;
    void stop() override;
    void setVolume(double volume) override;
    void setPan(double pan) override;
    void setFrequency(double factor) override;
    void setLoop(int) override {}
    void setPosition(int) override {}
    int length() override { return -1; }
    int isPlaying() override;    // the device is active
    int bufferedTime() override; // ms of sound the device holds

  protected:
    // Makes, opens (2,000 ms) and lists the device for buffer; 1 ok, 0 failed
    // (nothing is left made).
    int attach(TzSoundBuf *buffer);
    // Takes the device out of its list and deletes it.
    void detach();
    // Bytes of the device's format as milliseconds.
    int bytesToMs(int bytes);

    TzSoundBufDevice *device = nullptr; // owned; null until attached
    TzSoundDeviceList *list = nullptr;  // the list it stands in
};
