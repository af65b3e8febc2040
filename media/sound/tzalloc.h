// tzalloc.h: the sound engine's objects come from the program's allocator, so
// that running out of memory gives a null object (never an exception) and
// tests reach those paths with qeFailAllocationAfter.
#pragma once

#include "qealloc.h"

#include <cstddef>

struct TzHeapObject {
    static void *operator new(size_t size) noexcept { return qeMalloc(size); }
    static void operator delete(void *p) noexcept { qeFree(p); }
};
