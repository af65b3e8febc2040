// worldtab.cpp: the table of loaded worlds.
#include "worldtab.h"

#include "instance.h"
#include "qealloc.h"
#include "world.h"

#include <strings.h>

namespace {

QeWorldTable *table = nullptr; // the program's table, null before init and after exit

// A null URL on either side gives 0, so a world without a URL can only be removed through its
// pointer or its place in the table, not by a URL lookup.
int sameUrl(const QeWorld *world, const char *url) {
    return world->url && url && strcasecmp(world->url, url) == 0 ? 1 : 0;
}

QeWorldTableEntry *find(const char *url) {
    if (!table) return nullptr;
    for (QeWorldTableEntry *e = table->head; e; e = e->next)
        if (table->compare(e->world, url)) return e;
    return nullptr;
}

// An entry without a newer neighbour is the head, so the table's head moves on instead. The entry
// itself is neither freed nor reset; that is left to the caller.
void unlink(QeWorldTableEntry *e) {
    if (e->previous)
        e->previous->next = e->next;
    else
        table->head = e->next;
    if (e->next) e->next->previous = e->previous;
}

// Deletes the entry's world and then the entry; the entry stays when the
// world cannot go.
int deleteEntry(QeWorldTableEntry *e) {
    // The world goes first, while its entry is still linked: a refusal then leaves the table
    // exactly as it was.
    if (table->deleter(e->world) != 0) return -1;
    unlink(e);
    qeFree(e);
    return 0;
}

} // namespace

int qeInitWorldTable() {
    if (table) return -1;
    table = qeNew<QeWorldTable>();
    if (!table) return -1;
    // The head is not set here; an empty table relies on qeNew returning a zeroed record.
    table->compare = sameUrl;
    table->deleter = qeDeleteWorld;
    return 0;
}

int qeExitWorldTable() {
    if (!table) return 0;
    while (QeWorldTableEntry *e = table->head) {
        // The result is ignored on purpose of ending the loop: deleteEntry would keep a refusing
        // world at the head, and the loop would meet it forever.
        table->deleter(e->world);
        unlink(e);
        qeFree(e);
    }
    qeFree(table);
    table = nullptr;
    return 0;
}

int qeAddWorldToTable(QeWorld *world) {
    if (!table || !world) return -1;
    auto *e = qeNew<QeWorldTableEntry>();
    if (!e) return -1;
    e->table = table;
    e->world = world;
    e->next = table->head;
    if (table->head) table->head->previous = e;
    table->head = e;
    return 0;
}

QeWorld *qeGetWorldFromTable(const char *url) {
    QeWorldTableEntry *e = find(url);
    return e ? e->world : nullptr;
}

int qeDeleteWorldFromTable(QeWorld *world) {
    // The search goes by URL, so the entry deleted may hold a newer world than the one passed in.
    QeWorldTableEntry *e = world ? find(world->url) : nullptr;
    return e ? deleteEntry(e) : -1;
}

int qeDeleteTableWorld(QeWorld *world) {
    if (!table || !world) return -1;
    for (QeWorldTableEntry *e = table->head; e; e = e->next)
        if (e->world == world) return deleteEntry(e);
    return -1;
}

int qeDeleteInstanceWorlds(const QeInstance *inst) {
    if (!table || !inst) return 0;
    int failed = 0;
    for (QeWorldTableEntry *e = table->head; e;) {
        // Read before deleteEntry, which may free this entry. A failure is remembered but does not
        // stop the walk over the rest.
        QeWorldTableEntry *next = e->next;
        if (e->world->instance == inst && deleteEntry(e) != 0) failed = -1;
        e = next;
    }
    return failed;
}

int qeDropOldestWorld() {
    if (!table || !table->head) return -1;
    // The head is the newest entry, so with C, B, A in the list the walk ends at A, the first one
    // added.
    QeWorldTableEntry *oldest = table->head;
    while (oldest->next)
        oldest = oldest->next;
    // Another instance may be showing it: that world stays too.
    const QeInstance *owner = oldest->world->instance;
    // A shown oldest world ends the attempt; the next oldest is not tried.
    if (oldest->world == qeGetCurrentWorld() || (owner && owner->currentWorld == oldest->world))
        return -1;
    return deleteEntry(oldest);
}

int qeGetWorldTableCount() {
    int count = 0;
    for (QeWorldTableEntry *e = table ? table->head : nullptr; e; e = e->next)
        ++count;
    return count;
}
