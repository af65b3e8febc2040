// Tests of the VRML 1.0 textures: which of Movie2, Texture2 and
// TransparentTexture2 a leaf shows, what of them it takes, the scope of a
// texture, the files that are fetched, the cases that leave a leaf untextured,
// and the Movie2 option text.
#include "ptexture2.h"
#include "pfmessage_fake.h"
#include "pnode_fake.h"

#include "qelocal.h"
#include "qeobj.h"
#include "qetexture.h"
#include "texmovie.h"
#include "urlhash.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs small VRML 1.0 scenes through the parser and looks at what arrives on the leaves of each
// Cube. The fixture first writes the files the scenes name, read() then builds the objects, and
// leaves() lists the leaves whose texture part the tests compare. Pictures are judged by the name
// of their cache entry, not by pixels. Two tests stop earlier and check the node record itself:
// one sets a wrap field by hand, the other parses Movie2 option texts without building objects.
const std::string k10 = "#VRML V1.0 ascii\n";
// A name that climbs out of every folder: it cannot be entered in the cache.
const std::string kNowhere = "../../../../../../../../../../../../../../x.bmp";

struct Textures10 : ::testing::Test {
    ModuleWorld w;

    // The files hold a few bytes only, since the tests ask which file was entered and never look
    // at a decoded picture. They must exist before read(), which fetches them while it builds the
    // leaves.
    Textures10() {
        for (const char *name : {"a.bmp", "b.bmp", "m.bmp", "t.bmp"})
            w.write(name, "BM");
        w.write("m.avi", "RIFF");
    }
    // Reads a body inside a root Separator, whose children become the top
    // objects; those.
    std::vector<QeObj *> read(const std::string &body) {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has
        // one to return. A failed read thus goes on to tops(), and the callers' size checks stop
        // the test.
        EXPECT_EQ(w.read(k10 + "Separator {\n" + body + "\n}\n"), 0) << body;
        return w.tops();
    }
    // Whether the file of the folder has an entry in the world's cache.
    bool entered(const std::string &name) const {
        // The cache is searched by URL, so the path in the folder is first turned into a file URL.
        // A bare name such as "t.bmp" would not match.
        return qeFindUrlHashEntry(w.world.urlHash,
                                  qePathToFileUrl(w.dir.file(name).c_str())) != nullptr;
    }
    // The entry's file name, "" for none.
    static std::string fileOf(const QeUrlHash *entry) {
        if (!entry) return "";
        std::string url = entry->absUrl;
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is
        // returned.
        return url.substr(url.rfind('/') + 1);
    }
};

std::vector<QeShapeLeaf *> leaves(const QeObj *obj) {
    std::vector<QeShapeLeaf *> out;
    // The cast is unchecked: pass only objects whose leaves are shape leaves, such as a Cube,
    // which has six. An object without leaves gives an empty list.
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        out.push_back(static_cast<QeShapeLeaf *>(l));
    return out;
}

TEST_F(Textures10, AMovieWinsOverTheTexture2AndEachLeafHasItsOwnSound) {
    auto tops = read("Texture2 { filename \"t.bmp\" }\n"
                     "Movie2 { filename \"m.avi\" autoPlay FALSE "
                     "option \"framesPerSec=10, width = 64, sound=\\\"s.wav\\\"\" }\n"
                     "Cube {}\nCube {}");
    ASSERT_EQ(tops.size(), 2u);
    // The Texture2 that loses is not even fetched.
    EXPECT_FALSE(entered("t.bmp"));
    std::vector<const char *> sounds;
    for (QeObj *cube : tops) {
        auto ls = leaves(cube);
        ASSERT_EQ(ls.size(), 6u);
        for (QeShapeLeaf *l : ls) {
            EXPECT_EQ(fileOf(l->texture->picture), "m.avi");
            const QeTextureMovie *m = l->texture->movie;
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->playOnSetUp, 0);
            // 64 comes from the option text, while height keeps its default of 128 because the
            // text does not name it.
            EXPECT_EQ(m->width, 64);
            EXPECT_EQ(m->height, 128);
            EXPECT_FLOAT_EQ(m->rate, 10.0f);
            EXPECT_EQ(m->dialect, 2);
            ASSERT_NE(m->sound, nullptr);
            EXPECT_STREQ(m->sound, "s.wav");
            sounds.push_back(m->sound);
        }
    }
    // The texts are equal, so this compares pointers: neighbouring leaves, also across the two
    // Cubes, must not share one sound string.
    for (size_t i = 1; i < sounds.size(); ++i)
        EXPECT_NE(sounds[i], sounds[i - 1]);
}

TEST_F(Textures10, AMovie2WithoutFileGivesWayToTheTexture2) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        // Made anew in each round, so the count of the verbose round starts from nothing.
        FakeMessages messages{w.fe};
        messages.setVerbose(verbose);
        auto tops = read("Movie2 {}\nTexture2 { filename \"t.bmp\" }\nCube {}");
        ASSERT_EQ(tops.size(), 1u);
        for (QeShapeLeaf *l : leaves(tops[0])) {
            EXPECT_EQ(l->texture->movie, nullptr);
            EXPECT_EQ(fileOf(l->texture->picture), "t.bmp");
        }
        EXPECT_EQ(messages.count(224), verbose ? 6 : 0);
        if (verbose) {
            EXPECT_EQ(messages.last(224), "224 line=3 field=filename node=Movie2");
        }
        // Both rounds use one world, so the first Cube must go or the second round would find two
        // tops. The head is read again each time because the delete takes the object off the list
        // and frees the cell.
        for (QeTopObjList *c = w.world.topObjHead; c; c = w.world.topObjHead)
            qeDeleteQeObj(c->obj);
    }
}

TEST_F(Textures10, ATexture2TexturesTheShapesOfItsScopeWithItsFirstFile) {
    auto tops = read("Separator { Texture2 { filename [ \"a.bmp\", \"b.bmp\" ] wrapS CLAMP }\n"
                     "  Cube {} }\n"
                     "Cube {}\n"
                     "Separator { DEF T Texture2 { filename \"t.bmp\" wrapT CLAMP } }\n"
                     "USE T\nCube {}");
    // The tops are Separator, Cube, Separator, Cube: USE T adds no object of its own.
    ASSERT_EQ(tops.size(), 4u);
    // The Texture2 makes no object, so the first child is the Cube.
    QeObj *inside = tops[0]->child.head->obj;
    ASSERT_EQ(leaves(inside).size(), 6u);
    for (QeShapeLeaf *l : leaves(inside)) {
        EXPECT_EQ(fileOf(l->texture->picture), "a.bmp");
        EXPECT_EQ(l->texture->mask, nullptr);
        EXPECT_EQ(l->texture->wrapS, 1u);
        EXPECT_EQ(l->texture->wrapT, 0u);
    }
    EXPECT_FALSE(entered("b.bmp"));
    // The first texture ended with its Separator, so this Cube has its leaves but no picture.
    ASSERT_EQ(leaves(tops[1]).size(), 6u);
    for (QeShapeLeaf *l : leaves(tops[1]))
        EXPECT_EQ(l->texture->picture, nullptr);
    // A used Texture2 textures like its definition.
    for (QeShapeLeaf *l : leaves(tops[3])) {
        EXPECT_EQ(fileOf(l->texture->picture), "t.bmp");
        EXPECT_EQ(l->texture->wrapT, 1u);
    }
}

TEST_F(Textures10, AnUnknownWrapKeywordIsReportedAndKeepsRepeat) {
    // Built by hand to call the field setter alone and see its result, which a whole read would
    // hide.
    VpNodeList *node = w.node(qeGEvrmlTexture2, qePEversion10);
    char keyword[] = "MIRROR";
    VpFieldList field{};
    field.fieldId = qeGEfieldWrapS;
    field.value = keyword;
    EXPECT_EQ(qePFsetFieldNode(node, &field, keyword), -1);
    EXPECT_TRUE(w.logged("Unknown 'MIRROR' wrap type."));
    EXPECT_EQ(static_cast<VpTexture2 *>(node->vpRecord)->wrapS, 0u);
}

// Neither is shown, and the shape keeps all its leaves.
TEST_F(Textures10, Texture2AndTransparentTexture2TogetherLeaveTheLeavesUntextured) {
    auto tops = read("Texture2 { filename \"a.bmp\" }\n"
                     "TransparentTexture2 { filename \"b.bmp\" maskFilename \"m.bmp\" }\n"
                     "Cube {}");
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_TRUE(w.logged("qePFsetQeTexture: Texture2 and TransparentTexture2 node is exist."));
    auto ls = leaves(tops[0]);
    ASSERT_EQ(ls.size(), 6u);
    for (QeShapeLeaf *l : ls) {
        EXPECT_EQ(l->texture->picture, nullptr);
        // No texture coordinates are made either, so the leaf is plain and not just missing its
        // picture.
        EXPECT_EQ(l->texture->uv.count, 0);
    }
}

TEST_F(Textures10, ATransparentTexture2ShowsItsImageWithOrWithoutItsMask) {
    // Three groups: image and mask both there, only the mask out of reach, and only the image
    // named but out of reach.
    auto tops = read("Separator { TransparentTexture2 { filename \"b.bmp\" maskFilename "
                     "\"m.bmp\" wrapS CLAMP wrapT CLAMP } Cube {} }\n"
                     "Separator { TransparentTexture2 { filename \"b.bmp\" maskFilename \"" +
                     kNowhere + "\" wrapS CLAMP } Cube {} }\n"
                     "Separator { TransparentTexture2 { filename \"" + kNowhere +
                     "\" } Cube {} }");
    ASSERT_EQ(tops.size(), 3u);
    for (QeShapeLeaf *l : leaves(tops[0]->child.head->obj)) {
        EXPECT_EQ(fileOf(l->texture->picture), "b.bmp");
        EXPECT_EQ(fileOf(l->texture->mask), "m.bmp");
        EXPECT_EQ(l->texture->wrapS, 1u);
        EXPECT_EQ(l->texture->wrapT, 1u);
    }
    EXPECT_TRUE(w.logged("qePFsetQeTransparentTexture: qePFwwwLoadFile( ) failed for maskFilename."));
    // A mask that fails does not cost the leaf its image. The node says wrapS CLAMP, yet the leaf
    // holds 0 here, while the group with a mask got 1.
    auto unmasked = leaves(tops[1]->child.head->obj);
    ASSERT_EQ(unmasked.size(), 6u);
    for (QeShapeLeaf *l : unmasked) {
        EXPECT_EQ(fileOf(l->texture->picture), "b.bmp");
        EXPECT_EQ(l->texture->mask, nullptr);
        EXPECT_EQ(l->texture->wrapS, 0u); // the default wraps
    }
    EXPECT_TRUE(w.logged("qePFsetQeTransparentTexture: qePFwwwLoadFile( ) failed for filename."));
    // Losing the image keeps all six leaves; they only have no picture.
    auto bare = leaves(tops[2]->child.head->obj);
    ASSERT_EQ(bare.size(), 6u);
    for (QeShapeLeaf *l : bare)
        EXPECT_EQ(l->texture->picture, nullptr);
}

TEST_F(Textures10, ATexture2FileThatCannotBeHadLeavesTheLeavesUntextured) {
    auto tops = read("Texture2 { filename \"" + kNowhere + "\" }\nCube {}");
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_TRUE(w.logged("qePFwwwLoadFile: qeWwwLoadFile( ) failed."));
    // The failure is logged but does not fail the read, and the shape is still built in full.
    auto ls = leaves(tops[0]);
    ASSERT_EQ(ls.size(), 6u);
    for (QeShapeLeaf *l : ls)
        EXPECT_EQ(l->texture->picture, nullptr);
}

TEST(Movie2Options, OptionTextsSetTheRecord) {
    // Far longer than a usual file name, to show that the sound name is not cut at a small fixed
    // size. It must outlive the table, which keeps a pointer into it.
    const std::string longName(2000, 'n');
    // A value that cannot be read is reported and skipped, and the next option still counts:
    // height=99999999999 is beyond int32_t, so height stays 128 while width becomes 7. An unknown
    // name also loses what follows it: after size=64, width=32 leaves width at 128. Blanks, tabs
    // and empty items between commas are passed over. In the file a quote inside the text is
    // written \", and a sound may have both quotes, only the last or none.
    const struct {
        std::string option;  // the option text as the file holds it
        float framesPerSec;  // then in the record
        int width, height;   // then in the record
        const char *sound;   // then in the record, null for none
        const char *message; // a line written, or null
    } cases[] = {
        {"framesPerSec=10, width = 64", 10.0f, 64, 128, nullptr, nullptr},
        {"width=64", 4.0f, 64, 128, nullptr, nullptr},
        {"size=64, width=32", 4.0f, 128, 128, nullptr, nullptr},
        {"framesPerSec=abc", 4.0f, 128, 128, nullptr, "setFramesPerSec: fails to get value."},
        {"height=99999999999, width=7", 4.0f, 7, 128, nullptr, "setHeight: fails to get value."},
        {"framesPerSec=1e99", 4.0f, 128, 128, nullptr, "setFramesPerSec: fails to get value."},
        {"width=-", 4.0f, 128, 128, nullptr, "setWidth: fails to get value."},
        {"height\t= 32,  ,  framesPerSec =2.5", 2.5f, 128, 32, nullptr, nullptr},
        {"sound=\\\"" + longName + "\\\"", 4.0f, 128, 128, longName.c_str(), nullptr},
        {"sound=plain.wav", 4.0f, 128, 128, "plain.wav", nullptr},
        {"sound=\\\"\\\"", 4.0f, 128, 128, "", nullptr},
        {"sound=a\\\"", 4.0f, 128, 128, "a", nullptr},
        {"sound=\\\"", 4.0f, 128, 128, "", nullptr},
        {"sound=x", 4.0f, 128, 128, "x", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        // A new world for each row, because two rows expect the same message and an old log line
        // would satisfy the later one.
        ModuleWorld w;
        // Parsing alone is enough: the option text is already taken apart when the field is
        // stored.
        ASSERT_EQ(w.parse(k10 + "Separator { Movie2 { option \"" + c.option + "\" } }"), 0);
        VpNodeList *node = w.head;
        // The Movie2 sits inside the Separator but is reached through next, so the list runs
        // through nested nodes too.
        while (node && node->type != qeGEvrmlMovie2)
            node = node->next;
        ASSERT_NE(node, nullptr);
        const auto *r = static_cast<const VpMovie2 *>(node->vpRecord);
        EXPECT_FLOAT_EQ(r->framesPerSec, c.framesPerSec);
        EXPECT_EQ(r->width, c.width);
        EXPECT_EQ(r->height, c.height);
        // Null and "" are different results: no sound option leaves null, an empty pair of quotes
        // gives an owned empty string.
        if (c.sound) {
            ASSERT_NE(r->sound, nullptr);
            EXPECT_EQ(std::string(r->sound), c.sound);
        } else {
            EXPECT_EQ(r->sound, nullptr);
        }
        if (c.message) {
            EXPECT_TRUE(w.logged(c.message)) << w.fe.lastLog();
        }
    }
}

} // namespace
