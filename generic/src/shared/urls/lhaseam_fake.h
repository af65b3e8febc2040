// lhaseam_fake.h: a recording LHA unpacker: every archive asked for is kept
// with the base entry it was given, and the answer is the test's.
#pragma once

#include "lhaseam.h"

#include <string>
#include <utility>
#include <vector>

struct FakeLha {
    std::vector<std::pair<std::string, QeUrlHash *>> calls; // (URL, base entry) in order
    int answer = 0;                                         // what every call answers

    FakeLha();  // installs itself (one at a time)
    ~FakeLha(); // restores the default
    FakeLha(const FakeLha &) = delete;
    FakeLha &operator=(const FakeLha &) = delete;
};
