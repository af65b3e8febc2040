// Tests of the event record: initial slots, storing values of each kind,
// releasing them, and reading them back in the setters' convention.
#include "event.h"
#include "frontend_fake.h"
#include "qealloc.h"
#include "qeflags.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks that an event record owns exactly one value at a time and gives it up correctly. Each
// fixture test starts from an initialised record, stores values through qeGFsetEventValue, and
// looks at the data type, the slots and what qeGFgetEventValue returns. The fake front end
// captures warnings and fatal reports so their text can be compared. Failed allocations are
// provoked on purpose, and that switch must be turned off again before later code allocates.
// TearDown clears the record, so a test may end with a value still stored.
struct EventRecord : ::testing::Test {
    FakeFrontEnd fe;
    QeMwEvent event{};
    void SetUp() override {
        qeResetFlags();
        qeGFinitQeMwEvent(&event);
    }
    void TearDown() override { qeGFclearQeMwEvent(&event); }
};

TEST_F(EventRecord, InitLeavesNoValueAndAnInitialisedImage) {
    // Garbage first, since the fixture has already initialised the record and the zeros below
    // would prove nothing. No value is held yet, so nothing is lost by overwriting.
    std::memset(static_cast<void *>(&event), 0xab, sizeof event);
    EXPECT_EQ(qeGFinitQeMwEvent(&event), 0);
    EXPECT_EQ(event.sender, nullptr);
    EXPECT_EQ(event.name, nullptr);
    EXPECT_EQ(event.fieldId, 0);
    EXPECT_EQ(event.dataType, 0);
    EXPECT_EQ(event.mfString.count, 0);
    EXPECT_EQ(event.mfString.values, nullptr);
    EXPECT_EQ(event.sfString, nullptr);
    EXPECT_EQ(event.sfImage.pixels, nullptr);
    EXPECT_EQ(event.sfImage.flag, 1u);
    EXPECT_EQ(event.sfMatrix.m[15], 0.0f);
}

TEST_F(EventRecord, SFStringIsCopiedAndSFNodeStoredItself) {
    char text[] = "hello";
    ASSERT_EQ(qeGFsetEventValue(&event, qeGEsfString, text), 0);
    // Changing the source after the store shows whether the event kept its own text.
    text[0] = 'j';
    EXPECT_STREQ(static_cast<char *>(qeGFgetEventValue(&event)), "hello");
    EXPECT_NE(qeGFgetEventValue(&event), static_cast<void *>(text));

    // An int can stand for a node because the record keeps only the pointer and does not look
    // behind it.
    int node = 0;
    ASSERT_EQ(qeGFsetEventValue(&event, qeGEsfNode, &node), 0);
    EXPECT_EQ(qeGFgetEventValue(&event), &node); // the node, not the slot's address
    ASSERT_EQ(qeGFsetEventValue(&event, qeGEsfNode, nullptr), 0);
    // The type stays SFNode, which makes this null a stored value and not an empty record.
    EXPECT_EQ(event.dataType, qeGEsfNode);
    EXPECT_EQ(qeGFgetEventValue(&event), nullptr);
}

TEST_F(EventRecord, OtherTypesAreCopiedDeeplyIntoTheirSlot) {
    const QeSFVec3f v{1, 2, 3};
    ASSERT_EQ(qeGFsetEventValue(&event, qeGEsfVec3f, &v), 0);
    EXPECT_EQ(qeGFgetEventValue(&event), &event.sfVec3f);
    EXPECT_EQ(event.sfVec3f.y, 2.0f);

    QeMFFloat f{};
    qeGFinitMFFloat(&f, 2);
    f.values[1] = 7;
    ASSERT_EQ(qeGFsetEventValue(&event, qeGEmfFloat, &f), 0);
    EXPECT_EQ(qeGFgetEventValue(&event), &event.mfFloat);
    // A different array address shows a deep copy, so f can be cleared below while TearDown frees
    // the event's own array.
    EXPECT_NE(event.mfFloat.values, f.values);
    EXPECT_EQ(event.mfFloat.values[1], 7.0f);
    qeGFclearMFFloat(&f);
}

// Each new value releases the old one (the MF texts, the image pixels, the
// text copy); leaks show under the sanitizer.
TEST_F(EventRecord, ANewValueReleasesTheOldOne) {
    QeMFString s{};
    qeGFaddMFString(&s, qeStrdup("a"));
    qeGFaddMFString(&s, qeStrdup("b"));
    QeSFImage image{};
    qeGFinitSFImage(&image, 1, 1, 1, static_cast<uint32_t *>(qeMalloc(sizeof(uint32_t))));
    ASSERT_EQ(qeGFsetEventValue(&event, qeGEmfString, &s), 0);
    ASSERT_EQ(qeGFsetEventValue(&event, qeGEsfImage, &image), 0);
    ASSERT_EQ(qeGFsetEventValue(&event, qeGEsfString, "x"), 0);
    // A time owns no memory, so once it is stored every pointer left by the three earlier values
    // must be null.
    const QeSFTime t = 2.5;
    ASSERT_EQ(qeGFsetEventValue(&event, qeGEsfTime, &t), 0);
    EXPECT_EQ(event.dataType, qeGEsfTime);
    EXPECT_EQ(event.sfString, nullptr);
    EXPECT_EQ(event.mfString.values, nullptr);
    EXPECT_EQ(event.sfImage.pixels, nullptr);
    qeGFclearMFString(&s);
    qeGFclearSFImage(&image);
}

TEST_F(EventRecord, ATypeWithoutSlotOrAFailedCopyLeavesNoValue) {
    const QeSFFloat f = 1;
    const QeSFBitMask mask = 3;
    // Codes on both sides of the valid range 1-23: 0 and -1 below, SFBitMask (24) and 25 above.
    for (int type : {0, int{qeGEsfBitMask}, 25, -1}) {
        SCOPED_TRACE(type);
        // A good value is stored in each round, so the data type 0 seen afterwards shows that a
        // refused type still drops the old value.
        ASSERT_EQ(qeGFsetEventValue(&event, qeGEsfFloat, &f), 0);
        EXPECT_EQ(qeGFsetEventValue(&event, type, &mask), -1);
        EXPECT_EQ(event.dataType, 0);
        EXPECT_EQ(qeGFreleaseQeMwEventValue(&event), 0);
    }
    QeMFVec3f v{};
    qeGFinitMFVec3f(&v, 4);
    // Makes the next allocation fail. It is armed only after v has its array, or the setup itself
    // would be hit.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFsetEventValue(&event, qeGEmfVec3f, &v), -1);
    EXPECT_EQ(event.dataType, 0);
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFsetEventValue(&event, qeGEsfString, "text"), -1);
    EXPECT_EQ(event.dataType, 0);
    qeFailAllocationAfter(0);
    qeGFclearMFVec3f(&v);
}

TEST_F(EventRecord, ReadingAnEventWithoutValueIsRefused) {
    EXPECT_EQ(qeGFgetEventValue(&event), nullptr);
    // The null result alone could also be a stored null node, so the warning is checked too.
    EXPECT_EQ(fe.lastLog(), "qeGFgetEventValue : unsupported data type.");
}

TEST_F(EventRecord, ClearForgetsTheHeaderAndReleasesTheValue) {
    int node = 0;
    // The sender is not owned, so a cast address will do: clearing only forgets the pointer.
    event.sender = reinterpret_cast<QeNode *>(&node);
    event.fieldId = 165;
    ASSERT_EQ(qeGFsetEventValue(&event, qeGEsfString, "abc"), 0);
    EXPECT_EQ(qeGFclearQeMwEvent(&event), 0);
    EXPECT_EQ(event.sender, nullptr);
    EXPECT_EQ(event.fieldId, 0);
    EXPECT_EQ(event.dataType, 0);
    EXPECT_EQ(event.sfString, nullptr);
}

TEST(EventRecordAlloc, NewAndDelete) {
    FakeFrontEnd fe;
    qeResetFlags();
    QeMwEvent *event = qeGFnewQeMwEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->sfImage.flag, 1u);
    // Left in the record so that the delete has to free the text as well as the record.
    qeGFsetEventValue(event, qeGEsfString, "kept until delete");
    qeGFdeleteQeMwEvent(event);
    qeGFdeleteQeMwEvent(nullptr);

    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFnewQeMwEvent(), nullptr);
    // Stops the test here if nothing was reported, since back() on an empty list is undefined.
    ASSERT_FALSE(fe.boxes.empty());
    EXPECT_EQ(fe.boxes.back().text, "qeGFnewQeMwEvent : can not allocate memory.");
}

} // namespace
