// Tests of the field-read dispatch, of the ownership of values between the
// readers and a node's setField, and of the copy-and-free table through
// which interface declarations keep values (run under the address sanitizer,
// which fails a test that leaks or frees twice).
#include "funmf.h"
#include "pfclass.h"
#include "pfread.h"
#include "pfread_fake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Reading : ::testing::Test, FieldReading {
    ~Reading() override { qePFsetReaderSeams(nullptr); }
};

// One value of each type code that has a reader of its own.
struct Sample {
    int type;          // type code
    const char *input; // a value of that type
};
const Sample kSamples[] = {
    {qeGEsfBool, "TRUE"},
    {qeGEmfBool, "[ TRUE FALSE ]"},
    {qeGEsfColor, "1 0 0"},
    {qeGEmfColor, "[ 1 0 0, 0 1 0 ]"},
    {qeGEsfFloat, "1"},
    {qeGEmfFloat, "[ 1 2 ]"},
    {qeGEsfInt32, "3"},
    {qeGEmfInt32, "[ 1 2 ]"},
    {qeGEsfNode, "NULL"},
    {qeGEsfRotation, "0 1 0 1"},
    {qeGEmfRotation, "[ 0 1 0 1 ]"},
    {qeGEsfString, "\"s\""},
    {qeGEmfString, "[ \"a\" \"b\" ]"},
    {qeGEsfTime, "1"},
    {qeGEmfTime, "[ 1 2 ]"},
    {qeGEsfVec2f, "1 2"},
    {qeGEmfVec2f, "[ 1 2 ]"},
    {qeGEsfVec3f, "1 2 3"},
    {qeGEmfVec3f, "[ 1 2 3 ]"},
    {qeGEsfImage, "2 1 1 5 6"},
    {qeGEsfEnum, "CLAMP"},
    {qeGEsfMatrix, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
    {qeGEsfBitMask, "TOP"},
};

TEST_F(Reading, DispatchByTypeCode) {
    EXPECT_EQ(read("7 x", qeGEtypeNone), 0);
    EXPECT_EQ(rest(), "7");
    EXPECT_EQ(read("7 x", 99), 0);
    EXPECT_EQ(rest(), "7");
    EXPECT_TRUE(classes.sets.empty());
    for (const Sample &s : kSamples) {
        SCOPED_TRACE(s.input);
        EXPECT_EQ(read(std::string(s.input) + " next", s.type), 0);
        ASSERT_EQ(classes.sets.size(), 1u);
        EXPECT_EQ(classes.last().type, uint32_t(s.type));
        EXPECT_EQ(rest(), "next");
    }
}

TEST_F(Reading, MFNodeGoesToItsRegisteredReader) {
    EXPECT_EQ(read("[ ]", qeGEmfNode), -1);
    EXPECT_NE(fe.lastLog().find("'MFNode' is unsupported yet."), std::string::npos);
    static VpFieldList *seen = nullptr;
    VpReaderSeams seams{};
    seams.readMFNode = [](VpNodeList *, VpFieldList *f) {
        seen = f;
        return 7;
    };
    qePFsetReaderSeams(&seams);
    EXPECT_EQ(read("[ ]", qeGEmfNode), 7);
    EXPECT_EQ(seen, &field);
}

// A node's setField that fails must get its value back from the reader,
// freed once; with -11 an SFString or MFString value stays with the node.
TEST_F(Reading, AFailingSetFieldNeitherLeaksNorFreesTwice) {
    for (int status : {-1, -5, -11}) {
        classes.setFieldStatus = status;
        for (const Sample &s : kSamples) {
            SCOPED_TRACE(std::string(s.input) + " status " + std::to_string(status));
            EXPECT_EQ(read(s.input, s.type), status);
            EXPECT_EQ(classes.sets.size(), 1u);
        }
    }
}

TEST_F(Reading, ValuesAreFreedWhenReadingFailsHalfWay) {
    const Sample broken[] = {
        {qeGEmfFloat, "[ 1 2 x"},         {qeGEmfVec3f, "[ 1 2 3 4 5 }"},
        {qeGEmfBool, "[ TRUE FALSE 2.5"}, {qeGEmfTime, "[ 1 2 }"},
        {qeGEmfRotation, "[ 0 1 0 1 }"},  {qeGEmfString, "[ \"a\" \"b\" }"},
        {qeGEsfImage, "2 2 1 1 2 3 }"},
    };
    for (const Sample &s : broken) {
        SCOPED_TRACE(s.input);
        EXPECT_EQ(read(s.input, s.type), -1);
        EXPECT_TRUE(classes.sets.empty());
    }
}

TEST_F(Reading, OutOfMemoryWhileGrowingFreesTheValue) {
    std::string floats = "[";
    for (int i = 0; i < 2000; ++i)
        floats += " 1";
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        open(floats + " ]");
        qeFailAllocationAfter(n);
        int status = readOpen(qeGEmfFloat);
        qeFailAllocationAfter(0);
        EXPECT_EQ(status, -5);
    }
    open("[ \"a\" \"b\" \"c\" ]");
    qeFailAllocationAfter(2); // the text "a", then the array
    EXPECT_EQ(readOpen(qeGEmfString), -5);
    EXPECT_NE(fe.lastLog().find("Can not allocate memory for QeMFString."), std::string::npos);
}

// The holders an interface declaration keeps: what the copy makes, the free
// releases, together with what the value owned.
struct Kept {
    int type;     // type code
    void *holder; // the copy
};
std::vector<Kept> kept;

int keepAsDefault(VpNodeList *, VpFieldList *field) {
    const VpValueOps *ops = qePFgetValueOps(static_cast<int>(field->type));
    if (!ops) return -1;
    void *holder = ops->copy(field->value);
    if (!holder) return -5;
    kept.push_back({static_cast<int>(field->type), holder});
    return 0;
}

TEST_F(Reading, CopyAndFreeTableKeepsEveryValue) {
    VpNodeClass keeper{};
    keeper.setField = keepAsDefault;
    qePFregisterNodeClass(qeGEvrmlCone, &keeper);
    kept.clear();
    for (const Sample &s : kSamples) {
        SCOPED_TRACE(s.input);
        EXPECT_EQ(read(s.input, s.type), 0);
    }
    input.reset(); // the scanner's texts are gone: the holders must not need them
    ASSERT_EQ(kept.size(), std::size(kSamples));
    for (const Kept &k : kept) {
        switch (k.type) {
        case qeGEsfFloat:
            EXPECT_EQ(*static_cast<QeSFFloat *>(k.holder), 1.0f);
            break;
        case qeGEmfVec3f:
            EXPECT_EQ(static_cast<QeMFVec3f *>(k.holder)->values[0].z, 3.0f);
            break;
        case qeGEmfString:
            EXPECT_STREQ(static_cast<QeMFString *>(k.holder)->values[1], "b");
            break;
        case qeGEsfString:
            EXPECT_STREQ(static_cast<char *>(k.holder), "s");
            break;
        case qeGEsfEnum:
            EXPECT_STREQ(static_cast<char *>(k.holder), "CLAMP");
            break;
        case qeGEsfImage: {
            auto *image = static_cast<QeSFImage *>(k.holder);
            EXPECT_EQ(image->width, 2);
            EXPECT_EQ(image->pixels[1], 6u);
            EXPECT_EQ(image->flag, 0u);
            break;
        }
        case qeGEsfBitMask:
            EXPECT_EQ(*static_cast<QeSFBitMask *>(k.holder), 4u);
            break;
        default:
            break;
        }
        qePFgetValueOps(k.type)->free(k.holder);
    }
    kept.clear();
}

TEST_F(Reading, CopyAndFreeTableRows) {
    EXPECT_EQ(qePFgetValueOps(0), nullptr);
    EXPECT_EQ(qePFgetValueOps(qeGEmfNode), nullptr);
    EXPECT_EQ(qePFgetValueOps(25), nullptr);
    EXPECT_EQ(qePFgetValueOps(26), nullptr);
    EXPECT_EQ(qePFgetValueOps(-1), nullptr);
    VpReaderSeams seams{};
    seams.copyMFNode = [](void *v) { return v; };
    seams.freeMFNode = [](void *) {};
    qePFsetReaderSeams(&seams);
    ASSERT_NE(qePFgetValueOps(qeGEmfNode), nullptr);
    EXPECT_EQ(qePFgetValueOps(qeGEmfNode)->copy, seams.copyMFNode);

    QeSFFloat one = 1;
    qeFailAllocationAfter(1);
    EXPECT_EQ(qePFgetValueOps(qeGEsfFloat)->copy(&one), nullptr);
    EXPECT_NE(fe.lastLog().find("cannot allocate memory for structMF."), std::string::npos);
    QeMFFloat mf{};
    qeFailAllocationAfter(1);
    EXPECT_EQ(qePFgetValueOps(qeGEmfFloat)->copy(&mf), nullptr);
    EXPECT_NE(fe.lastLog().find("cannot allocate memory for QeMFFloat."), std::string::npos);
}

} // namespace
