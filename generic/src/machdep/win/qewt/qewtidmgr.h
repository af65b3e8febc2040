// qewtidmgr.h: the ID manager: one per process, it gives each object (a menu
// item) a command number from 100 up and takes it back, reusing the lowest
// free number first. Objects are found by a binary search over an index kept
// in the order of the objects' addresses.
#pragma once

#include <cstdint>

enum { QE_WT_ID_BASE = 100, QE_WT_ID_START_SLOTS = 50, QE_WT_ID_GROWTH = 10 };

// One object and its number; a free pair has object null.
struct QeWTIdPair {
    const void *object; // the object numbered
    int id;             // its command number
};

struct QeWTIdManager {
    int count;          // pairs in use
    int capacity;       // pairs there is room for
    QeWTIdPair **index; // the pairs in use, ordered by object address
    QeWTIdPair *pairs;  // slot i holds number i + 100 when in use
};

// The process's manager, null outside qeUFinitWT and qeUFtermWT.
QeWTIdManager *qeUFgetIdManagerWT();
// The object's number, giving it the lowest free one when it has none; 0
// without a manager or object, or when no room could be made (every number
// given before stays).
int qeUFgetIdWT(QeWTIdManager *manager, const void *object);
// Frees the object's number.
void qeUFreleaseIdWT(QeWTIdManager *manager, const void *object);

// A manager of its own (for tests) and its release.
QeWTIdManager *qeUFnewIdManagerRecordWT();
void qeUFdeleteIdManagerWT(QeWTIdManager *manager);
// The process's manager made and released by the kit's start and stop; 0 or -5.
int qeUFnewIdManagerWT();
void qeUFfreeIdManagerWT();
