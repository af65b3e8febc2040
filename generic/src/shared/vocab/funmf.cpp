// funmf.cpp: the MF family, generated for every MF type from one template,
// and the generic field value, dispatched through one table by type code.
#include "funmf.h"

#include "message.h"
#include "qealloc.h"
#include "qeassert.h"
#include "vrml.h"

#include <cstring>

namespace {

// What the family needs to know of each MF type: its name in messages and
// where its elements come from (the SF allocators).
template <class MF> struct MFTraits;
#define QE_MF_TRAITS(T, allocator)                                                                 \
    template <> struct MFTraits<QeMF##T> {                                                         \
        static constexpr const char *name = #T;                                                    \
        static QeSF##T *newElements(int n) { return allocator(n); }                                \
    };
QE_MF_TRAITS(Bool, qeGFnewSFBool)
QE_MF_TRAITS(Color, qeGFnewSFColor)
QE_MF_TRAITS(Float, qeGFnewSFFloat)
QE_MF_TRAITS(Int32, qeGFnewSFInt32)
QE_MF_TRAITS(Node, qeGFnewSFNode)
QE_MF_TRAITS(Rotation, qeGFnewSFRotation)
QE_MF_TRAITS(String, qeNew<QeSFString>) // texts: no SF allocator; MFString's init is its own
QE_MF_TRAITS(Time, qeGFnewSFTime)
QE_MF_TRAITS(Vec2f, qeGFnewSFVec2f)
QE_MF_TRAITS(Vec3f, qeGFnewSFVec3f)
#undef QE_MF_TRAITS

// The family of one MF type. Elements are plain values copied byte for byte;
// MFString, whose elements are owned texts, specialises init, clear, copy and
// newCopy below.
template <class MF> struct Family {
    using E = typename MF::Element;
    static constexpr const char *name = MFTraits<MF>::name;

    static int init(MF *mf, int n) {
        if (!mf) return 0;
        mf->count = 0;
        mf->values = nullptr;
        if (n < 1) return 0;
        E *values = MFTraits<MF>::newElements(n);
        if (!values) return -5; // the SF allocator has said why
        mf->values = values;
        mf->count = n;
        return 0;
    }

    static void clear(MF *mf) {
        if (!mf) return;
        qeFree(mf->values);
        mf->values = nullptr;
        mf->count = 0;
    }

    static void destroy(MF *mf) {
        if (!mf) return;
        clear(mf);
        qeFree(mf);
    }

    static MF *make(int n) {
        MF *mf = qeNew<MF>();
        if (!mf) {
            qeLogWarning("qeGFnewMF%s: cannot allocate memory for QeMF%s.", name, name);
            return nullptr;
        }
        if (init(mf, n) != 0) {
            destroy(mf);
            return nullptr;
        }
        return mf;
    }

    static int copy(MF *pDst, const MF *pSrc) {
        QE_ASSERT(pDst != NULL && pSrc != NULL);
        if (pSrc->count < 1 || !pSrc->values) {
            qeLogWarning("qeGFcopyMF%s: source MF%s nothing.", name, name);
            return 0;
        }
        if (pDst == pSrc) return 0;
        if (!pDst->values || pSrc->count > pDst->count) {
            const size_t bytes = sizeof(E) * static_cast<size_t>(pSrc->count);
            void *grown = pDst->values ? qeRealloc(pDst->values, bytes) : qeMalloc(bytes);
            if (!grown) {
                pDst->count = 0; // the old array, if any, stays with dst
                return -5;
            }
            pDst->values = static_cast<E *>(grown);
        }
        std::memcpy(pDst->values, pSrc->values, sizeof(E) * static_cast<size_t>(pSrc->count));
        pDst->count = pSrc->count;
        return 0;
    }

    static MF *newCopy(const MF *pSrc) {
        QE_ASSERT(pSrc != NULL);
        MF *mf = make(pSrc->count);
        if (!mf) return nullptr;
        if (mf->count > 0 && pSrc->values)
            std::memcpy(mf->values, pSrc->values, sizeof(E) * static_cast<size_t>(mf->count));
        return mf;
    }
};

// ---- MFString: the texts belong to the value ----

template <> int Family<QeMFString>::init(QeMFString *p, int n) {
    QE_ASSERT(p != NULL);
    p->count = 0;
    p->values = nullptr;
    if (n <= 0) return 0;
    p->values = qeNew<QeSFString>(static_cast<size_t>(n));
    if (!p->values) {
        qeLogWarning("%s: cannot allocate memory for strings.", "qeGFinitMFString");
        return -5;
    }
    p->count = n;
    return 0;
}

template <> void Family<QeMFString>::clear(QeMFString *mf) {
    if (!mf) return;
    if (mf->values)
        for (int32_t i = mf->count - 1; i >= 0; --i)
            qeFree(mf->values[i]);
    qeFree(mf->values);
    mf->values = nullptr;
    mf->count = 0;
}

template <> int Family<QeMFString>::copy(QeMFString *pDst, const QeMFString *pSrc) {
    QE_ASSERT(pDst != NULL && pSrc != NULL);
    if (pSrc->count < 1 || !pSrc->values) {
        qeLogWarning("qeGFcopyMFString: source MFString nothing.");
        return 0;
    }
    if (pDst == pSrc) return 0;
    // dst is expected to hold no texts (it is typically a shallow copy of src):
    // its former array is replaced, never freed.
    pDst->count = 0;
    pDst->values = nullptr;
    const int32_t n = pSrc->count;
    auto *texts = qeNew<QeSFString>(static_cast<size_t>(n));
    if (!texts) {
        qeLogWarning("qeGFcopyMFString : can not allocate memory.");
        return -5;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!pSrc->values[i]) continue; // a null text stays null
        texts[i] = qeStrdup(pSrc->values[i]);
        if (!texts[i]) {
            // Free what was made so far: the array and the copies before i.
            qeLogWarning("qeGFcopyMFString : can not allocate memory.");
            for (int32_t j = i - 1; j >= 0; --j)
                qeFree(texts[j]);
            qeFree(texts);
            return -5;
        }
    }
    pDst->values = texts;
    pDst->count = n;
    return 0;
}

template <> QeMFString *Family<QeMFString>::newCopy(const QeMFString *pSrc) {
    QE_ASSERT(pSrc != NULL);
    // Made empty, so that the copy's new array does not replace (and leak) one
    // made here.
    QeMFString *mf = make(0);
    if (!mf) return nullptr;
    if (pSrc->count < 1 || !pSrc->values) return mf;
    if (copy(mf, pSrc) != 0) {
        destroy(mf);
        return nullptr;
    }
    return mf;
}

} // namespace

#define QE_MF_DEFINE(T, code)                                                                      \
    int qeGFinitMF##T(QeMF##T *mf, int n) {                                                        \
        return Family<QeMF##T>::init(mf, n);                                                       \
    }                                                                                              \
    void qeGFclearMF##T(QeMF##T *mf) {                                                             \
        Family<QeMF##T>::clear(mf);                                                                \
    }                                                                                              \
    void qeGFdeleteMF##T(QeMF##T *mf) {                                                            \
        Family<QeMF##T>::destroy(mf);                                                              \
    }                                                                                              \
    QeMF##T *qeGFnewMF##T(int n) {                                                                 \
        return Family<QeMF##T>::make(n);                                                           \
    }                                                                                              \
    int qeGFcopyMF##T(QeMF##T *dst, const QeMF##T *src) {                                          \
        return Family<QeMF##T>::copy(dst, src);                                                    \
    }                                                                                              \
    QeMF##T *qeGFnewCopyMF##T(const QeMF##T *src) {                                                \
        return Family<QeMF##T>::newCopy(src);                                                      \
    }
QE_MF_TYPES(QE_MF_DEFINE)
#undef QE_MF_DEFINE

int qeGFaddMFString(QeMFString *mf, char *text) {
    if (!mf) return -1;
    const size_t bytes = sizeof(QeSFString) * (static_cast<size_t>(mf->count) + 1);
    void *grown = mf->values ? qeRealloc(mf->values, bytes) : qeMalloc(bytes);
    if (!grown) {
        qeLogWarning("%s: cannot allocate memory for strings of QeMFString.", "qeGFaddMFString");
        return -5;
    }
    mf->values = static_cast<QeSFString *>(grown);
    mf->values[mf->count++] = text;
    return 0;
}

// ---- the generic value ----

namespace {

// What the generic operations do for one type code.
struct TypeOps {
    bool valid;                              // a generic value (codes 1-23)
    int size;                                // block bytes; 0 when there is no block
    int (*clear)(void *value);               // null: not supported
    int (*copy)(void *dst, const void *src); // null: not supported
};

// SF records without owned memory: reset to zero, copy as they are.
template <class T> int clearPlain(void *v) {
    *static_cast<T *>(v) = T{};
    return 0;
}
template <class T> int copyPlain(void *d, const void *s) {
    *static_cast<T *>(d) = *static_cast<const T *>(s);
    return 0;
}
template <class T> constexpr TypeOps plain() {
    return {true, static_cast<int>(sizeof(T)), clearPlain<T>, copyPlain<T>};
}

template <class MF> int clearMF(void *v) {
    Family<MF>::clear(static_cast<MF *>(v));
    return 0;
}
template <class MF> int copyMF(void *d, const void *s) {
    return Family<MF>::copy(static_cast<MF *>(d), static_cast<const MF *>(s));
}
template <class MF> constexpr TypeOps mf() {
    return {true, static_cast<int>(sizeof(MF)), clearMF<MF>, copyMF<MF>};
}

int clearNothing(void *) {
    return 0;
}
int clearImage(void *v) {
    qeGFclearSFImage(static_cast<QeSFImage *>(v));
    return 0;
}
int copyImage(void *d, const void *s) {
    return qeGFcopySFImage(static_cast<QeSFImage *>(d), static_cast<const QeSFImage *>(s));
}

// Indexed by type code.
constexpr TypeOps kTypeOps[] = {
    {false, 0, clearNothing, nullptr},                                  // 0: no type
    plain<QeSFBool>(),                                                  // 1 SFBool
    mf<QeMFBool>(),                                                     // 2 MFBool
    plain<QeSFColor>(),                                                 // 3 SFColor
    mf<QeMFColor>(),                                                    // 4 MFColor
    plain<QeSFFloat>(),                                                 // 5 SFFloat
    mf<QeMFFloat>(),                                                    // 6 MFFloat
    plain<QeSFInt32>(),                                                 // 7 SFInt32
    mf<QeMFInt32>(),                                                    // 8 MFInt32
    {true, 0, clearPlain<QeSFNode>, copyPlain<QeSFNode>},               // 9 SFNode: the pointer
    mf<QeMFNode>(),                                                     // 10 MFNode
    plain<QeSFRotation>(),                                              // 11 SFRotation
    mf<QeMFRotation>(),                                                 // 12 MFRotation
    {true, 0, nullptr, nullptr},                                        // 13 SFString: the pointer
    mf<QeMFString>(),                                                   // 14 MFString
    plain<QeSFTime>(),                                                  // 15 SFTime
    mf<QeMFTime>(),                                                     // 16 MFTime
    plain<QeSFVec2f>(),                                                 // 17 SFVec2f
    mf<QeMFVec2f>(),                                                    // 18 MFVec2f
    plain<QeSFVec3f>(),                                                 // 19 SFVec3f
    mf<QeMFVec3f>(),                                                    // 20 MFVec3f
    {true, static_cast<int>(sizeof(QeSFImage)), clearImage, copyImage}, // 21 SFImage
    plain<QeSFEnum>(),                                                  // 22 SFEnum
    plain<QeSFMatrix>(),                                                // 23 SFMatrix
};
static_assert(std::size(kTypeOps) == qeGEsfMatrix + 1);

// The row of a code, null for 24 and beyond and for negative codes.
const TypeOps *opsOf(int type) {
    if (type < 0 || type > qeGEsfMatrix) return nullptr;
    return &kTypeOps[type];
}

} // namespace

int getVRMLFieldSize(int type) {
    const TypeOps *ops = opsOf(type);
    if (!ops || !ops->valid) {
        qeLogWarning("getVRMLFieldSize : invalid VRML field type.");
        return 0;
    }
    return ops->size;
}

QeVRMLField *qeGFnewQeVRMLField(int type) {
    const int size = getVRMLFieldSize(type);
    if (size == 0) return nullptr;
    void *block = qeMalloc(static_cast<size_t>(size));
    if (!block) {
        qeLogWarning("qeGFnewQeVRMLField: can not allocate memory.");
        return nullptr;
    }
    // Zeroed is initialised for every type: an empty MF value, a zero record.
    return block;
}

int clearQeMwEventValue(int type, QeVRMLField *value) {
    const TypeOps *ops = opsOf(type);
    if (!ops || !ops->clear) {
        qeLogWarning("clearQeMwEventValue : unsupported data type.");
        return -1;
    }
    if (!value) return 0;
    return ops->clear(value);
}

int qeGFdeleteQeVRMLField(int type, QeVRMLField *value) {
    if (clearQeMwEventValue(type, value) != 0) return -1;
    qeFree(value);
    return 0;
}

int qeGFcopyQeVRMLField(int type, QeVRMLField *dst, const QeVRMLField *src) {
    QE_ASSERT(dst != NULL && src != NULL);
    const TypeOps *ops = opsOf(type);
    if (!ops || !ops->valid || !ops->copy) {
        qeLogWarning("qeGFcopyQeVRMLField : unsupported data type.");
        return -1;
    }
    return ops->copy(dst, src);
}

QeVRMLField *qeGFnewCopyQeVRMLField(int type, const QeVRMLField *src) {
    const int size = getVRMLFieldSize(type);
    if (size == 0) return nullptr;
    void *block = qeMalloc(static_cast<size_t>(size));
    if (!block) {
        qeLogWarning("qeGFnewCopyQeVRMLField: can not allocate memory.");
        return nullptr;
    }
    if (qeGFcopyQeVRMLField(type, block, src) != 0) {
        qeGFdeleteQeVRMLField(type, block);
        return nullptr;
    }
    return block;
}
