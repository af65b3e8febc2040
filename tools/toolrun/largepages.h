// largepages.h: a program that reads and draws worlds asks the C library
// for large pages. Its large blocks (a world's lists, the renderer's clump
// and vertex buffer, the GL library's own) were otherwise touched in 4 KiB
// at a time, and on a large world those first touches were a third of the
// time to its first picture. The C library takes that wish only as the
// program starts (GLIBC_TUNABLES), so the program starts itself once more
// with it, for a large world only: the second start loads the GL library and
// its compiler again, which cost a small world more (a second in all) than
// its few pages save. A build with the address sanitizer, whose allocator is
// not the C library's, does nothing.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QE_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QE_OWN_ALLOCATOR 1
#endif
#endif

// The tunables to start with: current's (null or empty for none) with the
// C library's large pages for its blocks added; empty when current names
// that tunable already, as the user's own choice or this program's first
// start.
inline std::string qeTunablesWithLargePages(const char *current) {
    static const std::string kTunable = "glibc.malloc.hugetlb";
    const std::string have = current ? current : "";
    if (have.find(kTunable) != std::string::npos) return "";
    return (have.empty() ? "" : have + ":") + kTunable + "=1";
}

// A world file this large pays for a second start: below it the reading and
// drawing touch too few pages.
constexpr long long kQeLargePagesWorldBytes = 1 << 20;

// Whether the world (a file's path or its file: URL) is a file large enough
// for large pages; a world from elsewhere is not known to be.
inline bool qeWorldPaysForLargePages(const char *world) {
    std::string path = world ? world : "";
    if (path.rfind("file://", 0) == 0) path.erase(0, 7);
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size >= kQeLargePagesWorldBytes;
}

// Starts the program again with large pages, as its first step (from main
// or a static initializer: the arguments are read from the system), when the
// world pays for them (null: every world the program reads does). Returns
// only when it need not or cannot; the program then runs as it is.
inline void qeStartWithLargePages(const char *world = nullptr) {
#ifndef QE_OWN_ALLOCATOR
    if (world && !qeWorldPaysForLargePages(world)) return;
    const std::string tunables = qeTunablesWithLargePages(std::getenv("GLIBC_TUNABLES"));
    if (tunables.empty()) return;
    std::string line;
    if (std::FILE *f = std::fopen("/proc/self/cmdline", "rb")) {
        char block[4096];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            line.append(block, n);
        std::fclose(f);
    }
    std::vector<char *> argv;
    for (size_t at = 0; at < line.size();) {
        argv.push_back(&line[at]); // each ends at its NUL, the last at the string's own
        const size_t end = line.find('\0', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (argv.empty() || setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
    argv.push_back(nullptr);
    // By the program's own path, not /proc/self/exe, which would rename the
    // process "exe" for ps and kill by name.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = '\0';
    execv(self, argv.data());
    // Not started again: on as it is. The tunable stays for the programs it
    // starts, which take it or ignore it.
#endif
}
