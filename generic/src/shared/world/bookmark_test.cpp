// bookmark_test.cpp: the bookmark list, its file (layout, escaping, safe
// replacement, reading what it can) and going to a bookmark.
#include "bookmark.h"

#include "camera.h"
#include "objtrans.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "qeflags.h"
#include "tempdir_fake.h"
#include "world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks the bookmark list against real files in a temporary installation folder and against a
// host that records what it is asked. The fixture builds a world with a camera table, places the
// active camera, and lets each test add, read, remove or visit bookmarks. File contents are
// compared byte for byte with texts put together here rather than taken from the code under test,
// so a change of the format shows. Since the list and the host are program-wide, setup reads a
// fresh list and teardown removes both. The scanner has a test of its own without the fixture.
const std::string kHeader =
    "<TITLE>Personal 3D Bookmarks</TITLE>\n<H1>Personal 3D Bookmarks</H1>\n<DL><P>\n";
const std::string kTrailer = "</DL><P>\n";
// Translation (1, 2, 3) and the unturned rotation. The identity reads the same by rows and by
// columns, so the order of the rotation values needs its own test.
const std::string kIdentityAt123 = "1.000000 2.000000 3.000000 1.000000 0.000000 0.000000 "
                                   "0.000000 1.000000 0.000000 0.000000 0.000000 1.000000";

// What going to a bookmark asked of navigation and the front end.
struct HostLog {
    // Holds the order of the calls, which matters when a world has to be left before the next is
    // loaded.
    std::vector<std::string> calls;
    QeSFVec3f position{}, direction{};
    std::string url;
    QeRotateTrans view{};
    // What the fake exitWorld answers; a test sets -1 to act as a world that cannot be left.
    int exitStatus = 0;
} *hostLog = nullptr;

// A world with a camera table (its default camera active), an installation
// folder of its own and a recording host.
struct Bookmarks : ::testing::Test {
    // Has to stay before qeHome, whose initializer reads home.path; members are made in the order
    // they are declared and destroyed in reverse.
    TempDir home;
    EnvGuard qeHome{"QE_HOME", home.path.c_str()};
    FakeObjWorld w;
    HostLog log;
    void SetUp() override {
        // The host's members are plain function pointers and their lambdas capture nothing, so
        // they reach the log through this global.
        hostLog = &log;
        // Comes before qeInitCameraModule, which puts its own hook into the object seam.
        qeSetObjSeam(nullptr);
        qeInitCameraModule();
        qeSetCameraTableToWorld(&w.world);
        // Allocated with qeStrdup because the tests and TearDown release these strings with
        // qeFree.
        w.world.url = qeStrdup("http://x/a.wrl");
        w.world.title = qeStrdup("A");
        QeBookmarkHost host{};
        host.setAutoMove = [](QeObj *, const QeSFVec3f *p, const QeSFVec3f *d) {
            hostLog->calls.push_back("glide");
            // Copied here, since the pointers refer to local variables of qeGoToBookmark.
            hostLog->position = *p;
            hostLog->direction = *d;
        };
        host.exitWorld = [] {
            hostLog->calls.push_back("exit");
            return hostLog->exitStatus;
        };
        host.requestLoadURL = [](const char *url, const QeRotateTrans *view) {
            hostLog->calls.push_back("load");
            hostLog->url = url;
            hostLog->view = *view;
            return 0;
        };
        qeSetBookmarkHost(&host);
        qeReadBookmark(); // no file yet: an empty list, the path known
    }
    void TearDown() override {
        // The list outlives the fixture, so entries left here would still be listed when the next
        // test starts.
        qeDeleteAllBookmarks();
        qeSetBookmarkHost(nullptr);
        qeDeleteWorldCameraTable(&w.world);
        qeFree(w.world.url);
        qeFree(w.world.title);
        // Nulled after the frees so that the fake world does not go with pointers to freed
        // strings.
        w.world.url = w.world.title = nullptr;
        // Last, once the host whose functions write through it has been removed.
        hostLog = nullptr;
    }
    std::string path() const { return home.file("snapshot/landmark.htm"); }
    // Puts the active camera at the frame.
    void placeCamera(const QeRotateTrans &rt) {
        QeObj *camera = qeGetActiveCamera(&w.world);
        setQeObjRT(camera, &rt);
        // The camera's stored world transform is marked stale and its children are invalidated.
        // qeAddBookmark takes its view from the world transform, so it has to follow the new
        // frame.
        camera->obj_flags &= ~uint32_t(QE_OBJ_WRT_VALID);
        invalidateChildWRT(camera);
    }
    static QeRotateTrans at(float x, float y, float z) { return fakeTranslation(x, y, z); }
};

// Puts the texts in as given: an expected title or URL has to be passed in its escaped form.
std::string line(const std::string &url, const std::string &loc, const std::string &title) {
    return "\t<DT><A HREF=\"" + url + "\" LOC=\"" + loc + "\">" + title + "\n";
}

} // namespace

TEST_F(Bookmarks, AnAddedBookmarkIsWrittenAtOnceToTheByte) {
    placeCamera(at(1, 2, 3));
    const char *title = qeAddBookmark(&w.world);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "A");
    EXPECT_EQ(qeGetBookmarkNum(), 1);
    EXPECT_EQ(readFile(path()), kHeader + line("http://x/a.wrl", kIdentityAt123, "A") + kTrailer);
    // The side file has been renamed over the real one, so nothing is left beside it.
    EXPECT_FALSE(fs::exists(path() + ".new"));
}

TEST_F(Bookmarks, ThreeRoundTripToSixDecimalsAndAnUntitledWorldIsUnknown) {
    // Each value has at most six decimals, so writing with "%f" loses no digits beyond float
    // rounding.
    const QeRotateTrans views[3] = {at(1, 2, 3), at(-0.5f, 7.25f, 100), at(0.123456f, 0, -9)};
    qeFree(w.world.title);
    w.world.title = nullptr;
    for (const QeRotateTrans &v : views) {
        placeCamera(v);
        ASSERT_NE(qeAddBookmark(&w.world), nullptr);
    }
    const std::string written = readFile(path());
    // Drops only the list in memory; the file stays and is what the next call reads.
    qeDeleteAllBookmarks();
    ASSERT_NE(qeReadBookmark(), nullptr);
    ASSERT_EQ(qeGetBookmarkNum(), 3);
    for (int i = 0; i < 3; ++i) {
        const QeBookmark *b = qeGetBookmarkEntry(i, nullptr);
        EXPECT_STREQ(b->title, "Unknown World");
        EXPECT_STREQ(b->url, "http://x/a.wrl");
        EXPECT_NEAR(b->view.t.x, views[i].t.x, 1e-6);
        EXPECT_NEAR(b->view.t.y, views[i].t.y, 1e-6);
        EXPECT_NEAR(b->view.t.z, views[i].t.z, 1e-6);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(b->view.r.m[k], views[i].r.m[k], 1e-6);
    }
    // Saving what was just read has to give the same bytes, so reading and saving repeatedly does
    // not make the file drift.
    EXPECT_EQ(qeSaveBookmark(), 0);
    EXPECT_EQ(readFile(path()), written);
}

TEST_F(Bookmarks, TheRotationGoesColumnByColumn) {
    QeRotateTrans rt = at(0, 0, 0);
    // Nine different values, not a true rotation, so that each one can be followed to its place in
    // the file.
    for (int k = 0; k < 9; ++k)
        rt.r.m[k] = float(k + 1) / 10; // rows (.1 .2 .3) (.4 .5 .6) (.7 .8 .9)
    placeCamera(rt);
    ASSERT_NE(qeAddBookmark(&w.world), nullptr);
    // After the three zeros of the translation come m[0], m[3], m[6] as 0.1, 0.4, 0.7: the first
    // column, read downwards.
    EXPECT_NE(readFile(path()).find("LOC=\"0.000000 0.000000 0.000000 0.100000 0.400000 0.700000 "
                                    "0.200000 0.500000 0.800000 0.300000 0.600000 0.900000\""),
              std::string::npos);
}

TEST_F(Bookmarks, ATitleKeepsToItsLineAndAUrlToItsQuotes) {
    qeFree(w.world.title);
    // Each line break turns into one blank, so the return at the end leaves a blank at the end of
    // the title, which also survives the reading.
    w.world.title = qeStrdup("two\nlines\r");
    qeFree(w.world.url);
    w.world.url = qeStrdup("http://x/\"q\".wrl");
    placeCamera(at(1, 2, 3));
    ASSERT_NE(qeAddBookmark(&w.world), nullptr);
    EXPECT_EQ(readFile(path()),
              kHeader + line("http://x/%22q%22.wrl", kIdentityAt123, "two lines ") + kTrailer);
    qeDeleteAllBookmarks();
    qeReadBookmark();
    ASSERT_EQ(qeGetBookmarkNum(), 1);
    EXPECT_STREQ(qeGetBookmarkEntry(0, nullptr)->title, "two lines ");
}

// A world's title is text of the file's HTML: it cannot close its link or
// open an element, and it reads back as it was.
TEST_F(Bookmarks, ATitleIsWrittenAsHtmlTextAndReadsBackAsItWas) {
    // The last part is the literal text "&lt;", written as "&amp;lt;". Decoding it twice would
    // give '<' and fail the comparison at the end.
    const char *title = "</A><script>alert(1)</script> \"Tom & Jerry\" &lt;";
    qeFree(w.world.title);
    w.world.title = qeStrdup(title);
    placeCamera(at(1, 2, 3));
    ASSERT_NE(qeAddBookmark(&w.world), nullptr);
    EXPECT_EQ(readFile(path()),
              kHeader +
                  line("http://x/a.wrl", kIdentityAt123,
                       "&lt;/A&gt;&lt;script&gt;alert(1)&lt;/script&gt; &quot;Tom &amp; "
                       "Jerry&quot; &amp;lt;") +
                  kTrailer);
    qeDeleteAllBookmarks();
    qeReadBookmark();
    ASSERT_EQ(qeGetBookmarkNum(), 1);
    EXPECT_STREQ(qeGetBookmarkEntry(0, nullptr)->title, title);
}

TEST_F(Bookmarks, ReadingKeepsWhatItReadBeforeALineItCannotRead) {
    struct Case {
        const char *name;
        std::string tail; // after two good lines
        int count;        // bookmarks read
    };
    // The '>' in the second title is left raw on purpose, as a file written by something else
    // could have it.
    const std::string good = line("u1", kIdentityAt123, "One") + line("u2", kIdentityAt123, "T>wo");
    // The cases end the reading in different ways: the trailer hides a good third line, a title
    // lacks its line feed, a URL lacks its closing quote, and the file simply stops. Each has to
    // leave the same two bookmarks.
    const Case cases[] = {
        {"trailer ends it", kTrailer + line("u3", kIdentityAt123, "Three"), 2},
        {"no line feed on the last", "\t<DT><A HREF=\"u3\" LOC=\"" + kIdentityAt123 + "\">Three", 2},
        {"a value without its delimiter", "\t<DT><A HREF=\"u3 LOC=1 2\n", 2},
        {"plain end of file", "", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(), kHeader + good + c.tail);
        qeReadBookmark();
        ASSERT_EQ(qeGetBookmarkNum(), c.count);
        EXPECT_STREQ(qeGetBookmarkEntry(0, nullptr)->url, "u1");
        EXPECT_STREQ(qeGetBookmarkEntry(1, nullptr)->title, "wo"); // cut after its last '>'
    }
    // A list read short is not written back at shutdown: the unread lines stay.
    const std::string kept = readFile(path());
    // Returns 0 without writing, because reading leaves the list marked as unchanged.
    EXPECT_EQ(qeSaveChangedBookmarks(), 0);
    EXPECT_EQ(readFile(path()), kept);
}

TEST_F(Bookmarks, AFailedSaveKeepsTheOldFile) {
    placeCamera(at(1, 2, 3));
    ASSERT_NE(qeAddBookmark(&w.world), nullptr);
    const std::string before = readFile(path());
    // The new text cannot be written beside the old file (a folder stands in
    // the way; a read-only folder does the same for a user who is not root).
    fs::create_directories(path() + ".new");
    qeSetFlagById(QE_FLAG_WARNING);
    // Adding succeeds although its save fails; the title shows that the entry is in the list.
    EXPECT_NE(qeAddBookmark(&w.world), nullptr);
    EXPECT_EQ(qeSaveBookmark(), -1);
    EXPECT_TRUE(w.logged("qeSaveBookmark: maybe disk full, " + path()));
    EXPECT_EQ(readFile(path()), before);
    EXPECT_EQ(qeGetBookmarkNum(), 2); // the list is whole; a later save may still write it
    fs::remove(path() + ".new");
    // The failed saves left the list marked as changed, so this call writes once the way is free.
    EXPECT_EQ(qeSaveChangedBookmarks(), 0);
    EXPECT_NE(readFile(path()), before);
}

TEST_F(Bookmarks, RemovingTheOnlyOneEmptiesTheFileAndTheNextReadSaysSo) {
    placeCamera(at(1, 2, 3));
    ASSERT_NE(qeAddBookmark(&w.world), nullptr);
    // One bookmark means index 0 only: 1 is already past the end.
    EXPECT_EQ(qeRemoveBookmark(1), -1);
    EXPECT_EQ(qeRemoveBookmark(-1), -1);
    EXPECT_EQ(qeRemoveBookmark(0), 0);
    EXPECT_EQ(qeGetBookmarkNum(), 0);
    EXPECT_EQ(qeGetBookmarkEntry(0, nullptr), nullptr);
    // An empty list is written with neither header nor trailer.
    EXPECT_EQ(fs::file_size(path()), 0u);
    qeSetFlagById(QE_FLAG_WARNING);
    EXPECT_EQ(qeReadBookmark(), nullptr);
    EXPECT_TRUE(w.logged("qeReadBookmark: " + path() + " file is empty."));
}

TEST_F(Bookmarks, EntriesAndRemovalKeepTheListLinked) {
    // The x value marks each bookmark, so the later checks can tell which ones are left.
    for (float x : {0.f, 1.f, 2.f, 3.f}) {
        placeCamera(at(x, 0, 0));
        qeAddBookmark(&w.world);
    }
    QeBookmark *previous = nullptr;
    QeBookmark *first = qeGetBookmarkEntry(0, &previous);
    EXPECT_EQ(first, previous); // the first is its own previous
    EXPECT_EQ(qeGetBookmarkEntry(4, nullptr), nullptr);
    // From 0, 1, 2, 3 the removals leave 0, 1, 2, then 0, 2, then 2. Together they cover the tail,
    // the middle and the head.
    ASSERT_EQ(qeRemoveBookmark(3), 0); // the last
    ASSERT_EQ(qeRemoveBookmark(1), 0); // a middle one
    ASSERT_EQ(qeRemoveBookmark(0), 0); // the first
    ASSERT_EQ(qeGetBookmarkNum(), 1);
    EXPECT_FLOAT_EQ(qeGetBookmarkEntry(0, nullptr)->view.t.x, 2);
    placeCamera(at(9, 0, 0));
    // Shows that the tail was moved when the last entry went: a stale tail would link the new
    // entry to a freed one.
    qeAddBookmark(&w.world); // appended after the one left
    EXPECT_FLOAT_EQ(qeGetBookmarkEntry(1, &previous)->view.t.x, 9);
    EXPECT_FLOAT_EQ(previous->view.t.x, 2);
}

TEST_F(Bookmarks, ABookmarkNeedsAWorldACameraAndAUrl) {
    qeSetFlagById(QE_FLAG_WARNING);
    EXPECT_EQ(qeAddBookmark(nullptr), nullptr);
    EXPECT_TRUE(w.logged("qeAddBookmark: NULL world"));
    // A world without URL passes the camera check and fails inside qeSetBookmark, so nothing may
    // reach the list.
    qeFree(w.world.url);
    w.world.url = nullptr;
    EXPECT_EQ(qeAddBookmark(&w.world), nullptr);
    EXPECT_TRUE(w.logged("qeSetBookmark: url is NULL"));
    EXPECT_EQ(qeGetBookmarkNum(), 0);
    // A refused bookmark only logs; no box is put up.
    EXPECT_TRUE(w.fe.boxes.empty());
}

TEST_F(Bookmarks, GoingToOneOfThisWorldGlidesThereLookingAlongItsView) {
    placeCamera(at(4, 5, 6));
    ASSERT_NE(qeAddBookmark(&w.world), nullptr);
    // Lives on the stack of this test, so the world's pointer to it is cleared before the test
    // ends.
    QeObj person{};
    w.world.personRoot = &person;
    w.instance.currentWorld = &w.world;
    qeSetCurrentWorld(&w.world);
    EXPECT_EQ(qeGoToBookmark(0), 0);
    w.world.personRoot = nullptr;
    ASSERT_EQ(log.calls, std::vector<std::string>{"glide"});
    EXPECT_FLOAT_EQ(log.position.x, 4);
    EXPECT_FLOAT_EQ(log.position.z, 6);
    EXPECT_FLOAT_EQ(log.direction.z, -1); // an unturned camera looks down -z
    EXPECT_EQ(qeGoToBookmark(1), -1);
}

TEST_F(Bookmarks, GoingToAnotherWorldLeavesThisOneAndLoadsThatOneAtTheView) {
    placeCamera(at(1, 2, 3));
    ASSERT_NE(qeAddBookmark(&w.world), nullptr);
    // Changes the world's URL after bookmarking, so the saved entry now points to another world.
    qeFree(w.world.url);
    w.world.url = qeStrdup("http://x/other.wrl");
    w.instance.currentWorld = &w.world;
    qeSetCurrentWorld(&w.world);
    EXPECT_EQ(qeGoToBookmark(0), 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"exit", "load"}));
    EXPECT_EQ(log.url, "http://x/a.wrl");
    EXPECT_FLOAT_EQ(log.view.t.z, 3);
    // A world that cannot be left is not replaced.
    log.calls.clear();
    log.exitStatus = -1;
    EXPECT_EQ(qeGoToBookmark(0), -1);
    // No "load" follows a failed "exit".
    EXPECT_EQ(log.calls, std::vector<std::string>{"exit"});
}

TEST(BookmarkScan, ValuesRunToTheirDelimiters) {
    float f[3] = {};
    std::string s[2];
    // The first three characters are skipped, "x y" runs to the quote, 1.5 to the blank, 2 to the
    // '>' and "t" to the line feed: four values.
    EXPECT_EQ(qeScanBookmarkLine("<a\"x y\" 1.5 2>t\n", "<a\"%s\" %f %f>%s\n", f, s), 4);
    EXPECT_EQ(s[0], "x y");
    EXPECT_FLOAT_EQ(f[0], 1.5f);
    EXPECT_FLOAT_EQ(f[1], 2);
    EXPECT_EQ(s[1], "t");
    // The first value is read, but the second "%f" ends the pattern and so has no character to
    // stop at.
    EXPECT_EQ(qeScanBookmarkLine("1 2", "%f %f", f, s), -1); // no delimiter after the pattern
    EXPECT_EQ(qeScanBookmarkLine("1 2", "%f %f\n", f, s), -1); // the line ends first
    // An empty line ends the walk before the conversion is looked at, so this is no error but zero
    // values.
    EXPECT_EQ(qeScanBookmarkLine("", "%f", f, s), 0);
}
