// Tests of LHA archives into the URL cache, on archives the tests write: the
// folders numbered from 0, members found under their names (prepared), the
// messages of archives that are none or empty, a broken CRC or an archive
// over the cap leaving nothing, names that would leave the folder, an entry
// named before the extraction, and a downloaded archive deleted.
#include "qeextractlha.h"

#include "decompress.h"
#include "frontend_fake.h"
#include "lhaseam.h"
#include "qeflags.h"
#include "tempdir_fake.h"
#include "tempfile.h"
#include "unlha_fake.h"
#include "urlhash.h"
#include "urlworld_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kGif = std::string("GIF89a") + std::string(10, '\x01');

struct Lha : ::testing::Test {
    TempDir dir;
    std::string home = dir.file("home");
    EnvGuard qeHome{"QE_HOME", home.c_str()};
    FakeFrontEnd fe;
    std::string worldUrl = "file://" + dir.file("w.wrl");
    FakeWorld fw{fe, worldUrl.c_str()};
    FakeConverters conv;
    std::string tmp; // this process's own folder in the installation's "tmp/"
    void SetUp() override {
        ASSERT_EQ(qeMFmakeOwnTempDir(&tmp), 0);
        qeResetFlags();
        qeSetFlagById(QE_FLAG_WARNING);
        qeExtractLhaRestartFolders();
        qeRegisterExtractLha();
    }
    void TearDown() override {
        qeSetExtractLha(nullptr);
        qeSetDecompressLimit(0);
        qeResetFlags();
    }
    std::string archive(const std::string &name, const std::vector<LhaMember> &members) {
        return writeFile(dir.file(name), lhaArchive(members));
    }
    bool logged(const std::string &line) const {
        return std::find(fe.log.begin(), fe.log.end(), line) != fe.log.end();
    }
    // Files below the process's folder of "tmp/", relative to it.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        if (!fs::exists(tmp)) return out;
        for (const auto &e : fs::recursive_directory_iterator(tmp))
            if (!e.is_directory()) out.push_back(fs::relative(e.path(), tmp).string());
        std::sort(out.begin(), out.end());
        return out;
    }
    QeUrlHash *entryOf(const char *url) {
        return qeFindUrlHashEntryOf(fw.world.urlHash, url, nullptr);
    }
};

TEST_F(Lha, ArchivesGoToFoldersFromZeroAndTheirMembersAreFoundByName) {
    archive("tex.lzh", {{"tex/wood.gif", kGif}, {"room.wrl", "#VRML V2.0 utf8\n"}});
    archive("more.lzh", {{"b.wrl", "#VRML V2.0 utf8\n"}});
    // A folder another process holds is skipped.
    fs::create_directories(tmp + "1");
    EXPECT_EQ(qeExtractLha("tex.lzh", nullptr), 0);
    EXPECT_EQ(qeExtractLha("more.lzh", nullptr), 0);
    EXPECT_TRUE(fs::exists(tmp + "0/room.wrl"));
    EXPECT_TRUE(fs::exists(tmp + "2/b.wrl"));

    // The texture was prepared (converted, the GIF given up) and is cached
    // under its name.
    ASSERT_EQ(conv.calls.size(), 1u);
    EXPECT_EQ(conv.calls[0].source, tmp + "0/tex/wood.gif");
    QeUrlHash *wood = entryOf("tex/wood.gif");
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(std::string(qeGetLocalFilenameOfUrlHash(wood)), conv.calls[0].bmp);
    QeUrlHash *room = entryOf("room.wrl");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(std::string(qeGetLocalFile(room)), tmp + "0/room.wrl");
    EXPECT_EQ(room->mimeType, 4);
    EXPECT_TRUE(fe.log.empty()) << fe.lastLog();
}

TEST_F(Lha, AMemberNamedBeforeTheExtractionGetsTheExtractedFile) {
    QeUrlHash *early = qeWwwLoadFile("room.wrl", nullptr);
    ASSERT_NE(early, nullptr);
    EXPECT_FALSE(qeHasLocalFile(early));
    archive("a.lzh", {{"room.wrl", "#VRML V2.0 utf8\n"}});
    EXPECT_EQ(qeExtractLha("a.lzh", nullptr), 0);
    EXPECT_EQ(entryOf("room.wrl"), early);
    EXPECT_EQ(std::string(qeGetLocalFile(early)), tmp + "0/room.wrl");
}

TEST_F(Lha, FailuresAreToldAndLeaveNothing) {
    struct Case {
        const char *what;                // the archive's fault
        std::string bytes;               // its file
        uint64_t cap;                    // the unpacked cap, 0 the default
        std::string message;             // the last line logged (%s: the archive)
    };
    const Case cases[] = {
        {"no archive", "plain text, no archive", 0, "qeExtractLha: invalid LHA file %s"},
        {"an empty archive", std::string(1, '\0'), 0, "qeExtractLha: there is no file in %s"},
        {"a broken CRC", lhaArchive({{"ok.wrl", "fine"}, {"tex/bad.gif", kGif, true}}), 0, "CRC error."},
        {"over the cap", lhaArchive({{"a.wrl", std::string(300, 'a')}, {"sub/b.wrl", std::string(300, 'b')}}),
         400, "lack of disk space."},
    };
    for (const Case &c : cases) {
        fe.log.clear();
        qeSetDecompressLimit(c.cap);
        const std::string file = writeFile(dir.file(std::string(c.what) + ".lzh"), c.bytes);
        EXPECT_EQ(qeExtractLha((std::string(c.what) + ".lzh").c_str(), nullptr), -1) << c.what;
        std::string message = c.message;
        if (size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, file);
        EXPECT_EQ(fe.lastLog(), message) << c.what;
        EXPECT_TRUE(files().empty()) << c.what << ": " << files().front();
    }
    EXPECT_TRUE(conv.calls.empty());
    // A code the table has no row for tells nothing.
    fe.log.clear();
    EXPECT_EQ(qeExtractLhaMessage(0x8004), 0);
    EXPECT_EQ(qeExtractLhaMessage(0x800C), 1);
    EXPECT_EQ(fe.log, std::vector<std::string>{"CRC error."});
}

TEST_F(Lha, NamesThatWouldLeaveTheFolderWriteNothingOutside) {
    archive("esc.lzh", {{"/abs.wrl", "x"}, {"../up.wrl", "y"}, {"ok.wrl", "z"}});
    EXPECT_EQ(qeExtractLha("esc.lzh", nullptr), 0);
    EXPECT_TRUE(logged("qeExtractLha: /abs.wrl would leave the archive's folder; not extracted"))
        << fe.lastLog();
    EXPECT_FALSE(fs::exists("/abs.wrl"));
    EXPECT_FALSE(fs::exists(tmp + "up.wrl"));
    EXPECT_FALSE(fs::exists(dir.file("up.wrl")));
    EXPECT_TRUE(fs::exists(tmp + "0/ok.wrl"));
    EXPECT_EQ(entryOf("/abs.wrl"), nullptr);
}

struct WebLha : Lha {
    FakeFetcher fetcher{dir.file("downloads")};
};

TEST_F(WebLha, ADownloadedArchiveIsDeletedOnceExtracted) {
    qeDeleteWorldUrlHash(&fw.world);
    FakeWorld web{fe, "http://h/w.wrl"};
    fetcher.served["http://h/tex.lzh"] = lhaArchive({{"tex/wood.gif", kGif}});
    EXPECT_EQ(qeExtractLha("tex.lzh", nullptr), 0);
    ASSERT_EQ(fetcher.asked, std::vector<std::string>{"http://h/tex.lzh"});
    EXPECT_TRUE(fs::is_empty(dir.file("downloads")));
    ASSERT_EQ(conv.calls.size(), 1u);
    EXPECT_EQ(conv.calls[0].source, tmp + "0/tex/wood.gif");
    EXPECT_NE(qeFindUrlHashEntryOf(web.world.urlHash, "tex/wood.gif", nullptr), nullptr);
}

} // namespace
