// rwosmesa.cpp: the offscreen device. One OSMesa context (compatibility profile, software
// rasteriser) draws straight into the image of the camera being updated; between updates
// it is pointed at a one-pixel buffer of its own so that it never holds freed pixels.
#include "rwcontext.h"
#include "window.h"

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstdint>
#include <new>

namespace {

// The device's state.
struct Offscreen {
    OSMesaContext context = nullptr; // the GL context
    std::uint32_t idle = 0;          // one-pixel target between updates
};

bool makeCurrent(Offscreen &device, std::uint32_t *pixels, int width, int height) {
    if (!OSMesaMakeCurrent(device.context, pixels, GL_UNSIGNED_BYTE, width, height)) return false;
    OSMesaPixelStore(OSMESA_Y_UP, 0); // row 0 is the top row, as in every image we hold
    return true;
}

void *openDevice() {
    const int attributes[] = {OSMESA_FORMAT,
                              OSMESA_RGBA,
                              OSMESA_DEPTH_BITS,
                              24,
                              OSMESA_STENCIL_BITS,
                              0,
                              OSMESA_PROFILE,
                              OSMESA_COMPAT_PROFILE,
                              OSMESA_CONTEXT_MAJOR_VERSION,
                              2,
                              OSMESA_CONTEXT_MINOR_VERSION,
                              1,
                              0};
    auto *device = new (std::nothrow) Offscreen;
    if (!device) return nullptr;
    device->context = OSMesaCreateContextAttribs(attributes, nullptr);
    if (!device->context || !makeCurrent(*device, &device->idle, 1, 1)) {
        if (device->context) OSMesaDestroyContext(device->context);
        delete device;
        return nullptr;
    }
    return device;
}

int bindDevice(void *state, const RwImageTarget *target, void *window) {
    auto &device = *static_cast<Offscreen *>(state);
    if (!target) return makeCurrent(device, &device.idle, 1, 1);
    return makeCurrent(device, target->pixels, target->width, target->height);
}

// The image stays in the camera too, where snapshots and tests read it.
int showImage(void *state, const RwImageTarget *image, void *dc) {
    if (dc)
        qeWinBlit(static_cast<QeDC *>(dc), 0, 0, image->width, image->height, image->pixels,
                  image->stride ? image->stride : image->width);
    return 1;
}

void closeDevice(void *state) {
    auto *device = static_cast<Offscreen *>(state);
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(device->context);
    delete device;
}

const RwDevice offscreen = {"offscreen", openDevice, bindDevice, showImage, closeDevice};

} // namespace

const RwDevice *rwOffscreenDevice() {
    return &offscreen;
}
