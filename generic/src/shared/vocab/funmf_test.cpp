// Tests of the MF family and the generic field value.
#include "frontend_fake.h"
#include "funmf.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeflags.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// These tests drive the MF operations and the generic field value through new, fill, copy, clear
// and delete, and check return codes, ownership and logged warnings. The fixture holds a fake
// front end, whose log the tests read back to tell a silent path from a warning one. Out-of-memory
// paths are reached by arming qeFailAllocationAfter with the number of the allocation that is to
// fail, so its argument depends on the order in which the tested function allocates. The last part
// runs one table of type cases through a single round trip, where each case supplies its own fill,
// equality and cleared checks.
struct MFValues : ::testing::Test {
    FakeFrontEnd fe;
    void SetUp() override { qeResetFlags(); }
};

TEST_F(MFValues, InitNewClearDelete) {
    QeMFColor c{};
    EXPECT_EQ(qeGFinitMFColor(&c, 3), 0);
    EXPECT_EQ(c.count, 3);
    ASSERT_NE(c.values, nullptr);
    // The last of the three elements is read, so the zeroing has to reach the end of the array.
    EXPECT_EQ(c.values[2].b, 0.0f);
    qeGFclearMFColor(&c);
    EXPECT_EQ(c.count, 0);
    EXPECT_EQ(c.values, nullptr);
    EXPECT_EQ(qeGFinitMFColor(&c, 0), 0);
    EXPECT_EQ(c.values, nullptr);
    // A null record counts as success here, unlike MFString's init, which asserts on it (see the
    // death test at the end).
    EXPECT_EQ(qeGFinitMFColor(nullptr, 3), 0);
    qeGFclearMFColor(nullptr);
    qeGFdeleteMFColor(nullptr);
    QeMFTime *t = qeGFnewMFTime(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->count, 2);
    qeGFdeleteMFTime(t);
    // A count below 1 still yields a record, only without an array. Null from new therefore means
    // failure, not emptiness, and delete has to accept a record whose array is null.
    QeMFTime *e = qeGFnewMFTime(-1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->count, 0);
    qeGFdeleteMFTime(e);
    // Null arguments, zero and negative counts are ordinary input, so nothing up to here may have
    // logged a warning.
    EXPECT_TRUE(fe.log.empty());
}

TEST_F(MFValues, OutOfMemoryLeavesTheValueEmpty) {
    QeMFVec3f v{};
    // Init makes one allocation, the element array, so the first one fails. The warning comes from
    // the SF array function underneath, hence the SF name in the text.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFinitMFVec3f(&v, 4), -5);
    EXPECT_EQ(v.count, 0);
    EXPECT_EQ(fe.lastLog(), "qeGFnewSFVec3f: cannot allocate memory for QeSFVec3f.");
    // New allocates the record first and the elements second. Failing the first allocation gives
    // the MF warning, while the test after it lets the record succeed and fails the elements.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFnewMFBool(2), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeGFnewMFBool: cannot allocate memory for QeMFBool.");
    qeFailAllocationAfter(2); // the elements
    EXPECT_EQ(qeGFnewMFNode(2), nullptr);
    QeMFString s{};
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFinitMFString(&s, 2), -5);
    EXPECT_EQ(fe.lastLog(), "qeGFinitMFString: cannot allocate memory for strings.");
    EXPECT_EQ(s.count, 0);
}

// Copying 5 elements into an array of 7 must reuse that array: the count falls from 7 to 5, the
// pointer stays the same, and slots 5 and 6 keep their -1. After such a copy the count no longer
// tells how large the array is.
TEST_F(MFValues, CopyIntoALargerValueKeepsItsArray) {
    QeMFFloat src{}, dst{};
    qeGFinitMFFloat(&src, 5);
    qeGFinitMFFloat(&dst, 7);
    for (int i = 0; i < 5; ++i)
        src.values[i] = float(i + 1);
    for (int i = 0; i < 7; ++i)
        dst.values[i] = -1.0f;
    float *kept = dst.values;
    ASSERT_EQ(qeGFcopyMFFloat(&dst, &src), 0);
    EXPECT_EQ(dst.count, 5);
    EXPECT_EQ(dst.values, kept);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dst.values[i], float(i + 1));
    EXPECT_EQ(dst.values[5], -1.0f); // surplus unchanged
    EXPECT_EQ(dst.values[6], -1.0f);
    qeGFclearMFFloat(&src);
    qeGFclearMFFloat(&dst);
}

// Going from 2 to 100 elements forces a new array. Squares make each element distinct, so 99 * 99
// = 9801 in the last slot shows that the copy ran to the end and kept its order.
TEST_F(MFValues, CopyIntoASmallerValueGrowsIt) {
    QeMFInt32 src{}, dst{};
    qeGFinitMFInt32(&src, 100);
    for (int i = 0; i < 100; ++i)
        src.values[i] = i * i;
    qeGFinitMFInt32(&dst, 2);
    ASSERT_EQ(qeGFcopyMFInt32(&dst, &src), 0);
    EXPECT_EQ(dst.count, 100);
    EXPECT_EQ(dst.values[99], 99 * 99);
    QeMFInt32 fresh{};
    ASSERT_EQ(qeGFcopyMFInt32(&fresh, &src), 0); // no array yet
    EXPECT_EQ(fresh.values[50], 2500);
    qeFailAllocationAfter(1);
    QeMFInt32 small{};
    qeGFinitMFInt32(&small, 1);
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFcopyMFInt32(&small, &src), -5);
    EXPECT_EQ(small.count, 0);
    qeGFclearMFInt32(&small); // the old array is still held and freed here
    qeGFclearMFInt32(&src);
    qeGFclearMFInt32(&dst);
    qeGFclearMFInt32(&fresh);
}

// An empty source is not copied as emptiness: dst keeps its count of 2 and its elements, and the
// result is still 0. A caller that wants dst emptied has to clear it itself.
TEST_F(MFValues, CopyOfAnEmptySourceLeavesTheDestination) {
    QeMFVec3f src{}, dst{};
    qeGFinitMFVec3f(&dst, 2);
    dst.values[1] = {1, 2, 3};
    EXPECT_EQ(qeGFcopyMFVec3f(&dst, &src), 0);
    EXPECT_EQ(fe.lastLog(), "qeGFcopyMFVec3f: source MFVec3f nothing.");
    EXPECT_EQ(dst.count, 2);
    EXPECT_EQ(dst.values[1].y, 2.0f);
    qeGFclearMFVec3f(&dst);
    QeMFInt32 empty{};
    // The warning from the copy above must go first, or the check for an empty log below would
    // fail on it.
    fe.log.clear();
    // With an empty source, newCopy differs from copy: the caller gets a new empty record, which
    // it must delete, and no warning.
    QeMFInt32 *copy = qeGFnewCopyMFInt32(&empty);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 0);
    EXPECT_TRUE(fe.log.empty()); // logs nothing
    qeGFdeleteMFInt32(copy);
}

// The nodes are two locals on the stack, so a clear that freed the elements as well as the array
// would free memory that never came from the heap. Both arrays hold the same two addresses, and
// each is cleared on its own.
TEST_F(MFValues, MFNodeSharesTheNodes) {
    int nodeA = 0, nodeB = 0;
    QeMFNode src{}, dst{};
    qeGFinitMFNode(&src, 2);
    src.values[0] = &nodeA;
    src.values[1] = &nodeB;
    ASSERT_EQ(qeGFcopyMFNode(&dst, &src), 0);
    EXPECT_EQ(dst.values[1], &nodeB);
    qeGFclearMFNode(&src); // the nodes are not freed
    qeGFclearMFNode(&dst);
}

TEST_F(MFValues, StringsAreOwnedCopiedAndAppended) {
    QeMFString s{};
    ASSERT_EQ(qeGFaddMFString(&s, qeStrdup("first")), 0);
    // A null text is a valid element and raises the count like any other, so code that walks an
    // MFString must test each entry before reading it.
    ASSERT_EQ(qeGFaddMFString(&s, nullptr), 0);
    ASSERT_EQ(qeGFaddMFString(&s, qeStrdup("third")), 0);
    EXPECT_EQ(s.count, 3);
    QeMFString *copy = qeGFnewCopyMFString(&s);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 3);
    EXPECT_STREQ(copy->values[0], "first");
    // Equal text at a different address proves a deep copy. With a shared pointer, deleting the
    // copy below would free a text that s still owns.
    EXPECT_NE(copy->values[0], s.values[0]);
    EXPECT_EQ(copy->values[1], nullptr); // null stays null
    EXPECT_STREQ(copy->values[2], "third");
    qeGFdeleteMFString(copy);
    char *last = qeStrdup("fourth");
    // Armed after qeStrdup, so that the failure hits the growth of the array and not the making of
    // the text.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFaddMFString(&s, last), -5);
    EXPECT_EQ(fe.lastLog(), "qeGFaddMFString: cannot allocate memory for strings of QeMFString.");
    EXPECT_EQ(s.count, 3); // unchanged
    // A failed append does not take the text over, so the caller still owns it and frees it. After
    // a successful append this call would free it a second time once s is cleared.
    qeFree(last);
    qeGFclearMFString(&s); // skips the null
    EXPECT_EQ(s.count, 0);
}

// The leak: a text that cannot be copied must not leave the copies
// made before it behind (the sanitizer run proves it).
TEST_F(MFValues, StringCopyFailureLeaksNothing) {
    QeMFString src{};
    for (const char *t : {"a", "b", "c", "d"})
        qeGFaddMFString(&src, qeStrdup(t));
    // Copying four texts takes five allocations: number 1 is the array and numbers 2 to 5 are the
    // texts. With failing = 4, "a" and "b" have been copied when "c" fails, so two texts and the
    // array must be released again.
    for (int failing = 1; failing <= 5; ++failing) { // the array, then each text
        QeMFString dst{};
        qeFailAllocationAfter(failing);
        EXPECT_EQ(qeGFcopyMFString(&dst, &src), -5) << failing;
        EXPECT_EQ(fe.lastLog(), "qeGFcopyMFString : can not allocate memory.");
        EXPECT_EQ(dst.count, 0);
        EXPECT_EQ(dst.values, nullptr);
        // Disarms the failure before the next round sets its own.
        qeFailAllocationAfter(0);
    }
    // NewCopy allocates its record before the array, so the third allocation is the first text.
    // Record and array both exist by then and have to be given back.
    qeFailAllocationAfter(3);
    EXPECT_EQ(qeGFnewCopyMFString(&src), nullptr);
    qeFailAllocationAfter(0);
    QeMFString empty{};
    // The empty source is recognised before dst is touched, so passing the same value twice is
    // harmless here.
    EXPECT_EQ(qeGFcopyMFString(&empty, &empty), 0);
    EXPECT_EQ(fe.lastLog(), "qeGFcopyMFString: source MFString nothing.");
    qeGFclearMFString(&src);
}

TEST_F(MFValues, GenericSizes) {
    // Our real sizes: pointers are 8 bytes here, so SFEnum and every MF record
    // are larger than the 32-bit original's figures.
    const int expected[24] = {4,
                              int(sizeof(QeMFBool)),
                              12,
                              int(sizeof(QeMFColor)),
                              4,
                              int(sizeof(QeMFFloat)),
                              4,
                              int(sizeof(QeMFInt32)),
                              0,
                              int(sizeof(QeMFNode)),
                              16,
                              int(sizeof(QeMFRotation)),
                              0,
                              int(sizeof(QeMFString)),
                              8,
                              int(sizeof(QeMFTime)),
                              8,
                              int(sizeof(QeMFVec2f)),
                              12,
                              int(sizeof(QeMFVec3f)),
                              int(sizeof(QeSFImage)),
                              int(sizeof(QeSFEnum)),
                              64};
    // Codes start at 1 and the table at 0, so code 13 (SFString) is looked up at index 12, which
    // holds 0.
    for (int t = 1; t <= 23; ++t)
        EXPECT_EQ(getVRMLFieldSize(t), expected[t - 1]) << t;
    // SFNode and SFString also report size 0, but as valid codes without a warning. Only the log
    // tells them apart from an invalid code such as 24.
    EXPECT_TRUE(fe.log.empty());
    EXPECT_EQ(getVRMLFieldSize(24), 0);
    EXPECT_EQ(fe.lastLog(), "getVRMLFieldSize : invalid VRML field type.");
}

// Null has three meanings here: a valid type without a block (silent), an invalid code (the size
// warning) and exhausted memory (the allocation warning).
TEST_F(MFValues, GenericNewOfNoBlockTypes) {
    EXPECT_EQ(qeGFnewQeVRMLField(13), nullptr);
    EXPECT_EQ(qeGFnewQeVRMLField(9), nullptr);
    EXPECT_TRUE(fe.log.empty());
    EXPECT_EQ(qeGFnewQeVRMLField(24), nullptr);
    EXPECT_EQ(fe.lastLog(), "getVRMLFieldSize : invalid VRML field type.");
    fe.log.clear();
    EXPECT_EQ(qeGFnewQeVRMLField(0), nullptr);
    EXPECT_EQ(fe.lastLog(), "getVRMLFieldSize : invalid VRML field type.");
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFnewQeVRMLField(qeGEsfMatrix), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeGFnewQeVRMLField: can not allocate memory.");
}

TEST_F(MFValues, GenericClearAndDeleteRules) {
    auto *rot = static_cast<QeSFRotation *>(qeGFnewQeVRMLField(qeGEsfRotation));
    *rot = {0, 1, 0, 2};
    EXPECT_EQ(clearQeMwEventValue(qeGEsfRotation, rot), 0);
    EXPECT_EQ(rot->y, 0.0f); // the zero rotation, axis included
    EXPECT_EQ(rot->angle, 0.0f);
    EXPECT_EQ(qeGFdeleteQeVRMLField(qeGEsfRotation, rot), 0);

    // For code 13 the text itself is passed as the value. The clear refuses the type, and delete
    // must then stop before freeing, which is why the text can still be read and is freed by the
    // test.
    char *text = qeStrdup("kept");
    EXPECT_EQ(qeGFdeleteQeVRMLField(13, text), -1);
    EXPECT_EQ(fe.lastLog(), "clearQeMwEventValue : unsupported data type.");
    EXPECT_STREQ(text, "kept"); // untouched, not freed
    qeFree(text);
    int word = 5;
    // Code 24 is refused with -1 and code 0 is accepted as nothing to do, yet neither may write to
    // the value, so word stays 5 in both cases.
    EXPECT_EQ(clearQeMwEventValue(24, &word), -1);
    EXPECT_EQ(word, 5);
    EXPECT_EQ(clearQeMwEventValue(0, &word), 0);
    EXPECT_EQ(word, 5);
    // Any address will do as a node, since clearing resets only the slot that holds the pointer
    // and does not free what it points to.
    QeSFNode node = &word;
    EXPECT_EQ(clearQeMwEventValue(qeGEsfNode, &node), 0);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(qeGFcopyQeVRMLField(qeGEsfBitMask, &word, &word), -1);
    EXPECT_EQ(fe.lastLog(), "qeGFcopyQeVRMLField : unsupported data type.");
    EXPECT_EQ(qeGFcopyQeVRMLField(qeGEsfString, &text, &text), -1);
    EXPECT_EQ(qeGFnewCopyQeVRMLField(qeGEsfString, &text), nullptr);
}

// ---- every type round-trips new, copy, clear and size ----

// One row a type: how to fill a value with something that owns memory where the
// type can, and how to tell a filled value, a copy of it and a cleared one.
struct TypeCase {
    int type;                                              // type code
    int size;                                              // sizeof its record
    std::function<void(void *)> fill;                      // makes a non-zero value
    std::function<bool(const void *, const void *)> equal; // deep equality
    std::function<bool(const void *)> cleared;             // reset as clear must leave it
};

// Suits records without owned memory: two values are equal when their bytes are. An SFEnum passes
// because its copy holds the same word pointer.
template <class T> bool bytesEqual(const void *a, const void *b) {
    return std::memcmp(a, b, sizeof(T)) == 0;
}
// Compares raw bytes with a value-initialised T, so a float of -0.0 would not count as cleared,
// although it compares equal to 0.
template <class T> bool allZero(const void *v) {
    const T zero{};
    return std::memcmp(v, &zero, sizeof(T)) == 0;
}

// The lambda captures value by copy because the case outlives this call: it is stored in the table
// and filled from later.
template <class T> TypeCase sfCase(int type, T value) {
    return {type, int(sizeof(T)), [value](void *v) { *static_cast<T *>(v) = value; }, bytesEqual<T>,
            allZero<T>};
}

// An MF case: n elements made by the family's init, element i from make(i).
template <class MF, class Make> TypeCase mfCase(int type, int (*init)(MF *, int), Make make) {
    return {type, int(sizeof(MF)),
            [init, make](void *v) {
                auto *mf = static_cast<MF *>(v);
                // ASSERT_EQ leaves only this lambda on failure, not the calling test, which goes
                // on with its next check.
                ASSERT_EQ(init(mf, 3), 0);
                for (int i = 0; i < 3; ++i)
                    mf->values[i] = make(i);
            },
            [](const void *a, const void *b) {
                auto *x = static_cast<const MF *>(a);
                auto *y = static_cast<const MF *>(b);
                // Two filled values sharing one array count as unequal, so a shallow copy fails
                // the test even though its contents match.
                if (x->count != y->count || x->values == y->values) return false;
                // Compares the elements in use only, for example 3 * 12 = 36 bytes for three
                // Vec3f. For MFNode this compares the pointers, which a copy is meant to share.
                return std::memcmp(x->values, y->values, sizeof(*x->values) * x->count) == 0;
            },
            [](const void *v) {
                auto *mf = static_cast<const MF *>(v);
                return mf->count == 0 && mf->values == nullptr;
            }};
}

// Only the addresses matter. Static storage keeps them valid after allTypes has returned, when the
// fill lambdas run.
int nodeA, nodeB, nodeC;

// Builds 19 cases in the list and appends MFString and SFImage, which need deep comparisons of
// their own. The order is free because each case carries its type code. Every fill must produce
// something its cleared check rejects, since the round trip tests that.
std::vector<TypeCase> allTypes() {
    QeSFMatrix m{};
    for (int i = 0; i < 16; ++i)
        m.m[i] = float(i + 1);
    std::vector<TypeCase> cases = {
        sfCase<QeSFBool>(1, 1u),
        mfCase<QeMFBool>(2, qeGFinitMFBool, [](int i) { return QeSFBool(i % 2); }),
        sfCase<QeSFColor>(3, {0.1f, 0.2f, 0.3f}),
        mfCase<QeMFColor>(4, qeGFinitMFColor,
                          [](int i) {
                              return QeSFColor{float(i), 1, 2};
                          }),
        sfCase<QeSFFloat>(5, 2.5f),
        mfCase<QeMFFloat>(6, qeGFinitMFFloat, [](int i) { return QeSFFloat(i) + 0.5f; }),
        sfCase<QeSFInt32>(7, -42),
        mfCase<QeMFInt32>(8, qeGFinitMFInt32, [](int i) { return QeSFInt32(i * 7); }),
        mfCase<QeMFNode>(10, qeGFinitMFNode,
                         [](int i) {
                             // Maps elements 0, 1 and 2 to three different nodes, so a copy that
                             // mixed up their order would be noticed.
                             return QeSFNode(i == 0 ? &nodeA : i == 1 ? &nodeB : &nodeC);
                         }),
        sfCase<QeSFRotation>(11, {0, 0, 1, 3.14f}),
        mfCase<QeMFRotation>(12, qeGFinitMFRotation,
                             [](int i) {
                                 return QeSFRotation{1, 0, 0, float(i)};
                             }),
        sfCase<QeSFTime>(15, 1234.5),
        mfCase<QeMFTime>(16, qeGFinitMFTime, [](int i) { return QeSFTime(i) * 1e9; }),
        sfCase<QeSFVec2f>(17, {1, 2}),
        mfCase<QeMFVec2f>(18, qeGFinitMFVec2f,
                          [](int i) {
                              return QeSFVec2f{float(i), 9};
                          }),
        sfCase<QeSFVec3f>(19, {1, 2, 3}),
        mfCase<QeMFVec3f>(20, qeGFinitMFVec3f,
                          [](int i) {
                              return QeSFVec3f{float(i), 8, 7};
                          }),
        sfCase<QeSFEnum>(22, qeRegisterWord("EXAMINE")),
        sfCase<QeSFMatrix>(23, m),
    };
    // MFString: owned texts, compared as texts.
    cases.push_back({14, int(sizeof(QeMFString)),
                     [](void *v) {
                         auto *mf = static_cast<QeMFString *>(v);
                         // Init zeroes the three slots, so leaving slot 1 alone gives a null
                         // between two texts. Copy and clear must both step over it without
                         // stopping.
                         ASSERT_EQ(qeGFinitMFString(mf, 3), 0);
                         mf->values[0] = qeStrdup("WALK");
                         mf->values[2] = qeStrdup("FLY"); // [1] stays null
                     },
                     [](const void *a, const void *b) {
                         auto *x = static_cast<const QeMFString *>(a);
                         auto *y = static_cast<const QeMFString *>(b);
                         if (x->count != y->count) return false;
                         for (int i = 0; i < x->count; ++i) {
                             // If either text is null, the pointers must match, which is so only
                             // when both are null. This also keeps strcmp away from null.
                             if (!x->values[i] || !y->values[i]) {
                                 if (x->values[i] != y->values[i]) return false;
                             } else if (x->values[i] == y->values[i] ||
                                        std::strcmp(x->values[i], y->values[i]) != 0) {
                                 return false; // same pointer: not a deep copy
                             }
                         }
                         return true;
                     },
                     [](const void *v) {
                         auto *mf = static_cast<const QeMFString *>(v);
                         return mf->count == 0 && mf->values == nullptr;
                     }});
    // SFImage: owned pixels, compared deeply.
    cases.push_back({21, int(sizeof(QeSFImage)),
                     [](void *v) {
                         // 3 x 2 pixels make 6 words. The init stores this pointer without
                         // copying, so the image owns the buffer from then on and the clear frees
                         // it; the fill must not.
                         auto *px = qeNew<uint32_t>(6);
                         for (int i = 0; i < 6; ++i)
                             px[i] = 0x80FF0000u + i;
                         qeGFinitSFImage(static_cast<QeSFImage *>(v), 3, 2, 2, px);
                     },
                     [](const void *a, const void *b) {
                         auto *x = static_cast<const QeSFImage *>(a);
                         auto *y = static_cast<const QeSFImage *>(b);
                         // The pixel pointers must differ while all other fields and the 6 words
                         // behind the pointers match, which is what a deep copy looks like.
                         return x->width == y->width && x->height == y->height &&
                                x->components == y->components && x->flag == y->flag &&
                                x->second == y->second && x->pixels != y->pixels &&
                                std::memcmp(x->pixels, y->pixels, 6 * sizeof(uint32_t)) == 0;
                     },
                     allZero<QeSFImage>});
    return cases;
}

TEST_F(MFValues, EveryTypeRoundTripsNewCopyClearSize) {
    std::vector<TypeCase> cases = allTypes();
    EXPECT_EQ(cases.size(), 21u); // 1-23 but SFNode and SFString, which have no block
    for (const TypeCase &c : cases) {
        // Adds the type's name to any failure message in the loop, as the checks are the same for
        // every type.
        SCOPED_TRACE(qeGFgetDataTypeName(c.type));
        // size
        EXPECT_EQ(getVRMLFieldSize(c.type), c.size);
        // new: a zeroed block, i.e. an empty or zero value
        void *value = qeGFnewQeVRMLField(c.type);
        ASSERT_NE(value, nullptr);
        // A new block must pass the same check as a cleared value, so copy and fill can start from
        // it without a separate init.
        EXPECT_TRUE(c.cleared(value));
        c.fill(value);
        EXPECT_FALSE(c.cleared(value));
        // copy into a fresh block, and a new copy
        void *copy = qeGFnewQeVRMLField(c.type);
        ASSERT_EQ(qeGFcopyQeVRMLField(c.type, copy, value), 0);
        EXPECT_TRUE(c.equal(copy, value));
        void *newCopy = qeGFnewCopyQeVRMLField(c.type, value);
        ASSERT_NE(newCopy, nullptr);
        EXPECT_TRUE(c.equal(newCopy, value));
        // clear: the copies do not depend on the original
        EXPECT_EQ(clearQeMwEventValue(c.type, value), 0);
        EXPECT_TRUE(c.cleared(value));
        // Runs after the original was cleared: had either copy shared its memory, it would now
        // read a freed array. It also requires the two copies to be independent of each other.
        EXPECT_TRUE(c.equal(copy, newCopy));
        // delete (the sanitizer run sees anything left behind)
        EXPECT_EQ(qeGFdeleteQeVRMLField(c.type, value), 0);
        EXPECT_EQ(qeGFdeleteQeVRMLField(c.type, copy), 0);
        EXPECT_EQ(qeGFdeleteQeVRMLField(c.type, newCopy), 0);
    }
    // SFNode travels as the pointer: copy and clear work on a slot.
    QeSFNode a = &nodeA, b = nullptr;
    EXPECT_EQ(qeGFcopyQeVRMLField(qeGEsfNode, &b, &a), 0);
    EXPECT_EQ(b, &nodeA);
    EXPECT_EQ(clearQeMwEventValue(qeGEsfNode, &b), 0);
    EXPECT_EQ(b, nullptr);
    // A size of 0 gives null even though the source slot is valid. Nodes are copied through a
    // slot, as above.
    EXPECT_EQ(qeGFnewCopyQeVRMLField(qeGEsfNode, &a), nullptr); // no block
}

TEST_F(MFValues, GenericNewCopyFailureFreesTheBlock) {
    QeMFString src{};
    qeGFaddMFString(&src, qeStrdup("x"));
    qeFailAllocationAfter(2); // the block succeeds, the copy's array fails
    EXPECT_EQ(qeGFnewCopyQeVRMLField(qeGEmfString, &src), nullptr);
    // Now the block itself fails, which is the case with the generic warning.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFnewCopyQeVRMLField(qeGEmfString, &src), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeGFnewCopyQeVRMLField: can not allocate memory.");
    qeGFclearMFString(&src);
}

// EXPECT_DEATH runs each call in a child process and searches its error output for the pattern.
// The patterns quote the asserted conditions, so rewording an assertion breaks this test. No
// fixture is used, as no log is read.
TEST(MFValuesDeathTest, NullCopyArgumentsAreBrokenPreconditions) {
    QeMFFloat f{};
    EXPECT_DEATH(qeGFcopyMFFloat(nullptr, &f), "pDst != NULL && pSrc != NULL");
    EXPECT_DEATH(qeGFnewCopyMFFloat(nullptr), "pSrc != NULL");
    EXPECT_DEATH(qeGFinitMFString(nullptr, 1), "p != NULL");
}

} // namespace
