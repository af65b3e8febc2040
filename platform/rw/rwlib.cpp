// rwlib.cpp: opening and closing the layer on a drawing device, the last-error code, the
// error texts and the two settings the renderer asks for.
#include "rwlib.h"

#include <atomic>

#include "rwdraw.h"
#include "rwinternal.h"

#include <cstring>
#include <new>

namespace {

std::unique_ptr<RwLibrary> library; // the open library, null when closed
int lastError = RW_ERR_NONE;        // survives a failed open so callers can read it

// Devices by the names callers open them with; the window device joins this table.
struct DeviceEntry {
    const char *name;            // name given to RwOpen
    const RwDevice *(*device)(); // the device behind it
};
const DeviceEntry devices[] = {
    {"MSWindows", rwOffscreenDevice},
};

struct ErrorText {
    int code;         // RwError
    const char *text; // what it means
};
const ErrorText errorTexts[] = {
    {RW_ERR_NONE, "No error."},
    {RW_ERR_NOT_OPEN, "The library is not open."},
    {RW_ERR_BAD_DEVICE, "Unknown or unusable device."},
    {RW_ERR_NO_MEMORY, "Out of memory."},
    {RW_ERR_BAD_ARGUMENT, "Bad argument."},
    {RW_ERR_BAD_VERTEX, "Vertex number out of range."},
    {RW_ERR_FILE_OPEN, "Cannot open file."},
    {RW_ERR_BAD_IMAGE, "Broken or unknown image file."},
    {RW_ERR_MASK_MISMATCH, "Mismatch texture and mask."},
    {RW_ERR_MATRIX_STACK, "Scratch matrix stack over- or underflow."},
    {RW_ERR_NOT_UPDATING, "No camera update in progress, or one already."},
    {RW_ERR_DEVICE, "The drawing device failed."},
    {RW_ERR_BAD_FRAME, "No such texture frame."},
    {RW_ERR_IN_USE, "The object belongs to another."},
    {RW_ERR_ALREADY_OPEN, "The library is already open."},
    {RW_ERR_NO_DEFINITION, "No clump definition, or one already in progress."},
};

RwSurface defaultSurface() {
    return RwSurface{0.3f,    0.7f,     0.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                     RW_FLAT, RW_SOLID, 0,    RW_TEXTURE_LIT | RW_TEXTURE_FILTERED, nullptr};
}

int writeSetting(void *value, int size, const void *from) {
    if (!value || size < 4) return rwFail(RW_ERR_BAD_ARGUMENT);
    std::memcpy(value, from, 4);
    return 1;
}

} // namespace

RwLibrary *rwLibrary() {
    return library.get();
}

RwFailed rwFail(int code) {
    lastError = code;
    return {};
}

RwLibrary *rwOpenLibrary() {
    if (!library) return rwFail(RW_ERR_NOT_OPEN);
    return library.get();
}

int RwOpen(const char *device, void *openArg) {
    if (library) return rwFail(RW_ERR_ALREADY_OPEN);
    const RwDevice *chosen = nullptr;
    for (const DeviceEntry &entry : devices)
        if (device && std::strcmp(device, entry.name) == 0) chosen = entry.device();
    if (!chosen) return rwFail(RW_ERR_BAD_DEVICE);
    auto lib = std::unique_ptr<RwLibrary>(new (std::nothrow) RwLibrary);
    if (!lib) return rwFail(RW_ERR_NO_MEMORY);
    lib->deviceState = chosen->open();
    if (!lib->deviceState) return rwFail(RW_ERR_BAD_DEVICE);
    lib->device = chosen;
    lib->scratch[0] = rwIdentity();
    lib->surface = defaultSurface();
    library = std::move(lib);
    lastError = RW_ERR_NONE;
    return 1;
}

int RwClose() {
    if (!library) return rwFail(RW_ERR_NOT_OPEN);
    rwDrawShutdown(*library);
    library->device->close(library->deviceState);
    library.reset();
    return 1;
}

int RwGetError() {
    return lastError;
}

const char *RwGetErrorText(int code) {
    for (const ErrorText &entry : errorTexts)
        if (entry.code == code) return entry.text;
    return "Unknown error.";
}

namespace {
std::atomic<unsigned> changes{0}; // RwGetChangeCount; bumped by the changing calls of any thread
} // namespace

void rwNoteChange() {
    // Not a locked increment: two threads that meet here may count one
    // change between them, and the count still moved, which is all a reader
    // asks of it.
    changes.store(changes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

unsigned RwGetChangeCount() {
    return changes.load(std::memory_order_relaxed);
}

int RwGetDeviceSetting(int id, void *value, int size) {
    if (!rwOpenLibrary()) return 0;
    if (id != RW_DEVICE_NO_OVERLAY) return rwFail(RW_ERR_BAD_ARGUMENT);
    const std::int32_t overlaysAllowed = 0; // every device has a drawing surface
    return writeSetting(value, size, &overlaysAllowed);
}

int RwGetLibrarySetting(int id, void *value, int size) {
    if (!rwOpenLibrary()) return 0;
    if (id != RW_LIBRARY_IMM_INTENSITY) return rwFail(RW_ERR_BAD_ARGUMENT);
    const float fullIntensity = 1.0f;
    return writeSetting(value, size, &fullIntensity);
}
