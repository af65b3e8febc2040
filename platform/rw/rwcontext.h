// rwcontext.h: the one seam between the layer and the GL context it draws with. A device
// opens a context, points it at a camera's image before each camera update and hands a
// finished image on; the offscreen device (OSMesa) is the only one so far, a window
// device (SDL2) fits behind the same four functions.
#pragma once

#include <cstdint>

// The pixels a camera draws into: RGBA bytes, top row first.
struct RwImageTarget {
    int width;             // pixels
    int height;            // pixels
    std::uint32_t *pixels; // the first pixel
    int stride = 0;        // pixels from one row to the next; 0: width
};

// A drawing device. All functions run on the thread that holds the render lock.
struct RwDevice {
    const char *name; // name given to RwOpen
    void *(*open)();  // context made current, or null
    int (*bind)(void *state, const RwImageTarget *target,
                void *window); // draw into target; 0 on failure
    // Presents a finished image in a device context of the window layer
    // (window.h); a null context keeps it in the camera.
    int (*show)(void *state, const RwImageTarget *image, void *dc);
    void (*close)(void *state); // context destroyed
};

// The offscreen device: an OSMesa context drawing straight into the camera's image.
const RwDevice *rwOffscreenDevice();
