// funsf.cpp: the SF element arrays, the record setters and the SFImage
// operations.
#include "funsf.h"

#include "message.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qedict.h"

namespace {

// The one body behind every qeGFnewSF<Type>.
template <class T> T *newArray(int n, const char *function, const char *typeName) {
    // Null for n < 1 comes without a warning, so a null result alone does not mean that memory ran
    // out. The test must precede the cast, which would turn a negative n into a huge size.
    if (n < 1) return nullptr;
    T *p = qeNew<T>(static_cast<size_t>(n));
    if (!p) qeLogWarning("%s: cannot allocate memory for %s.", function, typeName);
    return p;
}

} // namespace

// Names and message texts are pasted from T: Vec3f gives qeGFnewSFVec3f, with "QeSFVec3f" as the
// type named in the warning.
#define QE_SF_DEFINE_NEW(T)                                                                        \
    QeSF##T *qeGFnewSF##T(int n) {                                                                 \
        return newArray<QeSF##T>(n, "qeGFnewSF" #T, "QeSF" #T);                                    \
    }
QE_SF_ARRAY_TYPES(QE_SF_DEFINE_NEW)
#undef QE_SF_DEFINE_NEW

// Every array but SFImage's is a plain block; SFImage's is cleared first (below).
#define QE_SF_DEFINE_DELETE(T)                                                                     \
    void qeGFdeleteSF##T(QeSF##T *p) {                                                             \
        qeFree(p);                                                                                 \
    }
QE_SF_DEFINE_DELETE(BitMask)
QE_SF_DEFINE_DELETE(Bool)
QE_SF_DEFINE_DELETE(Color)
QE_SF_DEFINE_DELETE(Float)
QE_SF_DEFINE_DELETE(Int32)
QE_SF_DEFINE_DELETE(Rotation)
QE_SF_DEFINE_DELETE(Time)
QE_SF_DEFINE_DELETE(Vec2f)
QE_SF_DEFINE_DELETE(Vec3f)
QE_SF_DEFINE_DELETE(Enum)
QE_SF_DEFINE_DELETE(Matrix)
QE_SF_DEFINE_DELETE(Node)
#undef QE_SF_DEFINE_DELETE

void qeGFinitSFColor(QeSFColor *p, float r, float g, float b) {
    if (p) *p = {r, g, b};
}

void qeGFinitSFVec2f(QeSFVec2f *p, float x, float y) {
    if (p) *p = {x, y};
}

void qeGFinitSFVec3f(QeSFVec3f *p, float x, float y, float z) {
    if (p) *p = {x, y, z};
}

void qeGFinitSFRotation(QeSFRotation *p, float x, float y, float z, float angle) {
    if (p) *p = {x, y, z, angle};
}

// Takes over the pixels pointer without copying it or checking it against the size. A former
// buffer is overwritten, not freed, so clear a record that owns one first. Flag starts at 1 and
// second at 0.
void qeGFinitSFImage(QeSFImage *p, int32_t width, int32_t height, int32_t components,
                     uint32_t *pixels) {
    if (p) *p = {width, height, components, pixels, 1, 0};
}

void qeGFinitSFEnum(QeSFEnum *p, const char *word) {
    if (!p) return;
    *p = nullptr;
    // The value is already null here, so a null word means "no value" without a warning. Only a
    // word that cannot be registered is reported.
    if (!word) return;
    *p = qeRegisterWord(word);
    if (!*p) qeLogWarning("%s : fail to register enum word.", "qeGFinitSFEnum");
}

// Sets all elements to zero; the result is not an identity matrix.
void qeGFinitSFMatrix(QeSFMatrix *p) {
    if (p) *p = {};
}

int qeGFgetSFImagePixelCount(const char *caller, int32_t width, int32_t height, size_t *count) {
    if (width < 0 || height < 0) {
        qeLogWarning("%s : invalid image size %d x %d.", caller, width, height);
        return -1;
    }
    // Both factors are below 2^31, so the product fits in 64 bits.
    const int64_t pixels = int64_t(width) * int64_t(height);
    // 65536 x 65536 is 4294967296, which 32 bits would wrap to 0 and let through; in 64 bits the
    // limit sees the true figure.
    if (pixels > QE_SFIMAGE_MAX_PIXELS) {
        qeLogWarning("%s : image size %d x %d is too large.", caller, width, height);
        return -1;
    }
    // Written on success only, so a caller's variable keeps its old value after -1. A zero width
    // or height is valid and gives 0.
    if (count) *count = static_cast<size_t>(pixels);
    return 0;
}

void qeGFclearSFImage(QeSFImage *p) {
    if (!p) return;
    qeFree(p->pixels);
    *p = {};
}

// The pixels go first because they can be reached only through the record. Null passes through
// both calls.
void qeGFdeleteSFImage(QeSFImage *p) {
    qeGFclearSFImage(p);
    qeFree(p);
}

// dst must own no pixels on entry, since its pointer is overwritten without being freed.
int qeGFcopySFImage(QeSFImage *dst, const QeSFImage *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    // Without this, copying an image onto itself would set its own pixel pointer to null below.
    if (dst == src) return 0;
    dst->width = src->width >= 1 ? src->width : 0;
    dst->height = src->height >= 1 ? src->height : 0;
    dst->components = src->components;
    dst->flag = src->flag;
    dst->second = src->second;
    dst->pixels = nullptr;
    // An image without pixels is a valid source and keeps its size, with negative sides turned
    // into 0.
    if (!src->pixels) return 0;
    size_t count = 0;
    // Checks the sizes of src, not the adjusted ones in dst, so a negative side with pixels
    // present is an error and not an empty image.
    if (qeGFgetSFImagePixelCount("qeGFcopySFImage", src->width, src->height, &count) != 0) {
        dst->width = 0;
        dst->height = 0;
        return -1;
    }
    if (count < 1) return 0;
    auto *pixels = qeNew<uint32_t>(count); // four bytes a pixel whatever the components
    if (!pixels) {
        qeLogWarning("qeGFcopyMFImage : can not allocate memory.");
        return -1;
    }
    qeMemcpy(pixels, src->pixels, count * sizeof(uint32_t));
    dst->pixels = pixels;
    return 0;
}
