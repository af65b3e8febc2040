// Tests of the PCM conversion kernels, their table and the general converter.
#include "wavecnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Derives byte rate and block from the other three, as the table's macros do, so that a row can
// match in all five words: 16-bit mono at 11,025 gives 22,050 bytes a second and a block of 2.
TzWaveFormat fmt(uint32_t ch, uint32_t rate, uint32_t bits) {
    return TzWaveFormat{ch, rate, rate * ch * bits / 8, ch * bits / 8, bits};
}

struct KernelCase {
    const char *what;
    QeWaveKernel kernel;
    // Raw bytes, so one case type serves both sample widths; it must be long enough for all the
    // kernel writes, up to two stereo frames per source frame.
    std::vector<uint8_t> out; // the output before
    std::vector<uint8_t> src; // one or two source frames
    // count is in source frames, not bytes or samples: K6 needs 2 to write a single output frame.
    int count, volume, pan;
    std::vector<uint8_t> want; // the output after
};

// 16-bit little-endian bytes of values.
std::vector<uint8_t> le(std::initializer_list<int> values) {
    std::vector<uint8_t> b;
    for (int v : values) {
        // Masking also splits negative values in two's complement: -300 becomes 0xd4, 0xfe. The
        // kernels read these bytes directly as int16_t, so the expected values hold on a
        // little-endian machine.
        b.push_back(static_cast<uint8_t>(v & 0xff));
        b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    }
    return b;
}

TEST(WaveKernels, AddScaleAndPlaceEachSample) {
    // Expected bytes follow from the kernel's arithmetic on top of the prior output. K4 at half
    // volume: (228 - 128) x 128 / 256 = 50, and 128 + 50 = 178. K9 with pan 64: the left is 1000 x
    // 192 / 256 = 750. K10: -400 x 128 / 256 = -200, added to 100, leaves -100.
    const KernelCase cases[] = {
        {"K4 unity adds the centred sample", qeWaveCnvK4, {128}, {200}, 1, 256, 0, {200}},
        {"K4 half volume", qeWaveCnvK4, {128}, {228}, 1, 128, 0, {178}},
        {"K4 two loud sources saturate", qeWaveCnvK4, {228}, {228}, 1, 256, 0, {255}},
        {"K4 low end saturates", qeWaveCnvK4, {10}, {0}, 1, 256, 0, {0}},
        {"K1 pan 128 halves the left", qeWaveCnvK1, {128, 128}, {228}, 1, 256, 128, {178, 228}},
        {"K1 pan -256 silences the right",
         qeWaveCnvK1,
         {128, 128},
         {228},
         1,
         256,
         -256,
         {228, 128}},
        {"K1 pan beyond 256 is 256, not inverted",
         qeWaveCnvK1,
         {128, 128},
         {228},
         1,
         256,
         1000,
         {128, 228}},
        {"K1 volume beyond 256 is unity", qeWaveCnvK1, {128, 128}, {138}, 1, 5000, 0, {138, 138}},
        {"K1 negative volume is silence", qeWaveCnvK1, {128, 128}, {228}, 1, -40, 0, {128, 128}},
        {"K2 doubles each sample",
         qeWaveCnvK2,
         {128, 128, 128, 128},
         {138},
         1,
         256,
         0,
         {138, 138, 138, 138}},
        {"K3 stereo keeps each side", qeWaveCnvK3, {128, 128}, {138, 118}, 1, 256, 0, {138, 118}},
        {"K5 widens without dividing", qeWaveCnvK5, le({0, 0}), {129}, 1, 256, 0, le({256, 256})},
        {"K6 takes the first of each pair",
         qeWaveCnvK6,
         le({0, 0}),
         {129, 255},
         2,
         256,
         0,
         le({256, 256})},
        {"K7 -300 adds the high byte -2",
         qeWaveCnvK7,
         {128, 128},
         le({-300}),
         1,
         256,
         0,
         {126, 126}},
        {"K8 doubles the high byte",
         qeWaveCnvK8,
         {128, 128, 128, 128},
         le({512}),
         1,
         256,
         0,
         {130, 130, 130, 130}},
        {"K9 pan scales the left when positive", qeWaveCnvK9, le({0, 0}), le({1000, 1000}), 1, 256,
         64, le({750, 1000})},
        {"K9 saturates high", qeWaveCnvK9, le({32000, -32000}), le({2000, -2000}), 1, 256, 0,
         le({32767, -32768})},
        {"K10 mono", qeWaveCnvK10, le({100}), le({-400}), 1, 128, 0, le({-100})},
        {"K11 pan -128 halves the right", qeWaveCnvK11, le({0, 0}), le({1000}), 1, 256, -128,
         le({1000, 500})},
        {"K12 doubles", qeWaveCnvK12, le({0, 0, 0, 0}), le({1000}), 1, 256, 0,
         le({1000, 1000, 1000, 1000})},
        {"count 0 changes nothing", qeWaveCnvK11, le({7, 9}), le({1000}), 0, 256, 0, le({7, 9})},
    };
    for (const KernelCase &c : cases) {
        // A copy, because the kernel adds into its output and the cases are const.
        std::vector<uint8_t> out = c.out;
        c.kernel(out.data(), c.src.data(), c.count, c.volume, c.pan);
        // Compares the whole buffer, so samples that should have stayed unchanged are checked too.
        EXPECT_EQ(out, c.want) << c.what;
    }
}

TEST(WaveKernels, TwoContributionsSaturateInsteadOfWrapping) {
    // The first pass brings silence to 228; the second would reach 328, which must be held at 255,
    // where wrapping would leave 72.
    uint8_t out[2] = {128, 128};
    const uint8_t src[1] = {228}; // contributes 100
    qeWaveCnvK1(out, src, 1, 256, 0);
    qeWaveCnvK1(out, src, 1, 256, 0);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 255);
}

TEST(WaveKernels, TableChoosesByBothFormats) {
    // The same source onto an 11,025 Hz output would be K1; the output's rate alone decides
    // between the two.
    EXPECT_EQ(qeWaveCnvSelectKernel(fmt(1, 11025, 8), fmt(2, 22050, 8)), qeWaveCnvK2);
    EXPECT_EQ(qeWaveCnvSelectKernel(fmt(1, 22050, 8), fmt(2, 11025, 16)), qeWaveCnvK6);
    EXPECT_EQ(qeWaveCnvSelectKernel(fmt(1, 11025, 16), fmt(2, 22050, 16)), qeWaveCnvK12);
    EXPECT_EQ(qeWaveCnvSelectKernel(fmt(2, 22050, 16), fmt(2, 22050, 16)), qeWaveCnvK9);
    // Not in the table: any 44,100 Hz format, 8-bit stereo onto 16-bit.
    EXPECT_EQ(qeWaveCnvSelectKernel(fmt(2, 44100, 16), fmt(2, 44100, 16)), qeWaveCnvNoop);
    // An 8-bit stereo source has rows for 8-bit stereo output only. The no-op here means just that
    // the table has no row; both formats are playable.
    EXPECT_EQ(qeWaveCnvSelectKernel(fmt(2, 22050, 8), fmt(2, 22050, 16)), qeWaveCnvNoop);
    EXPECT_EQ(qeWaveCnvFormatEqual(fmt(2, 22050, 8), fmt(2, 22050, 8)), 1);
    EXPECT_EQ(qeWaveCnvFormatEqual(fmt(2, 22050, 8), fmt(1, 22050, 8)), 0);
}

// Pairs outside the table play through the general converter, which follows
// the table's law: the same source and settings give what the table kernel of
// the same shape gives at its own rates.
TEST(WaveConverter, GeneralFollowsTheTablesLaw) {
    // Each shape is a pair of formats without rates; the test supplies the rates, and these choose
    // the path.
    struct Shape {
        const char *what;
        uint32_t sch, sbits, och, obits;
        int volume, pan;
    };
    // Pan is 0 for K3 because that kernel takes no pan while the general converter would apply it.
    // K5 runs at volume 256, where its undivided product and the general converter's
    // divide-then-widen both come to 256 x the centred sample.
    const Shape shapes[] = {
        {"8 mono -> 8 stereo (K1)", 1, 8, 2, 8, 200, 100},
        {"8 stereo -> 8 stereo (K3)", 2, 8, 2, 8, 200, 0},
        {"8 mono -> 8 mono (K4)", 1, 8, 1, 8, 200, 0},
        {"8 mono -> 16 stereo (K5)", 1, 8, 2, 16, 256, -70},
        {"16 mono -> 8 stereo (K7)", 1, 16, 2, 8, 200, 100},
        {"16 stereo -> 16 stereo (K9)", 2, 16, 2, 16, 200, -100},
        {"16 mono -> 16 mono (K10)", 1, 16, 1, 16, 200, 0},
        {"16 mono -> 16 stereo (K11)", 1, 16, 2, 16, 200, 40},
    };
    // 64 frames of the largest size, 4 bytes, make 256 bytes. As 37 is odd, the fill below takes
    // on every byte value exactly once, so both signs and the extremes are covered. Narrower
    // sources read only the front of the buffer.
    const int frames = 64;
    std::vector<uint8_t> src(frames * 4);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 37 + 11);
    for (const Shape &s : shapes) {
        // At 22,050 Hz on both sides every shape has a row; at 44,100 Hz none has, so the same
        // samples go down the two paths.
        const QeWaveConverter table =
            qeWaveCnvSelect(fmt(s.sch, 22050, s.sbits), fmt(s.och, 22050, s.obits));
        const QeWaveConverter general =
            qeWaveCnvSelect(fmt(s.sch, 44100, s.sbits), fmt(s.och, 44100, s.obits));
        // These two checks make sure that the paths really differ; otherwise the comparison below
        // could pass by testing one against itself.
        ASSERT_NE(table.kernel, nullptr) << s.what;
        ASSERT_EQ(general.kernel, nullptr) << s.what;
        // Starting from silence leaves room both ways, so a difference between the paths isn't
        // hidden by samples held at the end of their range.
        const uint8_t silence = s.obits == 8 ? 128 : 0;
        std::vector<uint8_t> a(frames * 4, silence), b(frames * 4, silence);
        // Equal rates on both sides mean one output frame per source frame on either path.
        EXPECT_EQ(qeWaveCnvMix(table, a.data(), src.data(), frames, s.volume, s.pan), frames);
        EXPECT_EQ(qeWaveCnvMix(general, b.data(), src.data(), frames, s.volume, s.pan), frames);
        // Covers the bytes past the written frames as well, where both buffers must still hold
        // silence.
        EXPECT_EQ(a, b) << s.what;
    }
}

TEST(WaveConverter, GeneralChangesTheRate) {
    // 44,100 Hz 16-bit stereo onto the 22,050 Hz 8-bit stereo default output:
    // every second frame, high bytes.
    const QeWaveConverter down = qeWaveCnvSelect(fmt(2, 44100, 16), fmt(2, 22050, 8));
    // The frames of 9999 are the ones to be skipped; if one were taken or averaged in, its high
    // byte of 39 would show in the result.
    const std::vector<uint8_t> src = le({512, -512, 9999, 9999, 1024, -1024, 9999, 9999});
    std::vector<uint8_t> out(4, 128);
    // 4 x 22,050 / 44,100 = 2 frames. The high bytes of 512, -512, 1024 and -1024 are 2, -2, 4 and
    // -4, each added to 128.
    EXPECT_EQ(qeWaveCnvMix(down, out.data(), src.data(), 4, 256, 0), 2);
    EXPECT_EQ(out, (std::vector<uint8_t>{130, 126, 132, 124}));
    // 8,000 Hz mono onto 32,000 Hz: each sample four times.
    const QeWaveConverter up = qeWaveCnvSelect(fmt(1, 8000, 16), fmt(1, 32000, 16));
    std::vector<uint8_t> wide(16, 0);
    // 2 x 32,000 / 8,000 = 8 frames. The position moves a quarter of a source frame each time, so
    // its whole part stays at 0 for four frames and then at 1 for four, with no blending between
    // 100 and 200.
    EXPECT_EQ(qeWaveCnvMix(up, wide.data(), le({100, 200}).data(), 2, 256, 0), 8);
    EXPECT_EQ(wide, le({100, 100, 100, 100, 200, 200, 200, 200}));
    // A format the engine cannot play converts to nothing.
    const QeWaveConverter none = qeWaveCnvSelect(fmt(3, 44100, 16), fmt(2, 22050, 8));
    std::vector<uint8_t> kept(4, 128);
    // Three channels fail playable(), so the converter keeps its no-op kernel and 0 / 1 ratio: no
    // frames reported, and the buffer checked below is untouched.
    EXPECT_EQ(qeWaveCnvMix(none, kept.data(), src.data(), 1, 256, 0), 0);
    EXPECT_EQ(kept, std::vector<uint8_t>(4, 128));
}

} // namespace
