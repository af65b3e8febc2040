// modfixture_fake.cpp: MOD bytes for tests and the recording driver.
#include "modfixture_fake.h"

#include <algorithm>

namespace {

// High byte first, the order bigEndian16 in the loader expects: 0x0102 becomes 01 02. The caller
// must leave room for both bytes.
void put16(std::string &s, size_t at, int v) {
    s[at] = static_cast<char>((v >> 8) & 0xff);
    s[at + 1] = static_cast<char>(v & 0xff);
}

// The driver table holds plain function pointers, so its lambdas capture nothing and reach the
// recorder through this pointer. Keep one recorder alive at a time.
RecordingModDriver *recorder = nullptr;

int note(const std::string &call) {
    recorder->log.push_back(call);
    return recorder->answer;
}

std::string call(const char *name, int channel, int value) {
    return std::string(name) + "(" + std::to_string(channel) + "," + std::to_string(value) + ")";
}

} // namespace

int ModSpec::channels() const {
    if (signature == "6CHN") return 6;
    if (signature == "FLT8" || signature == "8CHN") return 8;
    return 4;
}

std::string modBytes(const ModSpec &spec) {
    static const char *known[] = {"M.K.", "M!K!", "FLT4", "4CHN", "6CHN", "FLT8", "8CHN"};
    const bool wide = std::find_if(std::begin(known), std::end(known), [&](const char *k) {
                          return spec.signature == k;
                      }) != std::end(known);
    const int samples = wide ? 31 : 15, channels = spec.channels();
    // The 20-byte title and the sample headers end at 950 for 31 samples, which puts the signature
    // at 1080 and the patterns at 1084; with 15 samples they end at 470 and the patterns start at
    // 600.
    const size_t headEnd = 20 + 30 * samples;
    std::string out(headEnd + 2 + 128 + (wide ? 4 : 0), '\0');
    out.replace(0, 5, "tiny!");
    for (size_t i = 0; i < spec.samples.size() && int(i) < samples; ++i) {
        const ModSampleSpec &s = spec.samples[i];
        const size_t h = 20 + 30 * i;
        put16(out, h + 22, s.lengthWords);
        out[h + 24] = static_cast<char>(s.finetune);
        out[h + 25] = static_cast<char>(s.volume);
        put16(out, h + 26, s.repeatStart);
        put16(out, h + 28, s.repeatLength);
    }
    // Not clamped, so a test can write 0 or 128 and up, which readOrders sees as a signed byte
    // below 1 and refuses with QE_MOD_NO_LENGTH.
    out[headEnd] = static_cast<char>(spec.songLength);
    for (size_t i = 0; i < spec.orders.size() && i < 128; ++i)
        out[headEnd + 2 + i] = static_cast<char>(spec.orders[i]);
    if (wide) out.replace(headEnd + 130, 4, spec.signature.substr(0, 4));
    std::string patterns(size_t(spec.patterns) * channels * 64 * 4, '\0');
    for (const auto &p : spec.cells) {
        // Cells run by channel, then row, then pattern: pattern 0, row 2, channel 1 of 4 lies at
        // (2 * 4 + 1) * 4 = 36. Cells past the written patterns are skipped.
        const size_t at = ((size_t(p.pattern) * 64 + p.row) * channels + p.channel) * 4;
        if (at + 4 > patterns.size()) continue;
        const ModCell &c = p.cell;
        // The sample number is split over two bytes: sample 0x12, period 0x1AC, effect 0xC and
        // param 0x20 give 11 AC 2C 20.
        patterns[at] = static_cast<char>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F));
        patterns[at + 1] = static_cast<char>(c.period & 0xff);
        patterns[at + 2] = static_cast<char>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F));
        patterns[at + 3] = static_cast<char>(c.param);
    }
    out += patterns;
    for (const ModSampleSpec &s : spec.samples) {
        // Data is cut or zero-filled to the header's length, so later samples stay where the
        // loader looks for them.
        std::string data = s.data.substr(0, size_t(s.lengthWords) * 2);
        data.resize(size_t(s.lengthWords) * 2, '\0');
        out += data;
    }
    // Cutting comes last, so the headers still promise the full size and the loader meets a file
    // that ends early.
    if (spec.cutAt >= 0 && size_t(spec.cutAt) < out.size()) out.resize(size_t(spec.cutAt));
    return out;
}

std::string squareWave(int bytes, int period, int amplitude) {
    std::string s(size_t(std::max(bytes, 0)), '\0');
    // Period 8 gives four bytes high, then four low; an odd period has the longer half low. The
    // period must not be 0 unless no bytes are asked for.
    for (int i = 0; i < bytes; ++i)
        s[size_t(i)] = static_cast<char>(i % period < period / 2 ? amplitude : -amplitude);
    return s;
}

// The driver in force is copied before qeSetModDriver replaces it, so the destructor can put it
// back.
RecordingModDriver::RecordingModDriver() : before(qeModDriver()) {
    recorder = this;
    QeModDriver d{};
    d.create = [](QeModSong *) { return note("create"); };
    d.free = [](QeModSong *) { return note("free"); };
    d.selectSample = [](QeModSong *, int c, int s) { return note(call("select", c, s)); };
    d.noteOn = [](QeModSong *, int c, int at) { return note(call("on", c, at)); };
    d.noteOff = [](QeModSong *, int c) {
        return note("off(" + std::to_string(c) + ")");
    };
    d.setFrequency = [](QeModSong *, int c, int f) { return note(call("frequency", c, f)); };
    d.setVolume = [](QeModSong *, int c, int v) { return note(call("volume", c, v)); };
    d.setPan = [](QeModSong *, int c, int p) { return note(call("pan", c, p)); };
    qeSetModDriver(&d);
}

RecordingModDriver::~RecordingModDriver() {
    // The old driver returns first, so no registered function is left to use the null recorder.
    qeSetModDriver(&before);
    recorder = nullptr;
}

int RecordingModDriver::count(const std::string &c) const {
    return static_cast<int>(std::count(log.begin(), log.end(), c));
}

int RecordingModDriver::countPrefix(const std::string &prefix) const {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string &e) {
        // An entry shorter than the prefix doesn't match; "volume(1," counts channel 1's volume
        // calls whatever their value.
        return e.compare(0, prefix.size(), prefix) == 0;
    }));
}
