// rwtexture.cpp: textures, the dictionary of read ones by file name, their life (callers'
// holds plus the polygons that show them), masks and frames.
#include "rwtexture.h"

#include "rwinternal.h"
#include "rwlib.h"
#include "rwraster.h"

#include <new>
#include <string>
#include <utility>

// Keeps textures alive by two counts, the holds of callers and the uses by polygons, and frees one
// when neither is above zero. A read looks in the dictionary first; only a miss decodes the file,
// and textureOver then ties raster, texture and name together. Dropping a hold or a use ends in
// rwReleaseTexture, which decides whether freeTexture runs and takes the texture out of the lookup
// tables. Masking rewrites the alpha of the texture's own raster, so masked copies work on a
// copied raster and can be shared through a table of their own.
RwRaster *rwReadRasterFile(RwLibrary &lib, const char *filename);

namespace {

// Sets raster->owner last, so on failure the raster is still unowned and remains the caller's to
// destroy, as RwReadTexture and maskedCopy do.
RwTexture *textureOver(RwLibrary &lib, RwRaster *raster, const char *name) {
    try {
        auto texture = std::make_unique<RwTexture>();
        texture->raster = raster;
        if (name) texture->name = name;
        RwTexture *made = lib.textures.add(std::move(texture));
        if (name) lib.dictionary[made->name] = made;
        raster->owner = made;
        return made;
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
}

// The table entries go first because their keys are read from the texture itself, which the final
// remove ends. The OpenGL texture is only queued in deadTextures; no OpenGL call is made here.
void freeTexture(RwLibrary &lib, RwTexture *texture) {
    if (!texture->name.empty()) lib.dictionary.erase(texture->name);
    if (!texture->maskedOf.second.empty()) lib.maskedCopies.erase(texture->maskedOf);
    if (texture->glTexture) lib.deadTextures.push_back(texture->glTexture);
    // The link back is cut before the raster is handed on, so it no longer points at a texture
    // about to go.
    texture->raster->owner = nullptr;
    rwForgetRasterEverywhere(texture->raster);
    lib.textures.remove(texture);
}

// A 32 by 128 image has 128 / 32 = 4 frames. A 32 by 100 image has none, since 100 % 32 leaves 4,
// and neither has a square or wide one.
int frameCount(const RwTexture *texture) {
    const RwRaster *r = texture->raster;
    return r->height > r->width && r->height % r->width == 0 ? r->height / r->width : 0;
}

} // namespace

// Meant to be called after a count was lowered: one count above zero is enough to keep the
// texture, and null is ignored.
void rwReleaseTexture(RwTexture *texture) {
    if (texture && texture->holds <= 0 && texture->uses <= 0) freeTexture(*rwLibrary(), texture);
}

// Moves one polygon use from old to now; either may be null. With the same texture on both sides,
// uses 1 and no holds, the count goes to 2 and back to 1, so the texture is not freed in between.
void rwUseTexture(RwTexture *old, RwTexture *now) {
    if (now) now->uses++; // before the release, in case old and now are the same
    if (old) {
        old->uses--;
        rwReleaseTexture(old);
    }
}

RwTexture *RwReadTexture(const char *filename) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!filename) return rwFail(RW_ERR_BAD_ARGUMENT);
    auto known = lib->dictionary.find(filename);
    if (known != lib->dictionary.end()) {
        // Each successful read adds a hold, so each needs its own RwDestroyTexture.
        known->second->holds++;
        return known->second;
    }
    RwRaster *raster = rwReadRasterFile(*lib, filename);
    if (!raster) return nullptr;
    RwTexture *texture = textureOver(*lib, raster, filename);
    if (!texture) RwDestroyRaster(raster);
    return texture;
}

RwTexture *RwFindNamedTexture(const char *filename) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!filename) return rwFail(RW_ERR_BAD_ARGUMENT);
    auto known = lib->dictionary.find(filename);
    if (known == lib->dictionary.end()) return rwFail(RW_ERR_BAD_ARGUMENT);
    return known->second;
}

RwTexture *RwCreateTexture(RwRaster *raster) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    // The registry is asked before raster->owner is read, so a pointer it does not know is not
    // followed.
    if (!lib->rasters.has(raster)) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (raster->owner) return rwFail(RW_ERR_IN_USE);
    return textureOver(*lib, raster, nullptr);
}

int RwDestroyTexture(RwTexture *texture) {
    rwNoteChange();
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    if (!lib->textures.has(texture)) return rwFail(RW_ERR_BAD_ARGUMENT);
    // The hold count stops at zero: an extra call while a polygon still shows the texture lowers
    // nothing, frees nothing and still answers 1.
    if (texture->holds > 0) texture->holds--;
    rwReleaseTexture(texture);
    return 1;
}

RwRaster *RwGetTextureRaster(RwTexture *texture) {
    if (!texture) return rwFail(RW_ERR_BAD_ARGUMENT);
    return texture->raster;
}

const char *RwGetTextureName(RwTexture *texture) {
    if (!texture) return rwFail(RW_ERR_BAD_ARGUMENT);
    return texture->name.c_str();
}

RwRaster *RwReadMaskRaster(const char *filename) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    return rwReadRasterFile(*lib, filename);
}

RwTexture *RwSetTextureMask(RwTexture *texture, RwRaster *mask) {
    rwNoteChange();
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    // A mask refused here is not taken over: it stays with the caller, or with the texture that
    // owns it.
    if (!lib->rasters.has(mask) || mask->owner) return rwFail(RW_ERR_BAD_ARGUMENT);
    // A null texture is let through for now, so that the mask is still destroyed below before the
    // call fails.
    RwRaster *image = texture ? texture->raster : nullptr;
    bool fits = image && image->width == mask->width && image->height == mask->height;
    if (fits) {
        for (size_t i = 0; i < image->pixels.size(); i++) {
            std::uint32_t m = mask->pixels[i];
            // The three colour bytes are summed and compared with 384, an average of 128. Grey 128
            // gives 384 and becomes opaque, grey 127 gives 381 and becomes transparent, and so
            // does a single full channel at 255. The mask's own alpha plays no part.
            int light = (m & 0xff) + (m >> 8 & 0xff) + (m >> 16 & 0xff);
            image->pixels[i] =
                (image->pixels[i] & 0x00ffffffu) | (light >= 3 * 128 ? 0xff000000u : 0u);
        }
        RwRasterChanged(image);
    }
    RwDestroyRaster(mask); // taken over either way
    if (!texture) return rwFail(RW_ERR_BAD_ARGUMENT);
    return fits ? texture : rwFail(RW_ERR_MASK_MISMATCH);
}

namespace {

// A new texture over a copy of the texture's picture through the mask, which it
// takes over (destroyed in success and failure).
RwTexture *maskedCopy(RwLibrary &lib, RwTexture *texture, RwRaster *mask) {
    RwRaster *copy = RwCopyRaster(texture->raster);
    RwTexture *own = copy ? textureOver(lib, copy, nullptr) : nullptr;
    // The mask has not reached RwSetTextureMask yet, so it must be destroyed here; after that call
    // it is already gone.
    if (!own) {
        if (copy) RwDestroyRaster(copy);
        RwDestroyRaster(mask);
        return nullptr;
    }
    if (RwSetTextureMask(own, mask)) return own;
    // Saved before the cleanup, so that the caller gets the reason the mask failed whatever the
    // cleanup does to the last error.
    const int error = RwGetError();
    RwDestroyTexture(own);
    return rwFail(error);
}

} // namespace

RwTexture *RwReadMaskedTexture(RwTexture *texture, const char *maskFilename) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!maskFilename || !lib->textures.has(texture)) return rwFail(RW_ERR_BAD_ARGUMENT);
    // Only a named picture has a name to find its copies by.
    const bool shared = !texture->name.empty();
    std::pair<std::string, std::string> key;
    try {
        if (shared) key = {texture->name, maskFilename};
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
    // An unnamed picture never takes a shared copy, so each call builds a new one for it.
    if (auto known = lib->maskedCopies.find(key); shared && known != lib->maskedCopies.end()) {
        known->second->holds++;
        return known->second;
    }
    RwRaster *mask = rwReadRasterFile(*lib, maskFilename);
    RwTexture *own = mask ? maskedCopy(*lib, texture, mask) : nullptr;
    if (!own || !shared) return own;
    try {
        // The table entry comes before maskedOf, because freeTexture erases by maskedOf and should
        // do so only for a copy that was entered.
        lib->maskedCopies[key] = own;
        own->maskedOf = std::move(key);
    } catch (const std::bad_alloc &) {
        // The copy still serves this caller; it is only not found again.
    }
    return own;
}

int RwGetTextureNumFrames(RwTexture *texture) {
    if (!texture) return rwFail(RW_ERR_BAD_ARGUMENT);
    return frameCount(texture);
}

RwTexture *RwSetTextureFrame(RwTexture *texture, int frame) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!texture) return rwFail(RW_ERR_BAD_ARGUMENT);
    // An image without frames has a count of 0, so even frame 0 is refused.
    if (frame < 0 || frame >= frameCount(texture)) return rwFail(RW_ERR_BAD_FRAME);
    texture->frame = frame;
    texture->glDirty = true;
    return texture;
}

RwTexture *RwTextureNextFrame(RwTexture *texture) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!texture) return rwFail(RW_ERR_BAD_ARGUMENT);
    int frames = frameCount(texture);
    // Checked before the remainder below, which would otherwise divide by zero. With 4 frames,
    // frame 3 is followed by (3 + 1) % 4 = 0.
    if (frames == 0) return rwFail(RW_ERR_BAD_FRAME);
    return RwSetTextureFrame(texture, (texture->frame + 1) % frames);
}
