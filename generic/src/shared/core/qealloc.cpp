// qealloc.cpp: the heap wrappers and string helpers.
#include "qealloc.h"

#include "message.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

thread_local int failCountdown = 0; // allocations until the injected failure, 0 none

// Large blocks are backed by large pages (2 MiB): the first touch of a list
// of many megabytes then costs a few page faults instead of thousands, which
// were most of reading and building a large world. A new block of a few
// megabytes gets them where it has whole ones; a block growing past a
// megabyte moves by a copy into a new block of whole ones, as growing it in
// place breaks its large pages up.
constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kLargeBlock = 2 * kLargePage;   // a new block this large gets large pages
constexpr size_t kLargeGrowth = size_t(1) << 20; // a block growing this large moves to them

// Asks for the large pages of the block before its first touch.
void adviseLargePages(void *p, size_t size) {
#ifdef MADV_HUGEPAGE
    const auto start = (reinterpret_cast<uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(p) + size) & ~(kLargePage - 1);
    if (p && end > start) madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#endif
}

// A block grown into a new one of whole large pages.
void *growLarge(void *p, size_t size) {
    const size_t old = malloc_usable_size(p);
    const size_t whole = (size + kLargePage - 1) & ~(kLargePage - 1);
    void *q = nullptr;
    if (posix_memalign(&q, kLargePage, whole) != 0) return nullptr;
    adviseLargePages(q, whole);
    std::memcpy(q, p, old < size ? old : size);
    std::free(p);
    return q;
}

// Whether this allocation is the one a test asked to fail.
bool injectedFailure() {
    if (failCountdown <= 0) return false;
    return --failCountdown == 0;
}

} // namespace

void qeFailAllocationAfter(int n) { failCountdown = n > 0 ? n : 0; }

void *qeMalloc(size_t size) {
    if (size == 0) {
        qeLogWarning("qeMalloc: arguemnt size is 0 value.");
        return nullptr;
    }
    void *p = injectedFailure() ? nullptr : std::calloc(1, size);
    if (!p) qeFatalError("Can not allocate memory.");
    if (size >= kLargeBlock) adviseLargePages(p, size);
    return p;
}

void *qeTryReserve(size_t size) {
    if (size == 0) return nullptr;
    void *p = std::calloc(1, size);
    if (p && size >= kLargeBlock) adviseLargePages(p, size);
    return p;
}

void *qeRealloc(void *p, size_t size) {
    if (!p) return qeMalloc(size);
    if (size == 0) {
        qeLogWarning("qeRealloc: argument size is 0 value.");
        return nullptr;
    }
    void *q = injectedFailure()                                  ? nullptr
              : size >= kLargeGrowth && size > malloc_usable_size(p) ? growLarge(p, size)
                                                                    : std::realloc(p, size);
    if (!q) qeFatalError("Can not allocate memory.");
    return q;
}

void qeFree(void *p) {
    if (p) std::free(p);
}

char *qeStrdup(const char *s) {
    size_t n = std::strlen(s) + 1;
    if (injectedFailure()) return nullptr;
    char *p = static_cast<char *>(std::calloc(1, n));
    if (p) std::memcpy(p, s, n);
    return p;
}

int qeStrcmp(const char *a, const char *b) { return std::strcmp(a, b); }
int qeStreq(const char *a, const char *b) { return a[0] == b[0] && std::strcmp(a, b) == 0; }
size_t qeStrlen(const char *s) { return std::strlen(s); }
char *qeStrcpy(char *dst, const char *src) { return std::strcpy(dst, src); }
char *qeStrcat(char *dst, const char *src) { return std::strcat(dst, src); }
int qeStrncmp(const char *a, const char *b, size_t n) { return std::strncmp(a, b, n); }
char *qeStrncpy(char *dst, const char *src, size_t n) { return std::strncpy(dst, src, n); }
char *qeStrncat(char *dst, const char *src, size_t n) { return std::strncat(dst, src, n); }
int qeMemcmp(const void *a, const void *b, size_t n) { return std::memcmp(a, b, n); }
int qeMemeq(const void *a, const void *b, size_t n) { return std::memcmp(a, b, n) == 0; }
void qeMemcpy(void *dst, const void *src, size_t n) {
    if (n) std::memcpy(dst, src, n);
}
