// qealloc.cpp: the heap wrappers and string helpers.
#include "qealloc.h"

#include "message.h"

#include <cstdlib>
#include <cstring>

namespace {

// Wraps the C heap and string calls so that blocks come zeroed and a failed qeMalloc or qeRealloc
// raises the fatal error. A per-thread countdown, armed by qeFailAllocationAfter, lets a test make
// one chosen allocation fail.
thread_local int failCountdown = 0; // allocations until the injected failure, 0 none

// Whether this allocation is the one a test asked to fail.
bool injectedFailure() {
    if (failCountdown <= 0) return false;
    // Armed with 2, the first call counts down to 1 and succeeds, the second reaches 0 and fails,
    // and later calls find it switched off.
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
    return p;
}

void *qeRealloc(void *p, size_t size) {
    if (!p) return qeMalloc(size);
    if (size == 0) {
        qeLogWarning("qeRealloc: argument size is 0 value.");
        // The block is not freed and stays the caller's.
        return nullptr;
    }
    // Bytes gained by growing are not zeroed, and on failure the old block p is still valid.
    void *q = injectedFailure() ? nullptr : std::realloc(p, size);
    if (!q) qeFatalError("Can not allocate memory.");
    return q;
}

void qeFree(void *p) {
    if (p) std::free(p);
}

char *qeStrdup(const char *s) {
    size_t n = std::strlen(s) + 1;
    // Unlike qeMalloc, a failure here raises no fatal error; the caller must check for null.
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
    // Null pointers are allowed when n is 0, which std::memcpy itself does not permit.
    if (n) std::memcpy(dst, src, n);
}
