// mfdir_test.cpp: listing folders and emptying trees without following links.
#include "mfdir.h"

#include "frontend_fake.h"
#include "qeflags.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Exercises the folder lister and the tree removal on real temporary folders. This helper reads a
// whole listing into a set, because the order of entries is up to the file system, and checks on
// the way that each length matches its name. A folder that cannot be opened gives an empty set,
// which no existing folder does here, since "." and ".." are listed too. The removal tests look at
// both the files left behind and the warnings logged.
std::set<std::string> listed(const std::string &folder) {
    std::set<std::string> names;
    QeMFdir *d = qeMFopenDir(folder.c_str());
    if (!d) return names;
    while (QeMFdirEntry *e = qeMFreadDir(d)) {
        EXPECT_EQ(e->length, static_cast<int32_t>(std::string(e->name).size()));
        names.insert(e->name);
    }
    qeMFcloseDir(d);
    return names;
}

} // namespace

TEST(FolderListing, GivesEveryEntryAndListingsRunSideBySide) {
    TempDir dir;
    writeFile(dir.file("a.wrl"), "x");
    writeFile(dir.file("sub/b.wrl"), "y");
    EXPECT_EQ(listed(dir.path.string()), (std::set<std::string>{".", "..", "a.wrl", "sub"}));
    QeMFdir *outer = qeMFopenDir(dir.path.c_str());
    ASSERT_NE(outer, nullptr);
    // Takes one of the four entries, so that the outer listing stands midway while the inner one
    // runs.
    ASSERT_NE(qeMFreadDir(outer), nullptr);
    EXPECT_EQ(listed(dir.file("sub")), (std::set<std::string>{".", "..", "b.wrl"}));
    int rest = 0;
    while (qeMFreadDir(outer))
        ++rest;
    // The other three of ".", "..", "a.wrl" and "sub": the inner listing did not move the outer
    // one.
    EXPECT_EQ(rest, 3);
    qeMFcloseDir(outer);
    EXPECT_EQ(qeMFopenDir(dir.file("missing").c_str()), nullptr);
    qeMFcloseDir(nullptr);
}

// Resetting the flags turns the warning category on, without which the refusals checked below
// would leave no line in the log.
struct TreeRemoval : ::testing::Test {
    FakeFrontEnd fe;
    TempDir dir;
    void SetUp() override { qeResetFlags(); }
};

TEST_F(TreeRemoval, EmptiesNestedFoldersAndKeepsTheFolderItself) {
    // Names sorted so that a sub-folder comes before the files after it in
    // most listings; every entry must go whatever the order.
    writeFile(dir.file("tmp/a/deep/x"), "1");
    writeFile(dir.file("tmp/a/y"), "2");
    writeFile(dir.file("tmp/b"), "3");
    writeFile(dir.file("tmp/c"), "4");
    fs::create_directories(dir.file("tmp/d/empty"));
    // The closing '/' is given on purpose; the call strips it before opening the folder.
    ASSERT_EQ(qeMFremoveDirTree((dir.file("tmp") + "/").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(dir.file("tmp")));
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
}

TEST_F(TreeRemoval, RemovesLinksButNeverWhatTheyPointAt) {
    writeFile(dir.file("keep/precious"), "mine");
    writeFile(dir.file("keep/file"), "mine too");
    fs::create_directories(dir.file("tmp"));
    fs::create_directory_symlink(dir.file("keep"), dir.file("tmp/linkdir"));
    fs::create_symlink(dir.file("keep/file"), dir.file("tmp/linkfile"));
    ASSERT_EQ(qeMFremoveDirTree(dir.file("tmp").c_str()), 0);
    // The links themselves are gone; the checks after this one show that their targets kept their
    // contents.
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
    EXPECT_EQ(readFile(dir.file("keep/precious")), "mine");
    EXPECT_EQ(readFile(dir.file("keep/file")), "mine too");

    // A folder that is itself a link is refused, with or without its closing '/'.
    fs::create_directory_symlink(dir.file("keep"), dir.file("alias"));
    for (std::string given : {dir.file("alias"), dir.file("alias") + "/"}) {
        EXPECT_EQ(qeMFremoveDirTree(given.c_str()), -1) << given;
        // Both spellings log the same path, since the closing '/' is dropped before the open. Left
        // in place, it would have the system follow the link into "keep".
        EXPECT_EQ(fe.lastLog(), "qeMFremoveDirTree : '" + dir.file("alias") + "' is not a folder.");
    }
    EXPECT_EQ(readFile(dir.file("keep/precious")), "mine");
    // Null is treated as an empty path and refused; it does not stand for the current folder as it
    // does in qeMFopenDir.
    EXPECT_EQ(qeMFremoveDirTree(nullptr), -1);
    EXPECT_EQ(qeMFremoveDirTree(dir.file("missing").c_str()), -1);
}

TEST_F(TreeRemoval, ATreeTooDeepIsRefusedWithoutExhaustingTheProcess) {
    std::string path = dir.file("tmp");
    // 140 levels exceed the limit of 128. The first "d" is handled at depth 0, so the 129th meets
    // depth 128 and is refused.
    for (int i = 0; i < 140; ++i)
        path += "/d";
    fs::create_directories(path);
    writeFile(dir.file("tmp/other"), "x");
    EXPECT_EQ(qeMFremoveDirTree(dir.file("tmp").c_str()), -1);
    // The whole log is searched because the refusal is not the last line: each folder above the
    // refused one is then not empty, fails to go and logs its own warning.
    EXPECT_TRUE(std::any_of(fe.log.begin(), fe.log.end(), [](const std::string &line) {
        return line.find("' lies too deep.") != std::string::npos;
    }));
    // A failure in one branch does not stop the removal of its neighbours.
    EXPECT_FALSE(fs::exists(dir.file("tmp/other")));
}
