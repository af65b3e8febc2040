// main.cpp: the render_offscreen program: render_offscreen [--size WxH] [--ray R] world out.ppm.
#include "largepages.h"
#include "render_offscreen.h"

#include <cstdio>

// Under the leak checker of a sanitized build: the software GL driver keeps
// allocations for the life of the process; the suppressions name only its
// libraries.
extern "C" const char *__lsan_default_options() {
    return "suppressions=" QE_SOURCE_DIR "/platform/rw/lsan.supp:print_suppressions=0";
}

int main(int argc, char **argv) {
    qeStartWithLargePages();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out;
    int status = renderOffscreenRun(args, &out);
    std::fwrite(out.data(), 1, out.size(), status == 0 ? stdout : stderr);
    return status;
}
