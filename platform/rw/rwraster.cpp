// rwraster.cpp: rasters made empty, copied or read from image files.
#include "rwraster.h"

#include "rwimagefile.h"
#include "rwinternal.h"

#include <new>

namespace {

// Makes rasters from a size, another raster or an image file, hands out their pixels and destroys
// them. Each of the three ways in fills an RwImage first and ends in addRaster, which moves the
// pixels into a new raster and passes that to the library's list. Callers get a plain pointer to
// what the list holds.
RwRaster *addRaster(RwLibrary &lib, RwImage &&image) {
    try {
        auto raster = std::make_unique<RwRaster>();
        raster->width = image.width;
        raster->height = image.height;
        raster->pixels = std::move(image.pixels);
        return lib.rasters.add(std::move(raster));
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
}

} // namespace

// Reads an image file into a new raster (shared with textures and masks).
RwRaster *rwReadRasterFile(RwLibrary &lib, const char *filename) {
    RwImage image;
    if (int error = rwReadImageFile(filename, image)) return rwFail(error);
    return addRaster(lib, std::move(image));
}

// The order matters: cameras drop the raster as backdrop and its GL texture is queued in
// deadTextures while the raster can still be read, and the list lets it go last.
void rwForgetRasterEverywhere(RwRaster *raster) {
    RwLibrary *lib = rwLibrary();
    for (auto &[camera, owner] : lib->cameras.items)
        if (camera->backdrop == raster) camera->backdrop = nullptr;
    if (raster->glTexture) lib->deadTextures.push_back(raster->glTexture);
    lib->rasters.remove(raster);
}

RwRaster *RwCreateRaster(int width, int height) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (width <= 0 || height <= 0 || width > rwMaxImageSide || height > rwMaxImageSide)
        return rwFail(RW_ERR_BAD_ARGUMENT);
    RwImage image;
    try {
        image.width = width;
        image.height = height;
        // The cast makes the product a size_t, so it is not worked out in int.
        image.pixels.assign(static_cast<size_t>(width) * height, rwPackRGBA(0, 0, 0, 255));
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
    return addRaster(*lib, std::move(image));
}

RwRaster *RwCopyRaster(RwRaster *raster) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!raster) return rwFail(RW_ERR_BAD_ARGUMENT);
    RwImage image;
    try {
        image.pixels = raster->pixels;
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
    image.width = raster->width;
    image.height = raster->height;
    return addRaster(*lib, std::move(image));
}

RwRaster *RwReadRaster(const char *filename, int flags) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    return rwReadRasterFile(*lib, filename);
}

int RwDestroyRaster(RwRaster *raster) {
    rwNoteChange();
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    // The list is searched before the owner field is read, so an unknown pointer is refused
    // without being followed.
    if (!lib->rasters.has(raster)) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (raster->owner) return rwFail(RW_ERR_IN_USE);
    rwForgetRasterEverywhere(raster);
    return 1;
}

int RwGetRasterWidth(RwRaster *raster) {
    // The comma drops rwFail's own result, so the caller gets -1, which no width can be.
    if (!raster) return rwFail(RW_ERR_BAD_ARGUMENT), -1;
    return raster->width;
}

int RwGetRasterHeight(RwRaster *raster) {
    if (!raster) return rwFail(RW_ERR_BAD_ARGUMENT), -1;
    return raster->height;
}

std::uint32_t *RwGetRasterPixels(RwRaster *raster) {
    if (!raster) return rwFail(RW_ERR_BAD_ARGUMENT);
    return raster->pixels.data();
}

RwRaster *RwRasterChanged(RwRaster *raster) {
    rwNoteChange();
    if (!raster) return rwFail(RW_ERR_BAD_ARGUMENT);
    raster->glDirty = true;
    // A texture that owns the raster has a dirty flag of its own, which must be set too.
    if (raster->owner) raster->owner->glDirty = true;
    return raster;
}
