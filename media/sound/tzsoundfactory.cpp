// tzsoundfactory.cpp: the reader is chosen by the file's first bytes.
#include "tzsoundfactory.h"

#include "qedsound.h"
#include "tzsoundbufdirectsound.h"
#include "tzsoundbufwavedevice.h"
#include "tzsounddevicelist.h"

#include "tzsoundreaderavi.h"
#include "tzsoundreaderriff.h"

#include <cstdio>
#include <cstring>

namespace {

bool looksLikeWave(const char *fileName) {
    FILE *f = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!f) return false;
    unsigned char head[12];
    const bool wave = std::fread(head, 1, 12, f) == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
                      std::memcmp(head + 8, "WAVE", 4) == 0;
    std::fclose(f);
    return wave;
}

} // namespace

// The reader goes by what the file holds, not by the platform family: every
// family here would get the RIFF reader, and the sound of an AVI movie (a
// MovieTexture's, or an AVI file a Sound names) would never be heard.
TzSoundReader *TzSoundFactory::createReader(const char *fileName) {
    if (looksLikeWave(fileName)) return new TzSoundReaderRiff(fileName);
    return new TzSoundReaderAvi(fileName);
}

TzSoundBufDevice *TzSoundFactory::createDevice(TzSoundBuf *source) {
    if (qeDSoundIsAvailable()) return new TzSoundBufDirectSound(source);
    return new TzSoundBufWaveDevice(source);
}

TzSoundDeviceList *TzSoundFactory::deviceList() {
    if (qeDSoundIsAvailable()) return TzSoundDeviceListDirectSound::instance();
    return TzSoundDeviceListWaveDevice::instance();
}
