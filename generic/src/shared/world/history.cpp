// history.cpp: the URL history.
#include "history.h"

#include "qealloc.h"

namespace {

// The list is doubly linked from oldest to newest, and both ends are null when it is empty.
// current may be null while entries exist.
QeHistory *oldest = nullptr;  // head
QeHistory *newest = nullptr;  // tail
QeHistory *current = nullptr; // the entry shown

void deleteEntry(QeHistory *entry) {
    qeFree(entry->url);
    qeFree(entry);
}

// Deletes the entries newer than the current one.
void dropNewerThanCurrent() {
    // Deletes from the tail back until current is the newest. With A, B, C and current A, C goes
    // first, then B, and A ends as the tail with a null next.
    while (newest && newest != current) {
        QeHistory *gone = newest;
        newest = gone->previous;
        if (newest) newest->next = nullptr;
        if (oldest == gone) oldest = nullptr;
        deleteEntry(gone);
    }
}

} // namespace

void qeInitHistory() {
    oldest = newest = current = nullptr;
}

void qeClearHistory() {
    while (newest) {
        QeHistory *gone = newest;
        newest = gone->previous;
        deleteEntry(gone);
    }
    // Nothing may point into the freed entries.
    qeInitHistory();
}

QeHistory *qeAddHistory(const char *url) {
    if (current) dropNewerThanCurrent();
    // The newer entries are already gone here, so running out of memory still costs the forward
    // part of the history.
    auto *entry = qeNew<QeHistory>();
    if (!entry) return nullptr;
    entry->url = url ? qeStrdup(url) : nullptr;
    // A null URL is kept as null and is no failure; only a failed copy gives the entry up, before
    // it is linked.
    if (url && !entry->url) {
        qeFree(entry);
        return nullptr;
    }
    // With a current entry, the drop above has made it the newest too, so the new entry lands at
    // the tail either way.
    QeHistory *after = current ? current : newest;
    if (!oldest || !after) {
        oldest = entry;
    } else {
        after->next = entry;
        entry->previous = after;
    }
    newest = entry;
    return entry;
}

int qeSetHistoryValue(QeHistory *entry, int value) {
    if (!entry) return -1;
    entry->value = value;
    return 0;
}

int qeGetHistoryValue(const QeHistory *entry) {
    return entry ? entry->value : 0;
}

QeHistory *qeGetNextHistory(const QeHistory *entry) {
    return entry ? entry->next : nullptr;
}

QeHistory *qeGetPrevHistory(const QeHistory *entry) {
    return entry ? entry->previous : nullptr;
}

void qeSetCurrentHistory(QeHistory *entry) {
    // Stored without a check: the entry must be in the list, because qeAddHistory deletes from the
    // newest back until it meets it.
    current = entry;
}

QeHistory *qeGetCurrentHistory() {
    return current;
}

QeHistory *qeGetOldestHistory() {
    return oldest;
}

QeHistory *qeGetNewestHistory() {
    return newest;
}
