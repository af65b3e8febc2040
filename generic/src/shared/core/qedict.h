// qedict.h: the word dictionary QeDictionary, which interns event, field and
// route names so that a name is compared by the address of its entry, and the
// one global dictionary of the process.
//
// Entries are never removed: an entry's address is the word's id, stable until
// its dictionary is deleted. The global dictionary is made by
// qeInitWordDictionary (called by qeInit) or by the first qeRegisterWord,
// whichever comes first, and deleted by qeTermWordDictionary (called by qeTerm).
#pragma once

struct QeDictionaryEntry {
    char *word;              // private copy of the text (qeStrdup)
    QeDictionaryEntry *next; // following entry of the bucket
};

struct QeDictionary {
    int size;                    // bucket count (131 by default)
    QeDictionaryEntry **buckets; // size bucket heads; new entries go first
};

enum { QE_DICTIONARY_DEFAULT_SIZE = 131 };

// A dictionary of size buckets (QE_DICTIONARY_DEFAULT_SIZE when size < 1); null
// when memory runs out.
QeDictionary *qeNewDictionary(int size);
// Frees every entry with its word and the dictionary; 0. Null is ignored.
int qeDeleteDictionary(QeDictionary *dictionary);
// The entry whose word equals the text exactly, or a new one at the head of its
// bucket; null when memory runs out (logged) or an argument is null. Not locked:
// a dictionary shared between threads needs its owner's lock (the global one
// has its own, see qeRegisterWord).
const QeDictionaryEntry *qeDictionaryFindOrAdd(QeDictionary *dictionary, const char *word);

// Makes the global dictionary if it is not there yet; 0, or -5 out of memory.
int qeInitWordDictionary();
// Deletes the global dictionary; every word id becomes invalid.
void qeTermWordDictionary();
// The id of word in the global dictionary (made on first use), adding the
// word when new; null when memory runs out or word is null. Safe from any
// thread: Java threads register names too.
const QeDictionaryEntry *qeRegisterWord(const char *word);
// Does nothing: ids stay valid for the life of the dictionary. 0.
int qeUnregisterWord(const QeDictionaryEntry *id);
