// qedict.cpp: the word dictionary and the global dictionary.
#include "qedict.h"

#include "message.h"
#include "qealloc.h"
#include "qehash.h"

#include <cstring>
#include <mutex>

// Interns words in a hash table of linked buckets, so that equal texts share one entry whose
// address serves as the id. Lookups hash the word to a bucket, compare exactly and add a missing
// word at its head. The global functions wrap one shared dictionary in a lock and create it on
// demand.
QeDictionary *qeNewDictionary(int size) {
    if (size < 1) size = QE_DICTIONARY_DEFAULT_SIZE;
    auto *d = qeNew<QeDictionary>();
    if (!d) return nullptr;
    d->buckets = qeNew<QeDictionaryEntry *>(static_cast<size_t>(size));
    if (!d->buckets) {
        qeFree(d);
        return nullptr;
    }
    d->size = size;
    return d;
}

int qeDeleteDictionary(QeDictionary *dictionary) {
    if (!dictionary) return 0;
    for (int i = 0; i < dictionary->size; ++i) {
        for (QeDictionaryEntry *e = dictionary->buckets[i]; e;) {
            // Read before the entry is freed, as e->next is gone afterwards.
            QeDictionaryEntry *next = e->next;
            qeFree(e->word);
            qeFree(e);
            e = next;
        }
    }
    qeFree(dictionary->buckets);
    qeFree(dictionary);
    return 0;
}

const QeDictionaryEntry *qeDictionaryFindOrAdd(QeDictionary *dictionary, const char *word) {
    if (!dictionary || !word) return nullptr;
    QeDictionaryEntry **bucket =
        &dictionary->buckets[qeHashString(word) % static_cast<uint32_t>(dictionary->size)];
    for (QeDictionaryEntry *e = *bucket; e; e = e->next)
        if (std::strcmp(e->word, word) == 0) return e;
    auto *e = qeNew<QeDictionaryEntry>();
    if (!e) {
        qeLogWarning("newQeDictionaryEntry: cannot allocate memory.");
        return nullptr;
    }
    e->word = qeStrdup(word);
    if (!e->word) {
        qeLogWarning("newQeDictionaryEntry: fail to copy the word.");
        qeFree(e);
        return nullptr;
    }
    // Linked only once the word is copied, so a failed allocation leaves the bucket unchanged.
    e->next = *bucket;
    *bucket = e;
    return e;
}

namespace {

std::mutex globalLock;                    // guards globalDictionary and its contents
QeDictionary *globalDictionary = nullptr; // the words of events, fields and routes

} // namespace

int qeInitWordDictionary() {
    std::lock_guard<std::mutex> hold(globalLock);
    if (!globalDictionary) globalDictionary = qeNewDictionary(0);
    return globalDictionary ? 0 : -5;
}

void qeTermWordDictionary() {
    std::lock_guard<std::mutex> hold(globalLock);
    qeDeleteDictionary(globalDictionary);
    // Null lets a later call build a new dictionary instead of using the freed one.
    globalDictionary = nullptr;
}

const QeDictionaryEntry *qeRegisterWord(const char *word) {
    if (!word) return nullptr;
    std::lock_guard<std::mutex> hold(globalLock);
    // Created here directly, since qeInitWordDictionary would lock the same non-recursive mutex
    // again. If creation fails, the null dictionary makes the lookup return null.
    if (!globalDictionary) globalDictionary = qeNewDictionary(0);
    return qeDictionaryFindOrAdd(globalDictionary, word);
}

int qeUnregisterWord(const QeDictionaryEntry *id) {
    return 0;
}
