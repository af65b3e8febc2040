// wwwanchor_test.cpp: Anchor parameters, copies of records put on objects,
// and fetching without a world.
#include "wwwanchor.h"

#include "objworld_fake.h"
#include "qealloc.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests pin down who owns the strings of an anchor record: what a parameter lookup returns,
// what an object takes over from a caller's record, and that a stored URL is separate text. They
// also check that loading a file without a world gives null and a log line. The helper builds
// lists from qeStrdup copies, so each list holds its own strings and is released with
// qeGFclearMFString.
QeMFString strings(const std::vector<std::string> &texts) {
    QeMFString mf{};
    for (const std::string &t : texts)
        qeGFaddMFString(&mf, qeStrdup(t.c_str()));
    return mf;
}

} // namespace

TEST(AnchorParameter, KeyMatchesWithoutCaseAndWithBlanksButNeedsAValue) {
    struct Case {
        const char *param;
        const char *value; // null: no match
    } cases[] = {
        {"target = _top", "_top"}, {"TARGET=frame1", "frame1"}, {"target\t=\tx y", "x y"},
        {"targets=x", nullptr},    {"target=", nullptr},        {"target = ", nullptr},
        {"targ", nullptr},
    };
    for (const Case &c : cases) {
        QeWWWAnchor a{};
        // The unrelated first entry makes the lookup pass over a non-matching parameter before it
        // reaches the one under test.
        QeMFString list = strings({"other=1", c.param});
        ASSERT_EQ(qeGFsetParameterQeWWWAnchor(&a, &list), 0);
        char *out = nullptr;
        // The status is 0 for a miss too; only a null out tells that no value was found.
        ASSERT_EQ(qeGFgetParameterQeWWWAnchor(&a, "target", &out), 0);
        if (c.value)
            EXPECT_STREQ(out, c.value) << c.param;
        else
            EXPECT_EQ(out, nullptr) << c.param;
        qeFree(out);
        qeGFclearMFString(&list);
        qeGFclearQeWWWAnchor(&a);
    }
}

TEST(AnchorRecord, ObjectGetsItsOwnCopiesAndTheCallerKeepsNothingShared) {
    FakeObjWorld w;
    qeRegisterWWWRecords();
    QeObj *obj = w.add(qeGEvrmlAnchor);
    QeWWWAnchor a{};
    qeGFsetDescriptionQeWWWAnchor(&a, "door");
    QeMFString params = strings({"target=_top"});
    qeGFsetParameterQeWWWAnchor(&a, &params);
    QeMFString urls = strings({"a.wrl"});
    qeGFcopyMFString(&a.url, &urls);
    ASSERT_EQ(qeGFsetQeWWWAnchorInQeObjExtension(obj, &a), 0);
    QeWWWAnchor *held = nullptr;
    ASSERT_EQ(qeGFgetQeWWWAnchorInQeObjExtension(obj, &held), 0);
    EXPECT_STREQ(held->description, "door");
    // Description and parameters have moved into the object's record, leaving the caller's empty,
    // whereas the URL list remains in both as separate arrays.
    EXPECT_EQ(a.description, nullptr);
    EXPECT_EQ(a.parameter.count, 0);
    EXPECT_NE(held->url.values, a.url.values);
    qeGFclearQeWWWAnchor(&a); // the object's record stays whole
    EXPECT_STREQ(held->url.values[0], "a.wrl");
    qeGFclearMFString(&params);
    qeGFclearMFString(&urls);
}

TEST(AnchorRecord, SetUrlStoresACopyOfTheCallersText) {
    FakeObjWorld w;
    qeSetCurrentWorld(&w.world);
    QeWWWAnchor a{};
    std::string url = "http://example.invalid/x.wrl";
    qeGFsetUrlQeWWWAnchor(&a, url.c_str(), nullptr);
    ASSERT_EQ(a.url.count, 1);
    EXPECT_NE(a.url.values[0], url.c_str());
    // The shorter text overwrites the string's own buffer, so a record that merely kept the
    // caller's pointer would now read "changed".
    url.assign("changed");
    EXPECT_STREQ(a.url.values[0], "http://example.invalid/x.wrl");
    // An empty description is stored as null, not as an empty string.
    qeGFsetDescriptionQeWWWAnchor(&a, "");
    EXPECT_EQ(a.description, nullptr);
    qeGFclearQeWWWAnchor(&a);
}

TEST(WwwLoad, NoWorldIsReportedAndGivesNull) {
    FakeObjWorld w;
    EXPECT_EQ(qeWwwLoadFileWithWorld("a.wrl", nullptr, nullptr), nullptr);
    EXPECT_TRUE(w.logged("qeWwwLoadFileWithWorld: pWorld is null."));
}
