// Tests of the singly linked list helpers.
#include "qelist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

int a = 1, b = 2, c = 3; // list data: any non-null pointers

std::vector<void *> contents(slist *head) {
    std::vector<void *> out;
    for (slist *cell = nullptr; (cell = qeNextSlist(head, cell));)
        out.push_back(cell->data);
    return out;
}

TEST(Slist, InitEmptyAndIteration) {
    slist *head = reinterpret_cast<slist *>(&a); // garbage that init must clear
    EXPECT_EQ(qeInitSlist(&head), 1);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(qeInitSlist(nullptr), 0);
    EXPECT_EQ(qeIsEmptySlist(head), 1);
    EXPECT_EQ(qeNextSlist(head, nullptr), nullptr);
    ASSERT_EQ(qeAppendSlist(&head, &b), 1);
    ASSERT_EQ(qePrependSlist(&head, &a), 1);
    ASSERT_EQ(qeAppendSlist(&head, &c), 1);
    EXPECT_EQ(qeIsEmptySlist(head), 0);
    EXPECT_EQ(contents(head), (std::vector<void *>{&a, &b, &c}));
    qeFreeSlist(&head, nullptr);
    EXPECT_EQ(head, nullptr);
}

TEST(Slist, NullDataOrAddressIsRefusedAndLeavesTheList) {
    slist *head = nullptr;
    ASSERT_EQ(qeAppendSlist(&head, &a), 1);
    EXPECT_EQ(qeAppendSlist(&head, nullptr), 0);
    EXPECT_EQ(qePrependSlist(&head, nullptr), 0);
    EXPECT_EQ(qeAppendSlist(nullptr, &a), 0);
    EXPECT_EQ(qePrependSlist(nullptr, &a), 0);
    EXPECT_EQ(contents(head), (std::vector<void *>{&a}));
    qeFreeSlist(&head, nullptr);
}

TEST(Slist, RemoveUnlinksAndClearsTheCallersPointer) {
    slist *head = nullptr;
    qeAppendSlist(&head, &a);
    qeAppendSlist(&head, &b);
    qeAppendSlist(&head, &c);
    slist *middle = head->next;
    EXPECT_EQ(qeRemoveSlist(&head, &middle), 1);
    EXPECT_EQ(middle, nullptr);
    EXPECT_EQ(contents(head), (std::vector<void *>{&a, &c}));

    slist other{&b, nullptr}; // a cell of no list
    slist *stranger = &other;
    EXPECT_EQ(qeRemoveSlist(&head, &stranger), 0);
    EXPECT_EQ(stranger, &other);
    slist *none = nullptr;
    EXPECT_EQ(qeRemoveSlist(&head, &none), 0);
    EXPECT_EQ(qeRemoveSlist(nullptr, &stranger), 0);
    slist *empty = nullptr;
    slist *first = head;
    EXPECT_EQ(qeRemoveSlist(&empty, &first), 0);

    EXPECT_EQ(qeRemoveSlist(&head, &first), 1);
    EXPECT_EQ(contents(head), (std::vector<void *>{&c}));
    qeFreeSlist(&head, nullptr);
}

std::vector<void *> deleted;
void recordDelete(void *data) {
    deleted.push_back(data);
}

TEST(Slist, FreeCallsTheDeleterFromTheLastCellToTheFirst) {
    slist *head = nullptr;
    qeAppendSlist(&head, &a);
    qeAppendSlist(&head, &b);
    qeAppendSlist(&head, &c);
    deleted.clear();
    EXPECT_EQ(qeFreeSlist(&head, recordDelete), 1);
    EXPECT_EQ(deleted, (std::vector<void *>{&c, &b, &a}));
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(qeFreeSlist(nullptr, recordDelete), 0);
}

int compareInts(const void *key, const void *data) {
    return *static_cast<const int *>(key) - *static_cast<const int *>(data);
}

TEST(Slist, FindByIdentityOrByCompare) {
    slist *head = nullptr;
    qeAppendSlist(&head, &a);
    qeAppendSlist(&head, &b);
    slist *found = head; // must be reset
    EXPECT_EQ(qeFindSlist(head, &b, nullptr, &found), 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->data, &b);
    EXPECT_EQ(qeFindSlist(head, &c, nullptr, &found), 0);
    EXPECT_EQ(found, nullptr);
    int two = 2;
    EXPECT_EQ(qeFindSlist(head, &two, compareInts, &found), 1);
    EXPECT_EQ(found->data, &b);
    EXPECT_EQ(qeFindSlist(nullptr, &two, compareInts, &found), 0);
    EXPECT_EQ(qeFindSlist(head, nullptr, compareInts, &found), 0);
    EXPECT_EQ(qeFindSlist(head, &two, compareInts, nullptr), 0);
    qeFreeSlist(&head, nullptr);
}

int visits = 0;
int visitUntilTwo(void *data) {
    ++visits;
    return *static_cast<int *>(data) != 2;
}

TEST(Slist, ForEachStopsWhenTheFunctionAnswersZero) {
    slist *head = nullptr;
    qeAppendSlist(&head, &a);
    qeAppendSlist(&head, &b);
    qeAppendSlist(&head, &c);
    visits = 0;
    EXPECT_EQ(qeForEachSlist(head, visitUntilTwo), 0);
    EXPECT_EQ(visits, 2);
    visits = 0;
    EXPECT_EQ(qeForEachSlist(head->next->next, visitUntilTwo), 1); // from the given cell on
    EXPECT_EQ(visits, 1);
    qeFreeSlist(&head, nullptr);
}

// Every way of linking and unlinking, in random order against a plain
// vector: appending after any of them still lands at the end.
TEST(Slist, AppendsLandAtTheEndWhateverWentBefore) {
    std::mt19937 random(7);
    static int values[64];
    slist *head = nullptr;
    std::vector<void *> model;
    for (int step = 0; step < 5000; ++step) {
        void *v = &values[random() % 64];
        const size_t at = model.empty() ? 0 : random() % model.size();
        slist *cell = head;
        for (size_t i = 0; cell && i < at; ++i)
            cell = cell->next;
        switch (random() % 4) {
        case 0:
        case 1:
            ASSERT_EQ(qeAppendSlist(&head, v), 1);
            model.push_back(v);
            break;
        case 2:
            ASSERT_EQ(qePrependSlist(&head, v), 1);
            model.insert(model.begin(), v);
            break;
        case 3:
            if (!cell) break;
            ASSERT_EQ(qeRemoveSlist(&head, &cell), 1);
            model.erase(model.begin() + static_cast<long>(at));
            break;
        }
        ASSERT_EQ(contents(head), model) << "step " << step;
    }
    qeFreeSlist(&head, nullptr);
}

// The cell at a position, by a walk.
slist *cellAt(slist *head, size_t at) {
    for (; head && at > 0; --at)
        head = head->next;
    return head;
}

// A long list with data held many times over, changed in every way in
// random order against a plain vector: a find by identity answers the first
// cell holding the data, and a removal or a change of data anywhere keeps
// every later answer true (such lists answer from an index, not a walk).
TEST(Slist, LongListsFindTheFirstHolderWhateverWentBefore) {
    std::mt19937 random(11);
    static int values[200];
    slist *head = nullptr;
    std::vector<void *> model;
    for (int step = 0; step < 20000; ++step) {
        void *v = &values[random() % 200];
        const size_t at = model.empty() ? 0 : random() % model.size();
        const unsigned op = model.size() < 600 ? random() % 6 : 2 + random() % 4;
        if (op == 0) {
            ASSERT_EQ(qeAppendSlist(&head, v), 1);
            model.push_back(v);
        } else if (op == 1) {
            ASSERT_EQ(qePrependSlist(&head, v), 1);
            model.insert(model.begin(), v);
        } else if (op == 2 && !model.empty()) {
            slist *cell = cellAt(head, at);
            ASSERT_EQ(qeRemoveSlist(&head, &cell), 1);
            model.erase(model.begin() + long(at));
        } else if (op == 3 && !model.empty()) {
            ASSERT_EQ(qeSetSlistData(head, cellAt(head, at), v), 1);
            model[at] = v;
        } else {
            slist *found = nullptr;
            const auto first = std::find(model.begin(), model.end(), v);
            ASSERT_EQ(qeFindSlist(head, v, nullptr, &found), first != model.end() ? 1 : 0);
            if (first == model.end()) continue;
            ASSERT_EQ(found, cellAt(head, size_t(first - model.begin()))) << "step " << step;
            if (op == 5) { // found cells go too
                ASSERT_EQ(qeRemoveSlist(&head, &found), 1);
                model.erase(first);
            }
        }
        ASSERT_EQ(qeLastSlist(head), model.empty() ? nullptr : cellAt(head, model.size() - 1));
    }
    ASSERT_EQ(contents(head), model);
    slist other{model.empty() ? &a : model[0], nullptr}; // a cell of no list
    slist *stranger = &other;
    EXPECT_EQ(qeRemoveSlist(&head, &stranger), 0);
    EXPECT_EQ(qeSetSlistData(head, &other, &b), 0);
    EXPECT_EQ(contents(head), model);
    qeFreeSlist(&head, nullptr);
}

// On a long list (a shared world's people, each a record of the world's
// lists) a find by identity, a removal and a change of a cell's data step
// over a few cells at most, whatever the list's length: the first long walk
// is the last. Counted, not timed: a list that walked again for each would
// still pass every other test.
TEST(Slist, FindsAndRemovalsOnALongListStepOverFewCellsWhateverItsLength) {
    for (const int n : {2000, 50000}) {
        std::vector<int> values(size_t(n) + 1);
        slist *head = nullptr;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(qeAppendSlist(&head, &values[size_t(i)]), 1);
        slist *found = nullptr;
        ASSERT_EQ(qeFindSlist(head, &values[size_t(n) - 1], nullptr, &found), 1);
        const unsigned long before = qeSlistCellsWalked();
        int operations = 0, removed = -1;
        for (int i = n - 1; i >= 0; i -= 5, ++operations) {
            ASSERT_EQ(qeFindSlist(head, &values[size_t(i)], nullptr, &found), 1) << i;
            ASSERT_EQ(found->data, &values[size_t(i)]);
            if (i % 3 == 0) {
                ASSERT_EQ(qeRemoveSlist(&head, &found), 1) << i;
                removed = i;
            } else if (i % 3 == 1) {
                ASSERT_EQ(qeSetSlistData(head, found, &values[size_t(n)]), 1) << i;
                ASSERT_EQ(qeSetSlistData(head, found, &values[size_t(i)]), 1) << i;
            }
        }
        ASSERT_EQ(qeFindSlist(head, &values[size_t(n) - 2], nullptr, &found), 1);
        ASSERT_EQ(qeFindSlist(head, &values[size_t(removed)], nullptr, &found), 0) << "removed";
        const double perOperation = double(qeSlistCellsWalked() - before) / operations;
        EXPECT_LE(perOperation, 2.0) << n << " cells";
        qeFreeSlist(&head, nullptr);
    }
}

// A list appended to through one of its inner cells (taken as a list of its
// own) still appends at its true end afterwards.
TEST(Slist, AnAppendThroughAnInnerCellIsFollowed) {
    slist *head = nullptr;
    qeAppendSlist(&head, &a);
    qeAppendSlist(&head, &b);
    slist *inner = head->next;
    qeAppendSlist(&inner, &c);
    qeAppendSlist(&head, &a);
    EXPECT_EQ(contents(head), (std::vector<void *>{&a, &b, &c, &a}));
    qeFreeSlist(&head, nullptr);
}

TEST(Slist, LongListsFreeWithoutRecursion) {
    slist *head = nullptr;
    for (int i = 0; i < 200000; ++i)
        ASSERT_EQ(qePrependSlist(&head, &a), 1);
    EXPECT_EQ(qeFreeSlist(&head, nullptr), 1);
    EXPECT_EQ(head, nullptr);
}

} // namespace
