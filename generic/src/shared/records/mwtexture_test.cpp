// Tests of the texture records: when an ImageTexture's new URL list
// registers URLs, hands its picture to the owners' leaves and re-maps them;
// a URL that cannot be registered; a PixelTexture's re-mapping mode; the
// fields events cannot reach.
#include "mwattr_fake.h"
#include "mwtexture.h"
#include "qehash.h"
#include "urlhash.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks through a fake world and a recording renderer seam what a new picture does to the shapes
// that use a texture record. The fixture puts one ImageTexture on two shapes with one leaf each;
// tests change its URLs through setUrls and then look at the cache size, the leaves' pictures and
// the recorded map calls. The PixelTexture tests make their own record, and one of them attaches
// it to the same shapes.
struct TextureNodes : ::testing::Test {
    FakeAttrWorld w;
    QeMwImageTexture *node = nullptr;
    QeObj *a = nullptr; // first owner, one leaf
    QeObj *b = nullptr; // second owner, one leaf
    QeShapeLeaf *leafA = nullptr;
    QeShapeLeaf *leafB = nullptr;

    TextureNodes() {
        node = qeGFnewQeMwImageTexture();
        qeGFaddImageTextureToWorld(&w.world, node);
        a = w.shape(qeGEvrmlBox);
        b = w.shape(qeGEvrmlSphere);
        leafA = FakeAttrWorld::addLeaf(a, QE_LEAF_FACE);
        leafB = FakeAttrWorld::addLeaf(b, QE_LEAF_SPHERE);
        // The order matters: b is attached last, and the test of the returned status relies on b
        // being visited last.
        qeGFattachImageTextureToShape(a, node);
        qeGFattachImageTextureToShape(b, node);
    }
    int setUrls(std::initializer_list<const char *> urls) {
        QeMFString value{};
        for (const char *u : urls)
            qeGFaddMFString(&value, u ? qeStrdup(u) : nullptr);
        // Forgets earlier calls, those of the attaching included, so that remaps() counts just
        // what this setting causes.
        w.seam.calls.clear();
        const int status =
            qeGFsetImageTextureField(&node->base.node, qeGEfieldUrl, qeGEmfString, &value);
        // The test's own list is gone before any check runs, so the checks see what the record
        // itself holds.
        qeGFclearMFString(&value);
        return status;
    }
    // Entries of the world's cache.
    int cached() const {
        int n = 0;
        // Walks every bucket and its chain, so entries that hash to the same bucket are counted
        // too.
        for (uint32_t i = 0; i < w.world.urlHash->size; ++i)
            for (QeHashEntry *e = w.world.urlHash->buckets[i]; e; e = e->next)
                ++n;
        return n;
    }
    // One call is made per owner, so 2 means that both a and b were mapped again.
    int remaps() const { return w.seam.count("setObjTextureMap"); }
};

TEST_F(TextureNodes, TheSameListRegistersAndRemapsNothing) {
    ASSERT_EQ(setUrls({"http://host/a.jpg", "http://host/b.jpg"}), 0);
    QeUrlHash *first = node->url.entries[0];
    EXPECT_EQ(remaps(), 2);
    EXPECT_EQ(leafA->texture->picture, first);
    EXPECT_EQ(leafB->texture->picture, first);
    const int entries = cached();
    // Wiped on purpose: the last check can pass only if the setter writes the picture again, even
    // though nothing is mapped again.
    leafA->texture->picture = nullptr;
    EXPECT_EQ(setUrls({"http://host/a.jpg", "http://host/b.jpg"}), 0);
    EXPECT_EQ(cached(), entries);
    EXPECT_EQ(remaps(), 0);
    EXPECT_EQ(leafA->texture->picture, first); // handed over again
}

TEST_F(TextureNodes, ANewSecondUrlIsRegisteredWithoutRemapping) {
    setUrls({"http://host/a.jpg", "http://host/b.jpg"});
    const int entries = cached();
    EXPECT_EQ(setUrls({"http://host/a.jpg", "http://host/c.jpg"}), 0);
    // Only c.jpg is new; a.jpg is found in the old list. b.jpg leaves the record's list but its
    // entry stays in the cache, hence plus one.
    EXPECT_EQ(cached(), entries + 1);
    EXPECT_STREQ(node->url.urls.values[1], "http://host/c.jpg");
    EXPECT_EQ(remaps(), 0);
}

TEST_F(TextureNodes, ANewFirstUrlRemapsEveryOwner) {
    setUrls({"http://host/a.jpg"});
    // The owners answer differently, a with 0 and b with -4, so the returned status shows whose
    // answer counts.
    w.seam.answer = [&](const std::string &, const QeObj *o) { return o == b ? -4 : 0; };
    EXPECT_EQ(setUrls({"http://host/n.jpg"}), -4); // the last owner's status
    EXPECT_EQ(remaps(), 2);
    EXPECT_STREQ(qeGetUrlOfUrlHash(leafA->texture->picture), "http://host/n.jpg");
}

TEST_F(TextureNodes, EmptyLists) {
    EXPECT_EQ(setUrls({}), 0); // empty to empty: the same picture
    EXPECT_EQ(remaps(), 0);
    EXPECT_EQ(leafA->texture->picture, nullptr);
    setUrls({"http://host/a.jpg"});
    QeUrlHash *picture = leafA->texture->picture;
    EXPECT_EQ(setUrls({}), 0);
    EXPECT_EQ(node->url.count, 0);
    // The count went from 1 to 0, which counts as a change of picture, so both owners are mapped
    // again.
    EXPECT_EQ(remaps(), 2);
    EXPECT_EQ(leafA->texture->picture, picture); // the leaves keep theirs
}

TEST_F(TextureNodes, ANullUrlIsTheEmptyUrl) {
    EXPECT_EQ(setUrls({nullptr}), 0);
    EXPECT_EQ(node->url.entries[0], qeWwwLoadFile("", nullptr));
}

TEST_F(TextureNodes, AUrlThatCannotBeRegisteredChangesNothing) {
    setUrls({"http://host/a.jpg"});
    QeUrlHash *first = node->url.entries[0];
    // The entry of a.jpg is reused from the old list without a load, so the failure comes at
    // b.jpg, when the new list is already half filled.
    w.fe.instance = nullptr; // no current world: qeWwwLoadFile fails
    EXPECT_EQ(setUrls({"http://host/a.jpg", "http://host/b.jpg"}), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFsetImageTextureUrl: qeWwwLoadFile( ) failed.");
    ASSERT_EQ(node->url.count, 1);
    EXPECT_EQ(node->url.entries[0], first);
    // A failed store must not reach the owners: the renderer gets no call at all.
    EXPECT_EQ(w.seam.calls.size(), 0u);
}

TEST_F(TextureNodes, ANewImageRemapsEveryOwnerWithItsSecondWord) {
    QeMwPixelTexture *pixels = qeGFnewQeMwPixelTexture();
    qeGFaddPixelTextureToWorld(&w.world, pixels);
    qeGFattachPixelTextureToShape(a, pixels);
    qeGFattachPixelTextureToShape(b, pixels);
    uint32_t words[1] = {0xff0000ff};
    // The last value, 3, is the second word, which the renderer must receive as its mode, once for
    // each owner.
    QeSFImage image{1, 1, 4, words, 1, 3};
    EXPECT_EQ(qeGFsetPixelTextureField(&pixels->base.node, qeGEfieldImage, qeGEsfImage, &image), 0);
    EXPECT_EQ(w.seam.count("setObjTextureMapEx", a), 1);
    EXPECT_EQ(w.seam.count("setObjTextureMapEx", b), 1);
    EXPECT_EQ(w.seam.textureMapModes, (std::vector<int>{3, 3}));
    // The record must hold its own copy of the pixels, because words lives only as long as this
    // test.
    EXPECT_NE(pixels->image.pixels, words);
    EXPECT_EQ(pixels->image.pixels[0], 0xff0000ffu);
}

TEST_F(TextureNodes, RepeatFlagsAreNoEventFields) {
    QeMwPixelTexture *pixels = qeGFnewQeMwPixelTexture();
    qeGFaddPixelTextureToWorld(&w.world, pixels);
    struct Case {
        QeNode *node;
        int (*get)(QeNode *, int, int *, void **);
        const char *message;
    } cases[] = {
        {&node->base.node, qeGFgetImageTextureField,
         "qeGFgetImageTextureField : invalid field kind. 'repeatS'"},
        {&pixels->base.node, qeGFgetPixelTextureField,
         "qeGFgetPixelTextureField : invalid field kind. 'repeatS'"},
    };
    // Both kinds must refuse alike, each naming its own getter in the message.
    for (const Case &c : cases) {
        int type = -1;
        void *value = nullptr;
        EXPECT_EQ(c.get(c.node, qeGEfieldRepeatS, &type, &value), -1);
        // type started at -1, so 0 proves that the getter writes it even when it refuses the
        // field.
        EXPECT_EQ(type, 0);
        EXPECT_EQ(w.fe.lastLog(), c.message);
    }
}

} // namespace
