// main.cpp: the wrlcheck program: wrlcheck FILE.
#include "largepages.h"
#include "wrlcheck.h"

#include <cstdio>

// Holds the check's report and errors in memory until it ends, then prints both.
int main(int argc, char **argv) {
    qeStartWithLargePages(argc > 1 ? argv[1] : "");
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out, err;
    int status = wrlCheckRun(args, &out, &err);
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Unflushed, the report could land after the errors in a shared log.
    std::fflush(stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    return status;
}
