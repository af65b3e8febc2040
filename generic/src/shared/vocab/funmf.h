// funmf.h: multiple-valued field values (MF values), counted arrays of SF
// elements, and the generic field value QeVRMLField: one value of any type
// code, sized, made, copied, cleared and deleted by its code.
//
// Every MF type has the same family of operations, generated from one template
// (funmf.cpp) behind the names later code calls: qeGFinitMF<T>, qeGFclearMF<T>,
// qeGFdeleteMF<T>, qeGFnewMF<T>, qeGFcopyMF<T>, qeGFnewCopyMF<T> for T in Bool,
// Color, Float, Int32, Node, Rotation, String, Time, Vec2f, Vec3f; MFString owns
// its texts and has qeGFaddMFString as well. Results: 0, or -5 out of memory.
#pragma once

#include "funsf.h"

#include <cstdint>

// The MF record of element type E.
template <class E> struct QeMFValue {
    using Element = E;
    int32_t count; // elements in use
    E *values;     // at least count elements (more after a copy into a larger one); null when empty
};

struct QeMFBool : QeMFValue<QeSFBool> {};
struct QeMFColor : QeMFValue<QeSFColor> {};
struct QeMFFloat : QeMFValue<QeSFFloat> {};
struct QeMFInt32 : QeMFValue<QeSFInt32> {};
struct QeMFNode : QeMFValue<QeSFNode> {}; // node pointers, shared with the scene
struct QeMFRotation : QeMFValue<QeSFRotation> {};
struct QeMFString : QeMFValue<QeSFString> {}; // texts owned by the value
struct QeMFTime : QeMFValue<QeSFTime> {};
struct QeMFVec2f : QeMFValue<QeSFVec2f> {};
struct QeMFVec3f : QeMFValue<QeSFVec3f> {};

// The MF types (name, type code).
#define QE_MF_TYPES(X)                                                                             \
    X(Bool, 2)                                                                                     \
    X(Color, 4)                                                                                    \
    X(Float, 6)                                                                                    \
    X(Int32, 8)                                                                                    \
    X(Node, 10)                                                                                    \
    X(Rotation, 12)                                                                                \
    X(String, 14)                                                                                  \
    X(Time, 16)                                                                                    \
    X(Vec2f, 18)                                                                                   \
    X(Vec3f, 20)

// init (mf, n): null mf: 0. n < 1: empty, 0. Else n zeroed elements (count n, 0)
//   or empty and -5. MFString asserts mf and warns "qeGFinitMFString: cannot
//   allocate memory for strings." itself.
// clear (mf): frees the array (MFString: and every text, last to first); empty.
// delete (mf): clear, then frees the record. clear and delete ignore null.
// new (n): a new record inited with n; null after "qeGFnewMF<T>: cannot allocate
//   memory for QeMF<T>." or when init fails.
// copy (dst, src): both asserted. An empty src (count < 1 or no array) logs
//   "qeGFcopyMF<T>: source MF<T> nothing." and gives 0, dst unchanged. Else dst's
//   array grows to src's count when smaller (failing: count 0, -5) and takes
//   src's elements at its front; dst count = src count; 0. MFNode copies the
//   pointers only. MFString: dst gets a new array and a copy of each text (null
//   stays null); dst's former array is replaced, not freed (dst is expected to
//   hold no texts); on failure "qeGFcopyMFString : can not allocate memory.",
//   dst empty with nothing leaked, -5.
// newCopy (src): src asserted; a new record holding a copy; null on failure.
#define QE_MF_DECLARE(T, code)                                                                     \
    int qeGFinitMF##T(QeMF##T *mf, int n);                                                         \
    void qeGFclearMF##T(QeMF##T *mf);                                                              \
    void qeGFdeleteMF##T(QeMF##T *mf);                                                             \
    QeMF##T *qeGFnewMF##T(int n);                                                                  \
    int qeGFcopyMF##T(QeMF##T *dst, const QeMF##T *src);                                           \
    QeMF##T *qeGFnewCopyMF##T(const QeMF##T *src);
QE_MF_TYPES(QE_MF_DECLARE)
#undef QE_MF_DECLARE

// Appends text as the last element; the text belongs to the value from then on
// (no copy). -5 with "qeGFaddMFString: cannot allocate memory for strings of
// QeMFString." when the array cannot grow, the value unchanged.
int qeGFaddMFString(QeMFString *mf, char *text);

// ---- the generic value ----

// A value of any type code 1-23: a block of getVRMLFieldSize(type) bytes
// holding the SF record or the MF record of the code. SFNode and SFString have
// no block (size 0): they travel as the pointer itself; where a function below
// takes them, it takes the address of a slot holding that pointer.
typedef void QeVRMLField;

// Bytes of the block of a type code; 0 for SFNode, SFString and (with the
// warning "getVRMLFieldSize : invalid VRML field type.") any code but 1-23.
int getVRMLFieldSize(int type);
// A zeroed block (an MF value is then empty); null for size 0 and, with
// "qeGFnewQeVRMLField: can not allocate memory.", out of memory.
QeVRMLField *qeGFnewQeVRMLField(int type);
// Releases what the value owns and resets it; 0. SFString and codes 24 and more:
// "clearQeMwEventValue : unsupported data type.", -1, value untouched. Code 0
// and a null value: nothing, 0.
int clearQeMwEventValue(int type, QeVRMLField *value);
// Clears and frees the block: 0; -1 (block kept) when the clear fails.
int qeGFdeleteQeVRMLField(int type, QeVRMLField *value);
// Copies src into dst (both asserted): SF records word for word, SFNode the
// pointer, SFImage and every MF type deep through their copies. SFString,
// SFBitMask and invalid codes: "qeGFcopyQeVRMLField : unsupported data type.",
// -1.
int qeGFcopyQeVRMLField(int type, QeVRMLField *dst, const QeVRMLField *src);
// A new block holding a copy of src; null for size 0, out of memory
// ("qeGFnewCopyQeVRMLField: can not allocate memory.") or a failed copy.
QeVRMLField *qeGFnewCopyQeVRMLField(int type, const QeVRMLField *src);
