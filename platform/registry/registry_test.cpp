// Tests of the key store file.
#include "registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exactly as they lie on disk. A file that cannot be opened gives "",
// the same as an empty one.
std::string readFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A store in a fresh temporary folder, removed afterwards.
struct KeyStore : ::testing::Test {
    fs::path dir;
    // The "cfg" folder does not exist when a test starts, so the first write has to create it.
    // Tests that plant a store file of their own make the folder first.
    fs::path store;
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array, not a pointer to
        // a literal.
        char pattern[] = "/tmp/qe_registry_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        store = dir / "cfg" / "registry";
        qeRegSetStorePath(store.c_str());
    }
    void TearDown() override {
        // The store path outlives the fixture, so it goes back to the default before the folder is
        // deleted. The in-memory mode is not reset here: a test that turns it on has to turn it
        // off itself.
        qeRegSetStorePath(nullptr);
        fs::remove_all(dir);
    }
    // The length is passed because the data holds zero bytes: bytes("ok\0", 3) gives three bytes,
    // where a C string would end after two.
    std::vector<unsigned char> bytes(const char *s, size_t n) {
        return std::vector<unsigned char>(s, s + n);
    }
};

const char *const kKey = "Software\\Dazu\\Vereze Rerudez\\Preference";

TEST_F(KeyStore, TypedValuesSurviveTheFileWithTheirFullSize) {
    EXPECT_EQ(qeRegKeyExists(kKey), 0);
    ASSERT_EQ(qeRegCreateKey(kKey), 0);
    EXPECT_EQ(qeRegKeyExists(kKey), 1);
    ASSERT_EQ(qeRegSetValue(kKey, "Verbose", REG_SZ, "no\0\0", 4), 0);
    // Zeros in the middle and a byte above 0x7F show that the data is neither cut at a zero nor
    // altered on its way through the hex text.
    const unsigned char raw[4] = {0x32, 0, 0, 0xFF};
    ASSERT_EQ(qeRegSetValue(kKey, "VoiceFactor", REG_BINARY, raw, 4), 0);
    ASSERT_EQ(qeRegSetValue(kKey, "Verbose", REG_SZ, "yes\0", 4), 0); // replaced, not added

    QeRegValue v;
    ASSERT_EQ(qeRegQueryValue(kKey, "Verbose", &v), 0);
    EXPECT_EQ(v.type, REG_SZ);
    EXPECT_EQ(v.data, bytes("yes\0", 4));
    ASSERT_EQ(qeRegQueryValue(kKey, "VoiceFactor", &v), 0);
    EXPECT_EQ(v.type, REG_BINARY);
    EXPECT_EQ(v.data, std::vector<unsigned char>(raw, raw + 4));

    EXPECT_EQ(qeRegQueryValue(kKey, "Missing", &v), -1);
    EXPECT_EQ(qeRegQueryValue("Software\\Other", "Verbose", &v), -1);
    EXPECT_EQ(qeRegSetValue("Software\\Other", "x", REG_SZ, "a", 1), -1); // key not created
    // The folder is made private, and the rename left no temporary file.
    EXPECT_EQ(fs::status(store.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    int files = 0;
    for ([[maybe_unused]] auto &e : fs::directory_iterator(store.parent_path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(KeyStore, DefaultFileIsUnderTheXdgConfigFolder) {
    // Holds a copy of the text, since setenv may invalidate the pointer getenv returned. The
    // optional tells an unset variable from an empty one, so that the end of the test can restore
    // either.
    std::optional<std::string> saved;
    if (const char *x = std::getenv("XDG_CONFIG_HOME")) saved = x;
    qeRegSetStorePath(nullptr);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    EXPECT_EQ(qeRegStorePath(), (dir / "vereze-rerudez" / "registry").string());
    EXPECT_EQ(qeRegCreateKey(kKey), 0);
    EXPECT_TRUE(fs::exists(dir / "vereze-rerudez" / "registry"));
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1); // not absolute: ignored, as XDG says
    // Checks that the path ends in this 32-character suffix. For
    // "/home/u/.config/vereze-rerudez/registry", 39 characters long, rfind gives 7 and 39 - 32 is
    // 7. An empty path fails, because rfind then gives npos and the subtraction wraps to another
    // number.
    EXPECT_EQ(qeRegStorePath().rfind("/.config/vereze-rerudez/registry"),
              qeRegStorePath().size() - std::string("/.config/vereze-rerudez/registry").size());
    if (saved)
        setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(KeyStore, OddNamesRoundTripThroughTheTextFormat) {
    const char *key = "Soft[ware]\\100%\\tab\there";
    const char *name = "[line\nfeed\r%41";
    ASSERT_EQ(qeRegCreateKey(key), 0);
    ASSERT_EQ(qeRegSetValue(key, name, REG_SZ, "", 0), 0);
    ASSERT_EQ(qeRegCreateKey("other"), 0);
    // Starts with a wrong type and one byte, so the checks below fail unless the query overwrites
    // both, even for a value with no data.
    QeRegValue v{9, {1}};
    ASSERT_EQ(qeRegQueryValue(key, name, &v), 0);
    EXPECT_EQ(v.type, REG_SZ);
    EXPECT_TRUE(v.data.empty());
    // "%41" would read back as "A" if the percent sign were stored unescaped. Finding nothing
    // under that name shows it stayed three characters.
    EXPECT_EQ(qeRegQueryValue(key, "[line\nfeed\rA", &v), -1);
}

TEST_F(KeyStore, DamagedStoreIsReadButNeverOverwritten) {
    fs::create_directories(store.parent_path());
    // One good value, then three lines the store cannot read: one without tabs, one whose data is
    // not hex, and a key without its closing bracket.
    const std::string text = "[A]\nkept\t1\t6F6B00\nthis line is not ours\nbad\t1\tXYZ\n[B\n";
    std::ofstream(store, std::ios::binary) << text;
    QeRegValue v;
    ASSERT_EQ(qeRegQueryValue("A", "kept", &v), 0);
    EXPECT_EQ(v.data, bytes("ok\0", 3));
    EXPECT_EQ(qeRegQueryValue("A", "bad", &v), -1);
    EXPECT_EQ(qeRegSetValue("A", "new", REG_SZ, "x", 1), -1);
    EXPECT_EQ(qeRegCreateKey("C"), -1);
    EXPECT_EQ(readFile(store), text);
}

// A checking tool reads the user's store and changes it in memory only.
TEST_F(KeyStore, AStoreKeptInMemoryIsReadAndNeverWritten) {
    fs::create_directories(store.parent_path());
    const std::string text = "[A]\nkept\t1\t6F6B00\n";
    std::ofstream(store, std::ios::binary) << text;
    qeRegKeepInMemory(1);
    QeRegValue v;
    ASSERT_EQ(qeRegQueryValue("A", "kept", &v), 0);
    EXPECT_EQ(v.data, bytes("ok\0", 3));
    ASSERT_EQ(qeRegCreateKey(kKey), 0);
    ASSERT_EQ(qeRegSetValue(kKey, "Verbose", REG_SZ, "yes\0", 4), 0);
    ASSERT_EQ(qeRegSetValue("A", "kept", REG_SZ, "no\0", 3), 0);
    ASSERT_EQ(qeRegQueryValue(kKey, "Verbose", &v), 0);
    EXPECT_EQ(v.data, bytes("yes\0", 4));
    ASSERT_EQ(qeRegQueryValue("A", "kept", &v), 0);
    EXPECT_EQ(v.data, bytes("no\0", 3));
    // The queries above returned the new values, yet the file still holds the old text, so the
    // changes lived in memory alone.
    EXPECT_EQ(readFile(store), text);
    // Back to the file: the changes are gone, and a store that was never
    // there is not made either.
    qeRegKeepInMemory(0);
    ASSERT_EQ(qeRegQueryValue("A", "kept", &v), 0);
    EXPECT_EQ(v.data, bytes("ok\0", 3));
    EXPECT_EQ(qeRegKeyExists(kKey), 0);
    fs::remove_all(store.parent_path());
    qeRegKeepInMemory(1);
    EXPECT_EQ(qeRegCreateKey(kKey), 0);
    qeRegKeepInMemory(0);
    EXPECT_FALSE(fs::exists(store.parent_path()));
}

TEST_F(KeyStore, UnusableFolderFailsInsteadOfWritingElsewhere) {
    std::ofstream(dir / "file") << "x";
    qeRegSetStorePath((dir / "file" / "registry").c_str()); // a file where the folder should be
    EXPECT_EQ(qeRegCreateKey(kKey), -1);
    // The failed creation must not leave the key behind in memory either.
    EXPECT_EQ(qeRegKeyExists(kKey), 0);
}

} // namespace

TEST_F(KeyStore, ValuesAreListedInStoredOrderWithTheLongestNameAndData) {
    QeRegKeyInfo info;
    EXPECT_EQ(qeRegEnumValues(kKey, &info), -1);
    ASSERT_EQ(qeRegCreateKey(kKey), 0);
    ASSERT_EQ(qeRegEnumValues(kKey, &info), 0);
    EXPECT_TRUE(info.values.empty());
    EXPECT_EQ(info.longestData, 0u);
    ASSERT_EQ(qeRegSetValue(kKey, "zeta", REG_SZ, "z\0", 2), 0);
    ASSERT_EQ(qeRegSetValue(kKey, "a", REG_BINARY, "12345", 5), 0);
    ASSERT_EQ(qeRegSetValue(kKey, "zeta", REG_SZ, "zz\0", 3), 0); // replaced in its place
    ASSERT_EQ(qeRegEnumValues(kKey, &info), 0);
    ASSERT_EQ(info.values.size(), 2u);
    EXPECT_EQ(info.values[0].first, "zeta");
    EXPECT_EQ(info.values[0].second.data, bytes("zz\0", 3));
    EXPECT_EQ(info.values[1].first, "a");
    // "zeta" counts as 4, without a terminator. The longest data is the 5 bytes of "a", not the 3
    // that "zeta" holds after its replacement.
    EXPECT_EQ(info.longestName, 4u);
    EXPECT_EQ(info.longestData, 5u);
}
