// rftexture.cpp: reading textures and masks, mapping them by leaf type, the
// pending list of a loading world, animated texture frames, movie strips.
#include "rftexture.h"

#include "instance.h"
#include "message.h"
#include "mwappear.h"
#include "mwshap.h"
#include "mwtexture.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qethread.h"
#include "qewwwurl.h"
#include "rfbackground.h"
#include "rfmaterial.h"
#include "rfshape.h"
#include "rftexcoord.h"
#include "rftransfer.h"
#include "texmovie.h"
#include "urlhash.h"
#include "world.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The texture of the shape being mapped failed, and the user was told why
// already: the mapping's own failure lines would say it again, shape by shape.
thread_local bool failureTold = false;

constexpr int kTextureModes = RW_TEXTURE_LIT | RW_TEXTURE_FILTERED;
constexpr int kMapAtOnce = 0, kDeferred = 1, kLoadingQueue = 2;
constexpr int kStripSide = 128; // width of a movie strip and side of its frames
constexpr int kStripFormat = 4; // format word of a movie strip
constexpr int kFirstRoom = 64;  // entries of a new pending list

const char *urlOf(const QeUrlHash *entry) {
    return entry && entry->url ? entry->url : "";
}

// Without an instance textures map at once.
int textureMode() {
    const QeInstance *inst = qeGetCurrentInstance();
    return inst ? inst->textureMode : kMapAtOnce;
}

bool isType(const QeLeaf *leaf, int lo, int hi) {
    return leaf && leaf->type >= lo && leaf->type <= hi;
}

QeShapeLeaf *shapeOf(QeLeaf *leaf) {
    return static_cast<QeShapeLeaf *>(leaf);
}

// Sets the mask read from file on the texture; false when the layer refuses
// the pair. No file or no mask image is no error.
bool applyMask(RwTexture *texture, const char *file) {
    if (!file) return true;
    RwRaster *mask = RwReadMaskRaster(file);
    return !mask || RwSetTextureMask(texture, mask) != nullptr;
}

constexpr int kVrml10 = 2; // an object's dialect word for VRML 1.0

// Whether the shape has a texture to make coordinates for (and to queue
// while its world loads): its appearance names one, or, for a VRML 1.0
// shape, which has no appearance, the texture part of its first leaf holds
// the picture (a file's, or one given inline) that the Texture2 in force
// gave it.
bool hasTexture(const QeObj *obj) {
    const auto *a = reinterpret_cast<const QeMwAppearance *>(obj->attrNodes[QE_SLOT_APPEARANCE]);
    if (a) return a->imageTexture || a->movieTexture || a->pixelTexture;
    return obj->node.versionType == kVrml10 && qeIsShapeLeaf(obj->leaf) &&
           qeTextureHasPicture(*shapeOf(obj->leaf)->texture);
}

// The clump of the leaf; for a face the clump of the first face of its chain
// that has a polygon, since the faces of one set share it.
RwClump *clumpOf(QeLeaf *leaf) {
    if (leaf->type != QE_LEAF_FACE) return qeRwGetLeafClump(leaf);
    for (QeLeaf *l = leaf; l; l = l->next)
        if (l->type == QE_LEAF_FACE && l->rendering) return qeRwGetLeafClump(l);
    return nullptr;
}

// A texture and the modes it is drawn with on a clump's polygons.
struct PolygonTexture {
    RwTexture *texture; // null takes the texture off
    int modes;          // kTextureModes with the clamping the file asks for
};

RwPolygon *setPolygonTexture(RwPolygon *polygon, void *data) {
    const auto *t = static_cast<const PolygonTexture *>(data);
    if (RwSetPolygonTexture(polygon, t->texture)) RwSetPolygonTextureModes(polygon, t->modes);
    return polygon; // one refusing polygon does not stop the others
}

// The modes of the leaf's texture: an axis the file keeps from repeating
// (repeatS or repeatT FALSE, a VRML 1.0 CLAMP) stops at the image's edges.
// The picture given (not the leaf's own) is the shape's PixelTexture when it
// has one, which holds its own flags; a movie strip repeats.
int modesOf(QeLeaf *leaf, bool given) {
    const QeTexture &part = *shapeOf(leaf)->texture;
    if (part.movie) return kTextureModes;
    const QeObj *obj = leaf->owner;
    const auto *pixels =
        given && obj
            ? reinterpret_cast<const QeMwPixelTexture *>(obj->attrNodes[QE_SLOT_PIXEL_TEXTURE])
            : nullptr;
    const bool clampU = pixels ? pixels->repeatS != 1 : part.wrapS != 0;
    const bool clampV = pixels ? pixels->repeatT != 1 : part.wrapT != 0;
    return kTextureModes | (clampU ? RW_TEXTURE_CLAMPED_U : 0) |
           (clampV ? RW_TEXTURE_CLAMPED_V : 0);
}

// qeRwSetDefaultTexture on every built leaf of a chain of types lo..hi.
int chainTexture(QeLeaf *first, RwTexture *texture, int lo, int hi, const char *invalid) {
    for (QeLeaf *l = first; l; l = l->next) {
        if (!isType(l, lo, hi)) {
            qeLogWarning("%s", invalid);
            return -1;
        }
        // A part left out for its zero size has no clump to texture.
        if (l->rendering && qeRwSetDefaultTexture(l, texture) != 0) return -1;
    }
    return 0;
}

// The texture on every polygon of the leaf's clump.
int setAllPolygons(QeLeaf *leaf, PolygonTexture t) {
    RwClump *clump = clumpOf(leaf);
    if (!clump) {
        qeLogWarning("qeRwSetAllPolygonTexture : cannot find clump.");
        return -1;
    }
    if (!RwForAllPolygonsInClump(clump, setPolygonTexture, &t)) {
        qeLogWarning("qeRwSetAllPolygonTexture : cannot set texture.");
        return -1;
    }
    return 0;
}

// ---- coordinates and map by leaf type ----

using CoordFn = int (*)(QeLeaf *);
using MapFn = int (*)(QeLeaf *, RwTexture *);

int noCoords(QeLeaf *) {
    return 0;
}

int noMap(QeLeaf *, RwTexture *) {
    return 0;
}

struct TextureRow {
    int lo, hi;    // leaf types
    CoordFn coord; // the coordinates of the chain
    MapFn map;     // the map of the chain
};

const TextureRow kTextureRows[] = {
    {QE_LEAF_ASCII_TEXT, QE_LEAF_ASCII_TEXT, qeRwSetAsciiTextTextureCoord, qeRwSetDefaultTexture},
    {QE_LEAF_CONE_SIDE, QE_LEAF_CONE_BOTTOM, qeRwSetConeTextureCoord, qeRwSetConeTexture},
    {QE_LEAF_CYLINDER_SIDE, QE_LEAF_CYLINDER_TOP, qeRwSetCylinderTextureCoord,
     qeRwSetCylinderTexture},
    {QE_LEAF_FACE, QE_LEAF_FACE, qeRwSetFaceSetTextureCoord, qeRwSetDefaultTexture},
    {QE_LEAF_LINE, QE_LEAF_POINT_SET, noCoords, noMap},
    {QE_LEAF_SPHERE, QE_LEAF_SPHERE, qeRwSetSphereTextureCoord, qeRwSetDefaultTexture},
    {QE_LEAF_ELEVATION_GRID, QE_LEAF_ELEVATION_GRID, qeRwSetElevationGridTextureCoord,
     qeRwSetDefaultTexture},
    {QE_LEAF_EXTRUSION, QE_LEAF_EXTRUSION, qeRwSetExtrusionTexturizeClump, qeRwSetDefaultTexture},
};

const TextureRow *rowOf(const QeLeaf *leaf) {
    for (const TextureRow &r : kTextureRows)
        if (isType(leaf, r.lo, r.hi)) return &r;
    return nullptr;
}

// ---- the pending list ----

int gCursor = 0; // the one-at-a-time loader's place in the list

// Maps one queued shape; a failure is told and the loading goes on.
int loadEntry(QeObj *obj) {
    failureTold = false;
    const int status = qeRenderSetObjTexture(obj);
    if (status != 0 && !failureTold)
        qeLogWarning("%s : %s", "qeVFloadAllPendingTextures()", "cannot load textures");
    failureTold = false;
    return status;
}

// Fetches the image files of the shape's leaves, so that mapping them later
// finds them at hand.
void fetchFiles(QeObj *obj) {
    for (QeLeaf *l = obj ? obj->leaf : nullptr; l; l = l->next) {
        if (!qeIsShapeLeaf(l)) continue;
        const QeTexture &part = *shapeOf(l)->texture;
        if (part.picture) qeGetLocalFile(part.picture);
        if (part.mask) qeGetLocalFile(part.mask);
    }
}

// Maps every queued shape in order; locked: each under the render lock, its
// files fetched before the lock is taken.
int loadAll(bool locked) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return 0;
    inst->textureMode = kLoadingQueue;
    for (int32_t i = 0; i < inst->pendingTextureCount; ++i) {
        QeObj *obj = inst->pendingTextures[i];
        if (locked) {
            fetchFiles(obj);
            qeLockRender();
        }
        loadEntry(obj);
        if (locked) qeUnlockRender();
        ++inst->loadProgress;
        if (inst->stopLoading == 1) break;
    }
    inst->textureMode = kMapAtOnce;
    return 0;
}

// ---- animated textures ----

struct VideoNames {
    const char *badLeaf, *notMapped, *badName, *failed;
};

const VideoNames kSetFrame = {
    "qeRenderVideoSetFrame : invalid leaf type.", "qeRenderVideoSetFrame : Texture is not mapped.",
    "qeRenderVideoSetFrame : invalid Texture Name.", "qeRenderVideoSetFrame : fail in RenderWare."};
const VideoNames kNextFrame = {"qeRenderVideoNextFrame : invalid leaf type.",
                               "qeRenderVideoNextFrame : Texture is not mapped.",
                               "qeRenderVideoNextFrame : invalid Texture Name.",
                               "qeRenderVideoNextFrame : fail in RenderWare."};

int videoFail(const char *text) {
    qeLogWarning("%s", text);
    return -1;
}

// The shape's texture in the dictionary, or null after the step's message.
RwTexture *videoTexture(QeObj *obj, const VideoNames &names) {
    QeLeaf *leaf = obj ? obj->leaf : nullptr;
    if (!isType(leaf, QE_LEAF_ASCII_TEXT, QE_LEAF_EXTRUSION)) {
        videoFail(names.badLeaf);
        return nullptr;
    }
    const char *file = qeGetLocalFilenameOfUrlHash(shapeOf(leaf)->texture->picture);
    if (!file) {
        videoFail(names.notMapped);
        return nullptr;
    }
    RwTexture *texture = RwFindNamedTexture(file);
    if (!texture) videoFail(names.badName);
    return texture;
}

// ---- movie strips ----

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

int32_t littleEndian(const unsigned char *p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

int32_t bigEndian(const unsigned char *p) {
    return int32_t(uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 |
                   uint32_t(p[0]) << 24);
}

// Width and height from the header of a BMP or Sun raster file; false for a
// short header or another kind.
bool stripSize(std::FILE *f, int kind, int32_t *width, int32_t *height) {
    unsigned char header[54];
    if (kind == QE_MIME_BMP) {
        if (std::fread(header, 1, 54, f) != 54) return false;
        *width = littleEndian(header + 14 + 4);
        *height = littleEndian(header + 14 + 8);
        return true;
    }
    if (kind == QE_MIME_RAS) {
        if (std::fread(header, 1, 32, f) != 32) return false;
        *width = bigEndian(header + 4);
        *height = bigEndian(header + 8);
        return true;
    }
    return false;
}

} // namespace

RwTexture *qeRFreadTexture(QeUrlHash *entry) {
    const char *file = entry ? qeGetLocalFile(entry) : nullptr;
    RwTexture *texture = nullptr;
    if (file) {
        texture = RwFindNamedTexture(file);
        if (!texture) texture = RwReadTexture(file);
    }
    if (!texture) {
        qeLogWarning("qeRFreadTexture : cannot read texture '%s'.", urlOf(entry));
        // A file that never came was told by its fetch; one that came but is
        // no picture we read is told once, whichever shapes name it.
        if (file && !entry->unreadableTold) {
            entry->unreadableTold = 1;
            qeLogNote("Can not read the picture '%s': shapes show no texture from it.",
                      entry->absUrl ? entry->absUrl : urlOf(entry));
        }
        return nullptr;
    }
    // A mask comes with the texture when the world's cache knows the texture's
    // file as a URL of its own and that entry has a file.
    QeWorld *world = qeGetCurrentWorld();
    QeUrlHash *maskEntry =
        world && world->urlHash ? qeFindUrlHashEntry(world->urlHash, file) : nullptr;
    const char *maskFile = maskEntry ? qeGetLocalFile(maskEntry) : nullptr;
    if (!applyMask(texture, maskFile)) {
        qeLogWarning("qeRFreadTexture : Mismatch texture and mask.");
        return nullptr;
    }
    return texture;
}

namespace {

// A leaf's picture, and whether it is the leaf's own texture.
struct LeafPicture {
    RwTexture *texture; // null after a message
    bool own;           // held for the caller: the hold is dropped once the polygons show it
    bool told = false;  // no texture, and the user was told why in full: nothing more to say
};

// A mask not of its picture's size, told once for the mask, whichever shapes
// name the two.
void tellMismatch(const QeTexture &part) {
    if (part.mask->unreadableTold) return;
    part.mask->unreadableTold = 1;
    qeLogWarning("ReadTexture : Mismatch texture and mask.");
    qeLogNote("The mask '%s' is not the size of its picture '%s': shapes that name both "
              "show no texture.",
              part.mask->absUrl ? part.mask->absUrl : urlOf(part.mask),
              part.picture->absUrl ? part.picture->absUrl : urlOf(part.picture));
}

// The leaf's picture. A mask belongs to the shapes that name it: they show a
// masked copy of the picture, one for every shape of the same picture and
// mask, so that the other shapes showing the same file (which share its
// texture) keep it whole. A mask image that cannot be read leaves the
// picture unmasked.
LeafPicture leafPicture(QeLeaf *leaf) {
    const QeTexture &part = *shapeOf(leaf)->texture;
    RwTexture *texture = qeRFreadTexture(part.picture);
    if (!texture) {
        qeLogWarning("ReadTexture : cannot read texture '%s'.", urlOf(part.picture));
        return {nullptr, false};
    }
    const char *maskFile = part.mask ? qeGetLocalFile(part.mask) : nullptr;
    if (!maskFile) return {texture, false};
    if (RwTexture *masked = RwReadMaskedTexture(texture, maskFile)) return {masked, true};
    switch (RwGetError()) {
    case RW_ERR_FILE_OPEN:
    case RW_ERR_BAD_IMAGE:
        return {texture, false};
    case RW_ERR_MASK_MISMATCH:
        tellMismatch(part);
        return {nullptr, false, true};
    default:
        qeLogWarning("ReadTexture : cannot copy texture '%s'.", urlOf(part.picture));
    }
    return {nullptr, false};
}

} // namespace

RwTexture *ReadTexture(QeLeaf *leaf) {
    return leafPicture(leaf).texture;
}

int qeRenderSetObjTexture(QeObj *obj) {
    if (qeRenderSetObjTextureCoord(obj) != 0) return -1;
    return qeRenderSetObjTextureMap(obj) == 0 ? 0 : -1;
}

void qeRwTextureShape(QeObj *obj) {
    qeRenderSetObjTexture(obj);
}

int qeRenderSetObjTextureCoord(QeObj *obj) {
    if (!obj || !obj->leaf || !hasTexture(obj)) return 0;
    const int mode = textureMode();
    if (mode == kDeferred && qeVFaddPendingTextures(obj) != 0) return -1;
    if (mode == kLoadingQueue) return 0; // made when the shape was queued
    const TextureRow *row = rowOf(obj->leaf);
    if (!row) {
        qeLogWarning("qeRenderSetObjTextureCoord : shape type is invalid.");
        return -1;
    }
    return row->coord(obj->leaf);
}

namespace {

// A pixel as the layer's rasters hold it, from an image word whose low
// `components` bytes hold grey, grey-alpha, RGB or RGBA, the first most
// significant.
std::uint32_t rasterPixel(std::uint32_t word, int components) {
    const auto byte = [word, components](int i) {
        return (word >> 8 * (components - 1 - i)) & 0xff;
    };
    std::uint32_t r, g, b, a = 0xff;
    if (components <= 2) {
        r = g = b = byte(0);
        if (components == 2) a = byte(1);
    } else {
        r = byte(0), g = byte(1), b = byte(2);
        if (components == 4) a = byte(3);
    }
    return r | g << 8 | b << 16 | a << 24;
}

// The pixels the shape shows as its picture: its PixelTexture's, or those a
// VRML 1.0 Texture2 gave its leaves inline, unless the file it names beside
// them can be read; null for none.
const QeSFImage *givenImage(const QeObj *obj) {
    if (const auto *node =
            reinterpret_cast<const QeMwPixelTexture *>(obj->attrNodes[QE_SLOT_PIXEL_TEXTURE]))
        return &node->image;
    if (obj->node.versionType != kVrml10 || !qeIsShapeLeaf(obj->leaf)) return nullptr;
    const QeTexture &part = *shapeOf(obj->leaf)->texture;
    if (!part.image || (part.picture && qeRFreadTexture(part.picture))) return nullptr;
    return part.image;
}

// A texture over the shape's given pixels, held once by the caller; null for
// none or an empty or unusable image.
RwTexture *pixelTexture(const QeObj *obj) {
    const QeSFImage *given = givenImage(obj);
    if (!given) return nullptr;
    const QeSFImage &image = *given;
    size_t count = 0;
    if (!image.pixels || image.components < 1 || image.components > 4 ||
        qeGFgetSFImagePixelCount("qeRenderSetObjTextureMap", image.width, image.height, &count) !=
            0 ||
        count == 0)
        return nullptr;
    RwRaster *raster = RwCreateRaster(image.width, image.height);
    std::uint32_t *out = raster ? RwGetRasterPixels(raster) : nullptr;
    if (!out) {
        if (raster) RwDestroyRaster(raster);
        qeLogWarning("qeRenderSetObjTextureMap : cannot make the texture of the pixels.");
        return nullptr;
    }
    // The image's rows go up from the bottom, the raster's down from the top.
    for (int32_t y = 0; y < image.height; ++y) {
        const std::uint32_t *row = image.pixels + size_t(y) * size_t(image.width);
        std::uint32_t *to = out + size_t(image.height - 1 - y) * size_t(image.width);
        for (int32_t x = 0; x < image.width; ++x)
            to[x] = rasterPixel(row[x], image.components);
    }
    RwRasterChanged(raster);
    RwTexture *texture = RwCreateTexture(raster);
    if (!texture) RwDestroyRaster(raster);
    return texture;
}

// Whether the shape has colours of its own that a colour picture replaces:
// a face set's Color node, an elevation grid's colours.
bool hasColours(const QeObj *obj) {
    if (obj->attrNodes[QE_SLOT_COLOR]) return true;
    const QeLeaf *leaf = obj->leaf;
    return leaf->type == QE_LEAF_ELEVATION_GRID &&
           static_cast<const QeMwElevationGrid *>(leaf)->color.count > 0;
}

// The surfaces of a shape with colours of its own, set again for what its
// polygons show now: its colours give way to a colour picture and come back
// without one.
void resurface(QeObj *obj) {
    if (!hasColours(obj)) return;
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        if (l->type == QE_LEAF_FACE || l->type == QE_LEAF_ELEVATION_GRID) qeRenderSetMaterial(l);
}

// The texture given (null: the leaf's picture) on the shape's clumps.
int mapShape(QeObj *obj, RwTexture *texture) {
    if (textureMode() == kDeferred) return 0;
    if (!obj || !obj->leaf) return 0;
    // The movie starts again from the texture now mapped.
    qePause3DMovie(obj);
    qeSetObjTextureMovie(obj);
    const TextureRow *row = rowOf(obj->leaf);
    if (!row) {
        qeLogWarning("qeRenderSetObjTextureMap : shape type is invalid.");
        return -1;
    }
    const int status = row->map(obj->leaf, texture);
    resurface(obj);
    // A strip shows the movie's frame, not all its frames at once.
    const QeTextureMovie *movie = qeGetObjTextureMovie(obj);
    if (status == 0 && movie && movie->frameCount > 0)
        qeRenderVideoSetFrame(obj, movie->currentFrame);
    return status;
}

} // namespace

int qeRenderSetObjTextureMap(QeObj *obj) {
    // Pixels given in the world are the shape's picture, as a file's are.
    if (!obj || textureMode() == kDeferred) return 0;
    RwTexture *pixels = pixelTexture(obj);
    const int status = mapShape(obj, pixels);
    if (pixels) RwDestroyTexture(pixels); // the polygons keep it while they show it
    return status;
}

int qeRenderSetObjTextureMapEx(QeObj *obj, RwTexture *texture) {
    return texture ? mapShape(obj, texture) : qeRenderSetObjTextureMap(obj);
}

int qeRenderRemapPixelTexture(QeObj *obj, int) {
    // Through the coordinates, which a new image may need first.
    return qeRenderSetObjTexture(obj);
}

namespace {

// Shows or hides the textures of the object's shape, or of the shapes below a
// leafless object. Hidden, the shape is mapped with no picture while its
// leaves keep theirs for the way back.
void setObjTextureShown(QeObj *obj, int on, int depth = 0) {
    if (!obj || depth > 1000) return;
    if (!obj->leaf) {
        for (QeObjCell *c = obj->child.head; c; c = c->next)
            setObjTextureShown(c->obj, on, depth + 1);
        return;
    }
    if (!qeIsShapeLeaf(obj->leaf) || !hasTexture(obj)) return;
    if (on) {
        qeRenderSetObjTextureMap(obj);
        return;
    }
    // The parts are put back as they were, not copied for the while: each
    // part (a run of faces holds one) is emptied once, and they are refilled
    // last first, so a part met twice gets the picture it had.
    std::vector<std::pair<QeTexture *, QeUrlHash *>> pictures;
    for (QeLeaf *l = obj->leaf; l; l = l->next) {
        QeTexture *part = qeIsShapeLeaf(l) ? shapeOf(l)->texture : nullptr;
        if (!part || (!pictures.empty() && pictures.back().first == part)) continue;
        pictures.emplace_back(part, part->picture);
        part->picture = nullptr;
    }
    mapShape(obj, nullptr);
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it)
        it->first->picture = it->second;
}

} // namespace

void qeRenderSetWorldTextureMode(QeWorld *world, int on) {
    if (!world) return;
    QeTopObjList *cursor = world->topObjHead;
    while (QeObj *obj = qeGetNextTopObject(&cursor))
        setObjTextureShown(obj, on);
    qeRenderSetBgTextureState(&world->background, on);
}

int qeRenderSetLeafTexture(QeLeaf *leaf) {
    qeLogWarning("qeRenderSetLeafTexture : not supported");
    return leaf ? qeRenderSetObjTexture(leaf->owner) : -1;
}

int qeRwSetDefaultTexture(QeLeaf *leaf, RwTexture *texture) {
    const QeTexture &part = *shapeOf(leaf)->texture;
    const bool given = texture != nullptr;
    bool own = false;
    if (!texture) {
        if (!part.picture) {
            qeRwSetAllPolygonTexture(leaf, nullptr);
            return 0;
        }
        const LeafPicture picture = leafPicture(leaf);
        texture = picture.texture;
        own = picture.own;
        if (!texture) {
            failureTold = picture.told;
            if (!picture.told)
                qeLogWarning("qeRwSetDefaultTexture : cannot read texture '%s'.",
                             urlOf(part.picture));
            return -1;
        }
    }
    const int status = setAllPolygons(leaf, {texture, modesOf(leaf, given)});
    if (own) RwDestroyTexture(texture); // the polygons keep it while they show it
    if (status != 0) {
        qeLogWarning("qeRwSetDefaultTexture : cannot set texture");
        return -1;
    }
    return 0;
}

bool qeRwShowsColourPicture(QeLeaf *leaf) {
    RwClump *clump = leaf->type == QE_LEAF_FACE ? nullptr : qeRwGetLeafClump(leaf);
    auto *polygon = leaf->type == QE_LEAF_FACE ? static_cast<RwPolygon *>(leaf->rendering)
                    : clump                    ? RwFindTaggedPolygon(clump, 0)
                                               : nullptr;
    if (!polygon || !RwGetPolygonTexture(polygon)) return false;
    const QeObj *obj = leaf->owner;
    const auto *pixels =
        obj ? reinterpret_cast<const QeMwPixelTexture *>(obj->attrNodes[QE_SLOT_PIXEL_TEXTURE])
            : nullptr;
    return !pixels || pixels->image.components >= 3;
}

int qeRwSetAllPolygonTexture(QeLeaf *leaf, RwTexture *texture) {
    return setAllPolygons(leaf, {texture, texture ? modesOf(leaf, false) : kTextureModes});
}

int qeRwSetConeTexture(QeLeaf *first, RwTexture *texture) {
    return chainTexture(first, texture, QE_LEAF_CONE_SIDE, QE_LEAF_CONE_BOTTOM,
                        "qeRwSetConeTexture : invalid leaf type.");
}

int qeRwSetCylinderTexture(QeLeaf *first, RwTexture *texture) {
    return chainTexture(first, texture, QE_LEAF_CYLINDER_SIDE, QE_LEAF_CYLINDER_TOP,
                        "qeRwSetCylinderTexture : invalid leaf type.");
}

void qeVFclearPendingTextures() {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return;
    inst->pendingTextureCount = 0;
    inst->textureMode = kDeferred;
}

int qeVFaddPendingTextures(QeObj *obj) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return -1;
    // The list grows with the world: a large world queues every shape.
    if (inst->pendingTextureCount == inst->pendingTextureRoom) {
        const int32_t room = inst->pendingTextureRoom ? inst->pendingTextureRoom * 2 : kFirstRoom;
        void *grown = qeRealloc(inst->pendingTextures, size_t(room) * sizeof(QeObj *));
        if (!grown) {
            qeFatalError("%s : %s", "qeVFaddPendingTextures()", "cannot add pending textures");
            return -1;
        }
        inst->pendingTextures = static_cast<QeObj **>(grown);
        inst->pendingTextureRoom = room;
    }
    inst->pendingTextures[inst->pendingTextureCount++] = obj;
    return 0;
}

void qeVFforgetPendingTextures(QeObj *obj) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst || !inst->pendingTextures) return;
    QeObj **begin = inst->pendingTextures, **end = begin + inst->pendingTextureCount;
    inst->pendingTextureCount = int32_t(std::remove(begin, end, obj) - begin);
}

int qeVFgetPendingTextureCount() {
    const QeInstance *inst = qeGetCurrentInstance();
    return inst ? inst->pendingTextureCount : 0;
}

int qeVFloadAllPendingTextures() {
    return loadAll(false);
}

int qeVFloadAllPendingTexturesLocked() {
    return loadAll(true);
}

int qeVFloadNextPendingTexture(int *more) {
    *more = 0;
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst || inst->pendingTextureCount == 0) return 0;
    inst->textureMode = kLoadingQueue;
    if (gCursor >= inst->pendingTextureCount) gCursor = 0; // a shorter list since
    if (const int status = loadEntry(inst->pendingTextures[gCursor]); status != 0) return status;
    if (gCursor == inst->pendingTextureCount - 1) {
        gCursor = 0;
        return 0;
    }
    ++gCursor;
    *more = 1;
    return 0;
}

void qeVFfreePendingTextures(QeInstance *inst) {
    if (!inst) return;
    qeFree(inst->pendingTextures);
    inst->pendingTextures = nullptr;
    inst->pendingTextureCount = inst->pendingTextureRoom = 0;
}

int qeRenderVideoSetFrame(QeObj *obj, int frame) {
    RwTexture *texture = videoTexture(obj, kSetFrame);
    if (!texture) return -1;
    return RwSetTextureFrame(texture, frame) ? 0 : videoFail(kSetFrame.failed);
}

int qeRenderVideoNextFrame(QeObj *obj) {
    RwTexture *texture = videoTexture(obj, kNextFrame);
    if (!texture) return -1;
    return RwTextureNextFrame(texture) ? 0 : videoFail(kNextFrame.failed);
}

int qeRenderMovieFormat(QeUrlHash *entry, int *width, int *height, int *frames, int *format,
                        QeUrlHash **out) {
    const char *file = entry ? qeGetLocalFile(entry) : nullptr;
    std::unique_ptr<std::FILE, FileCloser> f(file ? std::fopen(file, "rb") : nullptr);
    if (!f) {
        qeLogWarning("qeRenderMovieFormat: Can't open '%s' file.", urlOf(entry));
        return -1;
    }
    int32_t w = 0, h = 0;
    if (!stripSize(f.get(), entry->mimeType, &w, &h)) return -1;
    // A negative height is a top-down BMP, no strip of frames from the bottom up.
    if (w != kStripSide || h <= kStripSide || h % kStripSide != 0) return -1;
    if (width) *width = kStripSide;
    if (height) *height = kStripSide;
    if (frames) *frames = h / kStripSide;
    if (format) *format = kStripFormat;
    if (out) *out = entry;
    return 0;
}
