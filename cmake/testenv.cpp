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

#if defined(__SANITIZE_ADDRESS__)
// Programs that load the plug-in library: the leak check at the end walks
// the dynamic thread-local storage recorded for it, a record that can go
// stale and crash the check (the host says so too).
extern "C" const char *__asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
