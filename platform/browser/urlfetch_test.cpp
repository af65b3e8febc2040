// Tests of fetching URLs to local files: file URLs, downloads from a loopback
// server, and failures reported as one-line reasons.
#include "httpserver_fake.h"
#include "urlfetch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string readAll(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder of its own under the temporary folder, removed with its files.
struct TempDir {
    std::string path;
    TempDir() {
        std::string t = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                        "/urlfetch-XXXXXX";
        path = mkdtemp(t.data());
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string write(const std::string &name, const std::string &body) {
        std::ofstream(path + "/" + name, std::ios::binary) << body;
        return path + "/" + name;
    }
};

struct Fetch : ::testing::Test {
    static void SetUpTestSuite() { hostFetchGlobalInit(); }
    static void TearDownTestSuite() { hostFetchGlobalTerm(); }
    TempDir dir;
};

TEST_F(Fetch, FileUrlsAreReadWhereTheyLie) {
    std::string file = dir.write("a b%.wrl", "#VRML V2.0 utf8\n");
    std::string escaped = dir.path + "/a%20b%25.wrl";
    for (const std::string &url : {"file://" + escaped, "file://localhost" + escaped,
                                   "file:" + escaped, "FILE://" + escaped + "#Entry"}) {
        HostFetch f = hostFetchUrl(url);
        ASSERT_TRUE(f.ok) << url << ": " << f.error;
        EXPECT_EQ(f.file, file) << url;
        EXPECT_FALSE(f.temporary);
    }
}

TEST_F(Fetch, BadFileUrlsGiveOneLineReasons) {
    struct Case {
        std::string url;    // what is asked for
        std::string reason; // a part of the reason
    } cases[] = {
        {"file://" + dir.path + "/missing.wrl", "No such file or directory"},
        {"file://" + dir.path, "not a regular file"},
        {"file://elsewhere/x.wrl", "other hosts"},
        {"file:relative.wrl", "not an absolute file URL"},
        {"ftp://127.0.0.1/x.wrl", "scheme 'ftp' is not supported"},
        {"x.wrl", "not an absolute URL"},
    };
    for (const Case &c : cases) {
        HostFetch f = hostFetchUrl(c.url);
        EXPECT_FALSE(f.ok) << c.url;
        EXPECT_NE(f.error.find(c.reason), std::string::npos) << c.url << ": " << f.error;
        EXPECT_EQ(f.error.find('\n'), std::string::npos) << c.url;
    }
}

TEST_F(Fetch, HttpIsDownloadedIntoATemporaryFileWithItsExtension) {
    LoopbackHttpServer server(HttpPages{{"/worlds/w.wrl", "#VRML V2.0 utf8\nShape {}\n"}});
    HostFetch f = hostFetchUrl(server.url("/worlds/w.wrl?x=1"));
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_TRUE(f.temporary);
    EXPECT_EQ(f.file.substr(f.file.size() - 4), ".wrl");
    EXPECT_EQ(readAll(f.file), "#VRML V2.0 utf8\nShape {}\n");
    hostRemoveTemporary(f.file);
    EXPECT_NE(access(f.file.c_str(), F_OK), 0);
}

// The download's file ends with the URL's file name, whose every extension
// tells the unpacker and the converters what it holds ("tex.jpg.gz" is a
// packed picture, not a packed world); what the name could do harm with
// (another folder, a blank, a byte of its own) is left out.
TEST_F(Fetch, ADownloadKeepsTheFileNameOfItsUrl) {
    const std::string longName = std::string(200, 'n') + ".jpg.gz";
    LoopbackHttpServer server(HttpPages{{"/t/tex.jpg.gz", "a"},
                                        {"/t/tex_jpg.gz", "b"},
                                        {"/t/a%2F..%2Fb%20c.wrl", "c"},
                                        {"/t/" + longName, "d"},
                                        {"/t/", "e"}});
    const struct {
        std::string path; // asked for
        std::string ends; // the end of the file's name
    } cases[] = {
        {"/t/tex.jpg.gz?size=2#top", "-tex.jpg.gz"},
        {"/t/tex_jpg.gz", "-tex_jpg.gz"},
        {"/t/a%2F..%2Fb%20c.wrl", "-a-2F..-2Fb-20c.wrl"},
        {"/t/" + longName, "-" + longName.substr(longName.size() - 64)},
        {"/t/", ""},
    };
    const std::string folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    for (const auto &c : cases) {
        HostFetch f = hostFetchUrl(server.url(c.path));
        ASSERT_TRUE(f.ok) << c.path << ": " << f.error;
        const std::string name = f.file.substr(f.file.rfind('/') + 1);
        EXPECT_EQ(name.rfind("vrhost-", 0), 0u) << name;
        EXPECT_EQ(name.size(), 13 + c.ends.size()) << name;
        EXPECT_EQ(name.substr(13), c.ends) << c.path;
        EXPECT_EQ(f.file.substr(0, f.file.rfind('/')), folder) << "no other folder";
        hostRemoveTemporary(f.file);
    }
}

TEST_F(Fetch, HttpFailuresLeaveNoFileBehind) {
    LoopbackHttpServer server(HttpPages{});
    for (const std::string &url :
         {server.url("/missing.wrl"),
          "http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/x.wrl"}) {
        HostFetch f = hostFetchUrl(url);
        EXPECT_FALSE(f.ok) << url;
        EXPECT_NE(f.error.find(url), std::string::npos) << f.error;
        EXPECT_TRUE(f.file.empty());
    }
}

// Downloads into the test's own folder, whose files of the host's it counts.
struct TempDownloads : Fetch {
    std::string oldTmp; // TMPDIR as it was
    void SetUp() override {
        const char *t = std::getenv("TMPDIR");
        oldTmp = t ? t : "";
        setenv("TMPDIR", dir.path.c_str(), 1);
    }
    void TearDown() override {
        oldTmp.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", oldTmp.c_str(), 1);
    }
    int files() const {
        int n = 0;
        for (const auto &e : std::filesystem::directory_iterator(dir.path))
            n += e.path().filename().string().rfind("vrhost-", 0) == 0;
        return n;
    }
};

template <class Cond> bool within(double seconds, Cond cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A download that came whole while nobody looked (its stream was ended
// first) goes with its end: only a file handed over stays, for its caller.
TEST_F(TempDownloads, AWholeDownloadNobodyTookGoesWithItsEnd) {
    const std::string body = "#VRML V2.0 utf8\nShape {}\n";
    LoopbackHttpServer server(HttpPages{{"/w.wrl", body}});
    std::string error, data;
    for (bool taken : {false, true}) {
        HostDownload *d = hostStartDownload(server.url("/w.wrl"), &error);
        ASSERT_NE(d, nullptr) << error;
        ASSERT_TRUE(within(10, [&] { return files() == 1; }));
        const std::string file = std::filesystem::directory_iterator(dir.path)->path().string();
        ASSERT_TRUE(within(10, [&] { return readAll(file) == body; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the transfer's end
        HostFetch f;
        if (taken) {
            ASSERT_TRUE(within(10, [&] { return hostTakeDownload(d, &data, &f); }));
        }
        hostEndDownload(d);
        EXPECT_EQ(files(), taken ? 1 : 0) << (taken ? "handed over" : "nobody took it");
        if (taken) hostRemoveTemporary(f.file);
        EXPECT_EQ(files(), 0);
    }
}

// At a signal every file of the host's goes at once: a download under way
// and one that came whole and is kept; one removed before is not looked for.
TEST_F(TempDownloads, AllGoAtOnceDownloadsUnderWayToo) {
    LoopbackHttpServer server(HttpPages{{"/a.wrl", "a"}, {"/b.wrl", "b"}});
    HostFetch kept = hostFetchUrl(server.url("/a.wrl"));
    HostFetch removed = hostFetchUrl(server.url("/b.wrl"));
    ASSERT_TRUE(kept.ok && removed.ok) << kept.error << removed.error;
    hostRemoveTemporary(removed.file);
    SlowHttpServer slow(std::string(20000, '#'), 200, 100);
    std::string error;
    HostDownload *d = hostStartDownload(slow.url("/slow.wrl"), &error);
    ASSERT_NE(d, nullptr) << error;
    ASSERT_TRUE(within(10, [&] { return files() == 2; }));
    hostRemoveTemporariesNow();
    EXPECT_EQ(files(), 0);
    hostEndDownload(d);
    // The records are taken again by the next files, which go as well.
    HostFetch again = hostFetchUrl(server.url("/a.wrl"));
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(readAll(again.file), "a");
    hostRemoveTemporariesNow();
    EXPECT_EQ(files(), 0);
}

TEST(UrlOfArgument, PathsBecomeAbsoluteFileUrls) {
    TempDir dir;
    dir.write("my world#1.wrl", "x");
    std::string error;
    std::string url = hostUrlOfArgument(dir.path + "/./my world#1.wrl", &error);
    EXPECT_EQ(url, "file://" + dir.path + "/my%20world%231.wrl") << error;
    EXPECT_EQ(hostUrlOfArgument("http://h/x.wrl", &error), "http://h/x.wrl");
    EXPECT_EQ(hostUrlOfArgument(dir.path + "/none.wrl", &error), "");
    EXPECT_EQ(error, "cannot open '" + dir.path + "/none.wrl': No such file or directory");
}

TEST(ResolveUrl, RelativeRequestsFollowTheirWorld) {
    struct Case {
        const char *base; // the world's URL
        const char *ref;  // what it asks for
        const char *want; // what is fetched
    } cases[] = {
        {"http://h:8/a/w.wrl", "tex.jpg", "http://h:8/a/tex.jpg"},
        {"http://h:8/a/w.wrl?q=1", "../t.wrl", "http://h:8/t.wrl"},
        // Dot segments go, as a browser takes them out (above the top, the top).
        {"file:///d/fixtures/w.wrl", "../fixtures/anchor.wrl", "file:///d/fixtures/anchor.wrl"},
        {"http://h/a/b/w.wrl", "./c/../../x.wrl?p=../q#../r", "http://h/a/x.wrl?p=../q#../r"},
        {"http://h/a/w.wrl", "../../../x.wrl", "http://h/x.wrl"},
        {"http://h/a/w.wrl", "/e/./f/../g/", "http://h/e/g/"},
        {"http://h/a/b/w.wrl", "..", "http://h/a/"},
        {"http://h:8/a/w.wrl", "/top.wrl", "http://h:8/top.wrl"},
        {"http://h:8/a/w.wrl", "//other/x.wrl", "http://other/x.wrl"},
        {"file:///d/w.wrl", "in.wrl", "file:///d/in.wrl"},
        {"file:///d/w.wrl", "/e/x.wrl", "file:///e/x.wrl"},
        {"file:///d/w.wrl", "http://h/x.wrl", "http://h/x.wrl"},
        {"", "x.wrl", "x.wrl"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hostResolveUrl(c.base, c.ref), c.want) << c.ref;
}

TEST(EscapeFileName, OnlyPercentIsEscaped) {
    EXPECT_EQ(hostEscapeFileName("/tmp/100% a.wrl"), "/tmp/100%25 a.wrl");
}

} // namespace
