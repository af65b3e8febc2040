// main.cpp: the wrlcheck program: wrlcheck FILE.
#include "wrlcheck.h"

#include <cstdio>

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out;
    int status = wrlCheckRun(args, &out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return status;
}
