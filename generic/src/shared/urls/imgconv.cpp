// imgconv.cpp: the registration point of the image converters.
#include "imgconv.h"

#include "message.h"

#include <atomic>

namespace {

// Holds one replaceable function pointer for each of three conversions and forwards calls to
// whatever is registered. The pointers are atomic, so registering and converting may happen on
// different threads. Until a pointer is set, its conversion logs a warning and gives -1.
std::atomic<QeJpg2BmpFn> jpgConverter{nullptr}; // registered by the media code
std::atomic<QeGif2BmpFn> gifConverter{nullptr}; // registered by the media code
std::atomic<QeAvi2BmpFn> aviConverter{nullptr}; // registered by the media code

} // namespace

QeImageConverters qeImageConvertersInForce() {
    return {jpgConverter, gifConverter, aviConverter};
}

void qeSetImageConverters(QeJpg2BmpFn jpg, QeGif2BmpFn gif) {
    // Both are replaced on every call, so a null argument drops an earlier converter; the movie
    // converter is left as it is.
    jpgConverter = jpg;
    gifConverter = gif;
}

void qeSetMovieConverter(QeAvi2BmpFn avi) {
    aviConverter = avi;
}

int qeJpg2Bmp(const char *jpg, const char *bmp, int os2Flag, const QeJpgOptions *options) {
    // Loaded once, so the pointer tested is the one called even if another thread registers null
    // in between.
    QeJpg2BmpFn convert = jpgConverter;
    if (!convert) {
        qeLogWarning("qeJpg2Bmp : no JPEG converter for '%s'.", jpg ? jpg : "");
        return -1;
    }
    // The converter's own status goes back unchanged; like the -1 above, non-zero means failure.
    return convert(jpg, bmp, os2Flag, options);
}

int qeGif2Bmp(const char *gif, const char *bmp, const char *mask, int *transparent) {
    QeGif2BmpFn convert = gifConverter;
    if (!convert) {
        // A null name is logged as an empty one, since %s must not be given null.
        qeLogWarning("qeGif2Bmp : no GIF converter for '%s'.", gif ? gif : "");
        return -1;
    }
    return convert(gif, bmp, mask, transparent);
}

int qeAvi2Bmp(const char *avi, const char *bmp) {
    QeAvi2BmpFn convert = aviConverter;
    if (!convert) {
        qeLogWarning("qeAvi2Bmp : no movie converter for '%s'.", avi ? avi : "");
        return -1;
    }
    return convert(avi, bmp);
}
