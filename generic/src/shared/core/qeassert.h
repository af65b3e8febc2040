// qeassert.h: assertions of preconditions ("pSrc != NULL" and the like).
//
// A broken precondition is a programming error, so QE_ASSERT stays on in every
// build (the release build included): it prints the condition with its place
// to standard error and aborts, which death tests can observe.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void qeAssertFailed(const char *condition, const char *file, int line) {
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
    std::abort();
}

#define QE_ASSERT(condition)                                                                       \
    ((condition) ? static_cast<void>(0) : qeAssertFailed(#condition, __FILE__, __LINE__))
