// Tests of media kinds, URL schemes, resolution, file names, and the
// preparation of fetched files (unpacking over zlib, image conversion).
#include "decompress.h"
#include "frontend_fake.h"
#include "insttext.h"
#include "madefile.h"
#include "qeflags.h"
#include "qewwwurl.h"
#include "tempdir_fake.h"
#include "tempfile.h"
#include "urlhash.h"
#include "urlworld_fake.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The scan goes from the last '.' leftwards and stops before the first character. "x.wrl.bak"
// tries "bak", then "wrl" and gives 4; "x.wrl.gz" stops at "gz" with 9. ".wrl" has its dot at
// index 0, which is not looked at, and "dir.wrl/file" offers the extension "wrl/file", which
// matches nothing.
TEST(MediaKinds, ByExtensionAndByMimeName) {
    struct Case {
        const char *name;
        int kind;
    } byExtension[] = {
        {"x.WRL", 4},
        {"a.tar.gz", 9},
        {"noext", 14},
        {".wrl", 14},
        {"x.wrl.bak", 4},
        {"x.wrl.gz", 9},
        {"pic.JPE", 7},
        {"a.jpeg", 7},
        {"c.class", 12},
        {"x.", 14},
        {"/home/u/.cache/readme", 14},
        {"dir.wrl/file", 14},
        {"song.Mod", 11},
        {nullptr, 14},
    };
    for (const Case &c : byExtension)
        EXPECT_EQ(qeGetMimeTypeFromExtension(c.name), c.kind) << (c.name ? c.name : "null");

    // The inner lookup compares with case, so "WRL" is unknown here although the outer lookup
    // knows it. "lzh" is in the extension table, but its kind is turned into 14 on purpose; "x.gz"
    // has no second dot to find.
    Case inner[] = {
        {"x.wrl.gz", 4}, {"x.WRL.gz", 14}, {"x.lzh.gz", 14}, {"x.gz", 14}, {"a.txt.gz", 13}};
    for (const Case &c : inner)
        EXPECT_EQ(qeGetInnerMimeType(c.name), c.kind) << c.name;

    // The kind 12 pairs sit at indexes 12 to 14 of the MIME table, so the cursor goes 13, 14, 15.
    // The fourth call finds no further pair and answers null, which ends the loop.
    int cursor = 0;
    std::vector<std::string> names;
    while (const char *n = qeGetMimeNameFromExtension("Main.class", &cursor))
        names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"application/x-java", "application/octet-stream",
                                               "application/java"}));
    // The cursor must go back to 0, or the search would start behind pair 9. The two names of kind
    // 9 are far apart, at indexes 9 and 16: the cursor becomes 10, then 17, where just the end
    // pair is left.
    cursor = 0;
    EXPECT_STREQ(qeGetMimeNameFromExtension("x.gz", &cursor), "application/x-gzip");
    EXPECT_STREQ(qeGetMimeNameFromExtension("x.gz", &cursor), "text/plain");
    EXPECT_EQ(qeGetMimeNameFromExtension("x.gz", &cursor), nullptr);
    // The table has 18 pairs, so 17 is the last cursor accepted; 18 is refused before the name is
    // looked at.
    cursor = 18;
    EXPECT_EQ(qeGetMimeNameFromExtension("x.wrl", &cursor), nullptr);
    // Kind 14 does match the end pair, but that pair's name is null and is passed over.
    EXPECT_EQ(qeGetMimeName("x.unknown"), nullptr);
    EXPECT_STREQ(qeGetMimeName("x.WRL"), "x-world/x-vrml");
    // Two pairs carry "text/plain"; the first one wins, so the answer is 13 and not 9. Unlike
    // extensions, MIME names are compared with case.
    EXPECT_EQ(qeGetMimeTypeFromMimeName("text/plain"), 13);
    EXPECT_EQ(qeGetMimeTypeFromMimeName("application/java"), 12);
    EXPECT_EQ(qeGetMimeTypeFromMimeName("IMAGE/GIF"), 14);
}

// A scheme must match in its whole length, so "fil" and "https" are other schemes (3), not "file"
// and "http". A drive letter reads as a scheme of one letter. Where no valid scheme stands before
// the ':', as in "1a:b", the URL counts as relative (4).
TEST(UrlSchemes, AreComparedWithoutRegardToCase) {
    struct Case {
        const char *url;
        int protocol;
    } cases[] = {
        {"DIZOZA:room", 2},
        {"dizoza:room", 2},
        {"File:///x", 0},
        {"HTTP://h/x", 1},
        {"ftp://h/x", 3},
        {"dir/x.wrl", 4},
        {"C:\\x.wrl", 3},
        {"", 4},
        {nullptr, 4},
        {"fil:x", 3},
        {"https://h", 3},
        // A scheme is a letter, then letters, digits, '+', '-', '.', before the first ':'.
        {"a/http://x/0.jpg", 4},
        {"./x:y", 4},
        {"1a:b", 4},
        {"a b:c", 4},
        {":x", 4},
        {"svn+ssh.v-2:x", 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qeGetUrlProtocol(c.url), c.protocol) << (c.url ? c.url : "null");
}

struct Urls : ::testing::Test {
    FakeFrontEnd fe;
    // Flags set by an earlier test must not decide what gets logged here.
    void SetUp() override { qeResetFlags(); }
};

TEST_F(Urls, ResolutionAgainstABase) {
    const char *drive = "file:///C|/a/b/c.wrl";
    struct Case {
        const char *base, *url;
        const char *expected; // null: fails with the warning
    } cases[] = {
        {drive, "../d.wrl", "file:///C|/a/d.wrl"},
        {drive, "/e.wrl", "file:///C|/e.wrl"},
        {drive, "../../x.wrl", "file:///C|/x.wrl"},
        {drive, "../../../x.wrl", nullptr}, // above the drive
        {drive, "../../../../../../../x.wrl", nullptr},
        {drive, "./f.wrl", "file:///C|/a/b/f.wrl"},
        {drive, "g/./h/../i.wrl", "file:///C|/a/b/g/i.wrl"},
        {"file:///home/u/w.wrl", "/x.wrl", "file:///x.wrl"},
        {"file:///home/u/w.wrl", "tex/a.jpg", "file:///home/u/tex/a.jpg"},
        {"file:///home/u/w.wrl", "../../../x", nullptr},
        {"http://host/a/b/c.wrl", "/x.wrl", "http://host/x.wrl"},
        {"http://host/a/b/c.wrl", "../../x.wrl", "http://host/x.wrl"},
        {"http://host/a/b/c.wrl", "../../../x.wrl", nullptr},
        {"http://host", "x.wrl", "http://host/x.wrl"},
        {"HTTP://host/a/", "b.wrl", "HTTP://host/a/b.wrl"},
        {drive, "dizoza:room/./x", "dizoza:room/x"}, // a scheme: only normalised
        {drive, "http://h/a/../b", "http://h/b"},
        {drive, "http://other/../x", "http://other/../x"}, // the host stays
        {nullptr, "rel/./x.wrl", "rel/./x.wrl"},           // no base: as it is
        {"", "/a/./b", "/a/./b"},
        {"dir/w.wrl", "x.wrl", "dir/x.wrl"},
        {"w.wrl", "x.wrl", nullptr},
        {"dir/w.wrl", "/x.wrl", nullptr}, // no root to keep
        // A query or fragment is data: its "../" and '/' are no path steps.
        {"http://h/a/b/w.wrl", "x.wrl?p=../../q/../r", "http://h/a/b/x.wrl?p=../../q/../r"},
        {"http://h/a/b/w.wrl", "../x.wrl#s/./t/../u", "http://h/a/x.wrl#s/./t/../u"},
        {"http://h/a/w.wrl?from=c/d/e", "x.wrl", "http://h/a/x.wrl"},
        {"http://h/a/w.wrl#c/d", "../x.wrl", "http://h/x.wrl"},
        {drive, "http://h/a/../b?c=/../d", "http://h/b?c=/../d"},
        // A "://" after a path step is part of a relative path.
        {"http://h/w/w.wrl", "a/http://x/0.jpg", "http://h/w/a/http://x/0.jpg"},
        {"file:///home/u/w.wrl", "t/file:///etc/passwd", "file:///home/u/t/file:///etc/passwd"},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so that the last log line checked below can come from this
        // resolution alone.
        fe.log.clear();
        const char *got = qeDdeParseAnchor(c.base, c.url);
        if (c.expected) {
            ASSERT_NE(got, nullptr) << c.url;
            EXPECT_STREQ(got, c.expected) << c.base << " + " << c.url;
        } else {
            EXPECT_EQ(got, nullptr) << c.base << " + " << c.url;
            EXPECT_EQ(fe.lastLog(), std::string("qeDdeParseAnchor: absolute : ") + c.base +
                                        ", relative : " + c.url + "\n");
        }
    }
}

TEST_F(Urls, NormalisingNeverClimbsAboveTheRoot) {
    struct Case {
        const char *url, *expected;
    } cases[] = {
        {"/a/./b/../c", "/a/c"},
        {"/a/b/./././c", "/a/b/c"},
        {"a/../b", "b"},
        {"/../x", "/../x"},
        {"http://h/../x", "http://h/../x"},
        {"http://h/a/b/../../c", "http://h/c"},
        {"file:///C|/a/../../x", "file:///C|/../x"},
        {"x/./y", "x/y"},
    };
    for (const Case &c : cases) {
        std::string s = c.url;
        // The function writes into the string's own buffer, which is enough because the result is
        // at most as long as the input. The string object keeps its old size, so the returned text
        // is compared up to its terminator.
        EXPECT_STREQ(qeNormalizeUrl(s.data()), c.expected) << c.url;
    }
}

// The first result is read after the second resolution: it is still valid because that one ran in
// another instance. A second resolution in the same instance would have replaced it.
TEST_F(Urls, ResultsBelongToTheirInstance) {
    QeInstance a{}, b{};
    fe.instance = &a;
    const char *forA = qeDdeParseAnchor("http://h/x/y.wrl", "a.wrl");
    qeSetCurrentWorldUrl("http://h/world-a.wrl");
    fe.instance = &b;
    EXPECT_EQ(qeGetCurrentWorldUrl(), nullptr);
    const char *forB = qeDdeParseAnchor("http://h/x/y.wrl", "b.wrl");
    EXPECT_STREQ(forA, "http://h/x/a.wrl");
    EXPECT_STREQ(forB, "http://h/x/b.wrl");
    fe.instance = &a;
    EXPECT_STREQ(qeGetCurrentWorldUrl(), "http://h/world-a.wrl");
    // Without a current instance there is nowhere to keep the URL: the setter does nothing and the
    // getter gives null. It also leaves the front end without a pointer to the two local instances
    // when they go out of scope.
    fe.instance = nullptr;
    qeSetCurrentWorldUrl("ignored");
    EXPECT_EQ(qeGetCurrentWorldUrl(), nullptr);
    // The texts are given up while both instances still exist.
    qeForgetInstanceTexts(&a);
    qeForgetInstanceTexts(&b);
}

// An installation folder in a dot folder, a current world and fake converters.
struct Prepare : ::testing::Test {
    // The order of these members matters: home is built from dir, the guard takes its text from
    // home, and the fake world is built on the front end.
    TempDir dir;
    // The leading dot puts a '.' into a folder of each path made under it. A name cut at the first
    // dot of the whole path, and not of the last component, would show up as a wrong folder.
    std::string home = dir.file(".home");
    EnvGuard qeHome{"QE_HOME", home.c_str()};
    FakeFrontEnd fe;
    // The current world's cache is where a transparent GIF's mask is entered; without a current
    // world the mask would be deleted again.
    FakeWorld fw{fe, "file:///w/main.wrl"};
    FakeConverters conv;
    std::string tmp; // this process's own folder in the installation's "tmp/"
    void SetUp() override {
        qeResetFlags();
        // Asked for before the test body, since the tests both count the files in this folder and
        // build expected names by appending to it, so it must end in '/'.
        ASSERT_EQ(qeMFmakeOwnTempDir(&tmp), 0);
        // A reverse search limited to position 0 finds a match at the very start or none: it tests
        // the prefix.
        ASSERT_EQ(tmp.rfind(home + "/tmp/", 0), 0u) << tmp;
    }
    // Size is the room given to the callee, its terminator included. A failure leaves the result
    // empty, because the callee clears the buffer's first byte before it starts.
    int prepare(int deleteFlag, const std::string &file, std::string *out, size_t size = 4096) {
        std::string buffer(size, '\0');
        int status = qePreProcessFile(deleteFlag, file.c_str(), buffer.data(), size);
        *out = buffer.c_str();
        return status;
    }
    int filesIn(const std::string &folder) {
        // Iterating over a folder that does not exist would throw; it counts as holding no files.
        if (!fs::exists(folder)) return 0;
        int n = 0;
        for ([[maybe_unused]] auto &e : fs::directory_iterator(folder))
            ++n;
        return n;
    }
};

TEST_F(Prepare, NamesForConvertedFilesCutTheLastComponentOnly) {
    std::string name;
    ASSERT_NE(qeMakeFilenameFromMime(0, "/x/.cache/pic.jpg", &name, 0), nullptr);
    EXPECT_EQ(name.substr(0, tmp.size()), tmp); // the new name stays in the dot folder
    // Just the last seven characters are compared: a number from the process-wide counter stands
    // before "pic.bmp", and its value depends on the names made earlier.
    EXPECT_EQ(name.substr(name.size() - 7), "pic.bmp");
    std::string second;
    qeMakeFilenameFromMime(0, "/x/.cache/pic.jpg", &second, 0);
    EXPECT_NE(second, name); // numbered
    // With delete flag 1 the source keeps its folder and gets no number. "archive.tar.gz" is cut
    // at its first dot, to "archive" and then ".wrl". The search starts after the component's
    // first character, so ".hidden" survives, and kind 9 has no extension to append.
    struct Case {
        const char *source;
        int kind;
        const char *expected;
    } own[] = {
        {"/x/.cache/pic.jpg", 0, "/x/.cache/pic.bmp"},
        {"/x/.cache/archive.tar.gz", 4, "/x/.cache/archive.wrl"},
        {"/x/.hidden", 0, "/x/.hidden.bmp"},
        {"/x/pic.jpg", 9, "/x/pic"},
        {"/x/Main.java", 12, "/x/Main.class"},
    };
    for (const Case &c : own) {
        ASSERT_NE(qeMakeFilenameFromMime(1, c.source, &name, c.kind), nullptr);
        EXPECT_EQ(name, c.expected) << c.source;
    }
}

// These names carry no number, unlike those of converted images, so they are compared whole. The
// kind fills in just for a name left without an extension: "x.gz" becomes "x.wrl", while "a~b.gz"
// becomes "a.b" although a world was asked for. A path ending in '/' has no base name and gives
// null with a log line.
TEST_F(Prepare, GzipNamesFollowTheOldProgram) {
    struct Case {
        const char *source;
        int kind;
        const char *expected; // in tmp/; null: no name
    } cases[] = {
        {"/d/world_wrl.gz", 4, "world.wrl"},
        {"/d/x.wrl.gz", 4, "x.wrl"},
        {"/d/x.gz", 4, "x.wrl"},
        {"/d/x.GZ", 4, "x.wrl"},
        {"/d/x.wrl", 4, "x.wrl"},
        {"/d/a~b.gz", 4, "a.b"},
        {"/d/noext", 8, "noext.gif"},
        {"/d/", 4, nullptr},
    };
    for (const Case &c : cases) {
        std::string out;
        const char *name = MakeGzipName(0, c.source, &out, c.kind);
        if (c.expected) {
            ASSERT_NE(name, nullptr) << c.source;
            EXPECT_EQ(out, tmp + c.expected) << c.source;
        } else {
            EXPECT_EQ(name, nullptr);
            EXPECT_EQ(fe.lastLog(), "MakeGzipName: invalid filename");
        }
    }
}

// Two steps run here: the download is unpacked to "pic.jpg" in the own folder and deleted, then
// that copy is converted and deleted in turn. Delete flag 1 holds for both, so the BMP takes the
// copy's name and no number.
TEST_F(Prepare, DownloadedGzippedJpegIsUnpackedConvertedAndCleanedUp) {
    std::string gz = writeFile(dir.file("dl/pic.jpg.gz"), gzipOf("JPEGDATA"));
    std::string out;
    ASSERT_EQ(prepare(1, gz, &out), 0);
    ASSERT_EQ(conv.calls.size(), 1u);
    const FakeConversion &call = conv.calls[0];
    EXPECT_EQ(call.source, tmp + "pic.jpg");
    // The fake's record of the contents is needed, as the source is gone once the preparation
    // returns.
    EXPECT_EQ(call.contents, "JPEGDATA");
    EXPECT_EQ(call.mask, "");
    EXPECT_EQ(out, call.bmp);
    EXPECT_EQ(readFile(out), "BMP:JPEGDATA");
    EXPECT_FALSE(fs::exists(gz));          // the download
    EXPECT_FALSE(fs::exists(call.source)); // the unpacked copy
    // The mark is what lets the system delete the file later; files without it are taken for the
    // user's.
    EXPECT_EQ(qeIsMadeFile(out.c_str()), 1);
}

// With delete flag 0 the unpacked copy goes because it is marked as made, not because the caller
// handed it over. The user's file has no such mark and stays.
TEST_F(Prepare, UsersGzippedJpegStaysAndOnlyTheSystemsCopiesGo) {
    std::string gz = writeFile(dir.file("mine/pic.jpg.gz"), gzipOf("JPEGDATA"));
    std::string out;
    ASSERT_EQ(prepare(0, gz, &out), 0);
    EXPECT_TRUE(fs::exists(gz));
    EXPECT_FALSE(fs::exists(conv.calls.at(0).source)); // unpacked only to be converted
    EXPECT_EQ(out.substr(0, tmp.size()), tmp);
    EXPECT_EQ(readFile(out), "BMP:JPEGDATA");
}

TEST_F(Prepare, TransparentGifLeavesAMaskAndACacheEntryToIt) {
    std::string gif = writeFile(dir.file("mine/logo.gif"), "GIF89a");
    conv.transparent = true;
    std::string out;
    ASSERT_EQ(prepare(0, gif, &out), 0);
    std::string mask = out.substr(0, out.size() - 4) + "_@m@_.bmp";
    EXPECT_EQ(conv.calls.at(0).mask, mask);
    EXPECT_EQ(readFile(mask), "MASK");
    EXPECT_TRUE(fs::exists(gif)); // the user's image stays
    // The entry is found under the BMP's name as its URL, and its local file is the mask. It is
    // made without a base, hence the null parent.
    QeUrlHash *e = qeFindUrlHashEntry(fw.world.urlHash, out.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->localFilename, mask.c_str());
    EXPECT_EQ(e->mimeType, 0);
    EXPECT_EQ(e->parent, nullptr);

    conv.transparent = false;
    // The second conversion gets the next number and so another BMP name; the mask and cache entry
    // of the first cannot be mistaken for its own.
    ASSERT_EQ(prepare(0, gif, &out), 0);
    EXPECT_FALSE(fs::exists(out.substr(0, out.size() - 4) + "_@m@_.bmp"));
    EXPECT_EQ(qeFindUrlHashEntry(fw.world.urlHash, out.c_str()), nullptr);
}

TEST_F(Prepare, FailedConversionRemovesItsOutputOnly) {
    std::string jpg = writeFile(dir.file("mine/pic.jpg"), "JPEG");
    conv.fail = true;
    std::string out;
    EXPECT_EQ(prepare(0, jpg, &out), -1);
    EXPECT_FALSE(fs::exists(conv.calls.at(0).bmp));
    EXPECT_TRUE(fs::exists(jpg));
    // An empty file is turned away before the converter is called, so the count of calls stays at
    // 1 even though the fake is still set to fail.
    std::string empty = writeFile(dir.file("mine/empty.jpg"), "");
    EXPECT_EQ(prepare(0, empty, &out), -1);
    EXPECT_EQ(conv.calls.size(), 1u); // never handed to the converter
    EXPECT_TRUE(fs::exists(empty));
}

TEST_F(Prepare, OtherFilesAreUsedAsTheyAre) {
    std::string wrl = writeFile(dir.file("mine/world.wrl"), "#VRML V2.0 utf8\n");
    std::string out;
    ASSERT_EQ(prepare(1, wrl, &out), 0); // even handed over: nothing to do, nothing deleted
    EXPECT_EQ(out, wrl);
    EXPECT_EQ(readFile(wrl), "#VRML V2.0 utf8\n");
    // Gzip data is recognised by its first bytes whatever the name says.
    std::string disguised = writeFile(dir.file("mine/packed.wrl"), gzipOf("#VRML V2.0 utf8\n"));
    // The name gives kind 4, but the first two bytes, 1F 8B, send the file to be unpacked. The
    // copy keeps the name "packed.wrl" in the own folder.
    ASSERT_EQ(prepare(0, disguised, &out), 0);
    EXPECT_EQ(out, tmp + "packed.wrl");
    EXPECT_EQ(readFile(out), "#VRML V2.0 utf8\n");
    EXPECT_TRUE(fs::exists(disguised));
    // Several members unpack as one file, as gzip does.
    std::string members = writeFile(dir.file("mine/two.wrl.gz"), gzipOf("ab") + gzipOf("cd"));
    ASSERT_EQ(prepare(0, members, &out), 0);
    EXPECT_EQ(readFile(out), "abcd");
}

TEST_F(Prepare, BrokenOrHostileGzipFailsCleanly) {
    std::string noise(4096, '\0'); // does not compress: the stream is long enough to damage
    // A fixed seed makes the same bytes on every run, so the damage below hits the same place each
    // time.
    uint32_t seed = 1;
    for (char &ch : noise)
        ch = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    std::string good = gzipOf(noise);
    // Each name ends in ".gz", so each file goes to the unpacker whatever its bytes are. The first
    // case gives its length, 12, because a plain literal would end at its first zero byte. The
    // last overwrites 40 bytes from offset 12 and keeps the total length, so the stream is damaged
    // but not short.
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"pack.gz", std::string("\x1F\x9E\x00\x00\x00\x10packed", 12)},
        {"truncated.wrl.gz", good.substr(0, good.size() / 2)},
        {"plain.wrl.gz", "not gzip at all"},
        {"empty.wrl.gz", ""},
        {"corrupt.wrl.gz", good.substr(0, 12) + std::string(40, '\xFF') + good.substr(52)},
    };
    for (const Case &c : cases) {
        fe.log.clear();
        std::string file = writeFile(dir.file(std::string("in/") + c.name), c.bytes), out;
        // Even with delete flag 1 the source is removed just after a successful unpacking, which
        // the check on the file below relies on.
        EXPECT_EQ(prepare(1, file, &out), -1) << c.name;
        EXPECT_EQ(out, "");
        EXPECT_EQ(filesIn(tmp), 0) << c.name;    // no half-made file left
        EXPECT_TRUE(fs::exists(file)) << c.name; // a failed unpacking deletes nothing
        EXPECT_FALSE(fe.log.empty()) << c.name;
    }
    // The log was cleared in each round, so this looks at the messages of the last case, the
    // corrupt one.
    EXPECT_NE(fe.log.back().find("Decompress() : "), std::string::npos);
}

// Garbage after a whole member that starts as another member would: the
// member is kept, and the rest is left out with a message.
TEST_F(Prepare, GarbageAfterWholeGzipDataIsLeftOut) {
    for (const std::string &tail : {std::string("\x1F\x8B\x08\x00garbage", 11),
                                    std::string("\x1F\x8B", 2) + std::string(100, '\xFF')}) {
        fe.log.clear();
        std::string file =
            writeFile(dir.file("in/tail.wrl.gz"), gzipOf("#VRML V2.0 utf8\n") + tail), out;
        ASSERT_EQ(prepare(0, file, &out), 0);
        EXPECT_EQ(readFile(out), "#VRML V2.0 utf8\n");
        ASSERT_FALSE(fe.log.empty());
        EXPECT_NE(fe.log.back().find("after the gzip data; the rest is left out."),
                  std::string::npos)
            << fe.log.back();
        // The next round unpacks a file of the same name; removing this copy lets both rounds
        // start alike.
        fs::remove(out);
    }
}

TEST_F(Prepare, UnpackedSizeIsCapped) {
    // The call hands back the limit it replaces, which is put back below. The checks in between do
    // not end the test when they fail, so the old limit returns in any case and later tests are
    // not bound to 64 KiB.
    uint64_t before = qeSetDecompressLimit(64 * 1024);
    std::string bomb = writeFile(dir.file("in/bomb.wrl.gz"), gzipOf(std::string(1 << 20, '\0')));
    std::string out;
    EXPECT_EQ(prepare(0, bomb, &out), -1);
    EXPECT_EQ(filesIn(tmp), 0);
    EXPECT_EQ(fe.lastLog(), "Decompress() : unpacked size over the limit : [" + bomb + "]");
    qeSetDecompressLimit(before);
    // The same file now unpacks to its full 1048576 bytes, which shows that the limit alone
    // stopped it before.
    EXPECT_EQ(prepare(0, bomb, &out), 0);
    EXPECT_EQ(fs::file_size(out), 1u << 20);
}

// Both packed files have the base name "world.wrl.gz", so both copies would be called "world.wrl"
// in the own folder.
TEST_F(Prepare, UnpackingNeverOverwritesAFile) {
    std::string a = writeFile(dir.file("a/world.wrl.gz"), gzipOf("first"));
    std::string b = writeFile(dir.file("b/world.wrl.gz"), gzipOf("second"));
    std::string outA, outB;
    ASSERT_EQ(prepare(0, a, &outA), 0);
    ASSERT_EQ(prepare(0, b, &outB), 0);
    EXPECT_NE(outA, outB);
    EXPECT_EQ(readFile(outA), "first");
    EXPECT_EQ(readFile(outB), "second");
    // A packed file lying where its unpacked copy would go is not overwritten.
    std::string inTmp = writeFile(tmp + "inplace.wrl", gzipOf("third"));
    std::string outC;
    ASSERT_EQ(prepare(0, inTmp, &outC), 0);
    EXPECT_NE(outC, inTmp);
    EXPECT_EQ(readFile(outC), "third");
    EXPECT_EQ(readFile(inTmp), gzipOf("third"));
}

TEST_F(Prepare, ResultThatDoesNotFitIsRefusedAndRemoved) {
    std::string gz = writeFile(dir.file("in/long.wrl.gz"), gzipOf("x"));
    std::string out;
    // Eight bytes hold seven characters and the terminator, too few for a path in the own folder.
    // The unpacking itself succeeds; the copy is then deleted because its name cannot be handed
    // back.
    EXPECT_EQ(prepare(0, gz, &out, 8), -1);
    EXPECT_EQ(filesIn(tmp), 0);
}

TEST_F(Prepare, UnpackedImageWithAnOverlongNameGetsMessageSeven) {
    // The two folder names alone take 241 characters; with "/tmp/" and the 44 of the unpacked name
    // the path passes the 255 allowed for an unpacked image. It is split in two so that no single
    // component gets too long for the file system.
    std::string deep = dir.file(std::string(120, 'd') + "/" + std::string(120, 'e'));
    EnvGuard deepHome("QE_HOME", deep.c_str());
    std::string gz = writeFile(dir.file("in/" + std::string(40, 'p') + ".jpg.gz"), gzipOf("J"));
    std::string out;
    EXPECT_EQ(prepare(0, gz, &out), -1);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].caption, "Vereze Rerudez Message");
    // The length is checked between unpacking and conversion, so the converter is not reached.
    EXPECT_TRUE(conv.calls.empty());
    std::string own;
    // The own folder is asked for again because it now lies under the deep installation folder;
    // the fixture's tmp belongs to the former one.
    ASSERT_EQ(qeMFmakeOwnTempDir(&own), 0);
    EXPECT_EQ(filesIn(own), 0);
}

} // namespace
