// Tests of the script glue: a world's script state, the entries of the former
// Tcl language, and behaviour script files through the URL cache.
#include "frontend_fake.h"
#include "message.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qescript.h"
#include "tempdir_fake.h"
#include "urlhash.h"
#include "urlworld_fake.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char kTclLine[] = "This version no longer supports the TCL language.";

int verboseOn() {
    return 1;
}

// Gives each test a world with its own URL, a recording front end and verbose logging. Members are
// built in the order declared: dir comes before the guard that takes a path from it, and fe before
// the world that is built on it.
struct ScriptGlue : ::testing::Test {
    TempDir dir;
    EnvGuard qeHome{"QE_HOME", dir.file("home").c_str()};
    FakeFrontEnd fe;
    FakeWorld fw{fe, "http://example.org/w/world.wrl"};
    QeWorld *world = &fw.world;
    void SetUp() override {
        qeResetFlags();
        // The line for the former language is a verbose one; without this source the tests could
        // not count runs by it.
        qeSetVerboseSource(verboseOn);
    }
    void TearDown() override {
        qeSetVerboseSource(nullptr);
        // Frees the state a test leaves behind. Only the struct is freed, so a test that fills a
        // list has to empty it itself.
        qeFree(world->scriptStruct);
    }
    long count(const std::string &line) const {
        return std::count(fe.log.begin(), fe.log.end(), line);
    }
};

TEST_F(ScriptGlue, InitMakesTheStateOnceWhateverTheLanguage) {
    // 3 lies outside 0 to 2, but the language is checked only after the state has been made.
    EXPECT_EQ(qeScriptInit(world, 3), -1); // unknown language: the state is made all the same
    QeScriptStruct *state = world->scriptStruct;
    ASSERT_NE(state, nullptr);
    for (int language : {0, 1, 2}) {
        EXPECT_EQ(qeScriptInit(world, language), 0) << language;
        EXPECT_EQ(world->scriptStruct, state) << language;
    }
    EXPECT_EQ(qeScriptInit(nullptr, 2), -1);
}

TEST_F(ScriptGlue, InitOutOfMemoryLeavesNoState) {
    // The state is the one allocation qeScriptInit makes, so it is the one that fails. The 0 below
    // ends the failing before the checks.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeScriptInit(world, 2), -1);
    qeFailAllocationAfter(0);
    EXPECT_EQ(world->scriptStruct, nullptr);
    EXPECT_EQ(fe.lastLog(), "qeScriptNewStruct: qeMalloc fail.");
}

TEST_F(ScriptGlue, TermFreesOnlyAStateWithoutJavaObjects) {
    EXPECT_EQ(qeScriptTerm(world, 2), -1); // no state
    ASSERT_EQ(qeScriptInit(world, 2), 0);
    // Language 1 is answered before the state is looked at, so even a state with empty lists
    // survives this call.
    EXPECT_EQ(qeScriptTerm(world, QE_SCRIPT_TCL), 0);
    ASSERT_NE(world->scriptStruct, nullptr);

    int held = 0;
    // Pointers to members let the loop fill one list at a time, which shows that each of the three
    // alone keeps the state.
    for (slist *QeScriptStruct::*list :
         {&QeScriptStruct::firstList, &QeScriptStruct::secondList, &QeScriptStruct::thirdList}) {
        qeAppendSlist(&(world->scriptStruct->*list), &held);
        EXPECT_EQ(qeScriptTerm(world, 2), 0);
        ASSERT_NE(world->scriptStruct, nullptr);
        // Emptied again so that the next round tests its own list only, and so that the last
        // qeScriptTerm finds all three empty.
        qeFreeSlist(&(world->scriptStruct->*list), nullptr);
    }

    EXPECT_EQ(qeScriptTerm(world, 2), 0);
    EXPECT_EQ(world->scriptStruct, nullptr);
}

TEST_F(ScriptGlue, TheFormerLanguageAnswersWithoutRunning) {
    EXPECT_EQ(qeScriptEvalFile(world, QE_SCRIPT_TCL, "x.tcl", nullptr), 0);
    EXPECT_EQ(fe.lastLog(), kTclLine);
    fe.log.clear();
    // "Verbose" off, and warnings off as after start-up: the same answer, no line.
    qeSetVerboseSource([] { return 0; });
    qeClearFlagById(QE_FLAG_WARNING);
    EXPECT_EQ(qeScriptEvalFile(world, QE_SCRIPT_TCL, "x.tcl", nullptr), 0);
    EXPECT_TRUE(fe.log.empty());
    // Language 2 is refused before anything is logged, so the log stays empty here too.
    EXPECT_EQ(qeScriptEvalFile(world, 2, "x.class", nullptr), -1);
    EXPECT_TRUE(fe.log.empty());

    EXPECT_EQ(qeScriptEvalStr(nullptr, QE_SCRIPT_TCL, "puts x", nullptr), 0);
    EXPECT_EQ(qeScriptEvalStr(nullptr, 2, "x", nullptr), -1);
    EXPECT_NE(qeScriptGetInterp(world, QE_SCRIPT_TCL), nullptr);
    EXPECT_EQ(qeScriptGetInterp(world, 2), nullptr);
    // A handler of the former language runs nothing and lets the dispatch go
    // on; one of any other language fails it.
    EXPECT_EQ(qeScriptCallHandler(world, QE_SCRIPT_TCL, 1, "f", nullptr, nullptr, "", "u", nullptr),
              0);
    EXPECT_EQ(qeScriptCallHandler(world, 2, 1, "f", nullptr, nullptr, "", "u", nullptr), -1);
}

TEST_F(ScriptGlue, JavaBrowserOfTheCurrentWorld) {
    EXPECT_EQ(qeScriptGetJavaBrowser(), nullptr); // no state yet
    ASSERT_EQ(qeScriptInit(world, 2), 0);
    int browser = 0;
    world->scriptStruct->javaBrowser = &browser;
    EXPECT_EQ(qeScriptGetJavaBrowser(), &browser);
    // Without an instance there is no current world. The state and its browser still exist, so the
    // null comes from the world lookup.
    fe.instance = nullptr;
    EXPECT_EQ(qeScriptGetJavaBrowser(), nullptr);
}

TEST_F(ScriptGlue, AFileRunOnceIsNotRunAgainUnderItsRelativeName) {
    FakeFetcher fetcher(dir.file("downloads"));
    fetcher.served["http://example.org/w/b.tcl"] = "proc b {} {}";
    QeUrlHash *first = qeLoadScriptFile(world, "b.tcl", QE_SCRIPT_TCL);
    ASSERT_NE(first, nullptr);
    // Each run of a file in language 1 logs this line once, so its count is the number of runs.
    EXPECT_EQ(count(kTclLine), 1);
    EXPECT_EQ(qeLoadScriptFile(world, "b.tcl", QE_SCRIPT_TCL), first);
    EXPECT_EQ(qeLoadScriptFile(world, "http://example.org/w/b.tcl", QE_SCRIPT_TCL), first);
    EXPECT_EQ(count(kTclLine), 1);
    // One download for three loads: the later two are answered from the cache.
    EXPECT_EQ(fetcher.asked.size(), 1u);
    EXPECT_EQ(qeFindScriptFile(world, "b.tcl"), first);
}

TEST_F(ScriptGlue, FilesThatCannotBeFetchedOrRun) {
    FakeFetcher fetcher(dir.file("downloads"));
    fetcher.served["http://example.org/w/bad.class"] = "code";
    // The file is fetched, but qeScriptEvalFile gives -1 for language 2, so the entry is released
    // and null returned. The warning names the URL as the caller gave it, not the resolved one.
    EXPECT_EQ(qeLoadScriptFile(world, "bad.class", 2), nullptr);
    EXPECT_EQ(fe.lastLog(), "Script file has error: bad.class");

    // Nothing is served under this name, so there is no local file. The entry comes back all the
    // same, and the count of 0 shows that nothing ran.
    QeUrlHash *slow = qeLoadScriptFile(world, "slow.tcl", QE_SCRIPT_TCL);
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(fe.lastLog(), "Can not read script file. Maybe network is slow slow.tcl");
    EXPECT_EQ(count(kTclLine), 0);
}

TEST_F(ScriptGlue, EmptyOrMissingUrlsShareOneEmptyEntry) {
    QeUrlHash *empty = qeLoadScriptFile(world, "", QE_SCRIPT_TCL);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty->url, "");
    EXPECT_EQ(empty->localFilename, nullptr);
    EXPECT_EQ(empty->mimeType, 14);
    EXPECT_EQ(qeLoadScriptFile(world, "", QE_SCRIPT_TCL), empty);
    // No URL names the world's folder; nothing is cached there, so the empty entry.
    EXPECT_EQ(qeLoadScriptFile(world, nullptr, QE_SCRIPT_TCL), empty);
    QeUrlHash *folder =
        qeNewUrlHashEntry(world->urlHash, "http://example.org/w/", nullptr, 14, QE_URL_NO_BASE);
    EXPECT_EQ(qeLoadScriptFile(world, nullptr, QE_SCRIPT_TCL), folder);
    EXPECT_EQ(count(kTclLine), 0); // nothing was fetched or run
    EXPECT_EQ(qeLoadScriptFile(nullptr, "a.tcl", QE_SCRIPT_TCL), nullptr);
}

TEST_F(ScriptGlue, RegisteringTheGlueKeepsTheOtherObjectServices) {
    QeObjSeam mine{};
    // The 7 marks this service. qeScriptRegisterGlue starts from a copy of the services in force
    // and replaces three of them, so the 7 must still come back.
    mine.removeObjFromViewer = [](QeObj *) { return 7; };
    qeSetObjSeam(&mine);
    qeScriptRegisterGlue();
    EXPECT_EQ(qeObjSeam().loadScriptFile, qeLoadScriptFile);
    EXPECT_EQ(qeObjSeam().findScriptFile, qeFindScriptFile);
    EXPECT_EQ(qeObjSeam().removeObjFromViewer(nullptr), 7);
    // The services are process-wide; leaving mine in place would carry its marker into later
    // tests.
    qeSetObjSeam(nullptr);
}

} // namespace
