// Tests of the preferences and of the system's key in the key store.
#include "frontend_fake.h"
#include "message.h"
#include "pref.h"
#include "qeflags.h"
#include "qewfreg.h"
#include "registry.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test starts from an empty key store in a temporary folder, works through the preference or
// path functions, and then checks the bytes in the store directly through the registry calls. The
// fixture points the store at that folder and drops loaded values, because a preference read once
// stays in the process whatever the store holds. The first tests cover defaults, changes, cutting
// and failed writes by preference id; the later ones read and write values by path, where the last
// part may be a value or a sub-key.
const char *const kPrefKey = "Software\\Dazu\\Vereze Rerudez\\Preference";
// The registry calls take these full keys, while the qeWFreg functions take only what follows
// "Vereze Rerudez", such as "Install" or "Long".
const char *const kOptionsKey = "Software\\Dazu\\Vereze Rerudez\\Options";

// An empty key store in a temporary folder and freshly unloaded preferences.
struct Prefs : ::testing::Test {
    TempDir dir;
    FakeFrontEnd fe;
    // Built from dir, so dir has to stay declared above it: members are initialised in the order
    // of their declaration.
    std::string store = dir.file("config/registry");
    // Loaded values belong to the process, not to the fixture. Without the reset, a value read by
    // an earlier test would hide what this test puts in its store.
    void SetUp() override {
        qeResetFlags();
        qeRegSetStorePath(store.c_str());
        qeResetPreferences();
    }
    // One test registers the preferences as the verbose source, and that would outlive it, so the
    // source is cleared here along with the store path and the loaded values.
    void TearDown() override {
        qeResetPreferences();
        qeRegSetStorePath(nullptr);
        qeSetVerboseSource(nullptr);
        qeResetFlags();
    }
    // Stores exactly the bytes given, with no terminator added, so a test that wants the zero byte
    // must count it in, as in std::string("yes\0", 4). A failed ASSERT leaves only this helper;
    // the calling test runs on, marked as failed.
    void put(const char *key, const char *name, uint32_t type, const std::string &bytes) {
        ASSERT_EQ(qeRegCreateKey(key), 0);
        ASSERT_EQ(qeRegSetValue(key, name, type, bytes.data(), static_cast<uint32_t>(bytes.size())),
                  0);
    }
    // Gives the value's whole length, zero bytes included, so that padding can be compared too.
    // When the query fails, the type is left as it was.
    std::string stored(const char *key, const char *name, uint32_t *type = nullptr) {
        QeRegValue v{};
        if (qeRegQueryValue(key, name, &v) != 0) return "<missing>";
        if (type) *type = v.type;
        return std::string(v.data.begin(), v.data.end());
    }
};

TEST_F(Prefs, FirstReadOfAnEmptyStoreWritesTheDefaultBack) {
    // Starting at -1 shows that the 0 checked below was really written by the call.
    int32_t verbose = -1;
    EXPECT_EQ(qeGetPreference(QE_PREF_VERBOSE, &verbose), 0);
    EXPECT_EQ(verbose, 0);
    uint32_t type = 0;
    EXPECT_EQ(stored(kPrefKey, "Verbose", &type), std::string("no\0\0", 4)); // full row size
    EXPECT_EQ(type, REG_SZ);
    // Raw bytes go in as REG_BINARY; rows nobody asked for stay out of the store.
    int32_t factor = 0;
    EXPECT_EQ(qeGetPreference(QE_PREF_VOICE_FACTOR, &factor), 0);
    EXPECT_EQ(factor, 50);
    // 50 is 0x32, and the int32_t is stored as it lies in memory, low byte first, which gives 32
    // 00 00 00. The explicit length keeps the string from ending at its first zero.
    EXPECT_EQ(stored(kPrefKey, "VoiceFactor", &type), std::string("\x32\0\0\0", 4));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(stored(kPrefKey, "VoiceFix"), "<missing>");
}

TEST_F(Prefs, UnchangedValueReturnsMinusOneAndWritesNothing) {
    put(kOptionsKey, "Sound", REG_SZ, std::string("yes\0", 4));
    // The whole file is compared, so a write to any other value would show as well.
    std::string before = readFile(store);
    int32_t on = 1;
    EXPECT_EQ(qeSetPreference(QE_PREF_SOUND, &on), -1);
    EXPECT_EQ(readFile(store), before);
    int32_t two = 2; // anything but 1 means "no"
    // The value changes from "yes" to "no", so this call writes and returns the write's result
    // instead of -1.
    EXPECT_EQ(qeSetPreference(QE_PREF_SOUND, &two), 0);
    EXPECT_EQ(stored(kOptionsKey, "Sound"), std::string("no\0\0", 4));
}

TEST_F(Prefs, OnlyLowerCaseYesIsOnAndUnknownIdsFail) {
    put(kOptionsKey, "Texture", REG_SZ, std::string("Yes\0", 4));
    put(kOptionsKey, "LoadTexture", REG_SZ, "yes"); // shorter than the row: still "yes"
    int32_t v = -1;
    EXPECT_EQ(qeGetPreference(QE_PREF_TEXTURE, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(qeGetPreference(QE_PREF_LOAD_TEXTURE, &v), 0);
    EXPECT_EQ(v, 1);
    // 0 and 24 lie just outside the ids 1 to 23, while 4, 9 and 13 are gaps between rows.
    for (uint32_t id : {0u, 4u, 9u, 13u, 24u}) {
        EXPECT_EQ(qeGetPreference(id, &v), -1) << id;
        EXPECT_EQ(qeSetPreference(id, &v), -1) << id;
        EXPECT_EQ(qeGetPreferenceDefault(id), nullptr) << id;
    }
}

TEST_F(Prefs, TextsAreAlwaysTerminatedAndCutToTheRow) {
    // A stored nick name that fills all 32 bytes of its row.
    put(kPrefKey, "NickName", REG_SZ, std::string(32, 'n'));
    // Larger than the row and filled with 'x', so a missing terminator would show up as extra
    // letters in the comparison.
    char nick[64];
    std::memset(nick, 'x', sizeof nick);
    EXPECT_EQ(qeGetPreference(QE_PREF_NICKNAME, nick), 0);
    EXPECT_EQ(std::string(nick), std::string(31, 'n'));

    // 40 letters are cut to 31, and the zero byte fills the row's 32nd place.
    std::string longName(40, 'm');
    EXPECT_EQ(qeSetPreference(QE_PREF_NICKNAME, longName.c_str()), 0);
    EXPECT_EQ(stored(kPrefKey, "NickName"), std::string(31, 'm') + '\0');
    EXPECT_EQ(qeGetPreference(QE_PREF_NICKNAME, nick), 0);
    EXPECT_EQ(std::string(nick), std::string(31, 'm'));
    // A shorter text is stored with its zero padding: no trace of the longer one.
    EXPECT_EQ(qeSetPreference(QE_PREF_NICKNAME, "kai"), 0);
    EXPECT_EQ(stored(kPrefKey, "NickName"), std::string("kai") + std::string(29, '\0'));
}

TEST_F(Prefs, DefaultStaysTheDefaultAfterAChange) {
    EXPECT_STREQ(static_cast<const char *>(qeGetPreferenceDefault(QE_PREF_NICKNAME)), "(nik)");
    EXPECT_EQ(qeSetPreference(QE_PREF_NICKNAME, "kai"), 0);
    EXPECT_STREQ(static_cast<const char *>(qeGetPreferenceDefault(QE_PREF_NICKNAME)), "(nik)");
    // Compares all four bytes, so the padding behind "no" is part of the default as well.
    EXPECT_EQ(std::memcmp(qeGetPreferenceDefault(QE_PREF_WIREFRAME), "no\0\0", 4), 0);
}

TEST_F(Prefs, ALoadedValueIsNotReadAgain) {
    int32_t v = -1;
    // This read loads "no" and writes it back; the "yes" put into the store next goes unseen until
    // the reset.
    ASSERT_EQ(qeGetPreference(QE_PREF_WIREFRAME, &v), 0);
    put(kOptionsKey, "WireFrame", REG_SZ, std::string("yes\0", 4)); // another process
    EXPECT_EQ(qeGetPreference(QE_PREF_WIREFRAME, &v), 0);
    EXPECT_EQ(v, 0);
    qeResetPreferences();
    EXPECT_EQ(qeGetPreference(QE_PREF_WIREFRAME, &v), 0);
    EXPECT_EQ(v, 1);
}

TEST_F(Prefs, StoreThatCannotBeWrittenReportsAndKeepsTheDefault) {
    // An ordinary file stands where the store's folder would have to be, so the store cannot be
    // created below it.
    writeFile(dir.file("blocker"), "a file where the folder should be");
    qeRegSetStorePath(dir.file("blocker/registry").c_str());
    int32_t v = -1;
    EXPECT_EQ(qeGetPreference(QE_PREF_SOUND, &v), -1);
    // The default, 1 for "yes", is handed out although the call reports a failure: -1 does not
    // mean that v was left alone.
    EXPECT_EQ(v, 1);
    EXPECT_EQ(fe.lastLog(), "qeWFregSetValue: CreateKey failure");
    EXPECT_EQ(qeGetPreference(QE_PREF_SOUND, &v), 0); // loaded once, even so
    v = 0;
    // 0 differs from the loaded 1, so the write is attempted, and this -1 comes from its failure
    // and not from an unchanged value.
    EXPECT_EQ(qeSetPreference(QE_PREF_SOUND, &v), -1);
}

TEST_F(Prefs, ValueReadAnyLengthIntoABufferZeroedBehindIt) {
    put("Software\\Dazu\\Vereze Rerudez\\Install", "Directory", REG_SZ, "ab");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // The size given is 4 of the buffer's 8 bytes: "ab" fills two, two are zeroed, and the fifth
    // must still be 'x'.
    EXPECT_EQ(qeWFregGetValue("Install", "Directory", buffer, 4, REG_SZ), 0);
    EXPECT_EQ(std::string(buffer, 5), std::string("ab\0\0x", 5));
    EXPECT_EQ(qeWFregGetValue("Install", "Missing", buffer, 4, REG_SZ), -1);
    EXPECT_EQ(qeWFregGetValue("NoSection", "Directory", buffer, 4, REG_SZ), -1);
}

TEST_F(Prefs, VerboseSourceFollowsTheStoredValue) {
    // With the warning flag off, whether a verbose line appears is left to the registered source.
    qeClearFlagById(QE_FLAG_WARNING); // as after start-up
    qeRegisterVerbosePreference();
    qeLogVerbose("hidden");
    EXPECT_TRUE(fe.log.empty());
    int32_t on = 1;
    // The source is asked again for each line, so the change takes effect without registering
    // anew.
    ASSERT_EQ(qeSetPreference(QE_PREF_VERBOSE, &on), 0);
    qeLogVerbose("shown %d", 1);
    EXPECT_EQ(fe.lastLog(), "shown 1");
}

// ---- the path notation ----

// A path read: its status and the strings listed.
struct PathRead {
    int status = 0;                 // qeWFregGetValues' answer
    int count = -1;                 // the count it gave
    std::vector<std::string> items; // the list
};
// Reads a path and copies the null-terminated list into strings before freeing it, so the result
// does not point into freed memory. The list starts as null, and the loop accepts a null list as
// one without items.
PathRead readPath(const char *path) {
    PathRead r;
    char **list = nullptr;
    r.status = qeWFregGetValues(path, &list, &r.count);
    for (char **s = list; s && *s; ++s)
        r.items.push_back(*s);
    qeWFregFreeValues(list);
    return r;
}

TEST_F(Prefs, PathsNameAValueOrListASubKey) {
    const char *world = "ColorRoomArg\\World";
    EXPECT_EQ(readPath(world).status, -1); // no such sub-key yet
    ASSERT_EQ(qeRegCreateKey("Software\\Dazu\\Vereze Rerudez\\ColorRoomArg\\World"), 0);
    PathRead empty = readPath(world);
    // An existing sub-key without values is a success with count 0, unlike the missing one above,
    // which gives -1.
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.count, 0);
    EXPECT_TRUE(empty.items.empty());
    // The empty sub-key "World" still exists, but the path now also names a value in
    // "ColorRoomArg". The read below returns that value's text, so a value comes before a sub-key
    // of the same name.
    ASSERT_EQ(qeWFregSetString(world, "http://h/w.wrl"), 0);
    PathRead one = readPath(world);
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.items, std::vector<std::string>{"http://h/w.wrl"});

    // A URL in the middle is one level, slashes and all; its values list in order.
    ASSERT_EQ(qeWFregSetString("AvatarData\\http://h/w.wrl\\CurrentAvatar", "avtwrl/a.wrl"), 0);
    ASSERT_EQ(qeWFregSetString("AvatarData\\http://h/w.wrl\\avtwrl/a.wrl", "red"), 0);
    EXPECT_EQ(qeRegKeyExists("Software\\Dazu\\Vereze Rerudez\\AvatarData\\http://h/w.wrl"), 1);
    PathRead names = readPath("AvatarData\\http://h/w.wrl");
    EXPECT_EQ(names.count, 2);
    // A path to a sub-key lists the names of its values, not their contents; the longer path below
    // reaches the content "red".
    EXPECT_EQ(names.items, (std::vector<std::string>{"CurrentAvatar", "avtwrl/a.wrl"}));
    EXPECT_EQ(readPath("AvatarData\\http://h/w.wrl\\avtwrl/a.wrl").items,
              std::vector<std::string>{"red"});

    struct Miss {
        const char *path; // read
        const char *why;  // why it is not found
    };
    const Miss misses[] = {
        {"AvatarData\\http://h/w.wrl\\currentavatar", "names are compared exactly"},
        {"NoBackslash", "a path needs a level"},
        {"AvatarData\\http://h/other.wrl\\CurrentAvatar", "another world"},
    };
    for (const Miss &m : misses)
        EXPECT_EQ(readPath(m.path).status, -1) << m.why;
    EXPECT_EQ(qeWFregSetString("NoBackslash", "x"), -1);
}

TEST_F(Prefs, AValueLongerThanTheListingTakesOrUnterminatedIsNotRead) {
    const char *key = "Software\\Dazu\\Vereze Rerudez\\Long";
    // 255 letters and the zero make 256 bytes, the longest text shown here to be read.
    put(key, "ok", REG_SZ, std::string(255, 'a') + '\0');
    char buffer[300];
    EXPECT_EQ(qeWFregGetValue("Long", "ok", buffer, sizeof buffer, REG_SZ), 0);
    EXPECT_EQ(std::strlen(buffer), 255u);
    // Padding after the zero is no data: a 260-byte row of a short text reads.
    put(key, "padded", REG_SZ, std::string("/opt/x") + std::string(254, '\0'));
    EXPECT_EQ(qeWFregGetValue("Long", "padded", buffer, sizeof buffer, REG_SZ), 0);
    EXPECT_STREQ(buffer, "/opt/x");
    // 257 bytes stop the listing there: that value and those after it.
    put(key, "long", REG_SZ, std::string(256, 'b') + '\0');
    put(key, "after", REG_SZ, std::string("c\0", 2));
    EXPECT_EQ(qeWFregGetValue("Long", "long", buffer, sizeof buffer, REG_SZ), -1);
    EXPECT_EQ(qeWFregGetValue("Long", "after", buffer, sizeof buffer, REG_SZ), -1);
    EXPECT_EQ(readPath("Long\\long").status, -1);
    // A text that fills the buffer without its zero is refused; raw bytes are not texts.
    put("Software\\Dazu\\Vereze Rerudez\\Short", "t", REG_SZ, "abcd");
    EXPECT_EQ(qeWFregGetValue("Short", "t", buffer, 4, REG_SZ), -1);
    // The type asked for decides the check, not the stored one: the value is a REG_SZ, yet read as
    // raw bytes it may fill all 4. With room for 5, the zeroed last byte ends the text.
    EXPECT_EQ(qeWFregGetValue("Short", "t", buffer, 4, REG_BINARY), 0);
    EXPECT_EQ(qeWFregGetValue("Short", "t", buffer, 5, REG_SZ), 0);
    EXPECT_STREQ(buffer, "abcd");
}

} // namespace
