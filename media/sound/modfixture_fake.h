// modfixture_fake.h: tiny MOD files for tests, written byte by byte from a
// description, and a driver that records what the player asks of it.
#pragma once

#include "moddriver.h"

#include <cstdint>
#include <string>
#include <vector>

// One sample header and its data.
struct ModSampleSpec {
    int lengthWords = 0;  // the length the header says
    int finetune = 0;     // low nibble
    int volume = 64;
    int repeatStart = 0;  // words
    int repeatLength = 0; // words
    std::string data;     // the sample bytes; shorter than the length: zeros after
};

// One cell of a pattern.
struct ModCell {
    int sample = 0, period = 0, effect = 0, param = 0;
};

struct ModSpec {
    std::string signature = "M.K."; // any other 4 bytes: the 15-sample layout
    std::vector<ModSampleSpec> samples; // samples 1.. (the rest of the headers empty)
    int songLength = 1;                 // the byte as written
    std::vector<uint8_t> orders;        // the first entries; zeros after
    int patterns = 1;                   // patterns written
    // Cells set, by pattern, row and channel.
    struct Placed {
        int pattern, row, channel;
        ModCell cell;
    };
    std::vector<Placed> cells;
    void set(int pattern, int row, int channel, ModCell cell) {
        cells.push_back({pattern, row, channel, cell});
    }
    int channels() const; // by the signature
    long cutAt = -1;      // >= 0: the file ends after that many bytes
};

// The file's bytes.
std::string modBytes(const ModSpec &spec);
// bytes of a square wave, period bytes long per cycle, signed 8-bit at +-amplitude.
std::string squareWave(int bytes, int period, int amplitude = 100);

// A driver that logs every call as "name(channel,value)" ("create", "free",
// "select(c,s)", "on(c,offset)", "off(c)", "frequency(c,f)", "volume(c,v)",
// "pan(c,p)") and answers `answer` (0 by default). It is in force while it
// lives; the driver before it comes back after it.
struct RecordingModDriver {
    RecordingModDriver();
    ~RecordingModDriver();
    RecordingModDriver(const RecordingModDriver &) = delete;
    RecordingModDriver &operator=(const RecordingModDriver &) = delete;
    std::vector<std::string> log;
    int answer = 0;
    QeModDriver before; // the driver it took over from
    int count(const std::string &call) const;        // entries equal to call
    int countPrefix(const std::string &prefix) const; // entries starting so
};
