// qehash.cpp: the generic hash table and the string hash.
#include "qehash.h"

#include "message.h"
#include "qealloc.h"

#include <cstring>

uint32_t qeHashString(const void *key) {
    const auto *s = static_cast<const signed char *>(key);
    uint32_t sum = 0; // unsigned arithmetic: the sum wraps on purpose: the hash is defined on 32 bits
    for (uint32_t i = 1; s[i - 1] != 0; ++i)
        sum += static_cast<uint32_t>(static_cast<int32_t>(s[i - 1])) * (i * i * i);
    // |sum| as a signed number; 0x80000000 has no positive counterpart and is
    // returned unchanged.
    return static_cast<int32_t>(sum) < 0 && sum != 0x80000000u ? 0u - sum : sum;
}

uint32_t qeHashText(const void *key) {
    uint32_t h = 2166136261u;
    for (const auto *s = static_cast<const unsigned char *>(key); *s; ++s)
        h = (h ^ *s) * 16777619u;
    return h;
}

namespace {

QeHashEntry **bucketOf(QeHash *table, const void *key) {
    return &table->buckets[table->hashFn(key) % table->size];
}

// Whether the first length bytes of stored and key are equal, comparing byte by
// byte up to the first difference: the key's own length is unknown here, and a
// zero-terminated key shorter than the stored one ends at its terminator, which
// differs, so nothing past it is read.
bool storedKeyMatches(const void *stored, const void *key, uint32_t length) {
    const auto *a = static_cast<const unsigned char *>(stored);
    const auto *b = static_cast<const unsigned char *>(key);
    for (uint32_t i = 0; i < length; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

void freeEntry(QeHash *table, QeHashEntry *e) {
    qeFree(e->key);
    qeFree(e);
    --table->count;
}

// Appends e at the tail of its bucket.
void linkAtTail(QeHash *table, QeHashEntry *e) {
    e->next = nullptr;
    QeHashEntry **at = &table->buckets[e->hash % table->size];
    while (*at)
        at = &(*at)->next;
    *at = e;
}

// Four times the buckets (and one, to keep the count odd), the entries
// relinked bucket by bucket in order; the table stays as it is without memory.
void grow(QeHash *table) {
    const uint32_t size = table->size * 4 + 1;
    if (size <= table->size) return;
    QeHashEntry **buckets = qeNew<QeHashEntry *>(size);
    if (!buckets) return;
    QeHashEntry **old = table->buckets;
    const uint32_t oldSize = table->size;
    table->buckets = buckets;
    table->size = size;
    for (uint32_t i = 0; i < oldSize; ++i)
        for (QeHashEntry *e = old[i]; e;) {
            QeHashEntry *next = e->next;
            linkAtTail(table, e);
            e = next;
        }
    qeFree(old);
}

} // namespace

int qeNewHash(uint32_t size, QeHash **result, QeHashFn hashFn) {
    if (!result) return -1;
    *result = nullptr;
    if (size == 0) {
        qeLogWarning("qeNewHash: size is 0.");
        return -1;
    }
    auto *table = qeNew<QeHash>();
    QeHashEntry **buckets = table ? qeNew<QeHashEntry *>(size) : nullptr;
    if (!buckets) {
        qeFree(table);
        qeFatalError("qeNewHash: Memory Allocation Failed.");
        return -5;
    }
    table->size = size;
    table->buckets = buckets;
    table->hashFn = hashFn ? hashFn : qeHashString;
    *result = table;
    return 0;
}

void qeDeleteHash(QeHash *table) {
    if (!table) return;
    for (uint32_t i = 0; i < table->size; ++i) {
        for (QeHashEntry *e = table->buckets[i]; e;) {
            QeHashEntry *next = e->next;
            freeEntry(table, e);
            e = next;
        }
    }
    qeFree(table->buckets);
    qeFree(table);
}

int qeNewHashEntry(QeHash *table, const void *key, uint32_t keyLength, void *value) {
    if (!table || !key) return -1;
    auto *e = qeNew<QeHashEntry>();
    // An empty key still gets a block of its own, so that a key copy is never null.
    void *copy = e ? qeMalloc(keyLength ? keyLength : 1) : nullptr;
    if (!copy) {
        qeFree(e);
        qeFatalError("qeNewHashEntry: Memory Allocation Failed.");
        return -5;
    }
    qeMemcpy(copy, key, keyLength);
    e->key = copy;
    e->keyLength = keyLength;
    e->value = value;
    e->hash = table->hashFn(key);
    if (table->grows && table->count >= uint64_t(table->size) * QE_HASH_LOAD) grow(table);
    linkAtTail(table, e);
    ++table->count;
    return 0;
}

void qeLetHashGrow(QeHash *table) {
    if (table) table->grows = true;
}

int qeLookupHashEntry(QeHash *table, const void *key, uint32_t keyLength, void **value) {
    if (!table || !key) return -1;
    for (QeHashEntry *e = *bucketOf(table, key); e; e = e->next) {
        if (e->keyLength == keyLength && std::memcmp(e->key, key, keyLength) == 0) {
            if (value) *value = e->value;
            return 0;
        }
    }
    return -1;
}

int qeDeleteHashEntry(QeHash *table, const void *key) {
    if (!table || !key) return -1;
    for (QeHashEntry **link = bucketOf(table, key); *link; link = &(*link)->next) {
        QeHashEntry *e = *link;
        if (storedKeyMatches(e->key, key, e->keyLength)) {
            *link = e->next;
            freeEntry(table, e);
            return 0;
        }
    }
    return -1;
}

int qeFindHashKey(QeHash *table, const void *value, const void **key) {
    if (!table) return -1;
    for (uint32_t i = 0; i < table->size; ++i) {
        for (QeHashEntry *e = table->buckets[i]; e; e = e->next) {
            if (e->value == value) {
                if (key) *key = e->key;
                return 0;
            }
        }
    }
    return -1;
}

int qeForEachHashEntry(QeHash *table, int (*fn)(void *value, void *arg), void *arg) {
    if (!table || !fn) return -1;
    for (uint32_t i = 0; i < table->size; ++i) {
        for (QeHashEntry *e = table->buckets[i]; e;) {
            QeHashEntry *next = e->next; // fn may not free e, but read next first anyway
            if (fn(e->value, arg) == 0) return -1;
            e = next;
        }
    }
    return 0;
}

int qeForEachHashEntryDelete(QeHash *table, int (*fn)(void *value, void *arg), void *arg) {
    if (!table || !fn) return -1;
    for (uint32_t i = 0; i < table->size; ++i) {
        for (QeHashEntry **link = &table->buckets[i]; *link;) {
            QeHashEntry *e = *link;
            switch (fn(e->value, arg)) {
            case 0:
                *link = e->next;
                freeEntry(table, e);
                break;
            case 1:
                *link = e->next;
                freeEntry(table, e);
                return -1;
            case 2:
                link = &e->next;
                break;
            default:
                return -1;
            }
        }
    }
    return 0;
}
