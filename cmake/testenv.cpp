// testenv.cpp: the environment every test program starts with, unless the
// caller's environment already says otherwise: sound and video through SDL's
// dummy and offscreen drivers, and the installation folder in the build tree.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("QE_HOME", QE_TEST_HOME, 0);
    }
} testEnvironment;

} // namespace
