// tzsoundbufwavedevice.h: the output device of one sound on the wave-out
// path (waveout.h). Every such device shares one wave-out device and one ring
// of 2,000 ms cut into 200 ms chunks with a header each: on each pass of the
// wave-out device list, every playing sound adds one chunk's worth of its
// source, converted to the output format with its volume and pan
// (wavecnv.h), onto a chunk of silence, which is then queued on the device.
// One to two chunks stay queued; they are counted by time, not by the
// device's notices. The shared state is used only under the engine lock.
#pragma once

#include "tzsoundbufdevice.h"
#include "wavecnv.h"

struct WAVEHDR;

class TzSoundBufWaveDevice : public TzSoundBufDevice {
  public:
    explicit TzSoundBufWaveDevice(TzSoundBuf *source) : source(source) {}
    // The last device opened closes the wave-out device and frees the ring.
    ~TzSoundBufWaveDevice() override;

    // Opens the shared device in the sound interface's output format when it
    // is not open (again after a failed open), and picks the converter from
    // the source's format; 1 when the device is open.
    int open(int ms) override;
    void update() override;
    void refill() override; // mixes one chunk of the source into the chunk at the write header

    // The list's mixing pass, on the shared state.
    void prepareChunk(); // the chunk at the write header made silent; none mixed yet
    int submitChunk();   // queues it when a sound was mixed in; 1 queued, 0 not

    // The shared ring and marks.
    uint8_t *data() override;
    int size() override;
    int filled() override;   // bytes queued and counted as not yet played
    int writePos() override; // the write header's chunk
    void advanceWrite(int chunks) override;
    void advanceRead(int chunks) override;
    void setFormat(const TzWaveFormat *f) override;
    int setLength(int ms) override;
    const TzWaveFormat *format() override;
    int lowBytes() override;
    int highBytes() override;
    int lowMs() override;
    int highMs() override;
    void setLowMs(int ms) override;
    void setHighMs(int ms) override;

    // The shared state, for the list and for tests.
    static int openCount();  // devices opened and not yet destroyed
    static int headerCount(); // chunks of the ring (0 when the device is not open)
    static int lowMsShared(); // the chunk's length; 0 before the first open
    static int isDeviceOpen();
    static int inFlight();           // bytes queued and not yet counted as played
    static const uint8_t *ring();    // the chunks

  protected:
    void startOutput() override {}
    void stopOutput() override {}
    void drainOutput() override {}
    void holdOutput() override {}
    void applyVolume(double) override {} // used when mixing
    void applyPan(double) override {}
    void applyFrequency(double) override {} // not applied on this path

  private:
    int openDevice(const TzWaveFormat &f, int ms);
    void closeDevice();

    TzSoundBuf *source;         // not owned
    QeWaveConverter converter{}; // source format to output format, chosen at open
    int opened = 0;              // 1 once open counted this device
};
