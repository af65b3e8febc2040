// Tests of reading action-panel definitions: the built-in gestures, the
// defaults of empty fields, quoted fields, refused actions and scopes, items
// that cannot be read, definition files fetched by URL, and the verbose log.
#include "qeactpanel.h"

#include "funmf.h"
#include "message.h"
#include "msgtable.h"
#include "objseam.h"
#include "pdazubind.h"
#include "qealloc.h"
#include "qeflags.h"
#include "tempdir_fake.h"
#include "urlhash.h"
#include "urlworld_fake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Read by the captureless lambda that SetUp installs as the verbose source, so it has to live
// outside the fixture. The one test that clears it needs no clean-up of its own, since SetUp sets
// it to true again before the next test.
bool verboseOn = true;

// The action field collects texts for a whole test: read() appends and does not clear, so a test
// that reads twice sees its earlier texts again unless it clears the field in between.
struct ActionPanels : ::testing::Test {
    FakeFrontEnd fe;
    FakeWorld w{fe, "http://host/world.wrl"};
    QeMFString action{};

    void SetUp() override {
        verboseOn = true;
        qeSetVerboseSource([] { return verboseOn ? 1 : 0; });
        qeGFinitMessageTable();
    }
    void TearDown() override {
        qeGFclearMFString(&action);
        qeSetVerboseSource(nullptr);
        qeGFfreeMessageTable();
    }
    // Hands each text over as a heap copy. The caller deletes the list it gets; null is a valid
    // outcome meaning nothing to show, which is why the result code is expected to be 0 in that
    // case too.
    QeCustomActionPanelList *read(std::vector<std::string> texts) {
        for (const std::string &t : texts)
            qeGFaddMFString(&action, qeStrdup(t.c_str()));
        QeCustomActionPanelList *list = nullptr;
        EXPECT_EQ(qeGFcreateQeCustomActionPanelList(&list, &action, w.world.ownUrlHash, "test"), 0);
        return list;
    }
    // The pointers are borrowed from the panel and die with the list. The panel is dereferenced at
    // once, so a test must know that the list is not null before it comes here.
    static std::vector<QeCustomActionPanelItem *> items(QeCustomActionPanel *panel) {
        std::vector<QeCustomActionPanelItem *> out;
        for (slist *c = nullptr; (c = qeNextSlist(panel->items, c));)
            out.push_back(static_cast<QeCustomActionPanelItem *>(c->data));
        return out;
    }
    // Unlike items(), takes a null list and gives an empty vector for it.
    static std::vector<QeCustomActionPanel *> panels(QeCustomActionPanelList *list) {
        std::vector<QeCustomActionPanel *> out;
        for (slist *c = nullptr; list && (c = qeNextSlist(list->panels, c));)
            out.push_back(static_cast<QeCustomActionPanel *>(c->data));
        return out;
    }
    // Joins the lines with a line end after each, so that a text searched for cannot match across
    // two messages.
    std::string logged() const {
        std::string all;
        for (const std::string &l : fe.log)
            all += l + "\n";
        return all;
    }
};

TEST_F(ActionPanels, TheBuiltInTextGivesSixGesturesOfOnePanel) {
    QeCustomActionPanelList *list = read({qePFdefaultActionPanel});
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(panels(list).size(), 1u);
    auto all = items(panels(list)[0]);
    // Must stop the test on a mismatch, as the loop below indexes arrays of six by this size.
    ASSERT_EQ(all.size(), 6u);
    const char *names[] = {"Hello", "Smile", "Wao!", "Umm...", "Wooo!!", "Bye"};
    // "Wao!" with the value "Wao" shows that the built-in text states its values: an empty field
    // would have taken the whole name, "Wao!".
    const char *values[] = {"Hello", "Smile", "Wao", "Umm", "Wooo", "Bye"};
    const char *urls[] = {"zezezaroruv:Hello", "zezezaroruv:Smile", "zezezaroruv:Wao",
                          "zezezaroruv:Umm",   "zezezaroruv:Wooo",  "zezezaroruv:Bye"};
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(all[i]->name, names[i]);
        EXPECT_STREQ(all[i]->eventName, "dazuAvatarPosture");
        EXPECT_STREQ(all[i]->eventValue, values[i]);
        EXPECT_EQ(all[i]->scope, QE_ACTION_REMOTE);
        ASSERT_NE(all[i]->action, nullptr);
        EXPECT_STREQ(all[i]->action->url, urls[i]);
    }
    EXPECT_EQ(logged(), "");
    qeGFdeleteQeCustomActionPanelList(list);
}

// One item's text and what it gives; the message it logs ("" none).
struct ItemCase {
    const char *text;    // after "DazuActionPanel:"
    const char *name;    // the item's name, null when no item
    const char *action;  // its action URL, null for none
    const char *value;   // its event value
    int scope;           // its scope
    const char *message; // a text of the verbose log
};

TEST_F(ActionPanels, FieldsTakeTheirDefaultsOrAreRefused) {
    // In these literals \\\" stands for the two characters \" that open and close a quoted field.
    // A refused action or scope does not cost the item: "a,x.png,,,Local;" still gives item "a"
    // with scope 1 and a null action, and "s,,,,Both;" falls back to scope 2. Only a missing field
    // or an open quote drops the item. "zezezaroruv:" with no name after it is judged as an image
    // URL, hence its message about an image.
    const ItemCase cases[] = {
        {" ,,,,;", "Act1", nullptr, "Act1", 2, ""},
        {"a,x.png,,,Local;", "a", nullptr, "a", 1, "Unknown action image. (x.png)"},
        {"\\\"a,b\\\" ,,,,;", "a,b", nullptr, "a,b", 2, ""},
        {"\\\"a;b\\\",,,,;", "a;b", nullptr, "a;b", 2, ""},
        {"g,zezezaroruv:Dance,,,;", "g", nullptr, "g", 2, "Unknown gesture. (zezezaroruv:Dance)"},
        {"g,zezezaroruv:,,,;", "g", nullptr, "g", 2, "Unknown action image. (zezezaroruv:)"},
        {"s,,,,Both;", "s", nullptr, "s", 2, "Unknown action scope. (Both)"},
        {"r, zezezaroruv:Bye ,ev , val ,Remote;", "r", "zezezaroruv:Bye", "val", 2, ""},
        {"w,img/wave.gif,,,;", "w", "img/wave.gif", "w", 2, ""},
        {"\n\tb\r\n,,,,\n;", "b", nullptr, "b", 2, ""},
        {"a,,,,", nullptr, nullptr, nullptr, 0, "An action item lacks one of its fields."},
        {"\\\"a,,,,;", nullptr, nullptr, nullptr, 0, "An action item has an unterminated quote."},
        {"", nullptr, nullptr, nullptr, 0, "The action panel test has nothing to show."},
    };
    for (const ItemCase &c : cases) {
        SCOPED_TRACE(c.text);
        // Log and texts both start afresh for each case; otherwise an earlier case's message could
        // satisfy the search, and its text would add a second panel.
        fe.log.clear();
        qeGFclearMFString(&action);
        QeCustomActionPanelList *list = read({std::string("DazuActionPanel:") + c.text});
        // An empty message is found in any log, so this line proves nothing for the cases that
        // should be silent; the check for an empty log further down covers those.
        EXPECT_NE(logged().find(c.message), std::string::npos) << logged();
        // The only item could not be read, so the panel stays empty and no list is made; there is
        // nothing to delete.
        if (!c.name) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        auto all = items(panels(list)[0]);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_STREQ(all[0]->name, c.name);
        EXPECT_STREQ(all[0]->eventValue, c.value);
        EXPECT_EQ(all[0]->scope, c.scope);
        if (c.action) {
            ASSERT_NE(all[0]->action, nullptr);
            EXPECT_STREQ(all[0]->action->url, c.action);
        } else {
            EXPECT_EQ(all[0]->action, nullptr);
        }
        if (!*c.message) {
            EXPECT_EQ(logged(), "");
        }
        qeGFdeleteQeCustomActionPanelList(list);
    }
}

TEST_F(ActionPanels, ABadItemIsDroppedAndReadingGoesOnAfterItsSemicolon) {
    // The quote before "two" is never closed, yet only that item is lost: reading resumes after
    // the first ';' that follows it, which is how "three" survives. "four,,," ends without its
    // last separators and is dropped as well.
    QeCustomActionPanelList *list =
        read({"DazuActionPanel: one,,,,; \\\"two,,,,; three,,,,; four,,,"});
    ASSERT_NE(list, nullptr);
    auto all = items(panels(list)[0]);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0]->name, "one");
    EXPECT_STREQ(all[1]->name, "three");
    EXPECT_NE(logged().find("unterminated quote"), std::string::npos);
    EXPECT_NE(logged().find("lacks one of its fields"), std::string::npos);
    qeGFdeleteQeCustomActionPanelList(list);
}

// The named item "x" does not use up a number: the first text takes Act1 for its unnamed item, and
// the third text's unnamed item is Act2, not Act3.
TEST_F(ActionPanels, DefaultNamesCountAcrossTheWholeListAndEachTextIsAPanel) {
    QeCustomActionPanelList *list =
        read({"DazuActionPanel: ,,,,; x,,,,;", "", "DazuActionPanel: ,,,,;", "DazuActionPanel: ;"});
    auto all = panels(list);
    ASSERT_EQ(all.size(), 2u) << "the empty text and the one without items give no panel";
    EXPECT_STREQ(items(all[0])[0]->name, "Act1");
    EXPECT_STREQ(items(all[1])[0]->name, "Act2");
    qeGFdeleteQeCustomActionPanelList(list);
}

TEST_F(ActionPanels, NothingToShowGivesNoListAndMessagesNeedVerbose) {
    EXPECT_EQ(read({}), nullptr);
    EXPECT_NE(logged().find("The action panel test has nothing to show."), std::string::npos);
    fe.log.clear();
    verboseOn = false;
    qeClearFlagById(QE_FLAG_WARNING); // as the plug-in starts
    // Holds three things to complain about, an unknown gesture, an unknown scope and an item
    // without its ';', while "a" itself survives, so the list exists although the log stays empty.
    QeCustomActionPanelList *list = read({"DazuActionPanel: a,zezezaroruv:Dance,,,Both; b,,,,"});
    // SetUp does not restore this flag, so it is set again right after the read, ahead of the
    // checks.
    qeSetFlagById(QE_FLAG_WARNING);
    EXPECT_NE(list, nullptr);
    EXPECT_EQ(logged(), "") << "refusals are told only in the verbose log";
    qeGFdeleteQeCustomActionPanelList(list);
}

TEST_F(ActionPanels, ADefinitionFileByUrlParsesTheSameFromUtf8) {
    EnvGuard japanese("LC_ALL", "ja_JP.UTF-8"); // the Shift-JIS code page
    FakeFetcher fetch(::testing::TempDir());
    // "Konnichiwa" in Japanese, and the built-in gestures after it.
    fetch.served["http://host/panel.txt"] =
        "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF,zezezaroruv:Hello,,,;\n"
        "Wao!,zezezaroruv:Wao,,Wao,;\n";
    QeCustomActionPanelList *list = read({"panel.txt", "missing.txt"});
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->entry, nullptr);
    auto all = items(panels(list)[0]);
    ASSERT_EQ(all.size(), 2u);
    // Five characters of three bytes each in UTF-8 become five of two bytes each. The event value
    // defaults to the name after this conversion, so both hold the same Shift-JIS bytes.
    EXPECT_STREQ(all[0]->name, "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD") << "in Shift-JIS";
    EXPECT_STREQ(all[0]->eventValue, all[0]->name);
    EXPECT_STREQ(all[1]->eventValue, "Wao");
    EXPECT_NE(logged().find("missing.txt"), std::string::npos) << logged();
    qeGFdeleteQeCustomActionPanelList(list);
}

TEST_F(ActionPanels, TheSceneObjectsReadAndDeleteThroughTheRegisteredFunctions) {
    qeGFregisterActionPanels();
    qeGFaddMFString(&action, qeStrdup(qePFdefaultActionPanel));
    void *list = nullptr;
    // The seam passes the list as a plain void pointer, so the cast back to the list type below is
    // valid only because the registered function made it.
    ASSERT_EQ(qeObjSeam().createCustomActionPanelList(&list, &action, w.world.ownUrlHash, 7), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(panels(static_cast<QeCustomActionPanelList *>(list)).size(), 1u);
    qeObjSeam().deleteCustomActionPanelList(list);
    // The registration is global and would outlast this test.
    qeSetObjSeam(nullptr);
}

} // namespace
