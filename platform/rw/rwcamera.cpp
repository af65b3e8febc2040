// rwcamera.cpp: camera settings and the frame around rendering: begin an update on the
// device, clear, end, show, the overlay surface and the copy into a raster.
#include "rwcamera.h"

#include "rwdraw.h"
#include "rwinternal.h"
#include "rwmatrix.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Also bounds the sums and products below: 16384 * 16384 is 268,435,456 pixels, which still fits
// an int.
constexpr int rwMaxCameraSide = 16384; // pixels on either side of a camera image

// The settings of a camera that a frame shows; a setter that gives one of them
// a new value counts as a change, one that repeats the value (the renderer
// poses the camera before every frame) does not.
struct CameraWatch {
    // Null makes the watch do nothing, both here and in the destructor.
    RwCamera *camera;
    int projection = 0, viewport[4] = {}, backdropOffset[2] = {}, backdropRect[4] = {};
    float viewWindow[2] = {}, nearClip = 0, farClip = 0, backColor[3] = {};
    RwMatrix matrix{};
    RwRaster *backdrop = nullptr;

    explicit CameraWatch(RwCamera *c) : camera(c) {
        if (camera) take(*camera);
    }
    // Runs when the setter returns, takes a second snapshot and compares it with the first. A
    // refused call changed nothing and so reports nothing.
    ~CameraWatch() {
        if (!camera) return;
        CameraWatch now(camera);
        // Disarms the second snapshot. Otherwise its own destructor would take a third one, and so
        // on without end.
        now.camera = nullptr;
        if (!now.same(*this)) rwNoteChange();
    }
    CameraWatch(const CameraWatch &) = delete;
    CameraWatch &operator=(const CameraWatch &) = delete;

  private:
    template <class T, size_t N> static bool eq(const T (&a)[N], const T (&b)[N]) {
        return std::equal(a, a + N, b);
    }
    // A setting counts as watched when it is a member, is copied in take and is compared here; a
    // new one needs all three. Floats are compared exactly, and the backdrop by its address, so
    // new pixels in the same raster are not noticed. The image size is left out because the image
    // grows only together with a new viewport.
    bool same(const CameraWatch &o) const {
        return projection == o.projection && eq(viewport, o.viewport) &&
               eq(backdropOffset, o.backdropOffset) && eq(backdropRect, o.backdropRect) &&
               eq(viewWindow, o.viewWindow) && nearClip == o.nearClip && farClip == o.farClip &&
               eq(backColor, o.backColor) && eq(matrix.m[0], o.matrix.m[0]) &&
               eq(matrix.m[1], o.matrix.m[1]) && eq(matrix.m[2], o.matrix.m[2]) &&
               eq(matrix.m[3], o.matrix.m[3]) && backdrop == o.backdrop;
    }
    void take(const RwCamera &c) {
        projection = c.projection;
        std::copy(c.viewport, c.viewport + 4, viewport);
        std::copy(c.backdropOffset, c.backdropOffset + 2, backdropOffset);
        std::copy(c.backdropRect, c.backdropRect + 4, backdropRect);
        std::copy(c.viewWindow, c.viewWindow + 2, viewWindow);
        nearClip = c.nearClip;
        farClip = c.farClip;
        std::copy(c.backColor, c.backColor + 3, backColor);
        matrix = c.matrix;
        backdrop = c.backdrop;
    }
};

// Applies a change to a camera after checking it.
template <class Apply> RwCamera *setCamera(RwCamera *camera, bool valid, Apply apply) {
    // The library is checked before the arguments, so without one the call returns null whatever
    // was passed. The caller works out valid before this runs, so that expression must not read
    // through a camera that may be null.
    if (!rwOpenLibrary()) return nullptr;
    if (!camera || !valid) return rwFail(RW_ERR_BAD_ARGUMENT);
    apply(*camera);
    return camera;
}

// Refuses zero, negative numbers, infinities and NaN.
bool positive(float v) {
    return std::isfinite(v) && v > 0;
}

// The target points straight into the camera's pixels, so it is good only until that vector is
// reallocated or freed. The device has to be unbound before either happens.
RwImageTarget targetOf(RwCamera &camera) {
    return {camera.width, camera.height, camera.pixels.data()};
}

// The camera's axis (row) in world coordinates, unit length.
RwCamera *readAxis(RwCamera *camera, int row, RwV3d *out) {
    if (!rwOpenLibrary()) return nullptr;
    if (!camera || !out) return rwFail(RW_ERR_BAD_ARGUMENT);
    *out = {camera->matrix.m[row][0], camera->matrix.m[row][1], camera->matrix.m[row][2]};
    // Rows 0 to 2 are directions; row 3 is the position and must keep its length. Normalized, a
    // camera at (0, 0, 16) would be reported at (0, 0, 1).
    if (row < 3) RwNormalize(out);
    return camera;
}

// Gives the camera an image of the new size. The old picture is not carried over: every pixel gets
// the fill value a new camera starts with.
bool growImage(RwCamera &camera, int width, int height) {
    try {
        // Comes first because it can throw; the sizes and the surface are then still the old ones.
        camera.pixels.assign(static_cast<size_t>(width) * height, 0xff000000u);
    } catch (const std::bad_alloc &) {
        return false;
    }
    camera.width = width;
    camera.height = height;
    // The surface holds a raw pointer into pixels, so it is rebuilt whenever they are reallocated.
    camera.surface = {width, height, width, camera.pixels.data()};
    return true;
}

} // namespace

RwCamera *RwCreateCamera(int width, int height, void *arg) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (width <= 0 || height <= 0 || width > rwMaxCameraSide || height > rwMaxCameraSide)
        return rwFail(RW_ERR_BAD_ARGUMENT);
    try {
        auto camera = std::make_unique<RwCamera>();
        camera->width = width;
        camera->height = height;
        camera->pixels.assign(static_cast<size_t>(width) * height, 0xff000000u);
        camera->matrix = rwIdentity();
        // The viewport and the backdrop rectangle both start as the whole image.
        int full[4] = {0, 0, width, height};
        std::copy(full, full + 4, camera->viewport);
        std::copy(full, full + 4, camera->backdropRect);
        camera->surface = {width, height, width, camera->pixels.data()};
        // The library takes ownership. Until then the unique_ptr frees the camera if an allocation
        // throws.
        return lib->cameras.add(std::move(camera));
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
}

int RwDestroyCamera(RwCamera *camera) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    // The pointer is looked up among the library's cameras before it is used, so one already
    // destroyed is refused here.
    if (!lib->cameras.has(camera)) return rwFail(RW_ERR_BAD_ARGUMENT);
    // An update still open on this camera is finished while its pixels exist, and then closed so
    // that another camera can begin one.
    if (lib->updating == camera) {
        rwDrawFinish();
        lib->updating = nullptr;
    }
    lib->device->bind(lib->deviceState, nullptr, nullptr); // never left drawing into freed pixels
    lib->cameras.remove(camera);
    return 1;
}

RwCamera *RwSetCameraProjection(RwCamera *camera, int projection) {
    // Declared before the change so that its destructor runs after it; the other setters rely on
    // the same order. Without a library the watch gets null and does not touch the camera.
    CameraWatch watch(rwLibrary() ? camera : nullptr);
    return setCamera(camera, projection == RW_PERSPECTIVE || projection == RW_PARALLEL,
                     [&](RwCamera &c) { c.projection = projection; });
}

int RwGetCameraProjection(RwCamera *camera) {
    if (!camera) return rwFail(RW_ERR_BAD_ARGUMENT);
    return camera->projection;
}

RwCamera *RwSetCameraViewwindow(RwCamera *camera, float width, float height) {
    CameraWatch watch(rwLibrary() ? camera : nullptr);
    return setCamera(camera, positive(width) && positive(height), [&](RwCamera &c) {
        c.viewWindow[0] = width;
        c.viewWindow[1] = height;
    });
}

// The getters that write through pointers borrow setCamera for its checks, but take no watch,
// since they change nothing. If one of the pointers is null, none is written.
RwCamera *RwGetCameraViewwindow(RwCamera *camera, float *width, float *height) {
    return setCamera(camera, width && height, [&](RwCamera &c) {
        *width = c.viewWindow[0];
        *height = c.viewWindow[1];
    });
}

RwCamera *RwSetCameraNearClipping(RwCamera *camera, float distance) {
    CameraWatch watch(rwLibrary() ? camera : nullptr);
    // Leaving the comparison for later lets the two distances be set in either order. Going from 1
    // and 100 to 200 and 500, near is for a moment beyond far.
    bool valid = positive(distance); // checked against far when drawing
    return setCamera(camera, valid, [&](RwCamera &c) { c.nearClip = distance; });
}

float RwGetCameraNearClipping(RwCamera *camera) {
    // rwFail is called for its effect and its result dropped. The setter accepts only positive
    // distances, so -1 cannot be mistaken for one it stored.
    if (!camera) return rwFail(RW_ERR_BAD_ARGUMENT), -1.0f;
    return camera->nearClip;
}

RwCamera *RwSetCameraFarClipping(RwCamera *camera, float distance) {
    CameraWatch watch(rwLibrary() ? camera : nullptr);
    bool valid = positive(distance);
    return setCamera(camera, valid, [&](RwCamera &c) { c.farClip = distance; });
}

float RwGetCameraFarClipping(RwCamera *camera) {
    if (!camera) return rwFail(RW_ERR_BAD_ARGUMENT), -1.0f;
    return camera->farClip;
}

RwCamera *RwSetCameraViewport(RwCamera *camera, int x, int y, int width, int height) {
    CameraWatch watch(rwLibrary() ? camera : nullptr);
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    // Written as a subtraction because x + width could overflow for a huge x. With x 16000 and
    // width 640 the limit is 15744, so the call is refused. Once this passes, the sums below are
    // at most 16384.
    bool valid = camera && width > 0 && height > 0 && x >= 0 && y >= 0 &&
                 x <= rwMaxCameraSide - width && y <= rwMaxCameraSide - height;
    if (!valid) return rwFail(RW_ERR_BAD_ARGUMENT);
    // For a 640 x 480 image, a viewport of 800 x 400 at (0, 0) gives an image of 800 x 480: each
    // side grows by itself and neither shrinks. The backdrop rectangle keeps its old values.
    if (x + width > camera->width || y + height > camera->height) {
        // A view larger than the image: the image grows rather than the frame being cut.
        if (lib->updating == camera) return rwFail(RW_ERR_NOT_UPDATING);
        lib->device->bind(lib->deviceState, nullptr, nullptr); // off the pixels about to go
        if (!growImage(*camera, std::max(camera->width, x + width),
                       std::max(camera->height, y + height)))
            return rwFail(RW_ERR_NO_MEMORY);
    }
    int v[4] = {x, y, width, height};
    std::copy(v, v + 4, camera->viewport);
    return camera;
}

RwCamera *RwGetCameraViewport(RwCamera *camera, int *x, int *y, int *width, int *height) {
    return setCamera(camera, x && y && width && height, [&](RwCamera &c) {
        *x = c.viewport[0];
        *y = c.viewport[1];
        *width = c.viewport[2];
        *height = c.viewport[3];
    });
}

RwCamera *RwTransformCamera(RwCamera *camera, const RwMatrix *matrix, int combine) {
    // This setter does not go through setCamera, because the result of RwTransformMatrix also
    // decides whether the call failed.
    CameraWatch watch(rwLibrary() ? camera : nullptr);
    if (!rwOpenLibrary()) return nullptr;
    if (!camera || !RwTransformMatrix(&camera->matrix, matrix, combine))
        return rwFail(RW_ERR_BAD_ARGUMENT);
    return camera;
}

// The matrix rows serve as the camera's frame: 3 is the position, 2 the direction it looks along
// and 1 its up direction.
RwCamera *RwGetCameraPosition(RwCamera *camera, RwV3d *position) {
    return readAxis(camera, 3, position);
}
// Gives a direction of unit length, not a point being looked at.
RwCamera *RwGetCameraLookAt(RwCamera *camera, RwV3d *at) {
    return readAxis(camera, 2, at);
}
RwCamera *RwGetCameraLookUp(RwCamera *camera, RwV3d *up) {
    return readAxis(camera, 1, up);
}

RwCamera *RwSetCameraBackColor(RwCamera *camera, float red, float green, float blue) {
    CameraWatch watch(rwLibrary() ? camera : nullptr);
    // Checked before clamping, since std::clamp would let a NaN through. Finite values out of
    // range are accepted and cut: 1.5 is stored as 1, so setting it over 1 is no change.
    bool valid = std::isfinite(red) && std::isfinite(green) && std::isfinite(blue);
    return setCamera(camera, valid, [&](RwCamera &c) {
        c.backColor[0] = std::clamp(red, 0.0f, 1.0f);
        c.backColor[1] = std::clamp(green, 0.0f, 1.0f);
        c.backColor[2] = std::clamp(blue, 0.0f, 1.0f);
    });
}

RwCamera *RwSetCameraBackdrop(RwCamera *camera, RwRaster *raster) {
    CameraWatch watch(rwLibrary() ? camera : nullptr);
    RwLibrary *lib = rwOpenLibrary();
    // Null takes the backdrop away; any other raster must be one the library holds. The camera
    // keeps just the pointer.
    bool valid = lib && (!raster || lib->rasters.has(raster));
    return setCamera(camera, valid, [&](RwCamera &c) { c.backdrop = raster; });
}

RwCamera *RwSetCameraBackdropOffset(RwCamera *camera, int x, int y) {
    CameraWatch watch(rwLibrary() ? camera : nullptr);
    return setCamera(camera, true, [&](RwCamera &c) {
        c.backdropOffset[0] = x;
        c.backdropOffset[1] = y;
    });
}

RwCamera *RwSetCameraBackdropViewportRect(RwCamera *camera, int x, int y, int width, int height) {
    CameraWatch watch(rwLibrary() ? camera : nullptr);
    // A width or height of 0 is accepted, and the position may be negative or outside the image;
    // nothing is clipped here.
    return setCamera(camera, width >= 0 && height >= 0, [&](RwCamera &c) {
        int r[4] = {x, y, width, height};
        std::copy(r, r + 4, c.backdropRect);
    });
}

RwCamera *RwInvalidateCameraViewport(RwCamera *camera) {
    return setCamera(camera, true, [](RwCamera &) {}); // every update redraws the whole viewport
}

RwCamera *RwBeginCameraUpdate(RwCamera *camera, void *window) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!lib->cameras.has(camera)) return rwFail(RW_ERR_BAD_ARGUMENT);
    // One update can be open in the whole library, so a second begin is refused even for the same
    // camera.
    if (lib->updating) return rwFail(RW_ERR_NOT_UPDATING);
    RwImageTarget target = targetOf(*camera);
    if (!lib->device->bind(lib->deviceState, &target, window)) return rwFail(RW_ERR_DEVICE);
    if (!rwDrawBegin(*lib)) return rwFail(RW_ERR_DEVICE);
    // Set last, so that a failed bind or begin leaves no update open.
    lib->updating = camera;
    return camera;
}

RwCamera *RwClearCameraViewport(RwCamera *camera) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    // Has to come before the comparison: with no update open, updating is null as well, and a null
    // camera would match it. The other calls that compare the two keep the same order.
    if (!camera) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (lib->updating != camera) return rwFail(RW_ERR_NOT_UPDATING);
    if (!rwDrawClear(*lib, *camera)) return rwFail(RW_ERR_DEVICE);
    return camera;
}

RwCamera *RwEndCameraUpdate(RwCamera *camera) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!camera) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (lib->updating != camera) return rwFail(RW_ERR_NOT_UPDATING);
    // Drawing is finished before the update is closed. The device stays bound to the camera's
    // pixels afterwards, which is why destroying the camera or growing its image unbinds it first.
    rwDrawFinish();
    lib->updating = nullptr;
    return camera;
}

RwCamera *RwShowCameraImage(RwCamera *camera, void *deviceContext) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!camera) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (lib->updating == camera) return rwFail(RW_ERR_NOT_UPDATING); // the frame is not finished
    // What is shown is the viewport's part of the image.
    const int *v = camera->viewport;
    // The image starts at the viewport's first pixel but steps by the full image width. In a
    // 640-wide image, a viewport at (10, 20) starts at pixel 20 * 640 + 10 = 12810.
    RwImageTarget image = {
        std::min(v[2], camera->width - v[0]), std::min(v[3], camera->height - v[1]),
        camera->pixels.data() + size_t(v[1]) * camera->width + v[0], camera->width};
    if (!lib->device->show(lib->deviceState, &image, deviceContext)) return rwFail(RW_ERR_DEVICE);
    return camera;
}

RwDrawSurface *RwGetCameraDrawSurface(RwCamera *camera) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!camera) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (lib->updating != camera) return rwFail(RW_ERR_NOT_UPDATING);
    rwDrawFinish(); // the pixels must hold everything drawn so far
    // The surface belongs to the camera, and its pixel pointer goes stale when the image grows or
    // the camera is destroyed.
    return &camera->surface;
}

RwCamera *RwCopyCameraImage(RwCamera *camera, RwRaster *raster) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!camera || !raster) return rwFail(RW_ERR_BAD_ARGUMENT);
    // Unlike showing, copying is allowed in the middle of an update; the raster then gets what has
    // been drawn so far.
    if (lib->updating == camera) rwDrawFinish();
    // Copies the overlap from the top left corner without scaling. A 640 x 480 viewport and a 1024
    // x 300 raster give 640 x 300 pixels, and the rest of the raster keeps what it had.
    int w = std::min(camera->viewport[2], raster->width);
    int h = std::min(camera->viewport[3], raster->height);
    // Goes row by row because the image and the raster can differ in width, so their rows start at
    // different distances.
    for (int y = 0; y < h; y++) {
        const std::uint32_t *from =
            &camera->pixels[static_cast<size_t>(camera->viewport[1] + y) * camera->width +
                            camera->viewport[0]];
        std::copy(from, from + w, &raster->pixels[static_cast<size_t>(y) * raster->width]);
    }
    raster->glDirty = true;
    // An owner carries a flag of its own, so both are set when the pixels change.
    if (raster->owner) raster->owner->glDirty = true;
    return camera;
}
