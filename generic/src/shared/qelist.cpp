// qelist.cpp: the singly linked list helpers.
#include "qelist.h"

#include <cstdlib>

// Keeps untyped data pointers in a singly linked list whose owner holds just the pointer to the
// first cell; a null pointer is the empty list. Functions that change the list take the address of
// that head pointer, so they can replace the first cell, and answer 1 when done or 0 when refused.
// Cells are allocated with malloc and released with free. The data stays the caller's: only
// qeFreeSlist can dispose of it, and only through a deleter.
int qeInitSlist(slist **head) {
    if (!head) return 0;
    *head = nullptr;
    return 1;
}

int qeIsEmptySlist(const slist *head) {
    return head == nullptr ? 1 : 0;
}

// A null cell starts the walk at head, so feeding each result back in visits every cell and ends
// with null; passing that null in again starts over.
slist *qeNextSlist(slist *head, slist *cell) {
    return cell ? cell->next : head;
}

namespace {

slist *newCell(void *data) {
    auto *c = static_cast<slist *>(std::malloc(sizeof(slist)));
    if (!c) return nullptr;
    c->data = data;
    c->next = nullptr;
    return c;
}

} // namespace

int qePrependSlist(slist **head, void *data) {
    if (!head || !data) return 0;
    slist *c = newCell(data);
    if (!c) return 0;
    c->next = *head;
    *head = c;
    return 1;
}

int qeAppendSlist(slist **head, void *data) {
    if (!head || !data) return 0;
    slist *c = newCell(data);
    if (!c) return 0;
    // link addresses the pointer to change, first the caller's head and then a cell's next, so
    // appending to an empty list needs no special case.
    slist **link = head;
    while (*link)
        link = &(*link)->next;
    *link = c;
    return 1;
}

int qeRemoveSlist(slist **head, slist **cell) {
    if (!head || !cell || !*head || !*cell) return 0;
    // The cell is matched by address and freed only when found in this list; on a miss *cell stays
    // as it was.
    for (slist **link = head; *link; link = &(*link)->next) {
        if (*link == *cell) {
            *link = (*cell)->next;
            std::free(*cell);
            *cell = nullptr;
            return 1;
        }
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
        // next is read first because the cell is gone after free.
        slist *next = reversed->next;
        if (deleter) deleter(reversed->data);
        std::free(reversed);
        reversed = next;
    }
    return 1;
}

int qeFindSlist(slist *head, const void *key, int (*compare)(const void *key, const void *data),
                slist **result) {
    if (result) *result = nullptr;
    if (!head || !key || !result) return 0;
    for (slist *c = head; c; c = c->next) {
        // Without compare the match is by pointer identity; with it, 0 means equal and the key is
        // the first argument.
        if (compare ? compare(key, c->data) == 0 : c->data == key) {
            *result = c;
            return 1;
        }
    }
    return 0;
}

int qeForEachSlist(slist *cell, int (*fn)(void *data)) {
    if (!fn) return 0;
    // next is read after fn returns, so fn must not free the cell it is visiting. An empty list
    // answers 1.
    for (slist *c = cell; c; c = c->next)
        if (!fn(c->data)) return 0;
    return 1;
}
