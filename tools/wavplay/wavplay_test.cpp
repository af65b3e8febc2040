// Runs wavplay on a tone with SDL's disk driver and checks what was played.
#include "soundfixture_fake.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs the program with the disk driver writing to out; its exit status.
int run(const std::string &args, const std::string &out) {
    const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=5 SDL_DISKAUDIOFILE='" + out +
                            "' '" WAVPLAY_PROGRAM "' " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Wavplay, PlaysAWaveFileThroughTheDevice) {
    WaveSpec w;
    w.rate = 22050;
    w.data = toneS16(22050 / 4, 441, 22050); // a quarter of a second of 441 Hz
    const std::string wav = writeTempFile("tone.wav", waveBytes(w));
    const std::string out = tempPath("played.raw");
    ASSERT_EQ(run("--rate 22050 --bits 16 --pan 10000 '" + wav + "'", out), 0);
    const StereoCapture c = readStereoS16(out).sounding();
    EXPECT_NEAR(double(c.left.size()), 22050 / 4, 300); // all of it, once
    EXPECT_EQ(StereoCapture::rms(c.left), 0);           // panned right
    EXPECT_NEAR(StereoCapture::rms(c.right), 12000 / 1.414, 400);
    EXPECT_NEAR(StereoCapture::crossingsPerFrame(c.right), 2.0 * 441 / 22050, 0.002);
}

TEST(Wavplay, RefusesWhatItCannotPlay) {
    const std::string out = tempPath("none.raw");
    EXPECT_EQ(run("'" + writeTempFile("junk.wav", "RIFF....WAVEjunk") + "'", out), 1);
    EXPECT_EQ(run("", out), 2);
}

} // namespace
