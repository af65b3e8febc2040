// qelist.cpp: the singly linked list helpers.
#include "qelist.h"

#include <cstdlib>
#include <new>
#include <unordered_map>

namespace {

// Where a long list holds each of its data: the first cell holding it and
// how many cells do.
struct Place {
    slist *first;   // the first cell, in the list's order, holding the data
    unsigned count; // the cells holding it
};
using Index = std::unordered_map<const void *, Place>;

// A list walked this far for one cell gets an index, so that finding and
// removing a cell of it take one step from then on (the world's node lists
// and the shared objects grow with the people in a shared world).
constexpr int kIndexAfter = 32;

// A cell as this module makes it: the list cell its callers see and, behind
// it, the links that make appending, finding and removing one step however
// long the list. Every cell of a list comes from newCell, and cells are
// linked and unlinked only here, which keeps the links true.
struct Cell {
    slist cell;   // what callers see; first, so a cell's address is its Cell's
    slist *prev;  // the cell before, null in the first cell
    slist *last;  // in the first cell of a list: its last cell, or null when
                  // unknown (then found by a walk); null in every other cell
    Index *index; // in the first cell of a long list: where its data are; else null
};

Cell *of(slist *c) {
    return reinterpret_cast<Cell *>(c);
}
slist *&prevOf(slist *c) {
    return of(c)->prev;
}
slist *&lastOf(slist *c) {
    return of(c)->last;
}
Index *&indexOf(slist *c) {
    return of(c)->index;
}

// The cells this thread's walks have stepped over (qeSlistCellsWalked).
thread_local unsigned long walkedCells = 0;

void noteWalk(unsigned long steps) {
    if (steps) walkedCells += steps; // most walks take no step: no thread-local touched
}

slist *newCell(void *data) {
    auto *c = static_cast<Cell *>(std::malloc(sizeof(Cell)));
    if (!c) return nullptr;
    c->cell.data = data;
    c->cell.next = nullptr;
    c->prev = c->last = nullptr;
    c->index = nullptr;
    return &c->cell;
}

// The first cell of the list a cell is in: the cell itself, unless it is an
// inner cell taken as a list of its own.
slist *firstOf(slist *c) {
    unsigned long steps = 0;
    for (; prevOf(c); ++steps)
        c = prevOf(c);
    noteWalk(steps);
    return c;
}

// The last cell of a non-empty list. The first cell's link is the answer;
// the walk on from it matters only when the link is unknown.
slist *lastCell(slist *first) {
    slist *c = lastOf(first) ? lastOf(first) : first;
    unsigned long steps = 0;
    for (; c->next; ++steps)
        c = c->next;
    noteWalk(steps);
    return c;
}

// Whether cell a stands before cell b in their list (b after a).
bool comesBefore(slist *a, slist *b) {
    unsigned long steps = 0;
    slist *c = a->next;
    for (; c && c != b; c = c->next)
        ++steps;
    noteWalk(steps);
    return c != nullptr;
}

// A cell newly holding its data noted in the list's index, when it has one:
// the data's first cell is the earlier of the two.
void noteAdded(slist *first, slist *c) {
    Index *index = indexOf(first);
    if (!index) return;
    try {
        Place &p = (*index)[c->data];
        if (p.count++ == 0 || c == first || comesBefore(c, p.first)) p.first = c;
    } catch (const std::bad_alloc &) {
        delete index; // without room for the note the list is walked again
        indexOf(first) = nullptr;
    }
}

// The index forgets a cell that goes: the data's next cell is its first.
void noteRemoved(Index *index, slist *gone) {
    auto it = index->find(gone->data);
    if (it == index->end()) return;
    Place &p = it->second;
    if (--p.count == 0) {
        index->erase(it);
        return;
    }
    if (p.first != gone) return;
    unsigned long steps = 0;
    for (slist *c = gone->next; c; c = c->next, ++steps)
        if (c->data == gone->data) {
            p.first = c;
            break;
        }
    noteWalk(steps);
}

// Indexes a long list once; without memory it stays a walked one.
void buildIndex(slist *first) {
    if (indexOf(first)) return;
    auto *index = new (std::nothrow) Index;
    if (!index) return;
    try {
        for (slist *c = first; c; c = c->next) {
            Place &p = (*index)[c->data];
            if (p.count++ == 0) p.first = c;
        }
    } catch (const std::bad_alloc &) {
        delete index;
        return;
    }
    indexOf(first) = index;
}

// Whether cell is one of the list's, answered without touching a cell that
// is not one of this module's when the list has an index.
bool holds(slist *first, slist *cell) {
    if (Index *index = indexOf(first)) {
        auto it = index->find(cell->data);
        if (it == index->end()) return false;
        if (it->second.first == cell) return true;
        if (it->second.count == 1) return false;
        unsigned long steps = 0;
        slist *c = it->second.first;
        for (; c && c != cell; c = c->next)
            ++steps;
        noteWalk(steps);
        return c != nullptr;
    }
    int steps = 0;
    slist *c = first;
    for (; c && c != cell; c = c->next)
        ++steps;
    noteWalk(unsigned(steps));
    if (!c) return false;
    if (steps > kIndexAfter) buildIndex(first);
    return true;
}

// Takes a cell of the list out: its neighbours link to each other, and the
// first cell's links pass to the next one when it is the first that goes.
void unlink(slist **head, slist *gone) {
    slist *before = prevOf(gone), *after = gone->next;
    if (Index *index = indexOf(*head)) noteRemoved(index, gone);
    if (after) prevOf(after) = before;
    if (before) {
        before->next = after;
        if (lastOf(*head) == gone) lastOf(*head) = before;
        return;
    }
    *head = after;
    if (after) {
        lastOf(after) = lastOf(gone) != gone ? lastOf(gone) : nullptr;
        indexOf(after) = indexOf(gone);
    } else {
        delete indexOf(gone);
    }
}

} // namespace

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

slist *qeLastSlist(slist *head) {
    return head ? lastCell(firstOf(head)) : nullptr;
}

int qePrependSlist(slist **head, void *data) {
    if (!head || !data) return 0;
    slist *c = newCell(data);
    if (!c) return 0;
    if (slist *old = *head) {
        // Put before an inner cell taken as a list of its own, the new cell
        // starts a list of its own that runs on into the rest.
        if (!prevOf(old)) {
            lastOf(c) = lastOf(old);
            indexOf(c) = indexOf(old);
            lastOf(old) = nullptr;
            indexOf(old) = nullptr;
            prevOf(old) = c;
        }
    } else {
        lastOf(c) = c;
    }
    c->next = *head;
    *head = c;
    noteAdded(c, c);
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
    // Through an inner cell taken as a list of its own: the list it is in.
    slist *first = firstOf(*head);
    slist *last = lastCell(first);
    last->next = c;
    prevOf(c) = last;
    lastOf(first) = c;
    noteAdded(first, c);
    return 1;
}

int qeRemoveSlist(slist **head, slist **cell) {
    if (!head || !cell || !*head || !*cell || prevOf(*head)) return 0;
    if (!holds(*head, *cell)) return 0;
    unlink(head, *cell);
    std::free(of(*cell));
    *cell = nullptr;
    return 1;
}

int qeFreeSlist(slist **head, void (*deleter)(void *data)) {
    if (!head) return 0;
    if (*head) {
        delete indexOf(*head);
        indexOf(*head) = nullptr;
    }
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
        std::free(of(reversed));
        reversed = next;
    }
    return 1;
}

int qeFindSlist(slist *head, const void *key, int (*compare)(const void *key, const void *data),
                slist **result) {
    if (result) *result = nullptr;
    if (!head || !key || !result) return 0;
    if (!compare && !prevOf(head)) {
        if (Index *index = indexOf(head)) {
            auto it = index->find(key);
            *result = it != index->end() ? it->second.first : nullptr;
            return *result ? 1 : 0;
        }
    }
    int steps = 0;
    for (slist *c = head; c; c = c->next, ++steps) {
        if (compare ? compare(key, c->data) == 0 : c->data == key) {
            *result = c;
            break;
        }
    }
    noteWalk(unsigned(steps));
    if (!compare && steps > kIndexAfter && !prevOf(head)) buildIndex(head);
    return *result ? 1 : 0;
}

int qeSetSlistData(slist *head, slist *cell, void *data) {
    if (!head || !cell || !data || prevOf(head) || !holds(head, cell)) return 0;
    Index *index = indexOf(head);
    if (index) noteRemoved(index, cell);
    cell->data = data;
    if (index) noteAdded(head, cell);
    return 1;
}

unsigned long qeSlistCellsWalked() {
    return walkedCells;
}

int qeForEachSlist(slist *cell, int (*fn)(void *data)) {
    if (!fn) return 0;
    for (slist *c = cell; c; c = c->next)
        if (!fn(c->data)) return 0;
    return 1;
}
