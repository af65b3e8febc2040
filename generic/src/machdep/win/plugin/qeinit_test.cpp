// Tests of the core's start-up and shutdown: what fails start-up and what
// does not, the order of the shutdown hooks, and the dictionary going away.
#include "coreseam.h"
#include "frontend_fake.h"
#include "objseam.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeflags.h"
#include "qehook.h"
#include "qeinit.h"
#include "qescript.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ran; // the hooks and bookmark services, in the order they ran

struct CoreStartUp : ::testing::Test {
    TempDir home; // an installation without "lib/runtime/tzmsg.txt"
    EnvGuard qeHome{"QE_HOME", home.path.c_str()};
    FakeFrontEnd fe;
    void SetUp() override {
        qeResetFlags();
        ran.clear();
        QeCoreSeam seam{};
        seam.readBookmark = [] { ran.push_back("read"); };
        seam.saveBookmark = [] { ran.push_back("save"); };
        seam.deleteAllBookmarks = [] { ran.push_back("delete"); };
        qeSetCoreSeam(&seam);
    }
    void TearDown() override {
        qeSetCoreSeam(nullptr);
        qeSetObjSeam(nullptr);
        qeInitHooks();
        qeTermWordDictionary();
    }
    bool logged(const std::string &line) const {
        return std::find(fe.log.begin(), fe.log.end(), line) != fe.log.end();
    }
};

TEST_F(CoreStartUp, AMissingMessageFileIsAnErrorLineNotAFatalBox) {
    EXPECT_EQ(qeInit(), 0);
    EXPECT_TRUE(logged("qeInit : fail to initialize the bilingual message table."));
    EXPECT_TRUE(fe.boxes.empty());
    EXPECT_EQ(fe.closes, 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"read"}));
    // The modules are linked up: script files now go through the script glue.
    EXPECT_EQ(qeObjSeam().loadScriptFile, qeLoadScriptFile);
    EXPECT_EQ(qeTerm(), 0);

    qeClearFlagById(QE_FLAG_ERROR); // the error line follows its category
    fe.log.clear();
    EXPECT_EQ(qeInit(), 0);
    EXPECT_FALSE(logged("qeInit : fail to initialize the bilingual message table."));
    qeTerm();
}

TEST_F(CoreStartUp, AViewerThatDoesNotOpenFailsStartUp) {
    QeCoreSeam seam{};
    seam.renderInitViewer = [] { return -1; };
    qeSetCoreSeam(&seam);
    EXPECT_EQ(qeOpenViewer(), -1);
    EXPECT_EQ(qeInit(), -1);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].text, "qeInit() : fails to initialize viewer.");
}

TEST_F(CoreStartUp, ADictionaryThatCannotBeMadeFailsStartUp) {
    qeTermWordDictionary();
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeInit(), -1);
    qeFailAllocationAfter(0);
    ASSERT_FALSE(fe.boxes.empty());
    EXPECT_EQ(fe.boxes.back().text, "qeInit : fail to initialize the global word dictionary.");
}

TEST_F(CoreStartUp, ShutdownRunsTheHooksLastToFirstThenDropsBookmarksAndDictionary) {
    ASSERT_EQ(qeInit(), 0);
    qeAddHook([] { ran.push_back("first"); });
    qeAddHook([] { ran.push_back("second"); });
    EXPECT_EQ(qeTerm(), 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"read", "second", "first", "save", "delete"}));
    // The dictionary is gone: making it again needs memory.
    qeFailAllocationAfter(1);
    EXPECT_NE(qeInitWordDictionary(), 0);
    qeFailAllocationAfter(0);
}

} // namespace
