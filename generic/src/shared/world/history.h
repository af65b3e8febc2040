// history.h: the URL history of the program, back and forward, with the
// current entry; an entry's value says whether its world finished loading.
//
// One list for the whole program, changed by the loader and the front end's
// commands, without a lock.
#pragma once

struct QeHistory {
    QeHistory *next;     // newer entry, null for the newest
    QeHistory *previous; // older entry, null for the oldest
    char *url;           // owned copy of the URL
    int value;           // 0 loading, 1 its world finished loading
};

// No entries, no current entry (nothing is freed).
void qeInitHistory();
// Frees every entry from the newest back; the history is then empty.
void qeClearHistory();
// Drops the entries newer than the current one, then a new entry (value 0)
// after the current entry (after the newest when there is none), which
// becomes the newest; it does not become current. Null without memory.
QeHistory *qeAddHistory(const char *url);
// 0, or -1 for a null entry.
int qeSetHistoryValue(QeHistory *entry, int value);
// The value; 0 for a null entry.
int qeGetHistoryValue(const QeHistory *entry);
// The newer / older entry; null for a null entry or at the end.
QeHistory *qeGetNextHistory(const QeHistory *entry);
QeHistory *qeGetPrevHistory(const QeHistory *entry);
void qeSetCurrentHistory(QeHistory *entry);
QeHistory *qeGetCurrentHistory();
// The oldest / newest entry; null when empty.
QeHistory *qeGetOldestHistory();
QeHistory *qeGetNewestHistory();
