// Tests of the Anchor module on whole files: the Anchor record on the object
// (target, description, map, parameters) in both dialects, and an Anchor
// whose URL cannot be entered.
#include "pnode_fake.h"

#include "objext.h"
#include "qealloc.h"
#include "qeobj.h"
#include "qeproto.h"
#include "tempdir_fake.h"
#include "urlhash.h"
#include "vrml.h"
#include "wwwanchor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads small VRML texts through a ModuleWorld and checks the Anchor extension on the objects they
// produce. The two header strings select the dialect, so one of them has to start each text.
// Helpers fetch the extension and count children; the tests then cover targets, keywords,
// description encoding, parameters, IS copies and a URL that cannot be entered.
const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

// Null when the object has no such extension, which is why the tests assert on the result before
// using it.
const QeWWWAnchor *anchorOf(const QeObj *obj) {
    return static_cast<const QeWWWAnchor *>(qeGetObjExtension(obj, QE_EXT_ANCHOR));
}

// Counts direct children only; objects nested deeper are not included.
int childCount(const QeObj *obj) {
    int n = 0;
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        ++n;
    return n;
}

TEST(AnchorModule, OnlyTheFirstUrlIsTheTargetAndNoUrlStillGroups) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Anchor { url [ \"a.wrl\" \"b.wrl\" ] bboxSize 4 4 4 children Group {} }"
                           "Anchor { children [ Group {} Group {} ] }"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    const QeWWWAnchor *two = anchorOf(tops[0]);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(two->urlEntry, nullptr);
    EXPECT_STREQ(qeGetUrlOfUrlHash(two->urlEntry), "a.wrl");
    // Two URLs were written, but only a.wrl reaches the extension.
    EXPECT_EQ(two->url.count, 1);
    // VRML 2.0 has no map field, so the record's 0 comes out as the keyword NONE.
    EXPECT_STREQ(two->map, "NONE");
    // The Anchor's own box is not the record's.
    EXPECT_FLOAT_EQ(two->bboxSize.x, 0);
    EXPECT_EQ(childCount(tops[0]), 1);
    const QeWWWAnchor *none = anchorOf(tops[1]);
    // The extension exists even without a URL; only its target is missing.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->urlEntry, nullptr);
    EXPECT_EQ(none->url.count, 0);
    EXPECT_EQ(childCount(tops[1]), 2);
}

TEST(AnchorModule, Vrml10MapKeywords) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k10 + "Separator { WWWAnchor { name \"x.wrl\" map POINT Cube {} } }"), 0);
    // The first top object is the Anchor itself, although the text wraps it in a Separator.
    QeObj *anchor = w.tops().at(0);
    ASSERT_NE(anchorOf(anchor), nullptr);
    EXPECT_STREQ(anchorOf(anchor)->map, "POINT");
    EXPECT_STREQ(qeGetUrlOfUrlHash(anchorOf(anchor)->urlEntry), "x.wrl");
    EXPECT_EQ(childCount(anchor), 1);
    // An unknown keyword fails the whole read, unlike a bad URL, which costs only the target.
    EXPECT_NE(w.read(k10 + "Separator { WWWAnchor { map FOO } }"), 0);
    EXPECT_TRUE(w.logged("Unknown 'FOO' map type."));
}

// 日本 in UTF-8 and in Shift-JIS.
const std::string kUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC";
// The same two characters take six bytes in UTF-8 and four here, so the comparisons below cannot
// pass with the wrong encoding.
const std::string kSjis = "\x93\xFA\x96\x7B";

TEST(AnchorModule, DescriptionIsShiftJisInVrml20AndAsWrittenInVrml10) {
    ModuleWorld w;
    // Set before the first read, because the description is converted during the read.
    EnvGuard japanese("LC_ALL", "ja_JP.UTF-8"); // the Shift-JIS code page
    ASSERT_EQ(w.read(k20 + "Anchor { description \"" + kUtf8 + "\" }"), 0);
    ASSERT_NE(anchorOf(w.tops().at(0)), nullptr);
    EXPECT_EQ(std::string(anchorOf(w.tops()[0])->description), kSjis);
    ASSERT_EQ(w.read(k10 + "Separator { WWWAnchor { description \"" + kUtf8 + "\" } }"), 0);
    // The second read adds to the same world, so its Anchor is at index 1.
    ASSERT_NE(anchorOf(w.tops().at(1)), nullptr);
    EXPECT_EQ(std::string(anchorOf(w.tops()[1])->description), kUtf8);
}

TEST(AnchorModule, ParametersAreKeptForTheirKeys) {
    ModuleWorld w;
    // The blanks around the equals sign are deliberate: looking up "target" must still give "_top"
    // without them.
    ASSERT_EQ(w.read(k20 + "Anchor { url \"a.wrl\" parameter [ \"target = _top\" \"x=1\" ] }"), 0);
    const QeWWWAnchor *a = anchorOf(w.tops().at(0));
    ASSERT_NE(a, nullptr);
    char *value = nullptr;
    ASSERT_EQ(qeGFgetParameterQeWWWAnchor(a, "target", &value), 0);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "_top");
    // The value handed out by the lookup belongs to the caller.
    qeFree(value);
}

// Values taken through IS are the record's own copies: two instances, each
// record and instance freeing its own texts once.
TEST(AnchorModule, IsValuesAreTheRecordsOwnCopies) {
    ModuleWorld w;
    // The first instance overrides only u and the second nothing, so d and p come from the
    // interface defaults in both.
    ASSERT_EQ(w.read(k20 + "PROTO A [ exposedField SFString d \"here\""
                           " exposedField MFString u \"a.wrl\""
                           " exposedField MFString p \"target=_top\" ] {\n"
                           "  Anchor { description IS d url IS u parameter IS p }\n"
                           "}\n"
                           "A { u \"b.wrl\" }\n"
                           "A {}\n"),
              0)
        << w.fe.lastLog();
    std::vector<std::string> urls;
    for (QeObj *top : w.tops()) {
        const QeWWWAnchor *a = anchorOf(top);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->description, "here");
        ASSERT_EQ(a->parameter.count, 1);
        EXPECT_STREQ(a->parameter.values[0], "target=_top");
        ASSERT_NE(a->urlEntry, nullptr);
        urls.push_back(qeGetUrlOfUrlHash(a->urlEntry));
    }
    // Order follows the file: the override b.wrl, then the default a.wrl, which the first instance
    // must not have changed.
    EXPECT_EQ(urls, (std::vector<std::string>{"b.wrl", "a.wrl"}));
    // Releasing the PROTO side too matters here, since a text shared with a record would be freed
    // from both sides.
    qeGFdeleteProtoWorlds(&w.world);
}

// A target that cannot be entered costs the link only: the Anchor groups its
// children and the next top node is built.
TEST(AnchorModule, AnUnresolvableUrlLeavesAGroupWithoutTarget) {
    ModuleWorld w;
    // The read must still return 0 although the path climbs out with several "..".
    ASSERT_EQ(w.read(k20 + "Anchor { url \"../../../../x.wrl\" children Group {} }"
                           "Group {}"),
              0)
        << w.fe.lastLog();
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    // Asserted first because back() on an empty container is undefined.
    ASSERT_FALSE(w.fe.boxes.empty());
    EXPECT_NE(w.fe.boxes.back().text.find("x.wrl"), std::string::npos) << w.fe.boxes.back().text;
    const QeWWWAnchor *a = anchorOf(tops[0]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->urlEntry, nullptr);
    EXPECT_EQ(childCount(tops[0]), 1);
}

} // namespace
