// Tests of named values: the type is part of the key, text forms, misuse that
// is refused without ending the instance, and the per-thread text result.
#include "objext.h"
#include "objvalue.h"
#include "objworld_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Each test starts with an object that has no values yet, in a world of its own.
struct Values : ::testing::Test {
    FakeObjWorld w;
    QeObj *obj = nullptr;
    void SetUp() override { obj = w.add(qeGEvrmlTransform); }
    // Misuse is reported in the log, never in the fatal box that ends the instance.
    void expectInstanceAlive() {
        EXPECT_TRUE(w.fe.boxes.empty());
        EXPECT_EQ(w.fe.closes, 0);
    }
};

TEST_F(Values, TheTypeIsPartOfTheKey) {
    EXPECT_STREQ(qeNewObjValue(obj, QE_OBJVAL_INT, "n", "42", 1), "42");
    // The name exists, but under another type, so the lookup finds nothing.
    EXPECT_EQ(qeGetObjValue(obj, QE_OBJVAL_LONG, "n"), nullptr);
    EXPECT_STREQ(qeGetObjValue(obj, QE_OBJVAL_INT, "n"), "42");
    // The same name is free again under another type; a key of the name alone would refuse this as
    // a duplicate.
    EXPECT_STREQ(qeNewObjValue(obj, QE_OBJVAL_LONG, "n", "-7", 1), "-7");
}

TEST_F(Values, TextFormsFollowTheType) {
    struct Case {
        int type;
        const char *in;
        const char *out;
    };
    // All four cases use the name "v" on one object and live side by side, because their types
    // differ. The INT case shows parsing stop at the first letter, the FLOAT case the six decimals
    // of "%f".
    for (const Case c :
         {Case{QE_OBJVAL_LONG, "123456", "123456"}, Case{QE_OBJVAL_INT, "12abc", "12"},
          Case{QE_OBJVAL_FLOAT, "0.25", "0.250000"}, Case{QE_OBJVAL_STRING, "a b", "a b"}}) {
        EXPECT_STREQ(qeNewObjValue(obj, c.type, "v", c.in, 1), c.out) << c.in;
        EXPECT_STREQ(qeGetObjValue(obj, c.type, "v"), c.out) << c.in;
    }
}

TEST_F(Values, MisuseIsLoggedAndRefused) {
    // 255 characters is the last accepted length and 256 the first refused one.
    const std::string longest(QE_OBJVAL_MAX_STRING, 'x');
    const std::string tooLong(QE_OBJVAL_MAX_STRING + 1, 'x');
    EXPECT_STREQ(qeNewObjValue(obj, QE_OBJVAL_STRING, "s", longest.c_str(), 1), longest.c_str());
    EXPECT_EQ(qeSetObjValue(obj, QE_OBJVAL_STRING, "s", tooLong.c_str()), nullptr);
    EXPECT_TRUE(w.logged("_qeObjValueStr2Ptr: string variable length too long."));
    // The refused text must not have replaced or freed the old value.
    EXPECT_STREQ(qeGetObjValue(obj, QE_OBJVAL_STRING, "s"), longest.c_str());
    EXPECT_EQ(qeNewObjValue(obj, QE_OBJVAL_STRING, "t", tooLong.c_str(), 1), nullptr);
    // Creation reports every text it cannot turn into data with this message, so a text that is
    // too long gives both log lines.
    EXPECT_TRUE(w.logged("qeNewValue:[t] can't alloc."));

    EXPECT_EQ(qeNewObjValue(obj, QE_OBJVAL_STRING, "s", "again", 1), nullptr);
    EXPECT_TRUE(w.logged("qeNewObjValue:[s] already exists."));

    // The last argument 0 makes the value read-only: creating it still sets the data, only the
    // later set is refused.
    EXPECT_STREQ(qeNewObjValue(obj, QE_OBJVAL_INT, "ro", "1", 0), "1");
    EXPECT_EQ(qeSetObjValue(obj, QE_OBJVAL_INT, "ro", "2"), nullptr);
    EXPECT_TRUE(w.logged("_qeSetObjValue:[ro] permision denied."));
    EXPECT_STREQ(qeGetObjValue(obj, QE_OBJVAL_INT, "ro"), "1");

    EXPECT_EQ(qeDeleteObjValue(obj, QE_OBJVAL_INT, "missing"), -1);
    EXPECT_TRUE(w.logged("can't find variable[missing]."));
    expectInstanceAlive();
}

TEST_F(Values, AnObjectWithoutValuesSaysSo) {
    // Nothing was created on the object, so it has no list at all; that is the case in which a
    // failed read is logged.
    EXPECT_EQ(qeGetObjValue(obj, QE_OBJVAL_INT, "x"), nullptr);
    EXPECT_TRUE(w.logged("can't find variable[x]."));
    expectInstanceAlive();
}

TEST_F(Values, ADeletedSlotIsTakenByTheNextValue) {
    qeNewObjValue(obj, QE_OBJVAL_INT, "a", "1", 1);
    // The second value matters: a slot is reused only when it is not the last of the list, so "a"
    // needs "b" behind it.
    qeNewObjValue(obj, QE_OBJVAL_INT, "b", "2", 1);
    ASSERT_EQ(qeDeleteObjValue(obj, QE_OBJVAL_INT, "a"), 0);
    EXPECT_EQ(qeGetObjValue(obj, QE_OBJVAL_INT, "a"), nullptr);
    // The head is fetched after the deletion, which empties the record without unlinking it.
    auto *list = static_cast<QeObjValue *>(qeGetObjExtension(obj, QE_EXT_OBJ_VALUES));
    EXPECT_STREQ(qeNewObjValue(obj, QE_OBJVAL_STRING, "c", "three", 1), "three");
    // The head record now carries the new name, which shows that "c" took the slot of "a" although
    // its type differs.
    EXPECT_STREQ(list->name, "c");
    // The value behind the reused slot must still be reachable through it.
    EXPECT_STREQ(qeSetObjValue(obj, QE_OBJVAL_INT, "b", "5"), "5");
    qeDeleteObjectValuesOfObject(obj);
    EXPECT_EQ(qeGetObjExtension(obj, QE_EXT_OBJ_VALUES), nullptr);
}

TEST_F(Values, EachThreadKeepsItsOwnTextResult) {
    qeNewObjValue(obj, QE_OBJVAL_STRING, "mine", "main thread", 1);
    qeNewObjValue(obj, QE_OBJVAL_STRING, "theirs", "other thread", 1);
    // This pointer leads into the main thread's buffer. With one buffer for all threads, the read
    // in the other thread would change the text behind it.
    const char *mine = qeGetObjValue(obj, QE_OBJVAL_STRING, "mine");
    std::string seen;
    // The result is copied into a string inside the thread, because its buffer ends with the
    // thread.
    std::thread other([&] { seen = qeGetObjValue(obj, QE_OBJVAL_STRING, "theirs"); });
    other.join();
    EXPECT_EQ(seen, "other thread");
    EXPECT_STREQ(mine, "main thread");
}

} // namespace
