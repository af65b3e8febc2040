// Tests of the LHA unpacker's registration point: the default refuses with a
// warning; an installed unpacker gets the URL and base entry and answers.
#include "lhaseam.h"
#include "lhaseam_fake.h"

#include "frontend_fake.h"
#include "qeflags.h"

#include <gtest/gtest.h>

namespace {

TEST(LhaSeam, WithoutAnUnpackerArchivesAreRefusedWithAWarning) {
    FakeFrontEnd fe;
    qeResetFlags();
    qeSetFlagById(QE_FLAG_WARNING);
    EXPECT_EQ(qeExtractLha("a.lzh", nullptr), -1);
    EXPECT_NE(fe.lastLog().find("cannot unpack the LHA archive 'a.lzh'"), std::string::npos);
    EXPECT_EQ(qeExtractLha(nullptr, nullptr), -1); // no URL is no crash
    qeResetFlags();
}

TEST(LhaSeam, TheInstalledUnpackerAnswersUntilItGoes) {
    auto *base = reinterpret_cast<QeUrlHash *>(0x10);
    {
        FakeLha lha;
        lha.answer = 7;
        EXPECT_EQ(qeExtractLha("x/b.lzh", base), 7);
        ASSERT_EQ(lha.calls.size(), 1u);
        EXPECT_EQ(lha.calls[0].first, "x/b.lzh");
        EXPECT_EQ(lha.calls[0].second, base);
    }
    FakeFrontEnd fe;
    EXPECT_EQ(qeExtractLha("b.lzh", base), -1); // the default is back
}

} // namespace
