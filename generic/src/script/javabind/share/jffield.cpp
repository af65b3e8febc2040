// jffield.cpp: the conversions between field values and Java objects, driven
// by tables of the vector, scalar-array and node types.
#include "jffield.h"

#include "funmf.h"
#include "jfhandle.h"
#include "message.h"
#include "node.h"
#include "objext.h"
#include "qealloc.h"
#include "qeobj.h"
#include "qejf.h"
#include "qescript.h"
#include "vrml.h"

#include <cstring>
#include <iterator>

namespace {

// Every MF record has this layout: a count, then the element array.
struct AnyMF {
    // Code below casts any MF record to this struct, so both members must keep the order and types
    // of the real QeMF records.
    int32_t count; // elements in use
    void *values;  // the elements
};

// The types whose values are k floats: SF records, MF elements.
struct VectorType {
    int sf; // SF type code
    int mf; // MF type code
    int k;  // floats a value
};
// These rows decide both directions of conversion. k is also the stride inside an MF array, so a
// wrong k would shift every element after the first.
const VectorType vectorTypes[] = {
    {qeGEsfColor, qeGEmfColor, 3},
    {qeGEsfVec3f, qeGEmfVec3f, 3},
    {qeGEsfVec2f, qeGEmfVec2f, 2},
    {qeGEsfRotation, qeGEmfRotation, 4},
};

const VectorType *vectorOfSF(int type) {
    for (const VectorType &v : vectorTypes)
        if (v.sf == type) return &v;
    // Null is the normal answer for a type that is not a vector; callers use it to go on to the
    // next kind of type.
    return nullptr;
}

const VectorType *vectorOfMF(int type) {
    for (const VectorType &v : vectorTypes)
        if (v.mf == type) return &v;
    return nullptr;
}

// The MF types held as one Java scalar array.
struct ScalarMF {
    int mf;        // MF type code
    int code;      // Java element code
    bool fromJava; // Java values convert into it (MFBool only goes to Java)
};
// MFBool elements are read as ints on the way to Java. Its false flag makes qeJFallocqeObject
// answer null for it, and qeJFsetFieldToJavaObj report success without writing.
const ScalarMF scalarMFs[] = {
    {qeGEmfFloat, QE_JF_FLOAT, true},
    {qeGEmfInt32, QE_JF_INT, true},
    {qeGEmfTime, QE_JF_DOUBLE, true},
    {qeGEmfBool, QE_JF_INT, false},
};

const ScalarMF *scalarOfMF(int type) {
    for (const ScalarMF &s : scalarMFs)
        if (s.mf == type) return &s;
    return nullptr;
}

// Node types whose Java class is "qe/Transform" (their records are objects);
// every other type is "qe/Shape".
const int transformTypes[] = {qeGEvrmlNone, qeGEvrmlSeparator, qeGEvrmlTransform};

bool isTransformType(int type) {
    for (int t : transformTypes)
        if (t == type) return true;
    return false;
}

// A new MF record of the type with n zeroed elements; null without memory.
AnyMF *newMF(int type, int n) {
    void *record = qeGFnewQeVRMLField(type);
    if (!record) return nullptr;
    // The status stays -1 for a type that is not in QE_MF_TYPES, so the check after the switch
    // rejects it.
    int status = -1;
    switch (type) {
#define QE_INIT_MF(T, code)                                                                        \
    case code:                                                                                     \
        status = qeGFinitMF##T(static_cast<QeMF##T *>(record), n);                                 \
        break;
        QE_MF_TYPES(QE_INIT_MF)
#undef QE_INIT_MF
    }
    // A null element array is a failure only when elements were asked for; an empty record may
    // have none.
    if (status != 0 || (n > 0 && !static_cast<AnyMF *>(record)->values)) {
        qeGFdeleteQeVRMLField(type, record);
        return nullptr;
    }
    return static_cast<AnyMF *>(record);
}

// How many Java elements a conversion reads: count, -1 for all, never more
// than the array has.
int boundedCount(int count, int length) {
    // For an array of 3: count -1 gives 3, count 5 gives 3, count 2 gives 2 and count -7 gives 0.
    if (count == -1 || count > length) return length;
    return count < 0 ? 0 : count;
}

jref newString(JRIEnv *env, const char *text) {
    // The length leaves out the terminator. A null text gives a null reference and not an empty
    // string, so callers that want "" must pass it.
    return text ? qeJFnewString(env, text, static_cast<int>(std::strlen(text))) : nullptr;
}

// Walks the elements 0..n-1 of a Java array a batch at a time, each batch in
// one frame of local references: a frame per element cost more than a
// vector's own work, and one frame for all would hold every element's
// reference until the end. Stops at the first step that answers false.
constexpr int kFrameBatch = 128;
template <class Step> bool eachInFrames(JRIEnv *env, int n, Step &&step) {
    for (int start = 0; start < n; start += kFrameBatch) {
        // The 16 places beyond the batch are room for references a step makes besides its one per
        // element.
        QeJFLocalFrame frame(env, kFrameBatch + 16);
        // With n = 300 the batches are 0-127, 128-255 and 256-299.
        int end = n - start < kFrameBatch ? n : start + kFrameBatch;
        for (int i = start; i < end; ++i)
            if (!step(i)) return false;
    }
    return true;
}

// Reads exactly k floats of one Java float array; false when it is null or shorter.
bool readVector(JRIEnv *env, jref array, int k, float *out) {
    // The array is tested for null before the read. A longer array passes and its tail is ignored,
    // so four floats are accepted for a colour.
    return array && qeJFreadArray(env, array, QE_JF_FLOAT, out, k) == k;
}

void *vectorFromJava(JRIEnv *env, const VectorType &v, jref object, int nested, int count) {
    if (!nested) {
        // In the flat form count is a number of floats, not of vectors, and the division drops an
        // incomplete last vector: 8 floats for an MFVec3f make 2 vectors, and only 6 floats are
        // read.
        int floats = boundedCount(count, qeJFgetArrayLength(env, object, QE_JF_FLOAT));
        AnyMF *mf = newMF(v.mf, floats / v.k);
        if (mf && mf->count > 0)
            qeJFreadArray(env, object, QE_JF_FLOAT, mf->values, mf->count * v.k);
        return mf;
    }
    // In the nested form count is a number of vectors, each one a float array of its own.
    int n = boundedCount(count, qeJFgetArrayLength(env, object, QE_JF_OBJECT));
    AnyMF *mf = newMF(v.mf, n);
    if (!mf) return nullptr;
    auto *floats = static_cast<float *>(mf->values);
    // n is within the array's length, which never changes: no index check per element.
    bool whole = eachInFrames(env, n, [&](int i) {
        jref element = jriCall<JRI_GetObjectArrayElement>(env, object, i);
        // The offset is computed in size_t, so a large array does not overflow int. Element 2 of
        // an MFVec3f starts at float 6.
        if (readVector(env, element, v.k, floats + static_cast<size_t>(i) * v.k)) return true;
        qeLogWarning("qeJFallocqeObject : element %d is null or short.", i);
        return false;
    });
    // All or nothing: one bad element discards the record, so the caller never gets a partly
    // filled field.
    if (whole) return mf;
    qeGFdeleteQeVRMLField(v.mf, mf);
    return nullptr;
}

void *nodesFromJava(JRIEnv *env, jref object, int count) {
    int n = boundedCount(count, qeJFgetArrayLength(env, object, QE_JF_OBJECT));
    AnyMF *mf = newMF(qeGEmfNode, n);
    if (!mf) return nullptr;
    auto *nodes = static_cast<QeSFNode *>(mf->values);
    for (int i = 0; i < n; ++i) {
        QeJFLocalFrame frame(env);
        jref element = nullptr;
        qeJFgetObjectArrayElement(env, object, i, &element);
        // The Java object is asked for its handle through its qeObj method; a null element counts
        // as handle 0.
        auto handle = element ? static_cast<int32_t>(qeJFcallMethod0(env, element, "qeObj", "()I"))
                              : 0;
        // The handle is resolved to the native node, and the record stores that node itself, not a
        // copy.
        nodes[i] = qeJFrecordOf(handle, QE_JF_HANDLE_NODE, nullptr);
        // One element that resolves to no node fails the whole conversion, as with the vectors.
        if (!nodes[i]) {
            qeLogWarning("qeJFallocqeObject : element %d of the MFNode is no node.", i);
            qeGFdeleteQeVRMLField(qeGEmfNode, mf);
            return nullptr;
        }
    }
    return mf;
}

void *stringsFromJava(JRIEnv *env, jref object, int count) {
    int n = boundedCount(count, qeJFgetArrayLength(env, object, QE_JF_OBJECT));
    AnyMF *mf = newMF(qeGEmfString, n);
    if (!mf) return nullptr;
    auto *texts = static_cast<QeSFString *>(mf->values);
    bool whole = eachInFrames(env, n, [&](int i) {
        jref element = nullptr;
        qeJFgetObjectArrayElement(env, object, i, &element);
        // Each element is a heap copy owned by the record, so nothing in it depends on the Java
        // strings once the frame ends.
        texts[i] = element ? qeJFgetStringCopy(env, element) : nullptr;
        if (!texts[i]) texts[i] = qeStrdup(""); // a null element is the empty string
        return texts[i] != nullptr;
    });
    if (whole) return mf;
    // newMF zeroed the elements, so those the walk never reached are still null when the record is
    // deleted.
    qeGFdeleteQeVRMLField(qeGEmfString, mf);
    return nullptr;
}

jref vectorToJava(JRIEnv *env, const VectorType &v, const AnyMF *mf) {
    // A record without an element array is treated as empty whatever its count says, which gives
    // Java an array of length 0 and not null.
    int n = mf->count > 0 && mf->values ? mf->count : 0;
    // The outer array is made outside the batch frames, so its reference outlives them. The inner
    // arrays lose their local references with each frame but stay reachable through it.
    jref array = qeJFnewArray(env, QE_JF_OBJECT, "[F", n);
    const auto *floats = static_cast<const float *>(mf->values);
    if (array)
        eachInFrames(env, n, [&](int i) {
            jref element =
                qeJFnewArrayOf(env, QE_JF_FLOAT, floats + static_cast<size_t>(i) * v.k, v.k);
            jriCall<JRI_SetObjectArrayElement>(env, array, i, element);
            return true;
        });
    return array;
}

jref nodesToJava(JRIEnv *env, const AnyMF *mf) {
    int n = mf->count > 0 && mf->values ? mf->count : 0;
    jref array = qeJFnewArray(env, QE_JF_OBJECT, "vrml/Node", n);
    const auto *nodes = static_cast<const QeSFNode *>(mf->values);
    for (int i = 0; array && i < n; ++i) {
        QeJFLocalFrame frame(env);
        // Each conversion makes new Java objects: two calls for the same node give two distinct
        // objects carrying handles to one record.
        jref element = qeJFallocJavaNodeInstance(static_cast<QeNode *>(nodes[i]));
        jriCall<JRI_SetObjectArrayElement>(env, array, i, element);
    }
    return array;
}

jref stringsToJava(JRIEnv *env, const AnyMF *mf) {
    int n = mf->count > 0 && mf->values ? mf->count : 0;
    jref array = qeJFnewArray(env, QE_JF_OBJECT, "java/lang/String", n);
    const auto *texts = static_cast<const QeSFString *>(mf->values);
    if (array)
        eachInFrames(env, n, [&](int i) {
            // A null text goes to Java as "", the counterpart of what stringsFromJava does with a
            // null element.
            jref element = newString(env, texts[i] ? texts[i] : "");
            jriCall<JRI_SetObjectArrayElement>(env, array, i, element);
            return true;
        });
    return array;
}

int vectorIntoJava(JRIEnv *env, const VectorType &v, const AnyMF *mf, jref object, int nested) {
    int n = mf->count > 0 && mf->values ? mf->count : 0;
    const auto *floats = static_cast<const float *>(mf->values);
    if (!nested) {
        // The flat form takes the vectors end to end: 2 rotations are offered as 8 floats.
        qeJFwriteArray(env, object, QE_JF_FLOAT, floats, n * v.k);
        return 0;
    }
    // Only as many vectors as both sides have are copied; further elements of a longer Java array
    // keep their contents.
    n = boundedCount(n, qeJFgetArrayLength(env, object, QE_JF_OBJECT));
    for (int i = 0; i < n; ++i) {
        QeJFLocalFrame frame(env);
        jref element = nullptr;
        qeJFgetObjectArrayElement(env, object, i, &element);
        // The inner arrays are filled in place and never created here, so a null element is passed
        // over.
        if (element)
            qeJFwriteArray(env, element, QE_JF_FLOAT, floats + static_cast<size_t>(i) * v.k, v.k);
    }
    return 0;
}

int stringsIntoJava(JRIEnv *env, const AnyMF *mf, jref object) {
    int n = boundedCount(mf->values ? mf->count : 0, qeJFgetArrayLength(env, object, QE_JF_OBJECT));
    const auto *texts = static_cast<const QeSFString *>(mf->values);
    for (int i = 0; i < n; ++i) {
        QeJFLocalFrame frame(env);
        // Java strings cannot be changed, so each element is replaced by a new string instead of
        // being filled like a float array.
        jref element = newString(env, texts[i] ? texts[i] : "");
        jriCall<JRI_SetObjectArrayElement>(env, object, i, element);
    }
    qeJFcheckException(); // an array of another class refuses strings
    return 0;
}

int nodesIntoJava(JRIEnv *env, const AnyMF *mf, jref object) {
    int n = boundedCount(mf->values ? mf->count : 0, qeJFgetArrayLength(env, object, QE_JF_OBJECT));
    const auto *nodes = static_cast<const QeSFNode *>(mf->values);
    for (int i = 0; i < n; ++i) {
        auto *node = static_cast<QeNode *>(nodes[i]);
        if (!node) continue; // the element keeps what it held
        QeJFLocalFrame frame(env);
        const char *name = qeJFnodeTypeName(node);
        // A missing name is only logged. The call goes on with a null Java string, as newString
        // answers null for it.
        if (!name) qeLogWarning("dazu_diri_QeApi_getNodeNameOfQeObj: undefined type name");
        jref javaName = newString(env, name);
        // The object is made by the Java side's own factory, not by qeJFallocJavaNodeInstance as
        // in nodesToJava. The four arguments must follow the signature: handle, type code,
        // browser, type name.
        auto made = reinterpret_cast<jref>(qeJFcallStaticMethod4(
            env, "dazu/diri/QeApi", "newNodeByType",
            "(IILvrml/Browser;Ljava/lang/String;)Ljava/lang/Object;",
            qeJFrecordHandle(node, QE_JF_HANDLE_NODE, nullptr), node->vrmlType,
            reinterpret_cast<JRIWord>(qeScriptGetJavaBrowser()), reinterpret_cast<JRIWord>(javaName)));
        // When the factory gives nothing, the element keeps what it held.
        if (made) jriCall<JRI_SetObjectArrayElement>(env, object, i, made);
    }
    qeJFcheckException();
    return 0;
}

} // namespace

const char *qeJFnodeTypeName(const QeNode *node) {
    if (!node) return nullptr;
    // The name set on the node itself wins over the general name of its type code.
    return node->typeName ? node->typeName : qeGFgetVrmlTypeName(node->vrmlType);
}

const char *qeJFnodeClassName(const QeNode *node) {
    // This test also guards the cast below: only the listed types have records that begin a QeObj.
    // A null node falls under "qe/Shape".
    if (!node || !isTransformType(node->vrmlType)) return "qe/Shape";
    const auto *obj = reinterpret_cast<const QeObj *>(node); // the head begins the object
    return qeGetObjExtension(obj, QE_EXT_KIN_BODY) ? "qe/Zodevozuzu" : "qe/Transform";
}

jref qeJFallocJavaNodeInstance(QeNode *node) {
    if (!node) {
        qeLogWarning("qeJFallocJavaNodeInstance:null QeObj");
        return nullptr;
    }
    // Java receives an integer handle and no pointer, so a later call can find out that the record
    // is gone.
    int32_t handle = qeJFrecordHandle(node, QE_JF_HANDLE_NODE, nullptr);
    return qeJFnewObject1(qeJFgetEnv(), qeJFnodeClassName(node), nullptr, "(I)", handle);
}

jref qeJFfieldToJavaObject(int type, const void *value) {
    JRIEnv *env = qeJFgetEnv();
    if (!value || !env) return nullptr;
    // What value points to depends on the type: bare floats for an SF vector, a count and array
    // for an MF type, the node itself for SFNode, the characters for SFString.
    if (const VectorType *v = vectorOfSF(type)) return qeJFnewArrayOf(env, QE_JF_FLOAT, value, v->k);
    // This cast is made before the type is known, so mf may be used only in the branches for MF
    // types.
    const auto *mf = static_cast<const AnyMF *>(value);
    if (const VectorType *v = vectorOfMF(type)) return vectorToJava(env, *v, mf);
    // The fromJava flag is not asked here, so MFBool converts as well and arrives as an int array.
    if (const ScalarMF *s = scalarOfMF(type))
        return qeJFnewArrayOf(env, s->code, mf->values, mf->values ? mf->count : 0);
    switch (type) {
    case qeGEsfNode:
    case 255: // the node type of the Java side
        return qeJFallocJavaNodeInstance(static_cast<QeNode *>(const_cast<void *>(value)));
    case qeGEmfNode:
        return nodesToJava(env, mf);
    case qeGEsfString:
        return newString(env, static_cast<const char *>(value));
    case qeGEmfString:
        return stringsToJava(env, mf);
    case qeGEsfImage:
        qeLogWarning("sorry not support  SFImage");
        return nullptr;
    }
    // A type without a conversion gives null with no warning.
    return nullptr;
}

// The result is a new value owned by the caller. qeJFfreeFieldValue releases it when called with
// the same type. nested and count matter only for MF types, and nested only for the vector ones.
void *qeJFallocqeObject(int type, jref object, int nested, int count) {
    JRIEnv *env = qeJFgetEnv();
    if (!object || !env) return nullptr;
    if (const VectorType *v = vectorOfSF(type)) {
        auto *record = static_cast<float *>(qeGFnewQeVRMLField(type));
        if (record && !readVector(env, object, v->k, record)) {
            // A null object has returned already, so a failure here means too few floats, for
            // instance 2 for an SFVec3f.
            qeLogWarning("qeJFallocqeObject : the array holds fewer than %d floats.", v->k);
            qeGFdeleteQeVRMLField(type, record);
            return nullptr;
        }
        return record;
    }
    if (const VectorType *v = vectorOfMF(type)) return vectorFromJava(env, *v, object, nested, count);
    const ScalarMF *s = scalarOfMF(type);
    if (s && s->fromJava) {
        int n = boundedCount(count, qeJFgetArrayLength(env, object, s->code));
        AnyMF *mf = newMF(type, n);
        if (mf && n > 0) qeJFreadArray(env, object, s->code, mf->values, n);
        return mf;
    }
    switch (type) {
    case qeGEmfNode:
        return nodesFromJava(env, object, count);
    case qeGEsfString:
        // An SFString is a bare character copy without a record around it, which is why
        // qeJFfreeFieldValue treats it apart.
        return qeJFgetStringCopy(env, object);
    case qeGEmfString:
        return stringsFromJava(env, object, count);
    }
    return nullptr;
}

// Fills an object Java already holds instead of making one. An answer of 0 means the type was
// accepted, not that every element was written.
int qeJFsetFieldToJavaObj(int type, const void *value, jref object, int nested) {
    JRIEnv *env = qeJFgetEnv();
    if (!value || !object || !env) return -1;
    if (const VectorType *v = vectorOfSF(type)) {
        qeJFwriteArray(env, object, QE_JF_FLOAT, value, v->k);
        return 0;
    }
    const auto *mf = static_cast<const AnyMF *>(value);
    if (const VectorType *v = vectorOfMF(type)) return vectorIntoJava(env, *v, mf, object, nested);
    const ScalarMF *s = scalarOfMF(type);
    if (s && s->fromJava) {
        qeJFwriteArray(env, object, s->code, mf->values, mf->values ? mf->count : 0);
        return 0;
    }
    switch (type) {
    case qeGEmfString:
        return stringsIntoJava(env, mf, object);
    case qeGEmfNode:
        return nodesIntoJava(env, mf, object);
    // These two types are accepted but leave the Java object unchanged.
    case qeGEmfBool:
    case qeGEsfString:
        return 0;
    case qeGEsfImage:
        qeLogWarning("sorry not support SFImage, please use qeJFsetImageToJavaObj()");
        return -1;
    }
    return -1;
}

int qeJFfieldValueCount(int type, const void *value) {
    // MFBool is not in this list, so its count is reported as 0, the same as for any single-valued
    // type.
    static const int counted[] = {qeGEmfColor,  qeGEmfFloat,    qeGEmfInt32,
                                  qeGEmfNode,   qeGEmfRotation, qeGEmfString,
                                  qeGEmfTime,   qeGEmfVec2f,    qeGEmfVec3f};
    if (!value) return 0;
    for (int t : counted)
        if (t == type) return static_cast<const AnyMF *>(value)->count;
    return 0;
}

void qeJFfreeFieldValue(int type, void *value) {
    // A node value is the live node itself and not a copy, so it must not be freed here.
    if (!value || type == qeGEsfNode) return;
    if (type == qeGEsfString) {
        qeFree(value);
        return;
    }
    // Types without a positive field size are skipped, so an unknown type code never reaches the
    // delete function.
    if (getVRMLFieldSize(type) > 0) qeGFdeleteQeVRMLField(type, value);
}
