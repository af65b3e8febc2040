// Tests of the URL cache: naming, resolving, fetching, MFUrlHash values, and
// which files go when the world goes.
#include "frontend_fake.h"
#include "madefile.h"
#include "msgtable.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qehash.h"
#include "tempdir_fake.h"
#include "localfile.h"
#include "urlhash.h"
#include "urlworld_fake.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

int countEntry(void *, void *count) {
    ++*static_cast<int *>(count);
    return 1;
}

// Members are built in this order and destroyed in reverse: fw needs fe to exist, and its
// destructor deletes the cache while the front end, the environment and the folder are still
// there.
struct Cache : ::testing::Test {
    TempDir dir;
    EnvGuard qeHome{"QE_HOME", dir.file("home").c_str()};
    FakeFrontEnd fe;
    FakeWorld fw{fe, "file:///home/u/w.wrl"};
    // A second pointer to the world's cache. Once a test deletes that cache, fw.world.urlHash
    // becomes null but this one dangles.
    QeHash *table = fw.world.urlHash;
    void SetUp() override { qeResetFlags(); }
    // Frees the messages some tests load, so that they do not carry over into the next test.
    void TearDown() override { qeGFfreeMessageTable(); }
    int entries() {
        int n = 0;
        qeForEachHashEntry(fw.world.urlHash, countEntry, &n);
        return n;
    }
    std::string fileUrl(const std::string &path) { return "file://" + path; }
};

TEST_F(Cache, SameRelativeUrlFromTwoFilesOfOneFolderIsOneEntry) {
    QeUrlHash *a = qeNewUrlHashEntry(table, "file:///w/a.wrl", nullptr, 4, QE_URL_NO_BASE);
    QeUrlHash *b = qeNewUrlHashEntry(table, "file:///w/b.wrl", nullptr, 4, QE_URL_NO_BASE);
    QeUrlHash *fromA = qeNewUrlHashEntry(table, "tex/x.jpg", nullptr, 14, a);
    QeUrlHash *fromB = qeNewUrlHashEntry(table, "tex\\x.jpg", nullptr, 14, b);
    ASSERT_NE(fromA, nullptr);
    EXPECT_EQ(fromA, fromB);
    EXPECT_STREQ(qeGetAbsUrlOfUrlHash(fromA), "file:///w/tex/x.jpg");
    // The entry keeps the spelling and the parent of whoever asked first; the second asker, b,
    // leaves no trace in it.
    EXPECT_STREQ(qeGetUrlOfUrlHash(fromA), "tex/x.jpg");
    EXPECT_EQ(qeGetParentOfUrlHash(fromA), a);
    EXPECT_EQ(entries(), 4); // the world's own, a, b and the texture
}

// With no parent given, the world's own URL serves as the base. Its folder is two levels deep, so
// the third ../ of the last case would climb above the root and no entry is made.
TEST_F(Cache, NamedUrlsBecomeAbsolute) {
    struct Case {
        const char *url;
        const char *abs; // null: the entry cannot be made
    } cases[] = {
        {"C:\\w\\x.wrl", "file:///C|/w/x.wrl"},
        {"c:/w/y.wrl", "file:///c|/w/y.wrl"},
        {"dizoza:room", "dizoza:room"}, // another scheme is kept, not made a file
        {"FILE:///tmp/x.wrl", "FILE:///tmp/x.wrl"},
        {"Http://h/x.wrl", "Http://h/x.wrl"},
        {"tex\\a.jpg", "file:///home/u/tex/a.jpg"},
        {"/x.wrl", "file:///x.wrl"},
        {"../../../x.wrl", nullptr},
    };
    for (const Case &c : cases) {
        QeUrlHash *e = qeNewUrlHashEntry(table, c.url, nullptr, 14, nullptr);
        if (c.abs) {
            ASSERT_NE(e, nullptr) << c.url;
            EXPECT_STREQ(e->absUrl, c.abs) << c.url;
            // Falling back on the world's URL as base does not make the world's entry the parent.
            EXPECT_EQ(e->parent, nullptr);
            EXPECT_EQ(qeFindUrlHashEntry(table, c.abs), e);
        } else {
            EXPECT_EQ(e, nullptr) << c.url;
        }
    }
    EXPECT_EQ(qeNewUrlHashEntry(nullptr, "x", nullptr, 14, nullptr), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeNewUrlHashEntry: URL or pHashtable is NULL");
}

// A missing world is treated in two ways: entering a URL logs it and keeps the name unresolved,
// while qeWwwLoadFile makes no entry at all.
TEST_F(Cache, WithoutAWorldThereIsNoBase) {
    fe.instance = nullptr;
    QeUrlHash *e = qeNewUrlHashEntry(table, "x.wrl", nullptr, 14, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->absUrl, "x.wrl");
    EXPECT_EQ(fe.lastLog(), "qeNewUrlHashEntry: world not created.");
    EXPECT_EQ(qeWwwLoadFile("y.wrl", nullptr), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeWwwLoadFileWithWorld: pWorld is null.");
}

TEST_F(Cache, ExistingEntryIsReturnedUntouched) {
    QeUrlHash *first = qeNewUrlHashEntry(table, "a.jpg", "/first", 7, nullptr);
    QeUrlHash *again = qeNewUrlHashEntry(table, "a.jpg", "/second", 0, fw.world.ownUrlHash);
    EXPECT_EQ(again, first);
    EXPECT_STREQ(again->localFilename, "/first");
    EXPECT_EQ(again->mimeType, 7);
    EXPECT_EQ(qeHasLocalFile(again), 1);
    QeUrlHash *www = qeWwwLoadFile("b.wrl", nullptr);
    ASSERT_NE(www, nullptr);
    EXPECT_EQ(www->mimeType, 14);
    EXPECT_EQ(qeHasLocalFile(www), 0);
}

TEST_F(Cache, FirstLocalFileOfAListSkipsMissingOnes) {
    std::string present = writeFile(dir.file("present.wrl"), "x");
    QeUrlHash *missing =
        qeNewUrlHashEntry(table, "missing.wrl", dir.file("gone.wrl").c_str(), 4, nullptr);
    QeUrlHash *there = qeNewUrlHashEntry(table, "present.wrl", present.c_str(), 4, nullptr);
    MFUrlHash list{};
    ASSERT_EQ(qeGFaddMFUrlHash(&list, missing), 0);
    ASSERT_EQ(qeGFaddMFUrlHash(&list, there), 0);
    QeUrlHash *used = nullptr;
    EXPECT_STREQ(qeGetLocalFileOfMFUrlHash(&list, &used), present.c_str());
    EXPECT_EQ(used, there);
    MFUrlHash none{};
    qeGFaddMFUrlHash(&none, missing);
    EXPECT_EQ(qeGetLocalFileOfMFUrlHash(&none, &used), nullptr);
    // When no entry has a file, the out parameter still names the entry that was tried; it is null
    // just for an empty list.
    EXPECT_EQ(used, missing);
    MFUrlHash empty{};
    EXPECT_EQ(qeGetLocalFileOfMFUrlHash(&empty, &used), nullptr);
    EXPECT_EQ(used, nullptr);
    // Clears the lists alone: the entries in them belong to the cache, which the fixture deletes
    // later.
    qeGFclearMFUrlHash(&list);
    qeGFclearMFUrlHash(&none);
}

TEST_F(Cache, ListValuesShareTheCachesEntriesAndTexts) {
    QeMFString urls{};
    for (const char *u : {"a.wrl", "b.jpg", "http://h/c.wav"})
        qeGFaddMFString(&urls, qeStrdup(u));
    MFUrlHash *value = qeGFnewMFUrlHash(0);
    ASSERT_EQ(qeGFsetMFUrlHash(value, &urls, nullptr), 0);
    ASSERT_EQ(value->count, 3);
    for (int i = 0; i < 3; ++i) {
        // Compares the pointers, while the next check compares the text. A value's texts are
        // therefore valid only as long as the cache's entries.
        EXPECT_EQ(value->urls.values[i], value->entries[i]->url); // not copies
        EXPECT_STREQ(value->urls.values[i], urls.values[i]);
    }
    EXPECT_STREQ(value->entries[0]->absUrl, "file:///home/u/a.wrl");
    MFUrlHash copy{};
    ASSERT_EQ(qeGFcopyMFUrlHash(&copy, value), 0);
    ASSERT_EQ(copy.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(copy.urls.values[i], urls.values[i]);
    MFUrlHash empty{};
    EXPECT_EQ(qeGFcopyMFUrlHash(&copy, &empty), 0);
    EXPECT_EQ(copy.count, 3); // an empty source leaves the copy alone
    EXPECT_EQ(qeGFhasUrlMFUrlHash(value), 1);
    EXPECT_EQ(qeGFhasUrlMFUrlHash(&empty), 0);
    QeMFString blank{};
    qeGFaddMFString(&blank, qeStrdup(""));
    // One empty text makes a list that has an element but names no URL.
    ASSERT_EQ(qeGFsetMFUrlHash(&copy, &blank, nullptr), 0);
    EXPECT_EQ(qeGFhasUrlMFUrlHash(&copy), 0);
    qeGFclearMFUrlHash(&copy);
    qeGFdeleteMFUrlHash(value);
    qeGFclearMFString(&urls);
    qeGFclearMFString(&blank);
}

// Each round lets the failing allocation come one later, until the entry is made, so every
// allocation on the way gets its turn to fail. After each failure the cache must count as many
// entries as before.
TEST_F(Cache, OutOfMemoryWhileAddingLeavesNoHalfEntry) {
    int before = entries();
    QeUrlHash *e = nullptr;
    int n = 1;
    for (; !e && n < 20; ++n) {
        qeFailAllocationAfter(n);
        e = qeNewUrlHashEntry(table, "oom.wrl", "/tmp/x", 4, nullptr);
        // Turned off before anything else runs, so that the checks themselves do not run out of
        // memory.
        qeFailAllocationAfter(0);
        if (!e) {
            EXPECT_EQ(entries(), before) << n;
        }
    }
    ASSERT_NE(e, nullptr);
    // The loop also counts up after the round that succeeds: success at the first try would leave
    // n at 2, so more than 2 proves that at least one allocation failed.
    EXPECT_GT(n, 2);
    EXPECT_FALSE(fe.boxes.empty()); // out of memory is a fatal report
}

TEST_F(Cache, FetchingGoesThroughTheFetcherAndIsReportedWhenItFails) {
    std::string wrl = writeFile(dir.file("mine/x.wrl"), "#VRML");
    QeUrlHash *local = qeNewUrlHashEntry(table, fileUrl(wrl).c_str(), nullptr, 14, nullptr);
    EXPECT_STREQ(qeGetLocalFile(local), wrl.c_str());
    // Getting the file replaced the type 14 given on entry by 4. The remote URL below, which could
    // not be fetched, keeps its 14.
    EXPECT_EQ(qeGetMimeType(local), 4);
    QeUrlHash *remote = qeNewUrlHashEntry(table, "http://example.org/y.wrl", nullptr, 14, nullptr);
    EXPECT_EQ(qeGetLocalFile(remote), nullptr); // no fetcher registered
    EXPECT_EQ(fe.lastLog(), "qeGetLocalFile(): NULL");
    EXPECT_EQ(qeGetMimeType(remote), 14);
    EXPECT_EQ(qeGetMimeType(nullptr), 14);
    EXPECT_EQ(fe.lastLog(), "qeGetMimeType: argument pointer to QeUrlHash is null.");

    writeFile(dir.file("home/lib/runtime/tzmsg.txt"), "10 \"Can not open the file '%s'.\"\n");
    ASSERT_EQ(qeGFinitMessageTable(), 0);
    std::string gone = dir.file("mine/gone.wrl");
    QeUrlHash *missing = qeNewUrlHashEntry(table, fileUrl(gone).c_str(), nullptr, 14, nullptr);
    EXPECT_EQ(qeGetLocalFile(missing), nullptr);
    EXPECT_EQ(fe.lastLog(), "Can not open the file '" + gone + "'.");
    // Emptied so that any line found afterwards must come from the second request.
    fe.log.clear();
    EXPECT_EQ(qeGetLocalFile(missing), nullptr); // known now: no second report
    EXPECT_TRUE(fe.log.empty());
}

TEST_F(Cache, DeletingTheWorldRemovesOnlyTheFilesTheSystemMade) {
    FakeFetcher fetcher(dir.file("downloads"));
    fetcher.served["http://example.org/a.wrl"] = "#VRML download";
    std::string userWrl = writeFile(dir.file("mine/user.wrl"), "#VRML mine");
    std::string userGz = writeFile(dir.file("mine/packed.wrl.gz"), gzipOf("#VRML packed"));
    std::string notes = writeFile(dir.file("mine/notes.txt"), "mine");

    QeUrlHash *http = qeWwwLoadFile("http://example.org/a.wrl", nullptr);
    // Copied into a string, because the path is still needed after the cache has been deleted.
    std::string download = qeGetLocalFile(http);
    EXPECT_EQ(readFile(download), "#VRML download");
    EXPECT_EQ(http->mimeType, 4);
    // The local file of a packed URL is the unpacked copy, so two files are involved: the copy
    // goes with the world and the user's .gz stays.
    std::string unpacked = qeGetLocalFile(qeWwwLoadFile(fileUrl(userGz).c_str(), nullptr));
    EXPECT_EQ(readFile(unpacked), "#VRML packed");
    EXPECT_STREQ(qeGetLocalFile(qeWwwLoadFile(fileUrl(userWrl).c_str(), nullptr)), userWrl.c_str());
    // A URL without ':' naming a user's file: no scheme must not mean "a download".
    qeNewUrlHashEntry(table, "notes.txt", notes.c_str(), 13, QE_URL_NO_BASE);

    // Deleted here by hand so that the disk can be inspected. FakeWorld's destructor makes the
    // same call again, then with a null cache.
    qeDeleteWorldUrlHash(&fw.world);
    EXPECT_EQ(fw.world.urlHash, nullptr);
    EXPECT_FALSE(fs::exists(download));
    EXPECT_FALSE(fs::exists(unpacked));
    EXPECT_TRUE(fs::exists(userWrl));
    EXPECT_TRUE(fs::exists(userGz));
    EXPECT_TRUE(fs::exists(notes));
}

// The fetch itself succeeds and writes 1_broken.wrl.gz; it is the unpacking that fails. The empty
// folder shows that the download was removed as well as any partial result.
TEST_F(Cache, FailedPreparationOfADownloadLeavesNothingBehind) {
    FakeFetcher fetcher(dir.file("downloads"));
    fetcher.served["http://example.org/broken.wrl.gz"] = "not gzip";
    QeUrlHash *e = qeWwwLoadFile("http://example.org/broken.wrl.gz", nullptr);
    EXPECT_EQ(qeGetLocalFile(e), nullptr);
    EXPECT_EQ(fetcher.asked.size(), 1u);
    EXPECT_TRUE(fs::is_empty(dir.file("downloads")));
}

// Every shape naming a missing texture asks for it: it is fetched once, and
// the later askers hear at once that it is not there.
// A world's part is a regular file: a device named by a local world is not
// read (it would be read without end), a plain file still is.
TEST_F(Cache, OnlyARegularFileIsALocalFile) {
    writeFile(dir.file("home/lib/runtime/tzmsg.txt"), "10 \"Can not open the file '%s'.\"\n");
    ASSERT_EQ(qeGFinitMessageTable(), 0);
    const std::string plain = writeFile(dir.file("part.wrl"), "#VRML V2.0 utf8\n");
    // These paths exist and can be opened, so a test for existence alone would accept them.
    for (const char *device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
        SCOPED_TRACE(device);
        QeUrlHash *e = qeWwwLoadFile(fileUrl(device).c_str(), nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(qeGetLocalFile(e), nullptr);
        EXPECT_EQ(fe.lastLog(), std::string("Can not open the file '") + device + "'.");
    }
    // The counterpart: the same road still accepts an ordinary file.
    QeUrlHash *e = qeWwwLoadFile(fileUrl(plain).c_str(), nullptr);
    EXPECT_STREQ(qeGetLocalFile(e), plain.c_str());
}

// Nothing is served, so the fetcher fails at the first request. The entry remembers that: six
// requests leave one URL in the fetcher's list.
TEST_F(Cache, AFailedFetchIsNotRepeated) {
    FakeFetcher fetcher(dir.file("downloads"));
    QeUrlHash *e = qeWwwLoadFile("http://example.org/missing.jpg", nullptr);
    for (int shape = 0; shape < 6; ++shape)
        EXPECT_EQ(qeGetLocalFile(e), nullptr);
    EXPECT_EQ(qeGetMimeType(e), 14);
    EXPECT_EQ(fetcher.asked, std::vector<std::string>{"http://example.org/missing.jpg"});
}

// A browser lets only a page from a local file read local files: a file: URL
// named by a world from the network, or by a file on the way to it that came
// from the network, is refused without being opened.
TEST(CachePolicy, OnlyWorldsFromLocalFilesReadLocalFiles) {
    TempDir dir;
    const std::string mine = writeFile(dir.file("mine/secret.wrl"), "#VRML V2.0 utf8\n");
    const std::string url = "file://" + mine;
    struct Case {
        const char *world;  // where the world came from
        const char *parent; // the file that names the URL, null: the world itself
        bool read;          // the user's file is read
    } cases[] = {
        {"file:///home/u/w.wrl", nullptr, true},
        {"file:///home/u/w.wrl", "file:///home/u/inline.wrl", true},
        {"http://example.org/w.wrl", nullptr, false},
        {"https://example.org/w.wrl", nullptr, false},
        {"file:///home/u/w.wrl", "http://example.org/inline.wrl", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.world) + " " + (c.parent ? c.parent : ""));
        FakeFrontEnd fe;
        FakeWorld fw{fe, c.world};
        // Installed so that its empty list can show that a file: URL, read or refused, is never
        // passed on to the fetcher.
        FakeFetcher fetcher(dir.file("downloads"));
        QeUrlHash *parent =
            c.parent ? qeNewUrlHashEntry(fw.world.urlHash, c.parent, nullptr, 14, nullptr)
                     : nullptr;
        // The parent decides as well as the world: in the last case the world is local, but the
        // file naming the URL came over http, which is enough to refuse it.
        QeUrlHash *e = qeNewUrlHashEntry(fw.world.urlHash, url.c_str(), nullptr, 14, parent);
        ASSERT_NE(e, nullptr);
        const char *file = qeGetLocalFile(e);
        EXPECT_EQ(file != nullptr, c.read);
        if (c.read) EXPECT_STREQ(file, mine.c_str());
        // The whole log is searched, as the refusal need not be its last line. It must appear
        // exactly when the file is withheld.
        bool told = false;
        for (const std::string &line : fe.log)
            told = told || line.find("may not read local files") != std::string::npos;
        EXPECT_EQ(told, !c.read);
        EXPECT_TRUE(fetcher.asked.empty());
    }
}

// What lies in a world's folder, and what a shared-world server may name: a
// local file only there, whatever way its URL climbs.
TEST(CachePolicy, AServerNamesLocalFilesOnlyInTheWorldsFolder) {
    // The folder is judged after dots and %2e are resolved: avtwrl/../../x.wrl ends up as
    // /home/u/x.wrl, outside. /home/u/wx/ shares only a prefix with /home/u/w, and the folder's
    // own URL does not count as being inside it. Outside the folder a server may still name http
    // URLs, but no file: URLs.
    struct Case {
        const char *world, *url;
        int inFolder, serverMay;
    } cases[] = {
        {"file:///home/u/w/world.wrl", "file:///home/u/w/person.wrl", 1, 1},
        {"file:///home/u/w/world.wrl", "file:///home/u/w/avtwrl/a.wrl", 1, 1},
        {"file:///home/u/w/world.wrl", "file:///home/u/w/avtwrl/../../x.wrl", 0, 0},
        {"file:///home/u/w/world.wrl", "file:///home/u/w/avtwrl/%2e%2e/%2E%2E/x.wrl", 0, 0},
        {"file:///home/u/w/world.wrl", "file:///etc/passwd", 0, 0},
        {"file:///home/u/w/world.wrl", "file:///home/u/wx/a.wrl", 0, 0},
        {"file:///home/u/w/world.wrl", "file:///home/u/w/", 0, 0},
        {"file:///home/u/w/world.wrl", "http://h/person.wrl", 0, 1},
        {"http://h/w/world.wrl", "http://h/w/avtwrl/a.wrl", 1, 1},
        {"http://h/w/world.wrl", "http://h/x.wrl", 0, 1},
        {"http://h/w/world.wrl", "file:///home/u/w/a.wrl", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.world) + " " + c.url);
        FakeFrontEnd fe;
        FakeWorld fw{fe, c.world};
        EXPECT_EQ(qeUrlInWorldFolder(&fw.world, c.url), c.inFolder);
        EXPECT_EQ(qeServerMayName(&fw.world, c.url), c.serverMay);
    }
}

TEST_F(Cache, DeletingOneEntry) {
    std::string made = writeFile(dir.file("made.bmp"), "BMP");
    // The mark is what lets the cache remove the file together with its entry; a user's file,
    // never marked, would stay.
    qeMarkMadeFile(made.c_str());
    qeNewUrlHashEntry(table, "file:///x.bmp", made.c_str(), 0, QE_URL_NO_BASE);
    qeDeleteUrlHashEntry(table, "file:///x.bmp");
    EXPECT_EQ(qeFindUrlHashEntry(table, "file:///x.bmp"), nullptr);
    EXPECT_FALSE(fs::exists(made));
    qeDeleteUrlHashEntry(table, "file:///never.bmp"); // nothing happens
    // A null table or URL is reported and otherwise ignored, each with its own message.
    qeDeleteUrlHashEntry(nullptr, "x");
    EXPECT_EQ(fe.lastLog(), "qeDeleteUrlHashEntry: pHashtable is NULL");
    qeDeleteUrlHashEntry(table, nullptr);
    EXPECT_EQ(fe.lastLog(), "qeDeleteUrlHashEntry: abs_url is NULL");
}

} // namespace
