// qehash.h: the generic hash table QeHash (object ids, parser name tables, body
// files) with a pluggable hash function, and the string hash qeHashString that
// is also the bucket function of the URL cache and of the word dictionary.
//
// Keys are byte strings copied into the entry; values are not owned. Entries
// are appended at the tail of their bucket and equal keys are not merged.
// Status results: 0 success, -1 not found or stopped, -5 out of memory.
#pragma once

#include <cstdint>

// Takes the key pointer only: a table whose keys are not zero-terminated texts
// needs a hash function of its own.
typedef uint32_t (*QeHashFn)(const void *key);

struct QeHashEntry {
    QeHashEntry *next;  // following entry of the bucket
    void *key;          // private copy of the key bytes (qeMalloc)
    uint32_t keyLength; // bytes in key
    void *value;        // a word or a pointer; not owned
    uint32_t hash;      // hashFn of the key as it was given, for a table that grows
};

struct QeHash {
    uint32_t size;         // bucket count, at least 1
    QeHashEntry **buckets; // size bucket heads
    QeHashFn hashFn;       // bucket = hashFn(key) % size
    uint32_t count;        // entries held
    bool grows;            // the buckets grow with the entries (qeLetHashGrow)
};

// Sum of c_i * i^3 over the signed characters of the text (i from 1), 32-bit
// wrapping, returned as the absolute value of the signed sum (INT32_MIN stays
// as it is). "" gives 0, "A" 65, "AB" 593.
uint32_t qeHashString(const void *key);
// FNV-1a over the bytes of a zero-terminated text. Names that differ in a
// digit or two (I1, I2 ... I80000) spread over every bucket, where the sum
// above folds them onto a few thousand values and its buckets' chains grow
// with the names. For tables whose bucket order nothing relies on.
uint32_t qeHashText(const void *key);

// A table with size empty buckets in *result; 0, or -5 (fatal error, *result
// null). Size 0 is refused with -1 (there would be no bucket to take a key); a
// null hashFn means qeHashString.
int qeNewHash(uint32_t size, QeHash **result, QeHashFn hashFn);
// From now on the table takes more buckets as it fills: once it holds more
// than QE_HASH_LOAD entries a bucket on average, it has four times the buckets
// (each bucket keeps its entries' order). For tables whose bucket order
// nothing relies on, which a file or a server may fill with any number of keys.
void qeLetHashGrow(QeHash *table);
enum { QE_HASH_LOAD = 4 };
// Frees every entry with its key copy, the buckets and the table; values stay.
void qeDeleteHash(QeHash *table);
// Appends an entry holding a copy of the key bytes; 0, or -5 (fatal error).
int qeNewHashEntry(QeHash *table, const void *key, uint32_t keyLength, void *value);
// The value of the first entry of the key's bucket with the same length and
// bytes: 0 and *value, or -1.
int qeLookupHashEntry(QeHash *table, const void *key, uint32_t keyLength, void **value);
// Unlinks and frees the first entry of the key's bucket whose stored bytes
// (over the stored length) equal the key: 0; -1 when there is none.
int qeDeleteHashEntry(QeHash *table, const void *key);
// The key copy of the first entry (buckets in order, each from its head)
// holding value: 0 and *key, or -1.
int qeFindHashKey(QeHash *table, const void *value, const void **key);
// Calls fn(value, arg) for every entry in bucket order; -1 as soon as fn
// answers 0, else 0.
int qeForEachHashEntry(QeHash *table, int (*fn)(void *value, void *arg), void *arg);
// Calls fn(value, arg) for every entry in bucket order and acts on the answer:
// 0 frees the entry and goes on; 1 frees it and stops with -1; 2 keeps it and
// goes on; anything else stops with -1 and keeps it. 0 after the last entry.
int qeForEachHashEntryDelete(QeHash *table, int (*fn)(void *value, void *arg), void *arg);
