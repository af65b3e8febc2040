// Tests of the LHA library stand-in on archives written by the tests: the
// entries by ordinal, the check, count and search, extraction into a folder
// with sub-folders, and the failures: a broken CRC, names that would leave
// the folder, the cap on written bytes, and commands it does not take.
#include "unlha.h"
#include "unlha_fake.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh temporary folder: archives are written straight into it and extracted
// into its sub-folder out, so a file that climbed out of out would land beside the archives and
// could be seen.
struct Archives : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array, which then holds
        // the real path.
        char pattern[] = "/tmp/qe_unlha_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directory(dir / "out");
    }
    void TearDown() override {
        // The cap belongs to the process, so one left set would carry over into the next test.
        qeUnlhaSetLimit(0);
        fs::remove_all(dir);
    }
    std::string write(const std::string &name, const std::string &bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    int extract(const std::string &archive) {
        const std::string line = "x -cm \"" + archive + "\" \"" + (dir / "out").string() + "/\"";
        // Starts non-empty so that the check below shows the command itself emptied the buffer.
        char output[10] = "unset";
        const int code = Unlha(nullptr, line.c_str(), output, sizeof output);
        EXPECT_STREQ(output, "");
        return code;
    }
    std::string read(const std::string &name) {
        // A missing file reads as an empty string, so an expected empty content would not prove
        // that the file exists.
        std::ifstream in(dir / "out" / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every file below out, relative.
    std::vector<std::string> extracted() {
        std::vector<std::string> files;
        for (const auto &e : fs::recursive_directory_iterator(dir / "out"))
            if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir / "out").string());
        // Directory iteration has no fixed order; sorting lets the tests compare with a plain
        // list.
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(Archives, MembersAreListedAndExtractedWithTheirFolders) {
    // The GIF data holds a zero byte, so its length of 8 is given; built from the literal alone,
    // the string would stop after GIF89a.
    const std::string a = write("a.lzh", lhaArchive({{"world.wrl", "#VRML V2.0 utf8\n"},
                                                    {"tex/wood.gif", std::string("GIF89a\0\1", 8)},
                                                    {"empty.txt", ""}}));
    // Fetched by ordinal and cast back, the way an importer gets them; the calls further down use
    // the functions by name.
    auto check = reinterpret_cast<QeUnlhaCheckArchiveFn>(qeUnlhaProc(QE_UNLHA_CHECK_ARCHIVE));
    auto count = reinterpret_cast<QeUnlhaGetFileCountFn>(qeUnlhaProc(QE_UNLHA_GET_FILE_COUNT));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check(a.c_str(), 1), 1);
    EXPECT_EQ(count(a.c_str()), 3);
    // No entry has ordinal 2, so the lookup falls through to null.
    EXPECT_EQ(qeUnlhaProc(2), nullptr);

    HARC h = UnlhaOpenArchive(nullptr, a.c_str(), 1);
    ASSERT_NE(h, nullptr);
    INDIVIDUALINFO info;
    // Opening alone starts no search, so asking for the next member is refused until
    // UnlhaFindFirst has run.
    EXPECT_EQ(UnlhaFindNext(h, &info), ERROR_NOT_SEARCH_MODE);
    std::vector<std::string> names;
    for (int r = UnlhaFindFirst(h, "*.*", &info); r == 0; r = UnlhaFindNext(h, &info))
        names.push_back(info.szFileName);
    // Archive order, not sorted: the search walks the members as they were read.
    EXPECT_EQ(names, (std::vector<std::string>{"world.wrl", "tex/wood.gif", "empty.txt"}));
    // A second UnlhaFindFirst on the same handle starts over with its own pattern, although the
    // first search had run to its end.
    EXPECT_EQ(UnlhaFindFirst(h, "*.gif", &info), 0);
    EXPECT_STREQ(info.szFileName, "tex/wood.gif");
    EXPECT_EQ(info.dwOriginalSize, 8u);
    EXPECT_STREQ(info.szMode, "-lh0-");
    EXPECT_EQ(UnlhaFindNext(h, &info), QE_UNLHA_NO_MORE);
    EXPECT_EQ(UnlhaCloseArchive(h), 0);

    EXPECT_EQ(extract(a), 0);
    EXPECT_EQ(extracted(), (std::vector<std::string>{"empty.txt", "tex/wood.gif", "world.wrl"}));
    EXPECT_EQ(read("tex/wood.gif"), std::string("GIF89a\0\1", 8));
    EXPECT_EQ(read("world.wrl"), "#VRML V2.0 utf8\n");
}

TEST_F(Archives, NonArchivesAndEmptyArchivesAreToldApart) {
    // The three files differ only in what the reader can't report: text without a header, the end
    // mark alone, and no bytes at all. Only the end mark counts as an archive.
    const std::string text = write("x.lzh", "not an archive at all, just text");
    const std::string empty = write("e.lzh", std::string(1, '\0'));
    const std::string nothing = write("n.lzh", "");
    EXPECT_EQ(UnlhaCheckArchive(text.c_str(), 1), 0);
    EXPECT_EQ(UnlhaGetFileCount(text.c_str()), -1);
    EXPECT_EQ(UnlhaOpenArchive(nullptr, text.c_str(), 1), nullptr);
    EXPECT_EQ(UnlhaCheckArchive(nothing.c_str(), 1), 0);
    EXPECT_EQ(UnlhaCheckArchive((dir / "missing.lzh").c_str(), 1), 0);
    EXPECT_EQ(UnlhaCheckArchive(empty.c_str(), 1), 1);
    EXPECT_EQ(UnlhaGetFileCount(empty.c_str()), 0);
    HARC h = UnlhaOpenArchive(nullptr, empty.c_str(), 1);
    ASSERT_NE(h, nullptr);
    INDIVIDUALINFO info;
    // An empty archive still opens, and its search ends at once instead of failing.
    EXPECT_EQ(UnlhaFindFirst(h, "*.*", &info), QE_UNLHA_NO_MORE);
    UnlhaCloseArchive(h);
    EXPECT_EQ(UnlhaCloseArchive(nullptr), ERROR_HARC_ISNOT_OPENED);
}

TEST_F(Archives, FailuresStopTheExtractionWithTheirCode) {
    struct Case {
        const char *what;                // the archive's fault
        std::vector<LhaMember> members;  // its members
        uint64_t cap;                    // the cap on written bytes, 0 none
        int code;                        // what the command gives
        std::vector<std::string> left;   // what stays in the folder
    };
    // In the first case bad.txt is written, fails its CRC and is removed, and later.txt is never
    // reached. In the second, a.txt brings the count to 600 and b.txt would make it 1200, over the
    // cap of 1000, so it is refused before its file is made.
    const Case cases[] = {
        {"a broken CRC after a good member",
         {{"good.txt", "good"}, {"bad.txt", "data", true}, {"later.txt", "x"}}, 0, ERROR_FILE_CRC,
         {"good.txt"}},
        {"more than the cap", {{"a.txt", std::string(600, 'a')}, {"b.txt", std::string(600, 'b')}},
         1000, ERROR_DISK_SPACE, {"a.txt"}},
        // The reader drops the climbing parts of a name; an absolute name is refused.
        {"names leaving the folder stay inside or are skipped",
         {{"../escape.txt", "x"}, {"/abs.txt", "y"}, {"sub/../../up.txt", "z"}, {"ok.txt", "ok"}}, 0, 0,
         {"escape.txt", "ok.txt", "up.txt"}},
    };
    for (const Case &c : cases) {
        // Starts each case from an empty folder; files left by the case before would otherwise
        // turn up in the list.
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        qeUnlhaSetLimit(c.cap);
        EXPECT_EQ(extract(write("f.lzh", lhaArchive(c.members))), c.code) << c.what;
        EXPECT_EQ(extracted(), c.left) << c.what;
    }
    // The names in the last case aimed at these places: the folder above out, and the root of the
    // file system.
    EXPECT_FALSE(fs::exists(dir / "escape.txt"));
    EXPECT_FALSE(fs::exists(dir / "up.txt"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
}

TEST_F(Archives, OnlyTheExtractCommandIsTaken) {
    const std::string a = write("a.lzh", lhaArchive({{"w.wrl", "w"}}));
    const std::string out = (dir / "out").string();
    // In turn: another command letter, the -cm switch left out, the folder left out, and an empty
    // line. The null output buffer of size 0 must be accepted as well.
    for (const std::string &line : {"e -cm \"" + a + "\" \"" + out + "/\"", "x \"" + a + "\" \"" + out + "/\"",
                                    "x -cm \"" + a + "\"", std::string()})
        EXPECT_EQ(Unlha(nullptr, line.c_str(), nullptr, 0), ERROR_COMMAND_NAME) << line;
    // The command is well formed here, but its folder does not exist, and extraction makes only
    // the folders below the one it is given.
    EXPECT_EQ(Unlha(nullptr, ("x -cm \"" + a + "\" \"" + out + "/none/\"").c_str(), nullptr, 0),
              ERROR_MAKEDIRECTORY);
    EXPECT_TRUE(extracted().empty());
}

TEST(UnlhaNames, SafeNamesStayInsideTheFolder) {
    // Two dots inside a longer part do not climb, so a..b and ..a have to pass.
    for (const char *ok : {"a.wrl", "tex/wood.gif", "a..b/c", "..a"})
        EXPECT_EQ(qeUnlhaSafeName(ok), 1) << ok;
    // Covers both separators, a climb in the middle of a name, a drive, and .. as the last part,
    // which no separator follows.
    for (const char *bad : {"", "/etc/x", "\\x", "../x", "a/../../x", "a\\..\\x", "C:x", ".."})
        EXPECT_EQ(qeUnlhaSafeName(bad), 0) << bad;
}

} // namespace
