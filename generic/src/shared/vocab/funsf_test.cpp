// Tests of the SF element arrays, setters and SFImage operations.
#include "frontend_fake.h"
#include "funsf.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeflags.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each TEST_F, so fe and its log belong to one test.
// qeResetFlags runs first, so that flags changed by one test do not reach the next.
struct SFValues : ::testing::Test {
    FakeFrontEnd fe;
    void SetUp() override { qeResetFlags(); }
};

TEST_F(SFValues, ArraysAreZeroedAndFewerThanOneIsNullWithoutAMessage) {
    EXPECT_EQ(qeGFnewSFRotation(0), nullptr);
    EXPECT_EQ(qeGFnewSFRotation(-3), nullptr);
    // The log must be read before the successful call below, since it shows that the two refused
    // counts were silent and not reported as out of memory.
    EXPECT_TRUE(fe.log.empty());
    QeSFRotation *r = qeGFnewSFRotation(4);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].x, 0.0f);
        EXPECT_EQ(r[i].angle, 0.0f);
    }
    qeGFdeleteSFRotation(r);
    qeGFdeleteSFRotation(nullptr);
    QeSFNode *nodes = qeGFnewSFNode(3);
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes[2], nullptr);
    qeGFdeleteSFNode(nodes);
}

TEST_F(SFValues, OutOfMemoryNamesTheType) {
    // The countdown of 1 makes the very next allocation fail. It is set again before the second
    // type is tried.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFnewSFColor(2), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeGFnewSFColor: cannot allocate memory for QeSFColor.");
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFnewSFBitMask(2), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeGFnewSFBitMask: cannot allocate memory for QeSFBitMask.");
}

TEST_F(SFValues, SettersStoreInRecordOrder) {
    QeSFColor c;
    qeGFinitSFColor(&c, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(c.r, 0.1f);
    EXPECT_EQ(c.b, 0.3f);
    QeSFRotation r;
    qeGFinitSFRotation(&r, 0, 1, 0, 1.5f);
    EXPECT_EQ(r.y, 1.0f);
    EXPECT_EQ(r.angle, 1.5f);
    QeSFVec2f v2;
    qeGFinitSFVec2f(&v2, 3, 4);
    EXPECT_EQ(v2.y, 4.0f);
    QeSFVec3f v3;
    qeGFinitSFVec3f(&v3, 5, 6, 7);
    EXPECT_EQ(v3.z, 7.0f);
    qeGFinitSFColor(nullptr, 1, 1, 1); // ignored
    QeSFMatrix m;
    // The 9s make sure that the zeros found below were written by the setter and were not in
    // memory by chance.
    for (float &f : m.m)
        f = 9;
    qeGFinitSFMatrix(&m);
    for (float f : m.m)
        EXPECT_EQ(f, 0.0f); // zero, not the identity
}

TEST_F(SFValues, EnumWordsAreInternedInTheGlobalDictionary) {
    // none starts at a real entry, so finding null later proves that a null word overwrites the
    // old value instead of leaving it alone.
    QeSFEnum a = nullptr, b = nullptr, none = qeRegisterWord("x");
    qeGFinitSFEnum(&a, "SOLID");
    qeGFinitSFEnum(&b, "SOLID");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a->word, "SOLID");
    qeGFinitSFEnum(&none, nullptr);
    EXPECT_EQ(none, nullptr);
    // A word already in the dictionary would be found there, so the failure needs a word not yet
    // registered. a still points at SOLID here and must lose it.
    qeFailAllocationAfter(1);
    qeGFinitSFEnum(&a, "NEVER_SEEN");
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(fe.lastLog(), "qeGFinitSFEnum : fail to register enum word.");
}

// Makes n words that count up from first, so a copied element can be told by its value: pixels(6,
// 0x10) holds 0x10 to 0x15. The array passes to the record given to qeGFinitSFImage and is freed
// with it.
uint32_t *pixels(size_t n, uint32_t first) {
    auto *p = qeNew<uint32_t>(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = first + static_cast<uint32_t>(i);
    return p;
}

TEST_F(SFValues, ImageInitCopyClear) {
    // dst must start zeroed because the copy replaces its pixel pointer without freeing it. src
    // needs no such start, as the setter stores each field.
    QeSFImage src, dst{};
    qeGFinitSFImage(&src, 2, 3, 1, pixels(6, 0x10));
    EXPECT_EQ(src.flag, 1u);
    EXPECT_EQ(src.second, 0u);
    // 3 and 7 differ from the 1 and 0 of the setter, so the checks below can tell copied words
    // from freshly initialised ones.
    src.flag = 3;
    src.second = 7;
    ASSERT_EQ(qeGFcopySFImage(&dst, &src), 0);
    EXPECT_EQ(dst.width, 2);
    EXPECT_EQ(dst.height, 3);
    EXPECT_EQ(dst.components, 1);
    ASSERT_NE(dst.pixels, nullptr);
    EXPECT_NE(dst.pixels, src.pixels);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dst.pixels[i], 0x10u + i);
    EXPECT_EQ(dst.flag, 3u);
    EXPECT_EQ(dst.second, 7u);
    qeGFclearSFImage(&dst);
    EXPECT_EQ(dst.pixels, nullptr);
    EXPECT_EQ(dst.width, 0);
    EXPECT_EQ(dst.flag, 0u);
    qeGFclearSFImage(&src);
    QeSFImage *heap = qeGFnewSFImage(1);
    qeGFinitSFImage(heap, 1, 1, 4, pixels(1, 5));
    qeGFdeleteSFImage(heap); // frees the pixels too
}

TEST_F(SFValues, ImageWithAnEmptySizeOrNoPixelsCopiesNoArray) {
    QeSFImage src, dst{};
    // The record does hold an array here, so it is the 0 x 5 size and not a null pointer that
    // leaves dst without pixels.
    qeGFinitSFImage(&src, 0, 5, 3, pixels(1, 0));
    ASSERT_EQ(qeGFcopySFImage(&dst, &src), 0);
    EXPECT_EQ(dst.width, 0);
    EXPECT_EQ(dst.height, 5);
    EXPECT_EQ(dst.pixels, nullptr);
    EXPECT_EQ(dst.flag, 1u);
    qeGFclearSFImage(&src);
    // With null pixels the negative size is no error: the size is refused just for an image that
    // has pixels, as the -2 x -3 case further down shows.
    qeGFinitSFImage(&src, -4, 2, 1, nullptr); // a negative width is copied as 0
    ASSERT_EQ(qeGFcopySFImage(&dst, &src), 0);
    EXPECT_EQ(dst.width, 0);
    EXPECT_EQ(dst.height, 2);
    EXPECT_TRUE(fe.log.empty());
}

TEST_F(SFValues, ImageSizesAreCheckedIn64Bits) {
    size_t count = 0;
    // 16384 x 16384 is 2^28, exactly the limit, so this pins the bound as inclusive.
    EXPECT_EQ(qeGFgetSFImagePixelCount("t", 16384, 16384, &count), 0);
    EXPECT_EQ(count, size_t(1) << 28);
    // 65536 x 65536 is 0 in 32 bits; in 64 it is far too large.
    EXPECT_EQ(qeGFgetSFImagePixelCount("t", 65536, 65536, &count), -1);
    EXPECT_EQ(fe.lastLog(), "t : image size 65536 x 65536 is too large.");
    EXPECT_EQ(qeGFgetSFImagePixelCount("t", 2147483647, 2147483647, &count), -1);
    EXPECT_EQ(qeGFgetSFImagePixelCount("t", -2, -3, &count), -1); // 6 in 32 bits
    EXPECT_EQ(fe.lastLog(), "t : invalid image size -2 x -3.");
}

TEST_F(SFValues, ImageCopyRefusesNegativeOrOverflowingSizes) {
    QeSFImage src, dst{};
    // Negative sizes whose 32-bit product is positive: once copied 24 bytes of
    // a pixel array that does not hold them.
    qeGFinitSFImage(&src, -2, -3, 1, pixels(1, 0));
    EXPECT_EQ(qeGFcopySFImage(&dst, &src), -1);
    EXPECT_EQ(fe.lastLog(), "qeGFcopySFImage : invalid image size -2 x -3.");
    EXPECT_EQ(dst.width, 0);
    EXPECT_EQ(dst.height, 0);
    EXPECT_EQ(dst.pixels, nullptr);
    // src still owns its one-word array. The copy must refuse the size before it reads from it.
    src.width = 65536;
    src.height = 65536; // 0 in 32 bits
    EXPECT_EQ(qeGFcopySFImage(&dst, &src), -1);
    EXPECT_EQ(fe.lastLog(), "qeGFcopySFImage : image size 65536 x 65536 is too large.");
    EXPECT_EQ(dst.pixels, nullptr);
    qeGFclearSFImage(&src);
}

TEST_F(SFValues, ImageCopyOutOfMemory) {
    QeSFImage src, dst{};
    qeGFinitSFImage(&src, 2, 2, 4, pixels(4, 0));
    // Set after pixels() has made its array, as the countdown would otherwise hit the helper and
    // not the copy.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFcopySFImage(&dst, &src), -1);
    EXPECT_EQ(fe.lastLog(), "qeGFcopyMFImage : can not allocate memory.");
    EXPECT_EQ(dst.pixels, nullptr);
    // A failed copy leaves src whole and still the owner of its pixels, so it is cleared as usual.
    qeGFclearSFImage(&src);
}

} // namespace
