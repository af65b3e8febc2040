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

// The world the arguments name: the first that is neither an option nor
// an option's value.
std::string worldOf(const std::vector<std::string> &args) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--size" || args[i] == "--ray" || args[i] == "--pick") {
            ++i;
        } else if (args[i].empty() || args[i][0] != '-') {
            return args[i];
        }
    }
    return "";
}

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    qeStartWithLargePages(worldOf(args).c_str());
    std::string out, err;
    int status = renderOffscreenRun(args, &out, &err);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    return status;
}
