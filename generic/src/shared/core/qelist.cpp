// qelist.cpp: the singly linked list helpers.
#include "qelist.h"

#include <cstdlib>

int qeInitSlist(slist **head) {
    if (!head) return 0;
    *head = nullptr;
    return 1;
}

int qeIsEmptySlist(const slist *head) {
    return head == nullptr ? 1 : 0;
}

slist *qeNextSlist(slist *head, slist *cell) {
    return cell ? cell->next : head;
}

namespace {

// A cell as this module makes it: the list cell its callers see and, behind
// it, the link that makes appending one step however long the list (worlds
// append every node they build). Every cell of a list comes from newCell,
// and cells are linked and unlinked only here, which keeps the link true.
struct Cell {
    slist cell;  // what callers see; first, so a cell's address is its Cell's
    slist *last; // in the first cell of a list: its last cell, or null when
                 // unknown (then found by a walk); null in every other cell
};

slist *&lastOf(slist *c) {
    return reinterpret_cast<Cell *>(c)->last;
}

slist *newCell(void *data) {
    auto *c = static_cast<Cell *>(std::malloc(sizeof(Cell)));
    if (!c) return nullptr;
    c->cell.data = data;
    c->cell.next = nullptr;
    c->last = nullptr;
    return &c->cell;
}

// The last cell of a non-empty list. The first cell's link is the answer;
// the walk on from it matters only when cells were appended through an inner
// cell taken as a list of its own, which the first cell cannot know of.
slist *lastCell(slist *head) {
    slist *c = lastOf(head) ? lastOf(head) : head;
    while (c->next)
        c = c->next;
    return c;
}

} // namespace

slist *qeLastSlist(slist *head) {
    return head ? lastCell(head) : nullptr;
}

int qePrependSlist(slist **head, void *data) {
    if (!head || !data) return 0;
    slist *c = newCell(data);
    if (!c) return 0;
    if (*head) {
        lastOf(c) = lastOf(*head);
        lastOf(*head) = nullptr;
    } else {
        lastOf(c) = c;
    }
    c->next = *head;
    *head = c;
    return 1;
}

int qeAppendSlist(slist **head, void *data) {
    if (!head || !data) return 0;
    slist *c = newCell(data);
    if (!c) return 0;
    if (!*head) {
        lastOf(c) = c;
        *head = c;
        return 1;
    }
    lastCell(*head)->next = c;
    lastOf(*head) = c;
    return 1;
}

int qeRemoveSlist(slist **head, slist **cell) {
    if (!head || !cell || !*head || !*cell) return 0;
    slist *before = nullptr;
    for (slist **link = head; *link; before = *link, link = &(*link)->next) {
        if (*link != *cell) continue;
        slist *gone = *cell;
        *link = gone->next;
        if (!before) {
            // The next cell becomes the first and takes over the link.
            if (*head) lastOf(*head) = lastOf(gone) != gone ? lastOf(gone) : nullptr;
        } else if (lastOf(*head) == gone) {
            lastOf(*head) = before;
        }
        std::free(reinterpret_cast<Cell *>(gone));
        *cell = nullptr;
        return 1;
    }
    return 0;
}

int qeFreeSlist(slist **head, void (*deleter)(void *data)) {
    if (!head) return 0;
    // Reverse the list in place so that the cells go from the last to the
    // first without recursion (lists may be long).
    slist *reversed = nullptr;
    for (slist *c = *head; c;) {
        slist *next = c->next;
        c->next = reversed;
        reversed = c;
        c = next;
    }
    *head = nullptr;
    while (reversed) {
        slist *next = reversed->next;
        if (deleter) deleter(reversed->data);
        std::free(reinterpret_cast<Cell *>(reversed));
        reversed = next;
    }
    return 1;
}

int qeFindSlist(slist *head, const void *key, int (*compare)(const void *key, const void *data),
                slist **result) {
    if (result) *result = nullptr;
    if (!head || !key || !result) return 0;
    for (slist *c = head; c; c = c->next) {
        if (compare ? compare(key, c->data) == 0 : c->data == key) {
            *result = c;
            return 1;
        }
    }
    return 0;
}

int qeForEachSlist(slist *cell, int (*fn)(void *data)) {
    if (!fn) return 0;
    for (slist *c = cell; c; c = c->next)
        if (!fn(c->data)) return 0;
    return 1;
}
