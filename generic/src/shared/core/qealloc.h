// qealloc.h: zeroed allocation and the string wrappers every module uses.
//
// A request of size 0 is a reported error; running out of memory is fatal to
// the instance; qeFree accepts null. Callers always see null and handle it.
#pragma once

#include <cstddef>

void *qeMalloc(size_t size);
void *qeRealloc(void *p, size_t size);
void qeFree(void *p);
// Room that is only hoped for: like qeMalloc, but null without a word when
// it cannot be had (the caller goes on without it). A large block's pages
// cost nothing until touched.
void *qeTryReserve(size_t size);
char *qeStrdup(const char *s);

int qeStrcmp(const char *a, const char *b);
int qeStreq(const char *a, const char *b);
size_t qeStrlen(const char *s);
char *qeStrcpy(char *dst, const char *src);
char *qeStrcat(char *dst, const char *src);
int qeStrncmp(const char *a, const char *b, size_t n);
char *qeStrncpy(char *dst, const char *src, size_t n);
char *qeStrncat(char *dst, const char *src, size_t n);
int qeMemcmp(const void *a, const void *b, size_t n);
int qeMemeq(const void *a, const void *b, size_t n);
void qeMemcpy(void *dst, const void *src, size_t n);

// Test hook: the n-th allocation from now (1 = the next one) of qeMalloc,
// qeRealloc or qeStrdup on the calling thread fails as if memory had run out,
// so that the out-of-memory paths of every module can be tried; 0 switches it
// off. The hook counts per thread and only until it fires.
void qeFailAllocationAfter(int n);

// Typed shorthand: n zeroed records of T.
template <class T> T *qeNew(size_t n = 1) { return static_cast<T *>(qeMalloc(n * sizeof(T))); }
