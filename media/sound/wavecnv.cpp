// wavecnv.cpp: the conversion kernels, their table and the general converter.
// Kernels run for every playing source on every tick of the wave device:
// straight integer loops, no allocation, no calls, no floating point.
#include "wavecnv.h"

#include <cstring>

namespace {

// With the factor held to 0..256, a scaled sample is never larger than the sample itself, and the
// widest product, 32,768 x 256, fits easily in an int.
inline int clampVolume(int v) {
    return v < 0 ? 0 : v > 256 ? 256 : v;
}
// Beyond the ends the pan factor would turn negative and invert the wave: a pan of 1000 would give
// 256 - 1000 = -744.
inline int clampPan(int p) {
    return p < -256 ? -256 : p > 256 ? 256 : p;
}
// The pan law: a positive pan takes off the left, a negative one the right.
inline int panLeft(int c, int pan) {
    // Only the side being turned down is scaled; the other passes at full level. With c = 100 and
    // pan 128 the left gets 100 x 128 / 256 = 50 and the right keeps 100.
    return pan > 0 ? c * (256 - pan) / 256 : c;
}
inline int panRight(int c, int pan) {
    return pan < 0 ? c * (256 + pan) / 256 : c;
}
// The output already holds its 128 offset, so c must be centred. The sum is made in int and then
// held: 228 + 100 = 328 is stored as 255, where a plain byte would wrap to 72.
inline void add8(uint8_t *o, int c) {
    const int x = *o + c;
    *o = static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x);
}
// The same held addition for signed samples, which carry no offset: 32,000 + 2,000 is stored as
// 32,767.
inline void add16(int16_t *o, int c) {
    const int x = *o + c;
    *o = static_cast<int16_t>(x < -32768 ? -32768 : x > 32767 ? 32767 : x);
}
// Maps 0..255 to -128..127, so that silence becomes 0 and scaling by volume or pan doesn't shift
// the level.
inline int centred8(uint8_t u) {
    return u - 128;
}
// A 16-bit value's high byte, rounded down: its 8-bit contribution.
inline int high8(int x) {
    // The shift rounds towards minus infinity where a division would round towards zero: -300
    // gives -2, not -1.
    return x >> 8;
}

// One row of the kernel table.
struct Row {
    TzWaveFormat source;
    TzWaveFormat output;
    QeWaveKernel kernel;
    // Must agree with the ratio built into the kernel's loop, because qeWaveCnvMix reports the
    // frames written from these two numbers alone.
    int outNum, outDen; // output frames per source frame
};

// The four macros fill the words in field order: channels, rate, bytes per second, block, bits.
// M16(11025) is {1, 11025, 22050, 2, 16}.
#define M8(r)                                                                                      \
    TzWaveFormat {                                                                                 \
        1, r, r, 1, 8                                                                              \
    }
#define S8(r)                                                                                      \
    TzWaveFormat {                                                                                 \
        2, r, 2 * r, 2, 8                                                                          \
    }
#define M16(r)                                                                                     \
    TzWaveFormat {                                                                                 \
        1, r, 2 * r, 2, 16                                                                         \
    }
#define S16(r)                                                                                     \
    TzWaveFormat {                                                                                 \
        2, r, 4 * r, 4, 16                                                                         \
    }

// A kernel never looks at the formats, so each row must pair it with the widths, channels and rate
// ratio its loop assumes: K2, K8 and K12 write two frames per source frame (2, 1), K6 writes one
// per two (1, 2), and the rest keep the rate.
const Row table[] = {
    {M8(11025), S8(22050), qeWaveCnvK2, 2, 1},    {M8(8000), S8(8000), qeWaveCnvK1, 1, 1},
    {M8(11025), S8(11025), qeWaveCnvK1, 1, 1},    {M8(22050), S8(22050), qeWaveCnvK1, 1, 1},
    {S8(8000), S8(8000), qeWaveCnvK3, 1, 1},      {S8(22050), S8(22050), qeWaveCnvK3, 1, 1},
    {M8(8000), M8(8000), qeWaveCnvK4, 1, 1},      {M8(22050), M8(22050), qeWaveCnvK4, 1, 1},
    {M8(11025), S16(11025), qeWaveCnvK5, 1, 1},   {M8(22050), S16(22050), qeWaveCnvK5, 1, 1},
    {M8(22050), S16(11025), qeWaveCnvK6, 1, 2},   {M16(8000), S8(8000), qeWaveCnvK7, 1, 1},
    {M16(11025), S8(11025), qeWaveCnvK7, 1, 1},   {M16(22050), S8(22050), qeWaveCnvK7, 1, 1},
    {M16(11025), S8(22050), qeWaveCnvK8, 2, 1},   {S16(8000), S16(8000), qeWaveCnvK9, 1, 1},
    {S16(11025), S16(11025), qeWaveCnvK9, 1, 1},  {S16(22050), S16(22050), qeWaveCnvK9, 1, 1},
    {M16(8000), M16(8000), qeWaveCnvK10, 1, 1},   {M16(11025), M16(11025), qeWaveCnvK10, 1, 1},
    {M16(22050), M16(22050), qeWaveCnvK10, 1, 1}, {M16(8000), S16(8000), qeWaveCnvK11, 1, 1},
    {M16(11025), S16(11025), qeWaveCnvK11, 1, 1}, {M16(22050), S16(22050), qeWaveCnvK11, 1, 1},
    {M16(11025), S16(22050), qeWaveCnvK12, 2, 1},
};

const Row *findRow(const TzWaveFormat &source, const TzWaveFormat &output) {
    // All five words count, so a format whose byte rate disagrees with its other words matches no
    // row.
    for (const Row &row : table)
        if (row.source == source && row.output == output) return &row;
    return nullptr;
}

// The general converter: any rates, 8 or 16 bits, mono or stereo on either
// side. Each output frame takes the source frame at its time (nearest below);
// the contribution is the kernels' own: the centred sample times the volume
// / 256 in the source's width, widened (x 256) or narrowed (high byte) to the
// output's, then panned.
template <int SB, int SC, int OB, int OC>
void general(const QeWaveConverter &conv, void *out, const void *src, int count, int volume,
             int pan) {
    const int v = clampVolume(volume), p = clampPan(pan);
    // Widened to 64 bits before multiplying. The division rounds down exactly as in qeWaveCnvMix,
    // so the count returned there is the count written here.
    const uint64_t outFrames =
        (uint64_t)count * conv.output.samplesPerSec / conv.source.samplesPerSec;
    // Source frames per output frame, as fixed point with 32 fraction bits: 44,100 to 22,050 gives
    // 2.0, 8,000 to 32,000 gives 0.25. Being rounded down, it never carries pos past the true
    // time, so the last index stays below count.
    const uint64_t step = ((uint64_t)conv.source.samplesPerSec << 32) / conv.output.samplesPerSec;
    const auto *s8 = static_cast<const uint8_t *>(src);
    const auto *s16 = static_cast<const int16_t *>(src);
    auto *o8 = static_cast<uint8_t *>(out);
    auto *o16 = static_cast<int16_t *>(out);
    uint64_t pos = 0;
    for (uint64_t j = 0; j < outFrames; ++j, pos += step) {
        // The whole part of pos is the source frame; times SC it is the index of that frame's
        // first sample.
        const size_t i = static_cast<size_t>(pos >> 32) * SC;
        int l = SB == 8 ? centred8(s8[i]) : s16[i];
        // A mono source feeds the same sample to both sides.
        int r = SC == 2 ? (SB == 8 ? centred8(s8[i + 1]) : s16[i + 1]) : l;
        l = l * v / 256;
        r = r * v / 256;
        if (SB == 8 && OB == 16) l *= 256, r *= 256;
        // Narrowing comes after the volume, as in K7 and K8; the order affects rounding.
        if (SB == 16 && OB == 8) l = high8(l), r = high8(r);
        if (OC == 1) {
            // Stereo goes to mono as the average of its sides, so 1000 and 500 give 750. Pan has
            // no effect on a mono output.
            const int c = SC == 2 ? (l + r) / 2 : l;
            if (OB == 8)
                add8(o8 + j, c);
            else
                add16(o16 + j, c);
            continue;
        }
        l = panLeft(l, p);
        r = panRight(r, p);
        if (OB == 8) {
            add8(o8 + 2 * j, l);
            add8(o8 + 2 * j + 1, r);
        } else {
            add16(o16 + 2 * j, l);
            add16(o16 + 2 * j + 1, r);
        }
    }
}

typedef void (*General)(const QeWaveConverter &, void *, const void *, int, int, int);
// By (source 16-bit, source stereo, output 16-bit, output stereo).
const General generals[16] = {
    general<8, 1, 8, 1>,  general<8, 1, 8, 2>,  general<8, 1, 16, 1>,  general<8, 1, 16, 2>,
    general<8, 2, 8, 1>,  general<8, 2, 8, 2>,  general<8, 2, 16, 1>,  general<8, 2, 16, 2>,
    general<16, 1, 8, 1>, general<16, 1, 8, 2>, general<16, 1, 16, 1>, general<16, 1, 16, 2>,
    general<16, 2, 8, 1>, general<16, 2, 8, 2>, general<16, 2, 16, 1>, general<16, 2, 16, 2>,
};

} // namespace

// ---- the table's kernels ----

void qeWaveCnvK1(void *out, const void *src, int count, int volume, int pan) {
    const int v = clampVolume(volume), p = clampPan(pan);
    auto *o = static_cast<uint8_t *>(out);
    const auto *s = static_cast<const uint8_t *>(src);
    // One mono sample makes one stereo frame, so the output moves two samples for each source
    // sample.
    for (int i = 0; i < count; ++i, o += 2) {
        // The division rounds towards zero: a sample of 228 at volume 200 gives 100 x 200 / 256 =
        // 78.
        const int c = centred8(s[i]) * v / 256;
        add8(o, panLeft(c, p));
        add8(o + 1, panRight(c, p));
    }
}

// Doubles the rate by writing each sample into two stereo frames. The pan argument is not used;
// all four samples get the same value.
void qeWaveCnvK2(void *out, const void *src, int count, int volume, int) {
    const int v = clampVolume(volume);
    auto *o = static_cast<uint8_t *>(out);
    const auto *s = static_cast<const uint8_t *>(src);
    for (int i = 0; i < count; ++i, o += 4) {
        const int c = centred8(s[i]) * v / 256;
        add8(o, c), add8(o + 1, c), add8(o + 2, c), add8(o + 3, c);
    }
}

void qeWaveCnvK3(void *out, const void *src, int count, int volume, int) {
    const int v = clampVolume(volume);
    auto *o = static_cast<uint8_t *>(out);
    const auto *s = static_cast<const uint8_t *>(src);
    // Both sides get the same volume and no pan, so the frames can be walked as one run of 2 x
    // count samples.
    for (int i = 0; i < 2 * count; ++i)
        add8(o + i, centred8(s[i]) * v / 256);
}

void qeWaveCnvK4(void *out, const void *src, int count, int volume, int) {
    const int v = clampVolume(volume);
    auto *o = static_cast<uint8_t *>(out);
    const auto *s = static_cast<const uint8_t *>(src);
    for (int i = 0; i < count; ++i)
        add8(o + i, centred8(s[i]) * v / 256);
}

void qeWaveCnvK5(void *out, const void *src, int count, int volume, int pan) {
    const int v = clampVolume(volume), p = clampPan(pan);
    auto *o = static_cast<int16_t *>(out);
    const auto *s = static_cast<const uint8_t *>(src);
    for (int i = 0; i < count; ++i, o += 2) {
        // Leaving out the division by 256 also widens the sample: the product spans
        // -32,768..32,512, already the 16-bit scale.
        const int c = centred8(s[i]) * v;
        add16(o, panLeft(c, p));
        add16(o + 1, panRight(c, p));
    }
}

void qeWaveCnvK6(void *out, const void *src, int count, int volume, int pan) {
    const int v = clampVolume(volume), p = clampPan(pan);
    auto *o = static_cast<int16_t *>(out);
    const auto *s = static_cast<const uint8_t *>(src);
    // Halves the rate, so an odd last source frame is dropped: count 5 writes 2 frames, the same
    // number qeWaveCnvMix reports.
    for (int i = 0; i < count / 2; ++i, o += 2) {
        // Takes the first sample of each pair; the second is skipped, not averaged in.
        const int c = centred8(s[2 * i]) * v;
        add16(o, panLeft(c, p));
        add16(o + 1, panRight(c, p));
    }
}

void qeWaveCnvK7(void *out, const void *src, int count, int volume, int pan) {
    const int v = clampVolume(volume), p = clampPan(pan);
    auto *o = static_cast<uint8_t *>(out);
    const auto *s = static_cast<const int16_t *>(src);
    for (int i = 0; i < count; ++i, o += 2) {
        // Volume acts at 16 bits, then the high byte is taken, and pan works on that small value:
        // -300 at unity becomes -2, and pan 128 makes the left -1.
        const int h = high8(s[i] * v / 256);
        add8(o, panLeft(h, p));
        add8(o + 1, panRight(h, p));
    }
}

void qeWaveCnvK8(void *out, const void *src, int count, int volume, int pan) {
    const int v = clampVolume(volume), p = clampPan(pan);
    auto *o = static_cast<uint8_t *>(out);
    const auto *s = static_cast<const int16_t *>(src);
    for (int i = 0; i < count; ++i, o += 4) {
        const int h = high8(s[i] * v / 256);
        // The sides are worked out once and written to two successive frames, which doubles the
        // rate without interpolating.
        const int l = panLeft(h, p), r = panRight(h, p);
        add8(o, l), add8(o + 1, r), add8(o + 2, l), add8(o + 3, r);
    }
}

void qeWaveCnvK9(void *out, const void *src, int count, int volume, int pan) {
    const int v = clampVolume(volume), p = clampPan(pan);
    auto *o = static_cast<int16_t *>(out);
    const auto *s = static_cast<const int16_t *>(src);
    // Each side is read from its own source sample; pan only lowers one of them and never moves
    // sound across.
    for (int i = 0; i < count; ++i, o += 2, s += 2) {
        add16(o, panLeft(s[0] * v / 256, p));
        add16(o + 1, panRight(s[1] * v / 256, p));
    }
}

void qeWaveCnvK10(void *out, const void *src, int count, int volume, int) {
    const int v = clampVolume(volume);
    auto *o = static_cast<int16_t *>(out);
    const auto *s = static_cast<const int16_t *>(src);
    // One output sample per source sample, with no sides for pan to act on.
    for (int i = 0; i < count; ++i)
        add16(o + i, s[i] * v / 256);
}

void qeWaveCnvK11(void *out, const void *src, int count, int volume, int pan) {
    const int v = clampVolume(volume), p = clampPan(pan);
    auto *o = static_cast<int16_t *>(out);
    const auto *s = static_cast<const int16_t *>(src);
    for (int i = 0; i < count; ++i, o += 2) {
        // Already at the output's width, so unlike K5 the product is divided by 256.
        const int c = s[i] * v / 256;
        add16(o, panLeft(c, p));
        add16(o + 1, panRight(c, p));
    }
}

void qeWaveCnvK12(void *out, const void *src, int count, int volume, int pan) {
    const int v = clampVolume(volume), p = clampPan(pan);
    auto *o = static_cast<int16_t *>(out);
    const auto *s = static_cast<const int16_t *>(src);
    for (int i = 0; i < count; ++i, o += 4) {
        const int c = s[i] * v / 256;
        // The same frame is written twice, as in K8 but at full 16-bit width: 1000 at unity and
        // centre pan adds 1000 to four samples.
        const int l = panLeft(c, p), r = panRight(c, p);
        add16(o, l), add16(o + 1, r), add16(o + 2, l), add16(o + 3, r);
    }
}

// Stands in where no conversion exists, so callers of qeWaveCnvSelectKernel get a callable kernel
// instead of null.
void qeWaveCnvNoop(void *, const void *, int, int, int) {}

// Looks in the table only; a playable pair without a row still gives the no-op here, while
// qeWaveCnvSelect would find it a general converter.
QeWaveKernel qeWaveCnvSelectKernel(const TzWaveFormat &source, const TzWaveFormat &output) {
    const Row *row = findRow(source, output);
    return row ? row->kernel : qeWaveCnvNoop;
}

int qeWaveCnvFormatEqual(const TzWaveFormat &a, const TzWaveFormat &b) {
    return a == b ? 1 : 0;
}

QeWaveConverter qeWaveCnvSelect(const TzWaveFormat &source, const TzWaveFormat &output) {
    // Starts as the converter that does nothing; the ratio 0 / 1 makes qeWaveCnvMix report 0
    // frames for it.
    QeWaveConverter conv{qeWaveCnvNoop, nullptr, source, output, 0, 1};
    if (const Row *row = findRow(source, output)) {
        conv.kernel = row->kernel;
        conv.outNum = row->outNum;
        conv.outDen = row->outDen;
    } else if (source.playable() && output.playable()) {
        // Must be cleared, because qeWaveCnvMix tries kernel first and would run the no-op.
        conv.kernel = nullptr;
        // The four yes/no answers form a number from 0 to 15 in the order of generals: 16-bit
        // stereo onto 8-bit stereo is 8 + 4 + 0 + 1 = 13, general<16, 2, 8, 2>.
        conv.general = generals[(source.bitsPerSample == 16) * 8 + (source.channels == 2) * 4 +
                                (output.bitsPerSample == 16) * 2 + (output.channels == 2)];
        // playable() has bounded both rates to 100..200,000, so they fit an int and the divisor
        // can't be 0.
        conv.outNum = static_cast<int>(output.samplesPerSec);
        conv.outDen = static_cast<int>(source.samplesPerSec);
    }
    return conv;
}

int qeWaveCnvMix(const QeWaveConverter &conv, void *out, const void *src, int count, int volume,
                 int pan) {
    // Also shields the general converter, which casts count to an unsigned 64-bit number; a
    // negative one would become a huge frame count.
    if (count <= 0) return 0;
    if (conv.kernel)
        conv.kernel(out, src, count, volume, pan);
    else if (conv.general)
        conv.general(conv, out, src, count, volume, pan);
    // The product needs 64 bits: with outNum at 200,000 an int would overflow from 10,738 frames
    // on.
    return static_cast<int>((int64_t)count * conv.outNum / conv.outDen);
}
