// qelist.h: the singly linked list `slist` that serves the whole system (per-world
// node lists, Script field lists, queues, menus).
//
// A list is one head pointer, null when empty. Cells come straight from the
// general heap (not qeMalloc), so a failure shows only in the result. Data
// pointers in a list are never null. Functions answer 1 for success or found,
// 0 otherwise. Appending takes one step however long the list; so do finding
// a data by identity and removing a cell once a list has grown long (it keeps
// an index of its data then), so that a list of thousands loses any of them
// at the cost of one. Cells are linked, unlinked and given other data only
// through these functions, which keeps that index true.
#pragma once

struct slist {
    void *data;  // the element, never null; not owned by the list
    slist *next; // following cell, null at the end
};

// Sets the head to null; 0 for a null address.
int qeInitSlist(slist **head);
// 1 when the list is empty.
int qeIsEmptySlist(const slist *head);
// The first cell when cell is null, else the cell's next; null at the end:
//   for (slist *c = nullptr; (c = qeNextSlist(list, c));) use(c->data);
slist *qeNextSlist(slist *head, slist *cell);
// The last cell, null for an empty list; one step however long the list.
slist *qeLastSlist(slist *head);
// A new cell at the head / after the last cell; 0 for a null address or data
// or when the heap is exhausted.
int qePrependSlist(slist **head, void *data);
int qeAppendSlist(slist **head, void *data);
// Unlinks *cell, frees it and sets *cell to null; the data is not freed. 0 when
// an argument, the list or the cell is null, the cell is not in the list, or
// head is an inner cell of a list rather than its first.
int qeRemoveSlist(slist **head, slist **cell);
// Frees every cell from the last to the first, calling deleter (when given) with
// each cell's data just before its cell goes; the head becomes null. 0 for a
// null address.
int qeFreeSlist(slist **head, void (*deleter)(void *data));
// Sets *result to the first cell whose data equals key (compare null) or for
// which compare(key, data) is 0, and answers 1; else *result null and 0. A null
// head, key or result address gives 0.
int qeFindSlist(slist *head, const void *key, int (*compare)(const void *key, const void *data),
                slist **result);
// Gives a cell of the list other data in its place; 0 when an argument is
// null or the cell is not in the list.
int qeSetSlistData(slist *head, slist *cell, void *data);
// The cells that this thread's finds, removals and changes of data have
// stepped over in their walks so far: on a long list each of them walks a
// few at most, whatever its length.
unsigned long qeSlistCellsWalked();
// Calls fn(data) for cell and, while fn answers non-zero, for the cells after
// it. 1 when every call answered non-zero (or there was no cell), else 0.
int qeForEachSlist(slist *cell, int (*fn)(void *data));
