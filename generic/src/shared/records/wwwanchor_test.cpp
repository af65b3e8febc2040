// wwwanchor_test.cpp: Anchor parameters, copies of records put on objects,
// and fetching without a world.
#include "wwwanchor.h"

#include "objworld_fake.h"
#include "nodefield.h"
#include "objext.h"
#include "tempdir_fake.h"
#include "urlhash.h"
#include "urlworld_fake.h"
#include "qealloc.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each text goes in as a qeStrdup copy, so the list does not depend on the vector after the call.
// The caller has to release it with qeGFclearMFString.
QeMFString strings(const std::vector<std::string> &texts) {
    QeMFString mf{};
    for (const std::string &t : texts)
        qeGFaddMFString(&mf, qeStrdup(t.c_str()));
    return mf;
}

} // namespace

// Runs one lookup of "target" per row on a fresh record. In "target\t=\tx y" the tabs around '='
// are dropped but the blank inside the value stays, giving "x y". "targets=x" and "targ" fail
// because the whole key must match, and "target = " fails because blanks alone do not make a
// value.
TEST(AnchorParameter, KeyMatchesWithoutCaseAndWithBlanksButNeedsAValue) {
    struct Case {
        const char *param;
        const char *value; // null: no match
    } cases[] = {
        {"target = _top", "_top"}, {"TARGET=frame1", "frame1"}, {"target\t=\tx y", "x y"},
        {"targets=x", nullptr},    {"target=", nullptr},        {"target = ", nullptr},
        {"targ", nullptr},
    };
    for (const Case &c : cases) {
        QeWWWAnchor a{};
        // The unrelated "other=1" comes first, so a match also shows that the search goes on past
        // a parameter with another key.
        QeMFString list = strings({"other=1", c.param});
        ASSERT_EQ(qeGFsetParameterQeWWWAnchor(&a, &list), 0);
        char *out = nullptr;
        // The status is 0 for the rows without a match too; a caller can tell a missing parameter
        // only by the null in out.
        ASSERT_EQ(qeGFgetParameterQeWWWAnchor(&a, "target", &out), 0);
        if (c.value)
            EXPECT_STREQ(out, c.value) << c.param;
        else
            EXPECT_EQ(out, nullptr) << c.param;
        qeFree(out);
        qeGFclearMFString(&list);
        qeGFclearQeWWWAnchor(&a);
    }
}

TEST(AnchorRecord, ObjectGetsItsOwnCopiesAndTheCallerKeepsNothingShared) {
    FakeObjWorld w;
    qeRegisterWWWRecords();
    QeObj *obj = w.add(qeGEvrmlAnchor);
    QeWWWAnchor a{};
    qeGFsetDescriptionQeWWWAnchor(&a, "door");
    QeMFString params = strings({"target=_top"});
    qeGFsetParameterQeWWWAnchor(&a, &params);
    QeMFString urls = strings({"a.wrl"});
    // Copying the list straight into the record, instead of calling qeGFsetUrlQeWWWAnchor, gives
    // it a URL without entering anything in a URL cache, which this test has not set up.
    qeGFcopyMFString(&a.url, &urls);
    ASSERT_EQ(qeGFsetQeWWWAnchorInQeObjExtension(obj, &a), 0);
    QeWWWAnchor *held = nullptr;
    ASSERT_EQ(qeGFgetQeWWWAnchorInQeObjExtension(obj, &held), 0);
    EXPECT_STREQ(held->description, "door");
    // The description and the parameters move to the object's record and leave the caller's empty,
    // whereas the URL list is duplicated. That is why the lines below compare the two url.values
    // pointers.
    EXPECT_EQ(a.description, nullptr);
    EXPECT_EQ(a.parameter.count, 0);
    EXPECT_NE(held->url.values, a.url.values);
    qeGFclearQeWWWAnchor(&a); // the object's record stays whole
    EXPECT_STREQ(held->url.values[0], "a.wrl");
    // The record took its own copy of the parameters, so this list still belongs to the test even
    // though a.parameter was handed over.
    qeGFclearMFString(&params);
    qeGFclearMFString(&urls);
}

TEST(AnchorRecord, SetUrlStoresACopyOfTheCallersText) {
    FakeObjWorld w;
    // qeGFsetUrlQeWWWAnchor has no world parameter, so the world is made current beforehand.
    qeSetCurrentWorld(&w.world);
    QeWWWAnchor a{};
    std::string url = "http://example.invalid/x.wrl";
    qeGFsetUrlQeWWWAnchor(&a, url.c_str(), nullptr);
    ASSERT_EQ(a.url.count, 1);
    EXPECT_NE(a.url.values[0], url.c_str());
    // Changes the caller's string after the call; a record that had kept the pointer instead of a
    // copy would no longer show the first URL.
    url.assign("changed");
    EXPECT_STREQ(a.url.values[0], "http://example.invalid/x.wrl");
    // An empty text is stored as null, so readers of the description have one form of "none" to
    // check for.
    qeGFsetDescriptionQeWWWAnchor(&a, "");
    EXPECT_EQ(a.description, nullptr);
    qeGFclearQeWWWAnchor(&a);
}

TEST(WwwLoad, NoWorldIsReportedAndGivesNull) {
    FakeObjWorld w;
    EXPECT_EQ(qeWwwLoadFileWithWorld("a.wrl", nullptr, nullptr), nullptr);
    EXPECT_TRUE(w.logged("qeWwwLoadFileWithWorld: pWorld is null."));
}

namespace {

// An object world with a URL cache whose own file is http://h.invalid/w/world.wrl,
// and an Anchor and an Inline object with their records registered.
struct WWWObjects : ::testing::Test {
    FakeObjWorld w;
    QeObj *anchor = nullptr;
    QeObj *inl = nullptr;
    void SetUp() override {
        // Registration comes first because the tests reach the Anchor's setter and getter through
        // the node field table, and because it ties the freeing of both kinds of record to their
        // objects.
        qeRegisterWWWRecords();
        qeNewUrlHash(QE_URL_HASH_SIZE, &w.world.urlHash);
        w.world.self = &w.world;
        w.world.ownUrlHash = qeNewUrlHashEntry(w.world.urlHash, "http://h.invalid/w/world.wrl",
                                               nullptr, 4, QE_URL_NO_BASE);
        anchor = w.add(qeGEvrmlAnchor);
        inl = w.add(qeGEvrmlInline);
        // Both objects start with empty records, so a test begins with no URL, no entry and no
        // description unless it sets them.
        QeWWWAnchor a{};
        ASSERT_EQ(qeGFsetQeWWWAnchorInQeObjExtension(anchor, &a), 0);
        QeWWWInline i{};
        ASSERT_EQ(qeGFsetQeWWWInlineInQeObjExtension(inl, &i), 0);
    }
    // GoogleTest calls this before the fixture's members are destroyed, so the world in w still
    // exists while its cache is deleted.
    void TearDown() override { qeDeleteWorldUrlHash(&w.world); }
    // Returns the record held by the object, not a copy, so what a test sets through it changes
    // the object itself. The result is null when the lookup fails.
    QeWWWAnchor *anchorRecord() {
        QeWWWAnchor *a = nullptr;
        qeGFgetQeWWWAnchorInQeObjExtension(anchor, &a);
        return a;
    }
    // Goes through the general field setter and clears its list straight after, so later checks on
    // the record also show that it kept copies.
    int setUrls(const std::vector<std::string> &texts) {
        QeMFString urls = strings(texts);
        int status = qeGFsetNodeField(&anchor->node, nullptr, qeGEfieldUrl, qeGEmfString, &urls);
        qeGFclearMFString(&urls);
        return status;
    }
    std::string absUrl(QeObj *obj, int kind) {
        const char *out = nullptr;
        return qeGFgetAbsUrlNameOfWWW(obj, kind, &out) == 0 ? out : "(none)";
    }
};

} // namespace

TEST_F(WWWObjects, SettingTheUrlFieldFetchesAgainstTheFolderOfTheUrlItReplaces) {
    // Without a current entry the list is taken but nothing is fetched.
    ASSERT_EQ(setUrls({"first.wrl"}), 0);
    EXPECT_STREQ(anchorRecord()->url.values[0], "first.wrl");
    // With no current entry there is no parent to resolve against, so the texts are stored but no
    // entry is made.
    EXPECT_EQ(anchorRecord()->urlEntry, nullptr);
    EXPECT_EQ(absUrl(anchor, QE_EXT_ANCHOR), "(none)");

    // The anchor came from a file in another folder than the world's.
    QeUrlHash *page = qeNewUrlHashEntry(w.world.urlHash, "http://h.invalid/other/page.wrl", nullptr,
                                        4, QE_URL_NO_BASE);
    // An explicit base takes the place of the world's own file: "sub/a.wrl" against
    // /other/page.wrl gives /other/sub/a.wrl, not a path under /w/.
    ASSERT_EQ(qeGFsetUrlQeWWWAnchor(anchorRecord(), "sub/a.wrl", page), 0);
    EXPECT_EQ(absUrl(anchor, QE_EXT_ANCHOR), "http://h.invalid/other/sub/a.wrl");
    ASSERT_EQ(setUrls({"b.wrl", "c.wrl"}), 0);
    // The new URL is resolved against the parent of the entry it replaces, which is page. So
    // "b.wrl" lands in /other/, neither in /other/sub/ beside the old URL nor in the world's /w/.
    // The second URL, "c.wrl", is stored but does not become the entry.
    EXPECT_EQ(absUrl(anchor, QE_EXT_ANCHOR), "http://h.invalid/other/b.wrl");
    EXPECT_EQ(anchorRecord()->base, page);
    const char *relative = nullptr;
    ASSERT_EQ(qeGFgetRelativeUrlNameOfWWW(anchor, QE_EXT_ANCHOR, &relative), 0);
    EXPECT_STREQ(relative, "b.wrl");
    EXPECT_EQ(anchorRecord()->url.count, 2);

    // An empty list changes nothing.
    EXPECT_EQ(setUrls({}), 0);
    EXPECT_EQ(anchorRecord()->url.count, 2);
    EXPECT_EQ(absUrl(anchor, QE_EXT_ANCHOR), "http://h.invalid/other/b.wrl");
}

TEST_F(WWWObjects, AnchorFieldsTravelThroughTheFieldTable) {
    char door[] = "door";
    // For an SFString the value is the text itself, while an MFString is passed as a pointer to
    // the list, as with params below.
    ASSERT_EQ(qeGFsetNodeField(&anchor->node, nullptr, qeGEfieldDescription, qeGEsfString, door), 0);
    QeMFString params = strings({"target=_top"});
    ASSERT_EQ(qeGFsetNodeField(&anchor->node, nullptr, qeGEfieldParameter, qeGEmfString, &params), 0);
    qeGFclearMFString(&params);

    int type = 0;
    void *value = nullptr;
    ASSERT_EQ(qeGFgetNodeField(&anchor->node, nullptr, qeGEfieldDescription, &type, &value), 0);
    EXPECT_EQ(type, qeGEsfString);
    EXPECT_STREQ(static_cast<const char *>(value), "door");
    const char *description = nullptr;
    ASSERT_EQ(qeGetDescriptionOfWWW(anchor, &description), 0);
    EXPECT_STREQ(description, "door");
    ASSERT_EQ(qeGFgetAnchorField(&anchor->node, qeGEfieldParameter, &type, &value), 0);
    EXPECT_EQ(type, qeGEmfString);
    // The getter hands out the address of the record's own list, so a caller must not clear it and
    // sees later changes to it.
    EXPECT_EQ(value, &anchorRecord()->parameter);
    ASSERT_EQ(qeGFgetAnchorField(&anchor->node, qeGEfieldUrl, &type, &value), 0);
    EXPECT_EQ(value, &anchorRecord()->url);

    // A value of another type is refused rather than read as the wrong record.
    float centre[3] = {};
    EXPECT_EQ(qeGFsetAnchorField(&anchor->node, qeGEfieldUrl, qeGEsfVec3f, centre), -1);
    EXPECT_EQ(anchorRecord()->url.count, 0);
}

// Box and grouping fields are known but refused with -1 both ways. A field that Anchor does not
// have, such as 'on', differs: setting it logs a message yet returns 0, while getting it returns
// -1.
TEST_F(WWWObjects, UnsupportedAnchorFieldsAreReported) {
    struct Case {
        int field;
        int setStatus;
        const char *setLog;
        const char *getLog;
    } cases[] = {
        {qeGEfieldBboxCenter, -1, "qeGFsetAnchorField : changing 'bboxCenter' is not implemented yet.",
         "qeGFgetAnchorField : getting 'bboxCenter' is not implemented yet."},
        {qeGEfieldChildren, -1, "qeGFsetAnchorField : changing 'children' is not implemented yet.",
         "qeGFgetAnchorField : getting 'children' is not implemented yet."},
        {qeGEfieldOn, 0, "qeGFsetAnchorField : invalid field kind (on)",
         "qeGFgetAnchorField : invalid field kind 'on'"},
    };
    float v[3] = {};
    for (const Case &c : cases) {
        EXPECT_EQ(qeGFsetAnchorField(&anchor->node, c.field, qeGEsfVec3f, v), c.setStatus);
        EXPECT_EQ(w.fe.lastLog(), c.setLog);
        int type = 0;
        void *value = nullptr;
        EXPECT_EQ(qeGFgetAnchorField(&anchor->node, c.field, &type, &value), -1);
        EXPECT_EQ(w.fe.lastLog(), c.getLog);
    }
    // An object without an Anchor record.
    int type = 0;
    void *value = nullptr;
    // The Inline object carries a record of kind 9 but none of kind 10, so both calls fail at the
    // lookup.
    EXPECT_EQ(qeGFgetAnchorField(&inl->node, qeGEfieldUrl, &type, &value), -1);
    EXPECT_EQ(qeGFsetAnchorField(&inl->node, qeGEfieldDescription, qeGEsfString, v), -1);
}

TEST_F(WWWObjects, UrlGettersByKind) {
    QeWWWInline *in = nullptr;
    ASSERT_EQ(qeGFgetQeWWWInlineInQeObjExtension(inl, &in), 0);
    // Starts from a non-null pointer that is never dereferenced, so the null checked below must
    // have been written by the getter.
    QeUrlHash *entry = reinterpret_cast<QeUrlHash *>(1);
    ASSERT_EQ(qeGFgetUrlHashOfWWW(inl, QE_EXT_INLINE, &entry), 0);
    EXPECT_EQ(entry, nullptr); // an empty list
    QeMFString urls = strings({"x.wrl", "y.wrl"});
    ASSERT_EQ(qeGFsetUrlQeWWWInline(in, &urls, nullptr), 0);
    qeGFclearMFString(&urls);
    EXPECT_EQ(absUrl(inl, QE_EXT_INLINE), "http://h.invalid/w/x.wrl");

    MFUrlHash *list = nullptr;
    ASSERT_EQ(qeGFgetMFUrlHashOfWWW(inl, QE_EXT_INLINE, &list), 0);
    EXPECT_EQ(list, &in->url);
    // Remembers the length of the log, because the Anchor case has to fail without adding a line,
    // unlike an invalid kind.
    const size_t lines = w.fe.log.size();
    EXPECT_EQ(qeGFgetMFUrlHashOfWWW(anchor, QE_EXT_ANCHOR, &list), -1);
    EXPECT_EQ(w.fe.log.size(), lines); // without a message

    EXPECT_EQ(qeGFgetUrlHashOfWWW(inl, 7, &entry), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFgetUrlHashOfWWW: Invalid QeObjExtensionID.");
    EXPECT_EQ(qeGFgetMFUrlHashOfWWW(inl, 7, &list), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFgetMFUrlHashOfWWW: Invalid QeObjExtensionID.");
    // The kind is valid here, but the Anchor object has no Inline record, so the -1 comes from the
    // lookup.
    EXPECT_EQ(qeGFgetUrlHashOfWWW(anchor, QE_EXT_INLINE, &entry), -1); // no such record
}

TEST_F(WWWObjects, AnInlineObjectGetsAUrlListOfItsOwn) {
    QeObj *obj = w.add(qeGEvrmlInline);
    QeWWWInline given{};
    QeMFString urls = strings({"x.wrl", "y.wrl"});
    ASSERT_EQ(qeGFsetUrlQeWWWInline(&given, &urls, nullptr), 0);
    qeGFclearMFString(&urls);
    ASSERT_EQ(qeGFsetQeWWWInlineInQeObjExtension(obj, &given), 0);
    QeWWWInline *held = nullptr;
    ASSERT_EQ(qeGFgetQeWWWInlineInQeObjExtension(obj, &held), 0);
    // Separate arrays are what allow the given record to be cleared below while the object's list
    // keeps its two entries.
    EXPECT_NE(held->url.entries, given.url.entries);
    qeGFclearQeWWWInline(&given); // the object's list stays whole and is freed once, with it
    ASSERT_EQ(held->url.count, 2);
    EXPECT_EQ(absUrl(obj, QE_EXT_INLINE), "http://h.invalid/w/x.wrl");
}

TEST_F(WWWObjects, LocalNameTriesTheInlineUrlsInOrderAndReportsWhatItCannotHave) {
    TempDir dir;
    FakeFetcher fetcher(dir.path.string());
    // Only b.wrl can be fetched, so the Inline has to fail on a.wrl and go on to its second URL.
    fetcher.served["http://h.invalid/w/b.wrl"] = "#VRML V2.0 utf8\n";
    QeWWWInline *in = nullptr;
    ASSERT_EQ(qeGFgetQeWWWInlineInQeObjExtension(inl, &in), 0);
    const char *name = nullptr;
    QeUrlHash *entry = nullptr;

    // No URL at all: message 9.
    EXPECT_EQ(qeGetLocalNameOfWWW(inl, QE_EXT_INLINE, &name, &entry), -1);
    EXPECT_EQ(w.fe.boxes.size(), 1u);
    EXPECT_EQ(qeGetLocalNameOfWWW(anchor, QE_EXT_ANCHOR, &name, &entry), -1);
    EXPECT_EQ(w.fe.boxes.size(), 2u);

    QeMFString urls = strings({"a.wrl", "b.wrl"});
    ASSERT_EQ(qeGFsetUrlQeWWWInline(in, &urls, nullptr), 0);
    qeGFclearMFString(&urls);
    ASSERT_EQ(qeGetLocalNameOfWWW(inl, QE_EXT_INLINE, &name, &entry), 0);
    EXPECT_EQ(readFile(name), "#VRML V2.0 utf8\n");
    // The entry returned is the one that gave the file, here the second, not the first entry that
    // the other getters report.
    EXPECT_STREQ(qeGetAbsUrlOfUrlHash(entry), "http://h.invalid/w/b.wrl");

    // A file that cannot be fetched: message 10 and -1.
    ASSERT_EQ(qeGFsetUrlQeWWWAnchor(anchorRecord(), "gone.wrl", nullptr), 0);
    // The entry is handed out even though the call fails and name is null; the next step relies on
    // it.
    EXPECT_EQ(qeGetLocalNameOfWWW(anchor, QE_EXT_ANCHOR, &name, &entry), -1);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(w.fe.boxes.size(), 3u);
    // A file known once but gone now: -8 without a box.
    entry->localFilename = qeStrdup(dir.file("vanished.wrl").c_str());
    // The entry now names a local file that was never created in the temporary folder. Having a
    // file name at all turns the result from -1 into -8, and the box count stays at 3.
    EXPECT_EQ(qeGetLocalNameOfWWW(anchor, QE_EXT_ANCHOR, &name, &entry), -8);
    EXPECT_EQ(w.fe.boxes.size(), 3u);

    EXPECT_EQ(qeGetLocalNameOfWWW(anchor, 3, &name, &entry), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGetLocalNameOfWWW: Invalid QeObjExtensionID.");
}
