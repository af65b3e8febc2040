// qeflags.cpp: the category table and its operations.
#include "qeflags.h"

#include <cstdarg>
#include <cstring>

namespace {

// Keeps the on/off state of the message categories in one writable table, which lookups by name or
// id scan up to the entry with id 0. Setting or clearing an unknown category changes nothing, and
// querying one reads as off.
struct QeFlag {
    char name[12];    // category name, compared exactly
    unsigned id;      // category id; 0 ends the table
    unsigned enabled; // 1 on, 0 off
};

constexpr QeFlag initialFlags[] = {
    {"warning", 1, 1}, {"error", 2, 1},   {"message", 3, 1}, {"qedebug", 4, 0},
    {"rwdebug", 5, 0}, {"qvdebug", 6, 0}, {"tkdebug", 7, 0}, {"authdebug", 8, 0},
    {"", 0, 0},
};

// Sized from initialFlags, so that qeResetFlags copies the whole table; a new category must go
// into both lists.
QeFlag flags[sizeof initialFlags / sizeof initialFlags[0]] = {
    {"warning", 1, 1}, {"error", 2, 1},   {"message", 3, 1}, {"qedebug", 4, 0},
    {"rwdebug", 5, 0}, {"qvdebug", 6, 0}, {"tkdebug", 7, 0}, {"authdebug", 8, 0},
    {"", 0, 0},
};

QeFlag *byName(const char *name) {
    if (!name) return nullptr;
    for (QeFlag *f = flags; f->id != 0; ++f)
        if (std::strcmp(f->name, name) == 0) return f;
    return nullptr;
}

QeFlag *byId(unsigned id) {
    for (QeFlag *f = flags; f->id != 0; ++f)
        if (f->id == id) return f;
    return nullptr;
}

} // namespace

void qeSetFlagByName(const char *name) {
    if (QeFlag *f = byName(name)) f->enabled = 1;
}

void qeClearFlagByName(const char *name) {
    if (QeFlag *f = byName(name)) f->enabled = 0;
}

void qeSetFlagById(unsigned id) {
    if (QeFlag *f = byId(id)) f->enabled = 1;
}

void qeClearFlagById(unsigned id) {
    if (QeFlag *f = byId(id)) f->enabled = 0;
}

unsigned qeGetFlagById(unsigned id) {
    const QeFlag *f = byId(id);
    return f ? f->enabled : 0;
}

int qeAnyFlag(unsigned id, ...) {
    va_list ap;
    va_start(ap, id);
    int any = 0;
    // The step fetches the next argument even after a hit, so the closing 0 is needed in every
    // call. From the starting states, (4, 1, 0) finds 4 off, then 1 on, and gives 1.
    for (unsigned i = id; i != 0 && !any; i = va_arg(ap, unsigned))
        any = qeGetFlagById(i) != 0;
    va_end(ap);
    return any;
}

int qeAllFlags(unsigned id, ...) {
    va_list ap;
    va_start(ap, id);
    int all = 1;
    // An empty list gives 1 here, but 0 in qeAnyFlag.
    for (unsigned i = id; i != 0 && all; i = va_arg(ap, unsigned))
        all = qeGetFlagById(i) != 0;
    va_end(ap);
    return all;
}

void qeResetFlags() { std::memcpy(flags, initialFlags, sizeof flags); }
