// pfread.cpp: the field-read dispatch, the copy-and-free table and the steps
// the field readers share.
#include "pfread.h"

#include "funmf.h"
#include "pfclass.h"
#include "pflex.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfnumber.h"
#include "pfsfnode.h"
#include "pftext.h"
#include "pfutil.h"
#include "qealloc.h"
#include "vrml.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Two lookups by field type code drive this code: one picks the function that parses a value, the
// other the copy and free pair that keeps a parsed value beyond its reader. Readers take tokens
// through the shared steps, report refusals and errors through them, and pass the finished value
// to qePFhandOnValue. MFNode is resolved at run time from the registered seams, so its reader and
// its value operations change together in qePFsetReaderSeams.
VpReaderSeams seams; // the neighbours registered so far

// The seam is looked up on each call, so kReaders can stay constant while a reader registered
// later takes effect at the next read.
int readMFNode(VpNodeList *node, VpFieldList *field) {
    if (seams.readMFNode) return seams.readMFNode(node, field);
    qePFprintError("qePFreadField", "'%s' is unsupported yet.", "MFNode");
    return -1;
}

using Reader = int (*)(VpNodeList *node, VpFieldList *field);

// The reader of each type code 0-24; code 0 has none.
constexpr Reader kReaders[] = {
    nullptr,         qePFreadSFBool,     qePFreadMFBool,     qePFreadSFColor,  qePFreadMFColor,
    qePFreadSFFloat, qePFreadMFFloat,    qePFreadSFInt32,    qePFreadMFInt32,  qePFreadSFNode,
    readMFNode,      qePFreadSFRotation, qePFreadMFRotation, qePFreadSFString, qePFreadMFString,
    qePFreadSFTime,  qePFreadMFTime,     qePFreadSFVec2f,    qePFreadMFVec2f,  qePFreadSFVec3f,
    qePFreadMFVec3f, qePFreadSFImage,    qePFreadSFEnum,     qePFreadSFMatrix, qePFreadSFBitMask,
};
// qePFreadField bounds the code by qeGEsfBitMask alone, so the table must reach exactly that far.
// This catches a missing row, not two rows in the wrong order.
static_assert(sizeof kReaders / sizeof *kReaders == qeGEsfBitMask + 1);

// ---- copy and free ----

// SF values kept as a one-element array holding a copy.
template <class E> void *copyByValue(const void *value, E *(*make)(int), const char *function) {
    E *holder = make(1);
    if (!holder) {
        qePFprintError(function, "cannot allocate memory for %s.", "structMF");
        return nullptr;
    }
    *holder = *static_cast<const E *>(value);
    return holder;
}

// Each name T needs QeSFT, qeGFnewSFT and qeGFdeleteSFT. String, Node, Image and Enum are absent
// because their functions are written out below.
#define QE_PF_SF_BY_VALUE(X)                                                                       \
    X(Bool) X(Color) X(Float) X(Int32) X(Rotation) X(Time) X(Vec2f) X(Vec3f) X(Matrix) X(BitMask)
// X(Bool), for instance, defines copySFBool and freeSFBool, and allocation failures are reported
// under "qePFcopySFBool".
#define QE_PF_SF_OPS(T)                                                                            \
    void *copySF##T(void *value) {                                                                 \
        return copyByValue<QeSF##T>(value, qeGFnewSF##T, "qePFcopySF" #T);                         \
    }                                                                                              \
    void freeSF##T(void *holder) {                                                                 \
        qeGFdeleteSF##T(static_cast<QeSF##T *>(holder));                                           \
    }
QE_PF_SF_BY_VALUE(QE_PF_SF_OPS)
#undef QE_PF_SF_OPS

// MF values: a new record that takes the elements over.
template <class MF> void *takeOverMF(const void *value, const char *function, const char *name) {
    // Only the record is new. The assignment below copies the count and the array pointer, so
    // afterwards both records refer to the same elements and just one of them may free them. On
    // failure nothing has been taken over and the elements stay with the caller.
    MF *holder = qeNew<MF>();
    if (!holder) {
        qePFprintError(function, "cannot allocate memory for %s.", name);
        return nullptr;
    }
    *holder = *static_cast<const MF *>(value);
    return holder;
}

#define QE_PF_MF_KEPT(X)                                                                           \
    X(Bool) X(Color) X(Float) X(Int32) X(Rotation) X(String) X(Time) X(Vec2f) X(Vec3f)
#define QE_PF_MF_OPS(T)                                                                            \
    void *copyMF##T(void *value) {                                                                 \
        return takeOverMF<QeMF##T>(value, "qePFcopyMF" #T, "QeMF" #T);                             \
    }                                                                                              \
    void freeMF##T(void *holder) {                                                                 \
        qeGFdeleteMF##T(static_cast<QeMF##T *>(holder));                                           \
    }
QE_PF_MF_KEPT(QE_PF_MF_OPS)
#undef QE_PF_MF_OPS

// An SFString is kept as the text itself.
void *copyText(void *value) {
    // Nothing is allocated: the holder is the pointer passed in, so a null result can only come
    // from a null value.
    return value;
}
void freeText(void *holder) {
    // Also releases the SFEnum holders that copySFEnum makes.
    qeFree(holder);
}

void *copySFNode(void *value) {
    return qePFcopySFNode(static_cast<const VpSFNode *>(value));
}
void freeSFNode(void *holder) {
    // The contents go first, while the record that leads to them is still allocated.
    qePFfreeSFNode(static_cast<VpSFNode *>(holder));
    qeFree(holder);
}

void *copySFImage(void *value) {
    return qePFcopySFImage(static_cast<const QeSFImage *>(value));
}
void freeSFImage(void *holder) {
    qeGFclearSFImage(static_cast<QeSFImage *>(holder));
    qeFree(holder);
}

void *copySFEnum(void *value) {
    return qePFcopySFEnum(static_cast<const char *>(value));
}

// Rows 0-25 by type code; MFNode's comes from its reader's module.
constexpr VpValueOps kValueOps[] = {
    {nullptr, nullptr},
    {copySFBool, freeSFBool},
    {copyMFBool, freeMFBool},
    {copySFColor, freeSFColor},
    {copyMFColor, freeMFColor},
    {copySFFloat, freeSFFloat},
    {copyMFFloat, freeMFFloat},
    {copySFInt32, freeSFInt32},
    {copyMFInt32, freeMFInt32},
    {copySFNode, freeSFNode},
    {nullptr, nullptr},
    {copySFRotation, freeSFRotation},
    {copyMFRotation, freeMFRotation},
    {copyText, freeText},
    {copyMFString, freeMFString},
    {copySFTime, freeSFTime},
    {copyMFTime, freeMFTime},
    {copySFVec2f, freeSFVec2f},
    {copyMFVec2f, freeMFVec2f},
    {copySFVec3f, freeSFVec3f},
    {copyMFVec3f, freeMFVec3f},
    {copySFImage, freeSFImage},
    {copySFEnum, freeText},
    {copySFMatrix, freeSFMatrix},
    {copySFBitMask, freeSFBitMask},
    {nullptr, nullptr},
};
// The same 26 is the bound in qePFgetValueOps; change both together.
static_assert(sizeof kValueOps / sizeof *kValueOps == 26);

VpValueOps mfNodeOps; // MFNode's row, from the seams

} // namespace

int qePFreadField(VpNodeList *node, VpFieldList *field) {
    // The type is unsigned, so one upper bound is enough. Code 99 fails it and code 0 has a null
    // reader; both give 0 with the tokens still unread, which a caller cannot tell from success by
    // the status.
    if (field->type > qeGEsfBitMask || !kReaders[field->type]) return 0;
    return kReaders[field->type](node, field);
}

void qePFsetReaderSeams(const VpReaderSeams *s) {
    // mfNodeOps is derived from seams and must be refreshed with it, or MFNode defaults would go
    // on using the operations of a removed module.
    seams = s ? *s : VpReaderSeams{};
    mfNodeOps = VpValueOps{seams.copyMFNode, seams.freeMFNode};
}

const VpReaderSeams &qePFgetReaderSeams() {
    return seams;
}

const VpValueOps *qePFgetValueOps(int type) {
    // A copy without a free, or the reverse, counts as no row, so a holder is not made that could
    // not be released. This test comes first because MFNode's row in kValueOps is a null pair.
    if (type == qeGEmfNode) return mfNodeOps.copy && mfNodeOps.free ? &mfNodeOps : nullptr;
    if (type < 0 || type >= 26 || !kValueOps[type].copy) return nullptr;
    return &kValueOps[type];
}

// ---- steps the readers share ----

VpToken qePFnextToken() {
    VpToken t;
    t.code = qePFyylex(&t.text, &t.length, &t.line);
    return t;
}

void qePFpushBack(const VpToken &token) {
    // Must run before another token is fetched, since the token only points at the scanner's text.
    qePFyyunput(token.text, token.length);
}

bool qePFisExternProtoNode(const VpNodeList *node) {
    return node && node->kind == qePEnodeEXTERNPROTO;
}

bool qePFisEventKind(const VpFieldList *field) {
    return field->kind == qePEkindEventOut || field->kind == qePEkindEventIn;
}

const char *qePFeventKindWord(const VpFieldList *field) {
    // Every kind other than eventOut gives "eventIn", so the word means something only after
    // qePFisEventKind has said yes.
    return field->kind == qePEkindEventOut ? "eventOut" : "eventIn";
}

const char *qePFreadNodeName(const VpNodeList *node) {
    return node ? qePFnodeTypeName(node) : "";
}

namespace {
const char *fieldName(const VpFieldList *field) {
    return field->name ? field->name : "";
}
} // namespace

int qePFrefuseToken(const VpFieldRead &read, const VpToken &token) {
    // Done for both outcomes, so the token is the next one read whether the value is dropped or
    // refused.
    qePFpushBack(token);
    if (qePFisEventKind(read.field)) {
        qePFprintVerboseMessage(read.function, 227, read.field->line, qePFreadNodeName(read.node),
                                fieldName(read.field), qePFeventKindWord(read.field));
        return qePFvalueDropped;
    }
    return qePFsyntaxError(read, token.line);
}

// The line comes from the caller because the offending token may stand well below the field's own
// line, which qePFelementError reports.
int qePFsyntaxError(const VpFieldRead &read, uint32_t line) {
    qePFprintNumberedMessage(read.function, 219, line, qePFreadNodeName(read.node),
                             fieldName(read.field));
    return -1;
}

int qePFelementError(const VpFieldRead &read, const char *typeName) {
    qePFprintNumberedMessage(read.function, 222, read.field->line, qePFreadNodeName(read.node),
                             fieldName(read.field), typeName);
    return -1;
}

int qePFendOfInput(const VpFieldRead &read) {
    qePFprintNumberedMessage(read.function, 218);
    return -1;
}

int qePFhandOnValue(const VpFieldRead &read, void *value, bool askEvent, bool *taken) {
    *taken = false;
    // Without a node nobody could take the value: it is dropped.
    if (!read.node) return 0;
    // A drop returns 0 with *taken false, so a reader must decide by *taken, not by the status,
    // whether to free the value.
    if (askEvent && qePFisEventInOut(read.node, read.field) != 0) return 0;
    if (read.field->fieldId == qeGEfieldFields) return 0;
    int status = qePFsetFieldNode(read.node, read.field, value);
    // With -11 an MFString is marked taken and the reader must leave it alone, while an MFFloat is
    // not and the reader frees it. The status is returned unchanged in both cases.
    bool isText = read.field->type == qeGEsfString || read.field->type == qeGEmfString;
    *taken = status == 0 || (status == -11 && isText);
    return status;
}

// ---- MF values while they are read ----

int qePFgrowArray(void **values, int32_t *room, int64_t need, size_t size, const char *function,
                  const char *typeName) {
    constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
    // Room 0 and need 1 give 16, then need 17 gives 32; room 16 and need 100 give 100. The 64-bit
    // arithmetic lets a doubling past the int32_t range be cut to kMost instead of overflowing.
    int64_t grown = std::max<int64_t>({need, int64_t(*room) * 2, 16});
    if (grown > kMost) grown = kMost;
    // A need beyond int32_t or a byte count beyond size_t ends as an allocation failure. *values
    // and *room are then left as they were, so the caller still has its array to free.
    void *p = need <= kMost && uint64_t(grown) <= SIZE_MAX / size
                  ? qeRealloc(*values, static_cast<size_t>(grown) * size)
                  : nullptr;
    if (!p) {
        qePFprintError2(function, "Can not allocate memory for %s.", typeName);
        return -5;
    }
    *values = p;
    *room = static_cast<int32_t>(grown);
    return 0;
}

void qePFfitArray(void **values, int32_t *room, int32_t count, size_t size) {
    // An empty value keeps its array, so a request for zero bytes is not made.
    if (*room <= count || count < 1) return;
    // Failure needs no report: the larger array still holds all count elements and *room still
    // describes it.
    if (void *p = qeRealloc(*values, static_cast<size_t>(count) * size)) {
        *values = p;
        *room = count;
    }
}
