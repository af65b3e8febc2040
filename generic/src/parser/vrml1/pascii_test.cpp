// Tests of the AsciiText module: the text leaf it builds with the lines,
// widths, justification, spacing and the font, material and texture in
// force; the justification keywords; a used AsciiText.
#include "pascii.h"
#include "pnode_fake.h"

#include "objtrans.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"
#include "urlhash.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the text leaves that AsciiText nodes turn into, mostly by reading small VRML 1.0 worlds
// with the ModuleWorld fixture. Three tests read a whole world and reach the leaf through its top
// objects. The keyword test stops at the parse record, and the out-of-memory test traverses a node
// filled by hand. The helpers turn leaves and texture entries into plain strings, so that a failed
// comparison prints readable text. A fresh world is made for each test, and for each round of the
// two tests that loop over cases.
const std::string k10 = "#VRML V1.0 ascii\n";

// Null stands for three cases: no object, an object without a leaf, and a first leaf of another
// type. Only the first leaf is looked at, so callers test for null before they read any text.
const QeAsciiText *textOf(const QeObj *obj) {
    const QeLeaf *l = obj ? obj->leaf : nullptr;
    return l && l->type == QE_LEAF_ASCII_TEXT ? static_cast<const QeAsciiText *>(l) : nullptr;
}

// Copies the strings, so the result does not depend on the leaf. A count of 0 gives an empty
// vector.
std::vector<std::string> linesOf(const QeAsciiText &t) {
    return std::vector<std::string>(t.strings.values, t.strings.values + t.strings.count);
}

// The file name of a texture entry, "" for none.
std::string fileOf(const QeUrlHash *entry) {
    if (!entry) return "";
    std::string url = entry->absUrl;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned;
    // "x/t.bmp" gives "t.bmp".
    return url.substr(url.rfind('/') + 1);
}

} // namespace

// The first text stands in an inner Separator with its own font, material and texture, the second
// one outside it. The same read thus shows both that the state reaches the leaf and that it ends
// with the Separator.
TEST(AsciiTextModule, TwoCentredLinesBecomeOneTextLeafWithTheStateInForce) {
    ModuleWorld w;
    // The picture holds just two letters; the test compares file names and looks at no pixels.
    w.write("t.bmp", "BM");
    ASSERT_EQ(
        w.read(k10 +
               "Separator {\n"
               "  Separator {\n"
               "    FontStyle { size 20 family SANS style BOLD }\n"
               "    Material { diffuseColor 1 1 0 }\n"
               "    Texture2 { filename \"t.bmp\" }\n"
               "    AsciiText { string [ \"one\", \"two\" ] justification CENTER width [ 3 ] }\n"
               "  }\n"
               "  AsciiText { string \"bare\" spacing 2 }\n"
               "}\n"),
        0);
    // The inner Separator and the bare text are the two tops. The first text therefore hangs one
    // level down, as the child of its Separator, while the second is a top itself.
    ASSERT_EQ(w.tops().size(), 2u);
    const QeObj *obj = w.tops()[0]->child.head->obj;
    const QeAsciiText *t = textOf(obj);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->next, nullptr) << "one leaf";
    EXPECT_EQ(obj->node.versionType, qePEversion10);
    EXPECT_EQ(linesOf(*t), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(t->justification, 1);
    // The first text gives no spacing, so this is the 1.0 that qePFnewAsciiText puts into a new
    // record.
    EXPECT_FLOAT_EQ(t->spacing, 1.0f);
    // One width for two lines stays one width: the leaf takes the list as read and does not pad it
    // to the number of lines.
    ASSERT_EQ(t->widths.count, 1);
    EXPECT_FLOAT_EQ(t->widths.values[0], 3);
    EXPECT_FLOAT_EQ(t->font.size, 20);
    EXPECT_EQ(t->font.family, 1);
    EXPECT_EQ(t->font.style, 4);
    ASSERT_EQ(t->material->diffuse_color.count, 1);
    // The Material is yellow, with blue 0, while the VRML 1.0 default diffuse colour is 0.8 grey.
    // This one component is enough to show that the Material arrived.
    EXPECT_FLOAT_EQ(t->material->diffuse_color.values[0].b, 0);
    EXPECT_EQ(fileOf(t->texture->picture), "t.bmp");

    // Outside the Separator: the VRML 1.0 font defaults, no texture.
    const QeAsciiText *bare = textOf(w.tops()[1]);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(linesOf(*bare), (std::vector<std::string>{"bare"}));
    EXPECT_EQ(bare->justification, 0);
    EXPECT_FLOAT_EQ(bare->spacing, 2);
    EXPECT_EQ(bare->widths.count, 0);
    EXPECT_FLOAT_EQ(bare->font.size, 10);
    // The texture entry itself is there even for an untextured text; what is null is its picture.
    EXPECT_EQ(bare->texture->picture, nullptr);
}

// Hands each keyword to the setter directly, without a file, and compares both the status and the
// code left in the record.
TEST(AsciiTextModule, JustificationKeywords) {
    const struct {
        const char *keyword;
        int status;
        uint32_t code; // the record's code after the field, from CENTER
    } cases[] = {{"LEFT", 0, 0}, {"CENTER", 0, 1}, {"RIGHT", 0, 2}, {"MIDDLE", -1, 1}, {"", -1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyword);
        ModuleWorld w;
        VpNodeList *node = w.node(qeGEvrmlAsciiText, qePEversion10);
        auto *r = static_cast<VpAsciiText *>(node->vpRecord);
        ASSERT_NE(r, nullptr);
        EXPECT_FLOAT_EQ(r->spacing, 1.0f);
        // Starting from CENTER makes each outcome visible. A LEFT that stored nothing would leave
        // 1 instead of 0, and a refused MIDDLE must leave the 1 as it was.
        r->justification = 1;
        // The setter takes a non-const pointer, so the keyword is copied into a string of its own,
        // which also serves for the expected message below.
        std::string keyword = c.keyword;
        VpFieldList field{};
        field.fieldId = qeGEfieldJustification;
        field.value = keyword.data();
        EXPECT_EQ(qePFsetFieldNode(node, &field, keyword.data()), c.status);
        EXPECT_EQ(r->justification, c.code);
        if (c.status != 0) {
            EXPECT_TRUE(w.logged("Unknown '" + keyword + "' justify type."));
        }
    }
}

// A USE is built from the record of the node it names: the same lines, in
// arrays of its own, placed where the USE stands.
TEST(AsciiTextModule, AUsedAsciiTextShowsTheSameText) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k10 +
                     "Separator {\n"
                     "  Separator { DEF T AsciiText { string [ \"HI\", \"there\" ] spacing 1.5 "
                     "justification RIGHT width [ 2, 4 ] } }\n"
                     "  Translation { translation 3 0 0 }\n"
                     "  USE T\n"
                     "  USE T\n"
                     "}\n"),
              0);
    const std::vector<QeObj *> tops = w.tops();
    // The Separator around the DEF and the two USEs make three tops; the Translation makes no
    // object and only moves what follows it.
    ASSERT_EQ(tops.size(), 3u);
    const QeAsciiText *def = textOf(tops[0]->child.head->obj);
    ASSERT_NE(def, nullptr);
    for (size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QeAsciiText *used = textOf(tops[i]);
        ASSERT_NE(used, nullptr);
        EXPECT_EQ(linesOf(*used), (std::vector<std::string>{"HI", "there"}));
        EXPECT_NE(used->strings.values, def->strings.values);
        // Different arrays could still point to the same strings, so the first string is compared
        // as well. Sharing one would have both leaves own the same memory.
        EXPECT_NE(used->strings.values[0], def->strings.values[0]);
        ASSERT_EQ(used->widths.count, 2);
        EXPECT_NE(used->widths.values, def->widths.values);
        EXPECT_FLOAT_EQ(used->widths.values[1], 4);
        EXPECT_FLOAT_EQ(used->spacing, 1.5f);
        EXPECT_EQ(used->justification, 2);
        QeRotateTrans rt{};
        getQeObjWRT(&rt, tops[i]);
        // The Translation stands before both USEs and is applied once to each, so both read 3, not
        // 3 and then 6.
        EXPECT_FLOAT_EQ(rt.t.x, 3);
    }
    // Building the two USEs must leave the lines of the defining leaf as they were.
    EXPECT_EQ(linesOf(*def), (std::vector<std::string>{"HI", "there"}));
}

// Texture2 and TransparentTexture2 together: told, and the text stays, untextured.
TEST(AsciiTextModule, TwoTexturesThatCannotBothBeShownLeaveTheTextUntextured) {
    ModuleWorld w;
    for (const char *name : {"a.bmp", "b.bmp", "m.bmp"})
        w.write(name, "BM");
    // The read still returns 0: the clash of the two texture nodes is logged and does not fail the
    // file.
    ASSERT_EQ(w.read(k10 + "Texture2 { filename \"a.bmp\" }\n"
                           "TransparentTexture2 { filename \"b.bmp\" maskFilename \"m.bmp\" }\n"
                           "AsciiText { string \"x\" }\n"),
              0);
    EXPECT_TRUE(w.logged("Texture2 and TransparentTexture2 node is exist."));
    ASSERT_EQ(w.tops().size(), 1u);
    const QeAsciiText *t = textOf(w.tops()[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(linesOf(*t), (std::vector<std::string>{"x"}));
    EXPECT_EQ(t->texture->picture, nullptr);
}

// Memory running out at any allocation of the build: no crash, nothing
// leaked, and a leaf that is built holds every line.
TEST(AsciiTextModule, RunningOutOfMemoryLeavesNoHalfText) {
    // Each round moves the failure to a later allocation, so that it strikes a different step of
    // the build.
    for (int failAfter = 1; failAfter <= 40; ++failAfter) {
        SCOPED_TRACE(failAfter);
        ModuleWorld w;
        VpNodeList *node = w.node(qeGEvrmlAsciiText, qePEversion10);
        auto *r = static_cast<VpAsciiText *>(node->vpRecord);
        ASSERT_NE(r, nullptr);
        // The record is filled before the failure is set up, because these steps must succeed. The
        // duplicated lines then belong to the record, which frees them with itself.
        for (const char *line : {"one", "two"})
            ASSERT_EQ(qeGFaddMFString(&r->string, qeStrdup(line)), 0);
        moduleFill(&r->width, std::vector<float>{1, 2});
        qeFailAllocationAfter(failAfter);
        // The status is not checked, since success and failure are both valid here, depending on
        // the round.
        qePFtraverseNode(node);
        qeFailAllocationAfter(0);
        // A failed build may leave no object or no text leaf, and then only the record is checked.
        // qePFnewLeafAsciiText attaches the leaf to the node after the lines and widths are
        // copied, so a leaf found here must be complete.
        if (const QeAsciiText *t = node->qeObj ? textOf(node->qeObj) : nullptr) {
            EXPECT_EQ(linesOf(*t), (std::vector<std::string>{"one", "two"}));
            EXPECT_EQ(t->widths.count, 2);
        }
        // The leaf works on copies, so deleting a half-built one must not touch the strings of the
        // record.
        EXPECT_EQ(r->string.count, 2) << "the record keeps its lines";
    }
}
