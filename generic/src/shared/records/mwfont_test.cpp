// Tests of the FontStyle record and the Text fields: defaults, a change
// reaching every Text that shares the record, refused fields, copies, and
// the renderer rebuilds of drawn texts.
#include "leafnew.h"
#include "mwattr_fake.h"
#include "mwfont.h"
#include "nodefield.h"
#include "qealloc.h"
#include "vrml.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Stand-ins for the reader's keyword converters: two families, one style.
int family(const char *text, int *code) {
    if (std::strcmp(text, "SERIF") == 0) return *code = 0;
    if (std::strcmp(text, "SANS") == 0) return (*code = 1), 0;
    return -1;
}
int style(const char *text, uint32_t *mask) {
    *mask = std::strcmp(text, "BOLD") == 0 ? 4 : std::strcmp(text, "PLAIN") == 0 ? 1 : 0;
    return 0;
}

int drawnSentinel; // what a drawn object's renderer handle points at

struct FontStyles : ::testing::Test {
    FakeAttrWorld w;
    QeMwFontStyle *fs = nullptr;

    void SetUp() override {
        fs = qeGFnewQeMwFontStyle();
        ASSERT_NE(fs, nullptr);
        ASSERT_EQ(qeGFaddFontStyleToWorld(&w.world, fs), 0);
        qeGFsetFontKeywordConverters(family, style, nullptr);
    }
    void TearDown() override { qeGFsetFontKeywordConverters(nullptr, nullptr, nullptr); }

    // A Text object with its AsciiText leaf, drawn or not, using fs.
    QeObj *text(bool drawn) {
        QeObj *obj = w.shape(qeGEvrmlText);
        qeAddLeaf(obj, 0, qeNewAsciiText(1));
        if (drawn) obj->rendering = &drawnSentinel;
        EXPECT_EQ(qeGFattachFontStyleToShape(obj, fs), 0);
        return obj;
    }
    static QeAsciiText *leafOf(QeObj *obj) { return static_cast<QeAsciiText *>(obj->leaf); }
    int set(int field, int type, void *value) {
        return qeGFsetNodeField(&fs->base.node, nullptr, field, type, value);
    }
    template <class T> T *get(int field, int type) {
        int got = -1;
        void *value = nullptr;
        EXPECT_EQ(qeGFgetNodeField(&fs->base.node, nullptr, field, &got, &value), 0);
        EXPECT_EQ(got, type);
        return static_cast<T *>(value);
    }
};

TEST_F(FontStyles, ANewRecordReadsBackTheDefaults) {
    EXPECT_EQ(fs->base.node.vrmlType, qeGEvrmlFontStyle);
    EXPECT_STREQ(get<char>(qeGEfieldFamily, qeGEsfString), "SERIF");
    EXPECT_STREQ(get<char>(qeGEfieldLanguage, qeGEsfString), "");
    EXPECT_STREQ(get<char>(qeGEfieldStyle, qeGEsfString), "PLAIN");
    const auto *justify = get<QeMFString>(qeGEfieldJustify, qeGEmfString);
    ASSERT_EQ(justify->count, 1);
    EXPECT_STREQ(justify->values[0], "BEGIN");
    EXPECT_EQ(*get<float>(qeGEfieldSize, qeGEsfFloat), 1.0f);
    EXPECT_EQ(*get<float>(qeGEfieldSpacing, qeGEsfFloat), 1.0f);
    for (int field : {qeGEfieldHorizontal, qeGEfieldLeftToRight, qeGEfieldTopToBottom})
        EXPECT_EQ(*get<QeSFBool>(field, qeGEsfBool), 1u) << qeGFgetFieldName(field);
}

// Init makes three texts and the justify list: a failure at any of those
// allocations gives no record and leaves nothing behind (the leak check).
TEST_F(FontStyles, ANewRecordThatCannotBeMadeLeavesNothing) {
    QeMwFontStyle *made = nullptr;
    int n = 0;
    while (!made && n < 20) {
        qeFailAllocationAfter(++n);
        made = qeGFnewQeMwFontStyle();
        qeFailAllocationAfter(0);
    }
    ASSERT_NE(made, nullptr);
    EXPECT_GT(n, 4); // the record, three texts and the justify list
    EXPECT_STREQ(made->style, "PLAIN");
    qeGFdeleteQeMwFontStyle(made);
}

TEST_F(FontStyles, AChangeReachesEveryTextThatSharesTheRecord) {
    QeObj *a = text(true);
    QeObj *b = text(true);
    float size = 2.5f;
    ASSERT_EQ(set(qeGEfieldSize, qeGEsfFloat, &size), 0);
    for (QeObj *obj : {a, b}) {
        EXPECT_EQ(leafOf(obj)->font.size, 2.5f);
        EXPECT_EQ(w.seam.count("renderDestructPartInViewer", obj), 1);
        EXPECT_EQ(w.seam.count("renderConstructPartInViewer", obj), 1);
        EXPECT_EQ(w.seam.count("clearBoundingCube", obj), 1);
    }
    // The leaves own what they took: the leak check sees them freed.
    QeMFString justify{};
    qeGFaddMFString(&justify, qeStrdup("MIDDLE"));
    ASSERT_EQ(set(qeGEfieldJustify, qeGEmfString, &justify), 0);
    qeGFclearMFString(&justify);
    ASSERT_EQ(set(qeGEfieldLanguage, qeGEsfString, const_cast<char *>("ja")), 0);
    ASSERT_EQ(leafOf(b)->font.justify.count, 1);
    EXPECT_STREQ(leafOf(b)->font.justify.values[0], "MIDDLE");
    EXPECT_STREQ(leafOf(b)->font.language, "ja");
    EXPECT_NE(leafOf(a)->font.language, leafOf(b)->font.language);
}

TEST_F(FontStyles, FamilyAndStyleCodesChangeOnlyForKnownKeywords) {
    QeObj *obj = text(false);
    const struct {
        int field;
        const char *text;
        int family; // the leaf's family code after the setting
        int style;  // its style code
    } cases[] = {
        {qeGEfieldFamily, "SANS", 1, 1},
        {qeGEfieldFamily, "FANTASY", 1, 1}, // unknown: the code stays
        {qeGEfieldStyle, "BOLD", 1, 4},
        {qeGEfieldStyle, "", 1, 4}, // style code 0: the code stays
    };
    for (const auto &c : cases) {
        ASSERT_EQ(set(c.field, qeGEsfString, const_cast<char *>(c.text)), 0) << c.text;
        EXPECT_EQ(leafOf(obj)->font.family, c.family) << c.text;
        EXPECT_EQ(leafOf(obj)->font.style, c.style) << c.text;
    }
    // A Text not yet drawn is not touched in the renderer.
    EXPECT_EQ(w.seam.count("renderDestructPartInViewer"), 0);
    EXPECT_EQ(w.seam.count("renderConstructPartInViewer"), 0);
}

// A family list (a PROTO's MFString field joined with IS) sets the one name
// the reader's picker chooses; the list form is the family's alone.
TEST_F(FontStyles, AFamilyListSetsTheNameThePickerChooses) {
    QeObj *obj = text(false);
    const auto pickSans = [](const QeMFString *names) {
        for (int32_t i = 0; i < names->count; ++i)
            if (std::strcmp(names->values[i], "SANS") == 0) return int(i);
        return 0;
    };
    const struct {
        std::vector<const char *> names; // the list set
        bool picker;                     // the reader's picker installed
        const char *family;              // the record's family after
        int code;                        // the leaf's family code after
    } cases[] = {
        {{"Arial", "SANS"}, true, "SANS", 1},
        {{"SERIF", "SANS"}, false, "SERIF", 0}, // no picker: the first name
        {{"Arial", "SANS"}, false, "Arial", 0}, // unknown: the code stays
        {{}, true, "SERIF", 0},                 // none: the default family
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        qeGFsetFontKeywordConverters(family, style, c.picker ? +pickSans : nullptr);
        QeMFString list{};
        for (const char *name : c.names)
            qeGFaddMFString(&list, qeStrdup(name));
        EXPECT_EQ(set(qeGEfieldFamily, qeGEmfString, &list), 0);
        qeGFclearMFString(&list);
        EXPECT_STREQ(fs->family, c.family);
        EXPECT_EQ(leafOf(obj)->font.family, c.code);
    }
    QeMFString words{};
    qeGFaddMFString(&words, qeStrdup("BOLD"));
    EXPECT_EQ(set(qeGEfieldStyle, qeGEmfString, &words), -1);
    qeGFclearMFString(&words);
    EXPECT_STREQ(fs->style, "PLAIN");
}

TEST_F(FontStyles, AFieldItLacksFailsAndNotifiesNoOne) {
    QeObj *obj = text(true);
    float radius = 3.0f;
    EXPECT_EQ(set(qeGEfieldRadius, qeGEsfFloat, &radius), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFsetFontStyleField : invalid field kind 'radius'");
    // A wrong data type for a field it has is refused the same way.
    EXPECT_EQ(set(qeGEfieldSize, qeGEsfString, const_cast<char *>("2")), -1);
    EXPECT_EQ(w.seam.count("clearBoundingCube", obj), 0);
    EXPECT_EQ(w.seam.count("renderDestructPartInViewer", obj), 0);
    int type = -1;
    void *value = &type;
    EXPECT_EQ(qeGFgetFontStyleField(&fs->base.node, qeGEfieldRadius, &type, &value), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFgetFontStyleField : invalid field kind 'radius'");
    EXPECT_EQ(value, nullptr);
}

// A text that cannot be copied leaves the record's own in place and is
// reported, with or without owners; no owner hears of a change that failed.
TEST_F(FontStyles, AFailedTextCopyGivesMinusOneAndKeepsTheOldText) {
    qeFailAllocationAfter(1);
    EXPECT_EQ(set(qeGEfieldFamily, qeGEsfString, const_cast<char *>("SANS")), -1);
    qeFailAllocationAfter(0);
    EXPECT_STREQ(fs->family, "SERIF");

    QeObj *obj = text(true);
    qeFailAllocationAfter(1);
    EXPECT_EQ(set(qeGEfieldStyle, qeGEsfString, const_cast<char *>("BOLD")), -1);
    qeFailAllocationAfter(0);
    EXPECT_STREQ(fs->style, "PLAIN");
    EXPECT_EQ(w.seam.count("renderDestructPartInViewer", obj), 0);
}

TEST_F(FontStyles, ARebuildThatFailsIsReported) {
    QeObj *obj = text(true);
    w.seam.answer = [](const std::string &what, const QeObj *) {
        return what == "renderConstructPartInViewer" ? -1 : 0;
    };
    float spacing = 1.5f;
    EXPECT_EQ(set(qeGEfieldSpacing, qeGEsfFloat, &spacing), -1);
    EXPECT_EQ(leafOf(obj)->font.spacing, 1.5f);
}

TEST_F(FontStyles, CopiesOwnTheirTextsAndShallowCopiesShareThem) {
    ASSERT_EQ(set(qeGEfieldLanguage, qeGEsfString, const_cast<char *>("en")), 0);
    QeMwFontStyle *copy = qeGFnewCopyQeMwFontStyle(fs);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->language, "en");
    EXPECT_NE(copy->language, fs->language);
    EXPECT_NE(copy->family, fs->family);
    EXPECT_NE(copy->justify.values, fs->justify.values);

    QeMwFontStyle *shallow = qeGFnewQeMwFontStyle();
    ASSERT_EQ(qeGFshallowCopyQeMwFontStyle(shallow, copy), 0);
    EXPECT_EQ(shallow->family, copy->family);
    EXPECT_EQ(shallow->justify.values, copy->justify.values);
    // Deleting both frees the shared texts once (the sanitizer would see twice).
    EXPECT_EQ(qeGFdeleteQeMwFontStyle(shallow), 0);
    EXPECT_EQ(qeGFdeleteQeMwFontStyle(copy), 0);
}

struct Texts : FontStyles {
    QeMFString strings{};
    void SetUp() override {
        FontStyles::SetUp();
        qeGFaddMFString(&strings, qeStrdup("hello"));
        qeGFaddMFString(&strings, qeStrdup("world"));
    }
    void TearDown() override {
        qeGFclearMFString(&strings);
        FontStyles::TearDown();
    }
    static int setText(QeObj *obj, int field, int type, void *value) {
        return qeGFsetNodeField(&obj->node, nullptr, field, type, value);
    }
};

TEST_F(Texts, StringsOfATextNotYetDrawnChangeWithoutTheRenderer) {
    QeObj *obj = text(false);
    ASSERT_EQ(setText(obj, qeGEfieldString, qeGEmfString, &strings), 0);
    ASSERT_EQ(leafOf(obj)->strings.count, 2);
    EXPECT_STREQ(leafOf(obj)->strings.values[1], "world");
    EXPECT_NE(leafOf(obj)->strings.values[1], strings.values[1]);
    EXPECT_EQ(w.seam.count("renderDestructPartInViewer"), 0);
    EXPECT_EQ(w.seam.count("rwSetAsciiText"), 0);

    int type = -1;
    void *value = nullptr;
    ASSERT_EQ(qeGFgetNodeField(&obj->node, nullptr, qeGEfieldString, &type, &value), 0);
    EXPECT_EQ(type, qeGEmfString);
    EXPECT_EQ(value, &leafOf(obj)->strings);
}

TEST_F(Texts, StringsOfADrawnTextRebuildItsPart) {
    QeObj *obj = text(true);
    w.seam.answer = [](const std::string &what, const QeObj *) {
        return what == "rwSetAsciiText" ? -1 : 0;
    };
    EXPECT_EQ(setText(obj, qeGEfieldString, qeGEmfString, &strings), -1);
    EXPECT_EQ(w.seam.count("renderDestructPartInViewer", obj), 1);
    EXPECT_EQ(w.seam.count("rwSetAsciiText", obj), 1);
    EXPECT_EQ(leafOf(obj)->strings.count, 2);
}

TEST_F(Texts, FieldsNotServedAndTextsWithoutLeaf) {
    QeObj *obj = text(false);
    float length = 3.0f;
    EXPECT_EQ(setText(obj, qeGEfieldLength, qeGEmfFloat, &length), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFsetTextField : changing 'length' is not implemented yet.");
    EXPECT_EQ(setText(obj, qeGEfieldSize, qeGEsfFloat, &length), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFsetTextField : invalid field kind. 'size'");
    int type = -1;
    void *value = nullptr;
    EXPECT_EQ(qeGFgetTextField(&obj->node, qeGEfieldMaxExtent, &type, &value), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFgetTextField : getting 'maxExtent' is not implemented yet.");
    EXPECT_EQ(type, 0);

    QeObj *bare = w.shape(qeGEvrmlText);
    EXPECT_EQ(setText(bare, qeGEfieldString, qeGEmfString, &strings), 0);
    EXPECT_EQ(w.fe.lastLog(), "qeGFsetTextField : 'Text' node has no leaf data.");
    EXPECT_EQ(qeGFgetTextField(&bare->node, qeGEfieldString, &type, &value), 0);
    EXPECT_EQ(w.fe.lastLog(), "qeGFgetTextField : 'Text' node has no leaf data.");
    EXPECT_EQ(value, nullptr);
}

} // namespace
