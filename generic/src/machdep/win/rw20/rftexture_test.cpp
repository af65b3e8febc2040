// rftexture_test.cpp: textures read and set on shapes, masks, the pending
// list of a loading world, animated frames and movie strips.
#include "rftexture.h"

#include "instance.h"
#include "mwappear.h"
#include "mwtexture.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qewwwurl.h"
#include "rfbuild.h"
#include "rfcamera.h"
#include "rfleaf_fake.h"
#include "rftransfer.h"
#include "rwimagefile_fake.h"
#include "urlhash.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const RwFakePixels kChecker = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};

// A render world with a URL cache and shapes whose appearance names a texture.
struct TextureWorld {
    FakeRenderWorld r;
    QeMwAppearance appearance{}; // names a texture; the shapes share it
    std::vector<QeObj *> shapes; // made here, the slot emptied at the end

    TextureWorld() {
        qeNewUrlHash(QE_URL_HASH_SIZE, &r.w.world.urlHash);
        appearance.imageTexture = reinterpret_cast<QeMwImageTexture *>(&appearance);
    }
    ~TextureWorld() {
        for (QeObj *s : shapes)
            s->attrNodes[QE_SLOT_APPEARANCE] = nullptr;
        for (QeTopObjList *c = r.w.world.topObjHead; c; c = r.w.world.topObjHead)
            if (qeDeleteQeObj(c->obj) != 0) break;
        qeDeleteUrlHash(r.w.world.urlHash);
    }
    // An entry for url whose local file holds the bytes (none: no file).
    QeUrlHash *entry(const std::string &url, const std::vector<std::uint8_t> &bytes,
                     int kind = QE_MIME_BMP) {
        const std::string file = bytes.empty() ? "/nonexistent/" + url : rwFakeFile(url, bytes);
        return qeNewUrlHashEntry(r.w.world.urlHash, ("file:///" + url).c_str(), file.c_str(), kind,
                                 QE_URL_NO_BASE);
    }
    // A sphere textured with the picture (the appearance named when textured).
    QeObj *sphere(QeUrlHash *picture, bool textured = true) {
        QeObj *obj = fakeShape(r, {fakeSphere(1)});
        static_cast<QeShapeLeaf *>(obj->leaf)->texture->picture = picture;
        if (textured) obj->attrNodes[QE_SLOT_APPEARANCE] = reinterpret_cast<QeNode *>(&appearance);
        shapes.push_back(obj);
        return obj;
    }
};

RwPolygon *firstPolygon(QeObj *obj) {
    return RwFindTaggedPolygon(qeRwGetLeafClump(obj->leaf), 0);
}

// Whether the lines appear in the log in this order.
bool loggedInOrder(const FakeRenderWorld &r, std::vector<std::string> lines) {
    auto at = r.w.fe.log.begin();
    for (const std::string &line : lines) {
        at = std::find(at, r.w.fe.log.end(), line);
        if (at == r.w.fe.log.end()) return false;
    }
    return true;
}

RwUV uvOf(RwClump *clump, int v) {
    RwUV uv{};
    RwGetClumpVertexUV(clump, v, &uv);
    return uv;
}

} // namespace

TEST(TextureMap, ShapesOfOneFileShareOneTextureOnEveryPolygon) {
    TextureWorld t;
    QeUrlHash *picture = t.entry("checker.bmp", rwFakeBmp(2, 2, kChecker));
    QeObj *a = t.sphere(picture), *b = t.sphere(picture);
    ASSERT_EQ(qeRenderConstructPartInViewer(a), 0);
    ASSERT_EQ(qeRenderConstructPartInViewer(b), 0);
    RwTexture *texture = RwGetPolygonTexture(firstPolygon(a));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(RwGetPolygonTexture(firstPolygon(b)), texture);
    EXPECT_EQ(RwGetPolygonTexture(RwFindTaggedPolygon(qeRwGetLeafClump(a->leaf), 0)), texture);
    // The sphere's coordinates: meridian 0 runs down u = 0 from v 0 to 1, the
    // last meridian (the seam again) down u = 1.
    RwClump *clump = qeRwGetLeafClump(a->leaf);
    EXPECT_FLOAT_EQ(uvOf(clump, 1).u, 0);
    EXPECT_FLOAT_EQ(uvOf(clump, 1).v, 0);
    EXPECT_FLOAT_EQ(uvOf(clump, 9).v, 1);
    EXPECT_FLOAT_EQ(uvOf(clump, 9 * 16 + 1).u, 1);
}

TEST(TextureMap, ShapeWithoutTextureGetsNoCoordinatesAndIsNotQueued) {
    TextureWorld t;
    QeObj *obj = t.sphere(nullptr, false);
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    t.r.w.instance.textureMode = 1;
    EXPECT_EQ(qeRenderSetObjTexture(obj), 0);
    EXPECT_EQ(qeVFgetPendingTextureCount(), 0);
    EXPECT_FLOAT_EQ(uvOf(qeRwGetLeafClump(obj->leaf), 1).u, 0);
    EXPECT_EQ(RwGetPolygonTexture(firstPolygon(obj)), nullptr);
}

// A VRML 1.0 shape has no appearance: the picture its leaf carries is what
// it shows, so it gets texture coordinates for it. A VRML 2.0 shape gets
// them only for what its appearance names.
TEST(TextureMap, AVrml1ShapeGetsCoordinatesForThePictureOfItsLeaf) {
    const struct {
        int dialect;  // the object's versionType
        bool picture; // the leaf carries the picture
        bool coords;  // texture coordinates are made
    } cases[] = {{2, true, true}, {2, false, false}, {1, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dialect << " " << c.picture);
        TextureWorld t;
        QeUrlHash *picture = t.entry("checker.bmp", rwFakeBmp(2, 2, kChecker));
        QeObj *obj = t.sphere(c.picture ? picture : nullptr, false);
        obj->node.versionType = c.dialect;
        ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
        EXPECT_EQ(RwGetPolygonTexture(firstPolygon(obj)) != nullptr, c.picture);
        // The top of the middle meridian: u 0.5 once coordinates are made.
        EXPECT_FLOAT_EQ(uvOf(qeRwGetLeafClump(obj->leaf), 9 * 8 + 1).u, c.coords ? 0.5f : 0);
    }
}

// The shape is drawn all the same, untextured.
TEST(TextureMap, MissingFileLeavesTheShapeUntexturedAndTellsEachStep) {
    TextureWorld t;
    QeObj *obj = t.sphere(t.entry("gone.bmp", {}));
    EXPECT_EQ(qeRenderConstructPartInViewer(obj), 0);
    EXPECT_EQ(RwGetSceneNumClumps(qeRwGetScene(t.r.world())), 1);
    EXPECT_EQ(RwGetPolygonTexture(firstPolygon(obj)), nullptr);
    EXPECT_TRUE(
        loggedInOrder(t.r, {"qeRFreadTexture : cannot read texture 'file:///gone.bmp'.",
                            "ReadTexture : cannot read texture 'file:///gone.bmp'.",
                            "qeRwSetDefaultTexture : cannot read texture 'file:///gone.bmp'."}));
}

TEST(TextureMap, MasksOfAnotherSizeAreRefusedWithTheTexture) {
    struct Case {
        bool
            byCache; // the mask named by the world's cache for the texture's file, else by the leaf
        const char *said;
    } cases[] = {{true, "qeRFreadTexture : Mismatch texture and mask."},
                 {false, "ReadTexture : Mismatch texture and mask."}};
    for (const Case &c : cases) {
        TextureWorld t;
        QeUrlHash *picture = t.entry(c.byCache ? "a.bmp" : "b.bmp", rwFakeBmp(2, 2, kChecker));
        const std::string maskFile = rwFakeFile("mask.bmp", rwFakeBmp(4, 4, RwFakePixels(16, 0)));
        QeUrlHash *mask = qeNewUrlHashEntry(t.r.w.world.urlHash,
                                            c.byCache ? qeGetLocalFile(picture) : "file:///m.bmp",
                                            maskFile.c_str(), QE_MIME_BMP, QE_URL_NO_BASE);
        ASSERT_NE(mask, nullptr);
        QeObj *obj = t.sphere(picture);
        if (!c.byCache) static_cast<QeShapeLeaf *>(obj->leaf)->texture->mask = mask;
        EXPECT_EQ(qeRenderConstructPartInViewer(obj), 0) << c.said; // drawn untextured
        EXPECT_TRUE(t.r.w.logged(c.said)) << c.said;
        EXPECT_EQ(RwGetPolygonTexture(firstPolygon(obj)), nullptr);
        static_cast<QeShapeLeaf *>(obj->leaf)->texture->mask = nullptr;
    }
}

// Every shape showing one picture through one mask shows one masked copy:
// the mask is read once and the picture copied once, however many shapes
// there are. Another mask makes a copy of its own, the plain picture stays
// whole, and a copy that no shape shows any more goes.
TEST(TextureMap, ShapesOfOnePictureAndMaskShareOneMaskedCopy) {
    TextureWorld t;
    QeUrlHash *picture = t.entry("red.bmp", rwFakeBmp(2, 1, RwFakePixels(2, 0xff0000)));
    QeUrlHash *leftHole = t.entry("left.bmp", rwFakeBmp(2, 1, {0, 0xffffff}));
    QeUrlHash *rightHole = t.entry("right.bmp", rwFakeBmp(2, 1, {0xffffff, 0}));
    const auto masked = [&](QeUrlHash *mask) {
        QeObj *obj = t.sphere(picture);
        static_cast<QeShapeLeaf *>(obj->leaf)->texture->mask = mask;
        EXPECT_EQ(qeRenderConstructPartInViewer(obj), 0);
        return RwGetPolygonTexture(firstPolygon(obj));
    };
    RwTexture *first = masked(leftHole);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(masked(leftHole), first);
    EXPECT_EQ(masked(leftHole), first);
    RwTexture *other = masked(rightHole);
    EXPECT_NE(other, first);
    QeObj *plain = t.sphere(picture);
    ASSERT_EQ(qeRenderConstructPartInViewer(plain), 0);
    RwTexture *whole = RwGetPolygonTexture(firstPolygon(plain));
    EXPECT_NE(whole, first);
    // Alpha in the top byte: the hole on the left of one copy, the right of
    // the other, none in the picture itself.
    const auto alpha = [](RwTexture *texture, int x) {
        return RwGetRasterPixels(RwGetTextureRaster(texture))[x] >> 24;
    };
    EXPECT_EQ(alpha(first, 0), 0u);
    EXPECT_EQ(alpha(first, 1), 0xffu);
    EXPECT_EQ(alpha(other, 0), 0xffu);
    EXPECT_EQ(alpha(other, 1), 0u);
    EXPECT_EQ(alpha(whole, 0), 0xffu);
    // Another picture cut by the same mask has a copy of its own, with its
    // own texels: copies are found by picture and mask, not by mask alone.
    QeUrlHash *green = t.entry("green.bmp", rwFakeBmp(2, 1, RwFakePixels(2, 0x00ff00)));
    QeObj *greenShape = t.sphere(green);
    static_cast<QeShapeLeaf *>(greenShape->leaf)->texture->mask = leftHole;
    ASSERT_EQ(qeRenderConstructPartInViewer(greenShape), 0);
    RwTexture *greenCopy = RwGetPolygonTexture(firstPolygon(greenShape));
    ASSERT_NE(greenCopy, nullptr);
    EXPECT_NE(greenCopy, first);
    EXPECT_EQ(alpha(greenCopy, 0), 0u);
    const auto colour = [](RwTexture *texture, int x) { // red in the low byte
        return RwGetRasterPixels(RwGetTextureRaster(texture))[x] & 0xffffffu;
    };
    EXPECT_EQ(colour(greenCopy, 1), 0x00ff00u);
    EXPECT_EQ(colour(first, 1), 0x0000ffu);
    // Every shape of the first mask taken off: its copy goes, and a new shape
    // gets a good one again.
    for (QeObj *obj : {t.shapes[0], t.shapes[1], t.shapes[2]})
        qeRwSetAllPolygonTexture(obj->leaf, nullptr);
    RwTexture *again = masked(leftHole);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(alpha(again, 0), 0u);
    EXPECT_EQ(masked(leftHole), again);
}

TEST(TexturePending, ALoadingWorldQueuesEveryCallAndMapsThemAfterwards) {
    TextureWorld t;
    QeObj *obj = t.sphere(t.entry("checker.bmp", rwFakeBmp(2, 2, kChecker)));
    qeVFclearPendingTextures();
    EXPECT_EQ(t.r.w.instance.textureMode, 1);
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    ASSERT_EQ(qeRenderSetObjTexture(obj), 0);
    EXPECT_EQ(qeVFgetPendingTextureCount(), 2); // queued twice, not yet mapped
    EXPECT_EQ(RwGetPolygonTexture(firstPolygon(obj)), nullptr);
    t.r.w.instance.loadProgress = 0;
    EXPECT_EQ(qeVFloadAllPendingTextures(), 0);
    EXPECT_EQ(t.r.w.instance.loadProgress, 2);
    EXPECT_EQ(t.r.w.instance.textureMode, 0);
    EXPECT_NE(RwGetPolygonTexture(firstPolygon(obj)), nullptr);
    EXPECT_EQ(qeVFgetPendingTextureCount(), 2); // kept until the next load clears it
    qeVFclearPendingTextures();
    EXPECT_EQ(qeVFgetPendingTextureCount(), 0);
}

TEST(TexturePending, StopEndsTheLoadAfterTheCurrentShape) {
    TextureWorld t;
    QeUrlHash *picture = t.entry("checker.bmp", rwFakeBmp(2, 2, kChecker));
    QeObj *first = t.sphere(picture), *second = t.sphere(picture);
    qeVFclearPendingTextures();
    ASSERT_EQ(qeRenderConstructPartInViewer(first), 0);
    ASSERT_EQ(qeRenderConstructPartInViewer(second), 0);
    t.r.w.instance.stopLoading = 1;
    EXPECT_EQ(qeVFloadAllPendingTextures(), 0);
    EXPECT_EQ(t.r.w.instance.textureMode, 0);
    EXPECT_NE(RwGetPolygonTexture(firstPolygon(first)), nullptr);
    EXPECT_EQ(RwGetPolygonTexture(firstPolygon(second)), nullptr);
}

TEST(TexturePending, TheListGrowsPastFourThousandNinetySixShapes) {
    TextureWorld t;
    QeObj *obj = t.sphere(nullptr, false); // untextured: loading it is cheap
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    qeVFclearPendingTextures();
    for (int i = 0; i < 4097; ++i)
        ASSERT_EQ(qeVFaddPendingTextures(obj), 0) << i;
    EXPECT_EQ(qeVFgetPendingTextureCount(), 4097);
    EXPECT_TRUE(t.r.w.fe.boxes.empty());
    t.r.w.instance.loadProgress = 0;
    qeVFloadAllPendingTextures();
    EXPECT_EQ(t.r.w.instance.loadProgress, 4097);
}

TEST(TexturePending, OneAtATimeWalksTheListAndStartsOver) {
    TextureWorld t;
    QeObj *obj = t.sphere(nullptr, false);
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    qeVFclearPendingTextures();
    int more = -1;
    EXPECT_EQ(qeVFloadNextPendingTexture(&more), 0);
    EXPECT_EQ(more, 0); // nothing queued
    qeVFaddPendingTextures(obj);
    qeVFaddPendingTextures(obj);
    std::vector<int> flags;
    for (int i = 0; i < 3; ++i) {
        qeVFloadNextPendingTexture(&more);
        flags.push_back(more);
    }
    EXPECT_EQ(flags, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(t.r.w.instance.textureMode, 2);
}

TEST(TextureFrames, StripStepsItsFramesAndFailuresSayWhichStep) {
    TextureWorld t;
    QeObj *obj = t.sphere(t.entry("strip.bmp", rwFakeBmp(128, 256, RwFakePixels(128 * 256, 0xff))));
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    EXPECT_EQ(qeRenderVideoSetFrame(obj, 1), 0);
    EXPECT_EQ(qeRenderVideoNextFrame(obj), 0);
    EXPECT_EQ(qeRenderVideoSetFrame(obj, 5), -1);
    EXPECT_TRUE(t.r.w.logged("qeRenderVideoSetFrame : fail in RenderWare."));
    QeObj *plain = t.sphere(nullptr, false);
    EXPECT_EQ(qeRenderVideoNextFrame(plain), -1);
    EXPECT_TRUE(t.r.w.logged("qeRenderVideoNextFrame : Texture is not mapped."));
    QeObj *group = t.r.w.add(qeGEvrmlTransform);
    EXPECT_EQ(qeRenderVideoSetFrame(group, 0), -1);
    EXPECT_TRUE(t.r.w.logged("qeRenderVideoSetFrame : invalid leaf type."));
}

TEST(TextureFrames, MovieStripFormatTakesOnlyBottomUpStripsOfSquares) {
    TextureWorld t;
    std::vector<std::uint8_t> topDown = rwFakeBmp(128, 256, RwFakePixels(128 * 256, 0));
    const int32_t negative = -256;
    std::memcpy(&topDown[22], &negative, 4);
    const std::vector<std::uint8_t> tall = rwFakeBmp(128, 256, RwFakePixels(128 * 256, 0));
    struct Case {
        const char *name;
        std::vector<std::uint8_t> bytes;
        int kind;
        int frames; // 0: refused
    } cases[] = {
        {"s1.bmp", tall, QE_MIME_BMP, 2},
        {"s2.ras", rwFakeSun(128, 384, RwFakePixels(128 * 384, 0)), QE_MIME_RAS, 3},
        {"s3.bmp", rwFakeBmp(128, 128, RwFakePixels(128 * 128, 0)), QE_MIME_BMP, 0},
        {"s4.bmp", rwFakeBmp(64, 256, RwFakePixels(64 * 256, 0)), QE_MIME_BMP, 0},
        {"s5.bmp", rwFakeBmp(128, 200, RwFakePixels(128 * 200, 0)), QE_MIME_BMP, 0},
        {"s6.bmp", topDown, QE_MIME_BMP, 0},
        {"s7.bmp", std::vector<std::uint8_t>(tall.begin(), tall.begin() + 30), QE_MIME_BMP, 0},
        {"s8.wav", tall, QE_MIME_WAV, 0},
    };
    for (const Case &c : cases) {
        QeUrlHash *e = t.entry(c.name, c.bytes, c.kind), *out = nullptr;
        int w = 0, h = 0, frames = 0, format = 0;
        EXPECT_EQ(qeRenderMovieFormat(e, &w, &h, &frames, &format, &out), c.frames ? 0 : -1)
            << c.name;
        if (!c.frames) continue;
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(format, 4);
        EXPECT_EQ(w, 128);
        EXPECT_EQ(h, 128);
        EXPECT_EQ(out, e);
    }
    EXPECT_EQ(
        qeRenderMovieFormat(t.entry("none.bmp", {}), nullptr, nullptr, nullptr, nullptr, nullptr),
        -1);
    EXPECT_TRUE(t.r.w.logged("qeRenderMovieFormat: Can't open 'file:///none.bmp' file."));
}

TEST(TextureMap, TexturedConeOfHeightZeroStillBuildsAndTexturesItsBottom) {
    TextureWorld t;
    QeObj *obj = fakeShape(t.r, {fakeConeSide(1, 0), fakeDisc(QE_LEAF_CONE_BOTTOM, 1, 0)});
    QeUrlHash *picture = t.entry("checker.bmp", rwFakeBmp(2, 2, kChecker));
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        static_cast<QeShapeLeaf *>(l)->texture->picture = picture;
    obj->attrNodes[QE_SLOT_APPEARANCE] = reinterpret_cast<QeNode *>(&t.appearance);
    t.shapes.push_back(obj);
    EXPECT_EQ(qeRenderConstructPartInViewer(obj), 0);
    EXPECT_EQ(obj->leaf->rendering, nullptr);
    RwClump *bottom = qeRwGetLeafClump(obj->leaf->next);
    ASSERT_NE(bottom, nullptr);
    EXPECT_NE(RwGetPolygonTexture(RwFindTaggedPolygon(bottom, 0)), nullptr);
}

TEST(TextureMap, LeafCallsAreToldAndDoTheOwner) {
    TextureWorld t;
    QeObj *obj = t.sphere(t.entry("checker.bmp", rwFakeBmp(2, 2, kChecker)));
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    RwSetPolygonTexture(firstPolygon(obj), nullptr);
    EXPECT_EQ(qeRenderSetLeafTexture(obj->leaf), 0);
    EXPECT_TRUE(t.r.w.logged("qeRenderSetLeafTexture : not supported"));
    EXPECT_NE(RwGetPolygonTexture(firstPolygon(obj)), nullptr);
}

TEST(TextureMap, AWorldsTexturesGoAndComeBackThroughItsGroups) {
    TextureWorld t;
    QeUrlHash *picture = t.entry("checker.bmp", rwFakeBmp(2, 2, kChecker));
    QeObj *top = t.sphere(picture);
    QeObj *group = fakeShape(t.r, {}); // no leaf: a group
    QeObj *inner = fakeShape(t.r, {fakeSphere(1)}, 0, group);
    static_cast<QeShapeLeaf *>(inner->leaf)->texture->picture = picture;
    inner->attrNodes[QE_SLOT_APPEARANCE] = reinterpret_cast<QeNode *>(&t.appearance);
    t.shapes.push_back(inner);
    for (QeObj *o : {top, inner})
        ASSERT_EQ(qeRenderConstructPartInViewer(o), 0);
    ASSERT_NE(RwGetPolygonTexture(firstPolygon(inner)), nullptr);

    qeRenderSetWorldTextureMode(&t.r.w.world, 0);
    for (QeObj *o : {top, inner}) {
        EXPECT_EQ(RwGetPolygonTexture(firstPolygon(o)), nullptr);
        EXPECT_EQ(static_cast<QeShapeLeaf *>(o->leaf)->texture->picture, picture) << "kept";
    }
    qeRenderSetWorldTextureMode(&t.r.w.world, 1);
    for (QeObj *o : {top, inner})
        EXPECT_NE(RwGetPolygonTexture(firstPolygon(o)), nullptr);
}

// Faces of a set holding one texture part lose their picture while textures
// are hidden and all get it back, however many of them hold the part.
TEST(TextureMap, FacesHoldingOnePartAllGetTheirPictureBack) {
    TextureWorld t;
    QeUrlHash *picture = t.entry("checker.bmp", rwFakeBmp(2, 2, kChecker));
    QeObj *obj = fakeFaceSet(t.r, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
                             {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}});
    auto *first = static_cast<QeShapeLeaf *>(obj->leaf);
    first->texture->picture = picture;
    qeGFinitMFVec2f(&first->texture->uv, 3);
    first->texture->uv.values[1] = {1, 0};
    first->texture->uv.values[2] = {1, 1};
    for (QeLeaf *l = obj->leaf->next; l; l = l->next)
        qeShareLeafTexture(static_cast<QeShapeLeaf *>(l), first->texture);
    obj->attrNodes[QE_SLOT_APPEARANCE] = reinterpret_cast<QeNode *>(&t.appearance);
    t.shapes.push_back(obj);
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    ASSERT_NE(RwGetPolygonTexture(firstPolygon(obj)), nullptr);

    qeRenderSetWorldTextureMode(&t.r.w.world, 0);
    EXPECT_EQ(RwGetPolygonTexture(firstPolygon(obj)), nullptr);
    for (QeLeaf *l = obj->leaf; l; l = l->next) {
        EXPECT_EQ(static_cast<QeShapeLeaf *>(l)->texture, first->texture);
        EXPECT_EQ(static_cast<QeShapeLeaf *>(l)->texture->picture, picture);
    }
    qeRenderSetWorldTextureMode(&t.r.w.world, 1);
    EXPECT_NE(RwGetPolygonTexture(firstPolygon(obj)), nullptr);
}

// A PixelTexture's pixels, of each component count, are the shape's texture:
// the image's first row is the picture's bottom, and a new image maps anew.
TEST(TextureMap, APixelTexturesPixelsAreTheShapesTexture) {
    const auto rgba = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
        return r | g << 8 | b << 16 | a << 24;
    };
    const struct {
        int components;            // of the image
        std::uint32_t bottom, top; // the image's two words, bottom row first
        std::uint32_t shownBottom; // the raster's pixel of the bottom row
        std::uint32_t shownTop;    // and of the top row
    } cases[] = {
        {1, 0x80, 0x20, rgba(0x80, 0x80, 0x80, 0xff), rgba(0x20, 0x20, 0x20, 0xff)},
        {2, 0x80ff, 0x2040, rgba(0x80, 0x80, 0x80, 0xff), rgba(0x20, 0x20, 0x20, 0x40)},
        {3, 0xff8000, 0x0000ff, rgba(0xff, 0x80, 0, 0xff), rgba(0, 0, 0xff, 0xff)},
        {4, 0xff800010, 0x00ff00ff, rgba(0xff, 0x80, 0, 0x10), rgba(0, 0xff, 0, 0xff)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.components);
        TextureWorld t;
        QeMwPixelTexture node{};
        t.appearance.imageTexture = nullptr;
        t.appearance.pixelTexture = &node;
        auto *words = static_cast<std::uint32_t *>(qeMalloc(2 * sizeof(std::uint32_t)));
        words[0] = c.bottom;
        words[1] = c.top;
        qeGFinitSFImage(&node.image, 1, 2, c.components, words);
        QeObj *obj = t.sphere(nullptr);
        obj->attrNodes[QE_SLOT_PIXEL_TEXTURE] = reinterpret_cast<QeNode *>(&node);
        ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
        RwTexture *texture = RwGetPolygonTexture(firstPolygon(obj));
        ASSERT_NE(texture, nullptr);
        RwRaster *raster = RwGetTextureRaster(texture);
        ASSERT_EQ(RwGetRasterWidth(raster), 1);
        ASSERT_EQ(RwGetRasterHeight(raster), 2);
        EXPECT_EQ(RwGetRasterPixels(raster)[0], c.shownTop);
        EXPECT_EQ(RwGetRasterPixels(raster)[1], c.shownBottom);

        // The image changes: the scene asks for the shape to be mapped again.
        std::swap(node.image.pixels[0], node.image.pixels[1]);
        EXPECT_EQ(qeRenderRemapPixelTexture(obj, 0), 0);
        raster = RwGetTextureRaster(RwGetPolygonTexture(firstPolygon(obj)));
        EXPECT_EQ(RwGetRasterPixels(raster)[0], c.shownBottom);

        // Hidden textures hide the pixels too; shown again they come back.
        qeRenderSetWorldTextureMode(&t.r.w.world, 0);
        EXPECT_EQ(RwGetPolygonTexture(firstPolygon(obj)), nullptr);
        qeRenderSetWorldTextureMode(&t.r.w.world, 1);
        EXPECT_NE(RwGetPolygonTexture(firstPolygon(obj)), nullptr);

        // An empty image leaves the shape plain.
        qeGFclearSFImage(&node.image);
        EXPECT_EQ(qeRenderRemapPixelTexture(obj, 0), 0);
        EXPECT_EQ(RwGetPolygonTexture(firstPolygon(obj)), nullptr);
        obj->attrNodes[QE_SLOT_PIXEL_TEXTURE] = nullptr;
    }
}

namespace {

RwPolygon *noteTexture(RwPolygon *polygon, void *shown) {
    static_cast<std::vector<RwTexture *> *>(shown)->push_back(RwGetPolygonTexture(polygon));
    return polygon;
}

} // namespace

// A picture handed in (a frame of a movie, an image a script made) replaces
// the shape's own on every polygon; with none the shape's own comes back.
TEST(TextureMap, AHandedInPictureReplacesTheShapesOwnAndNoneBringsItBack) {
    TextureWorld t;
    QeObj *obj = t.sphere(t.entry("checker.bmp", rwFakeBmp(2, 2, kChecker)));
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    RwClump *clump = qeRwGetLeafClump(obj->leaf);
    RwTexture *own = RwGetPolygonTexture(firstPolygon(obj));
    ASSERT_NE(own, nullptr);
    RwTexture *handed = RwCreateTexture(RwCreateRaster(2, 2));
    const struct {
        RwTexture *given;    // the picture handed in
        RwTexture *expected; // what every polygon then shows
    } cases[] = {{handed, handed}, {nullptr, own}};
    for (const auto &c : cases) {
        ASSERT_EQ(qeRenderSetObjTextureMapEx(obj, c.given), 0);
        std::vector<RwTexture *> shown;
        RwForAllPolygonsInClump(clump, noteTexture, &shown);
        ASSERT_EQ(int(shown.size()), RwGetClumpNumPolygons(clump));
        for (RwTexture *s : shown)
            ASSERT_EQ(s, c.expected) << (c.given ? "handed" : "none");
    }
    RwDestroyTexture(handed);
}
