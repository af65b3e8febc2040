// pfjava_fake.h: a recording Java binding for the reader's tests: each Script
// asked for gets a distinct object, and every call is kept in order.
#pragma once

#include "pfjava.h"

#include <string>
#include <vector>

struct FakeJava {
    std::vector<QeMwScript *> instantiated; // Scripts given an object, in order
    std::vector<std::string> urls;          // the code URL of each
    int objects = 0;                        // objects handed out

    FakeJava();  // installs itself (one at a time)
    ~FakeJava(); // takes the binding back
    FakeJava(const FakeJava &) = delete;
    FakeJava &operator=(const FakeJava &) = delete;
};
