// pfclass_fake.cpp: the test classes and how they record their values.
#include "pfclass_fake.h"

#include "funmf.h"
#include "pfclass.h"
#include "pfmfnode.h"
#include "pfnodelist.h"
#include "pfstandin.h"
#include "qealloc.h"
#include "vrml.h"

#include <iterator>

namespace {

// Backs a set of test node classes with plain functions, short field tables and one record type.
// The FakeClasses constructor builds each class with classOf and registers it; after that the
// class table reaches newRecord, the lookups, setField and deleteRecord through function pointers.
// setField works out who ends up owning a value, then decodes a copy of it into sets through
// kDecoders or, when recording is off, only frees it through kReleasers. The operations get no
// context argument, so they find the test's FakeClasses through active, which is set from its
// construction to its destruction; a second instance would redirect them all.
FakeClasses *active = nullptr;

// Counts a record only when the allocation succeeded, so a simulated out-of-memory leaves
// liveRecords unchanged.
void *newRecord() {
    auto *r = qeNew<FakeRecord>();
    if (r && active) ++active->liveRecords;
    return r;
}

// Needs a non-null record. The five lists own memory of their own and qeFree runs no destructor,
// so they are emptied before the block that holds them goes.
void deleteRecord(void *record) {
    if (active) --active->liveRecords;
    auto *r = static_cast<FakeRecord *>(record);
    qePFfreeMFEvent(&r->iface.eventIns);
    qePFfreeMFEvent(&r->iface.eventOuts);
    qePFfreeMFField(&r->iface.fields);
    qePFfreeMFField(&r->iface.exposedFields);
    qePFfreeMFIS(&r->isList);
    qeFree(record);
}

// Reads the elements as one run of floats, so E must consist of nothing but floats. With a 12-byte
// E and 4-byte floats, n = 2 appends 6 numbers.
template <class E> void addFloats(FakeSetField &s, const E *e, int32_t n) {
    const float *f = reinterpret_cast<const float *>(e);
    for (size_t i = 0; i < size_t(n) * (sizeof(E) / sizeof(float)); ++i)
        s.numbers.push_back(f[i]);
}

// Appends one number per element, converted rather than reinterpreted; this is the way for
// integers, flags and times.
template <class E> void addNumbers(FakeSetField &s, const E *e, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        s.numbers.push_back(static_cast<double>(e[i]));
}

// Decoders of a value into s, one per type code; with take, what the value
// owns is freed, as the node that keeps it would free it.
using Decoder = void (*)(FakeSetField &s, void *value, bool take);

template <class E> void sfFloats(FakeSetField &s, void *v, bool) {
    addFloats(s, static_cast<E *>(v), 1);
}
template <class E> void sfNumbers(FakeSetField &s, void *v, bool) {
    addNumbers(s, static_cast<E *>(v), 1);
}
// The floats argument picks between splitting each element into its floats and converting it
// whole. Only the values array is freed, never the MF struct, which stays the caller's.
template <class MF, bool floats> void mfValues(FakeSetField &s, void *v, bool take) {
    auto *mf = static_cast<MF *>(v);
    s.count = mf->count;
    if constexpr (floats)
        addFloats(s, mf->values, mf->count);
    else
        addNumbers(s, mf->values, mf->count);
    if (take) qeFree(mf->values);
}
// Here v is the text itself, not a pointer to a text pointer. A null text is noted in nullText and
// adds nothing to texts, which tells it from an empty string.
void sfText(FakeSetField &s, void *v, bool take) {
    s.nullText = v == nullptr;
    if (v) s.texts.emplace_back(static_cast<const char *>(v));
    if (take && s.type == qeGEsfString) qeFree(v); // an enum's text is the scanner's
}
// A null entry is recorded as "(null)", so texts keeps one entry for each of the count elements.
void mfText(FakeSetField &s, void *v, bool take) {
    auto *mf = static_cast<QeMFString *>(v);
    s.count = mf->count;
    for (int32_t i = 0; i < mf->count; ++i)
        s.texts.emplace_back(mf->values[i] ? mf->values[i] : "(null)");
    if (take) qeGFclearMFString(mf);
}
void sfImage(FakeSetField &s, void *v, bool take) {
    auto *image = static_cast<QeSFImage *>(v);
    s.image = *image;
    // The copied struct must not keep the pointer, since the pixels may be freed a few lines
    // below; their values go into numbers instead.
    s.image.pixels = nullptr;
    // One number per pixel: a 2 by 3 image gives 6. Without pixels the count is 0, so the null
    // pointer is not read.
    s.count = image->pixels ? image->width * image->height : 0;
    addNumbers(s, image->pixels, s.count);
    if (take) qeFree(image->pixels);
}
void sfNode(FakeSetField &s, void *v, bool) {
    s.sfnode = *static_cast<VpSFNode *>(v);
}
// The entries are copied out first, because qePFfreeMFNode releases the array they are read from.
void mfNode(FakeSetField &s, void *v, bool take) {
    auto *mf = static_cast<VpMFNode *>(v);
    s.count = mf->count;
    s.mfnode.assign(mf->values, mf->values + mf->count);
    if (take) qePFfreeMFNode(mf);
}

// Indexed by type code, so a row's position is its meaning: the order must follow the numeric
// values of the type codes, and a new row belongs at its code's index. Code 0 has no decoder.
constexpr Decoder kDecoders[] = {
    nullptr,
    sfNumbers<QeSFBool>,
    mfValues<QeMFBool, false>,
    sfFloats<QeSFColor>,
    mfValues<QeMFColor, true>,
    sfFloats<QeSFFloat>,
    mfValues<QeMFFloat, true>,
    sfNumbers<QeSFInt32>,
    mfValues<QeMFInt32, false>,
    sfNode,
    mfNode,
    sfFloats<QeSFRotation>,
    mfValues<QeMFRotation, true>,
    sfText,
    mfText,
    sfNumbers<QeSFTime>,
    mfValues<QeMFTime, false>,
    sfFloats<QeSFVec2f>,
    mfValues<QeMFVec2f, true>,
    sfFloats<QeSFVec3f>,
    mfValues<QeMFVec3f, true>,
    sfImage,
    sfText,
    sfFloats<QeSFMatrix>,
    sfNumbers<QeSFBitMask>,
};

// s.type must be filled in before the call, as it selects the decoder. With type 0 or a code past
// the table nothing is decoded and nothing is freed.
void decode(FakeSetField &s, void *value, bool take) {
    if (s.type < std::size(kDecoders) && kDecoders[s.type]) kDecoders[s.type](s, value, take);
}

// Unrecorded: only what a taken value owns is freed.
template <class MF> void releaseMF(void *v) {
    qeFree(static_cast<MF *>(v)->values);
}
using Releaser = void (*)(void *value);
// Indexed by type code like kDecoders, and each row must free what the decoder at the same index
// frees with take. A null row means the value owns nothing. The table stops after the image row,
// so the last three kinds in kDecoders (enum text, matrix, bit mask) fall past its end and are
// left alone.
constexpr Releaser kReleasers[] = {
    nullptr,
    nullptr,
    releaseMF<QeMFBool>,
    nullptr,
    releaseMF<QeMFColor>,
    nullptr,
    releaseMF<QeMFFloat>,
    nullptr,
    releaseMF<QeMFInt32>,
    nullptr,
    [](void *v) { qePFfreeMFNode(static_cast<VpMFNode *>(v)); },
    nullptr,
    releaseMF<QeMFRotation>,
    [](void *v) { qeFree(v); },
    [](void *v) { qeGFclearMFString(static_cast<QeMFString *>(v)); },
    nullptr,
    releaseMF<QeMFTime>,
    nullptr,
    releaseMF<QeMFVec2f>,
    nullptr,
    releaseMF<QeMFVec3f>,
    [](void *v) { qeFree(static_cast<QeSFImage *>(v)->pixels); },
};

void release(uint32_t type, void *value) {
    if (type < std::size(kReleasers) && kReleasers[type]) kReleasers[type](value);
}

// Declarations and instance values are kept by the node's interface lists.
bool keepsInterface(const VpNodeList *node) {
    return node && node->vpRecord &&
           (node->type == 0 || node->type == qeGEvrmlPROTO || node->type == qeGEvrmlEXTERNPROTO);
}

// An eventIn or eventOut declared without a value (an event no class table
// names, outside a PROTO instance, whose values are its interface's): what
// comes with it is a marker, not a value of its type.
bool isEventDeclaration(const VpNodeList *node, const VpFieldList *field) {
    bool event = field->kind == qePEkindEventIn || field->kind == qePEkindEventOut;
    return event && field->fieldId == qeGEfieldEmpty && !(node && node->type == 0);
}

// Sorts a declaration into the list of its kind. A kind without a list, such as qePEkindField10,
// answers -1, which setField passes on.
int addDeclaration(FakeRecord *r, const VpFieldList *field) {
    switch (field->kind) {
    case qePEkindExposedField:
        return qePFaddMFField(&r->iface.exposedFields, field);
    case qePEkindField:
        return qePFaddMFField(&r->iface.fields, field);
    case qePEkindEventOut:
        return qePFaddMFEvent(&r->iface.eventOuts, field);
    case qePEkindEventIn:
        return qePFaddMFEvent(&r->iface.eventIns, field);
    default:
        return -1;
    }
}

// The answer is setFieldStatus unless binding an IS or adding a declaration gives its own. Values
// are recorded before a failing status is returned, so a test can also inspect refused ones.
int setField(VpNodeList *node, VpFieldList *field) {
    if (!active) return 0;
    int status = active->setFieldStatus;
    bool isText = field->type == qeGEsfString || field->type == qeGEmfString;
    bool isIS = field->fieldId == qeGEfieldIS;
    // Kept values go to the interface lists through addDeclaration, so they must not be freed here
    // as well. The url field is left out: it is taken like an ordinary value even on an
    // EXTERNPROTO.
    bool keeps = status == 0 && !isIS && keepsInterface(node) && field->fieldId != qeGEfieldUrl;
    // Frees the value when the answer is success and no list keeps it. Status -11 is the
    // exception: a string or string array is taken even then, while other types are left to the
    // caller.
    bool take = !keeps && (status == 0 || (status == -11 && isText));
    // For an IS the value is the name of the interface field, and for an event declaration a
    // marker; decoding either by type code would read the wrong kind of memory.
    bool hasValue = !isIS && !isEventDeclaration(node, field);
    FakeSetField s;
    s.node = node;
    s.kind = field->kind;
    s.fieldId = field->fieldId;
    s.type = field->type;
    s.line = field->line;
    if (!active->record) {
        // With recording off the value is still taken, so ownership is the same as when it is
        // recorded.
        if (hasValue && take) release(field->type, field->value);
    } else {
        if (isIS)
            s.texts.emplace_back(static_cast<const char *>(field->value));
        else if (hasValue)
            decode(s, field->value, take);
        s.name = field->name ? field->name : "";
        active->sets.push_back(std::move(s));
    }
    if (status != 0) return status;
    auto *r = node ? static_cast<FakeRecord *>(node->vpRecord) : nullptr;
    // A node without a record has no list to bind in, so its IS is accepted and dropped.
    if (isIS) return r ? qePFaddMFIS(&r->isList, field) : 0;
    // keeps is true only if keepsInterface found a record, so r is not null when addDeclaration
    // uses it.
    return keeps ? addDeclaration(r, field) : 0;
}

constexpr auto row = qePFfieldRow;

constexpr QePFfieldKind kExposed = qePEkindExposedField;
constexpr QePFfieldKind kField = qePEkindField;
constexpr QePFfieldKind kIn = qePEkindEventIn;
constexpr QePFfieldKind kOut = qePEkindEventOut;
constexpr QePFfieldKind k10 = qePEkindField10;

// Each table must close with qePFfieldTableEnd, since its length is stored nowhere else.
const VpFieldTable kCone[] = {
    row(kField, qeGEsfFloat, qeGEfieldHeight, "height"),
    row(kField, qeGEsfFloat, qeGEfieldBottomRadius, "bottomRadius"),
    row(kField, qeGEsfBool, qeGEfieldSide, "side"),
    row(kField, qeGEsfBool, qeGEfieldBottom, "bottom"),
    qePFfieldTableEnd,
};
// Group and the VRML 1.0 Material are the stand-in classes' (pfstandin.h).
// The VRML 2.0 fields an IS statement inside a PROTO binds.
const VpFieldTable kMaterial20[] = {
    row(kExposed, qeGEsfFloat, qeGEfieldAmbientIntensity, "ambientIntensity"),
    row(kExposed, qeGEsfColor, qeGEfieldDiffuseColor, "diffuseColor"),
    row(kExposed, qeGEsfColor, qeGEfieldEmissiveColor, "emissiveColor"),
    row(kExposed, qeGEsfFloat, qeGEfieldShininess, "shininess"),
    row(kExposed, qeGEsfColor, qeGEfieldSpecularColor, "specularColor"),
    row(kExposed, qeGEsfFloat, qeGEfieldTransparency, "transparency"),
    qePFfieldTableEnd,
};
// set_bind has a row of its own and is found as an eventIn, not derived from a field called bind.
const VpFieldTable kViewpoint[] = {
    row(kExposed, qeGEsfFloat, qeGEfieldFieldOfView, "fieldOfView"),
    row(kExposed, qeGEsfBool, qeGEfieldJump, "jump"),
    row(kExposed, qeGEsfRotation, qeGEfieldOrientation, "orientation"),
    row(kExposed, qeGEsfVec3f, qeGEfieldPosition, "position"),
    row(kField, qeGEsfString, qeGEfieldDescription, "description"),
    row(kIn, qeGEsfBool, qeGEfieldSet_bind, "set_bind"),
    row(kOut, qeGEsfTime, qeGEfieldBindTime, "bindTime"),
    row(kOut, qeGEsfBool, qeGEfieldIsBound, "isBound"),
    qePFfieldTableEnd,
};
const VpFieldTable kShape[] = {
    row(kExposed, qeGEsfNode, qeGEfieldAppearance, "appearance"),
    row(kExposed, qeGEsfNode, qeGEfieldGeometry, "geometry"),
    qePFfieldTableEnd,
};
const VpFieldTable kAppearance[] = {
    row(kExposed, qeGEsfNode, qeGEfieldMaterial, "material"),
    row(kExposed, qeGEsfNode, qeGEfieldTexture, "texture"),
    qePFfieldTableEnd,
};
const VpFieldTable kBox[] = {
    row(kField, qeGEsfVec3f, qeGEfieldSize, "size"),
    qePFfieldTableEnd,
};
const VpFieldTable kTransform[] = {
    row(kIn, qeGEmfNode, qeGEfieldAddChildren, "addChildren"),
    row(kExposed, qeGEmfNode, qeGEfieldChildren, "children"),
    row(kExposed, qeGEsfRotation, qeGEfieldRotation, "rotation"),
    row(kExposed, qeGEsfVec3f, qeGEfieldScale, "scale"),
    row(kExposed, qeGEsfVec3f, qeGEfieldTranslation, "translation"),
    qePFfieldTableEnd,
};
// PROTO declarations and instances know no field of their own.
const VpFieldTable kNoFields[] = {qePFfieldTableEnd};
// The url row lets the lookup give url the id qeGEfieldUrl, which setField checks to keep it out
// of the interface lists.
const VpFieldTable kExternProto[] = {
    row(k10, qeGEmfString, qeGEfieldUrl, "url"),
    qePFfieldTableEnd,
};

// The table is chosen at each lookup, so switching the flag takes effect at once: diffuseColor is
// an SFColor with the flag on and an MFColor with it off.
int searchMaterial(VpFieldList *field) {
    return qePFsrhFieldTable(qePFgetISFlag() ? kMaterial20 : qePFstandInMaterialTable, field);
}

// The table is a template argument because the search operation is a bare function pointer; each
// table so gets a search function of its own. The initialisers go by position and must follow the
// member order of VpNodeClass. The nulls are operations these classes do without.
template <const VpFieldTable *T> VpNodeClass classOf(int (*srh)(VpFieldList *) = qePFsearchTable<T>) {
    return VpNodeClass{newRecord, deleteRecord, setField, srh,       nullptr,
                       nullptr,   nullptr,      nullptr,  qePFtableOf<T>};
}

} // namespace

FakeClasses::FakeClasses() {
    active = this;
    const VpNodeClass cone = classOf<kCone>();
    const VpNodeClass group = classOf<qePFstandInGroupTable>();
    // Only the search switches tables; the field table this class reports stays the VRML 1.0 one.
    const VpNodeClass material = classOf<qePFstandInMaterialTable>(searchMaterial);
    const VpNodeClass viewpoint = classOf<kViewpoint>();
    const VpNodeClass shape = classOf<kShape>();
    const VpNodeClass appearance = classOf<kAppearance>();
    const VpNodeClass box = classOf<kBox>();
    const VpNodeClass transform = classOf<kTransform>();
    const VpNodeClass proto = classOf<kNoFields>();
    const VpNodeClass externProto = classOf<kExternProto>();
    qePFregisterNodeClass(qeGEvrmlCone, &cone);
    qePFregisterNodeClass(qeGEvrmlGroup, &group);
    qePFregisterNodeClass(qeGEvrmlMaterial, &material);
    qePFregisterNodeClass(qeGEvrmlViewpoint, &viewpoint);
    qePFregisterNodeClass(qeGEvrmlShape, &shape);
    qePFregisterNodeClass(qeGEvrmlAppearance, &appearance);
    qePFregisterNodeClass(qeGEvrmlBox, &box);
    qePFregisterNodeClass(qeGEvrmlTransform, &transform);
    qePFregisterNodeClass(0, &proto); // PROTO instances
    qePFregisterNodeClass(qeGEvrmlPROTO, &proto);
    qePFregisterNodeClass(qeGEvrmlEXTERNPROTO, &externProto);
}

// Puts the shared state back for the next test. A record deleted after this is still freed, but no
// longer counted.
FakeClasses::~FakeClasses() {
    qePFclearNodeClasses();
    qePFsetISFlag(0);
    active = nullptr;
}

// The empty record is static so that the reference outlives the call. A reference into sets holds
// only until the next value is recorded, which may move the elements.
const FakeSetField &FakeClasses::last() const {
    static const FakeSetField none{};
    return sets.empty() ? none : sets.back();
}

// The pointers lead into sets, so use them before another value is recorded.
std::vector<const FakeSetField *> FakeClasses::named(const std::string &name) const {
    std::vector<const FakeSetField *> out;
    for (const FakeSetField &s : sets)
        if (s.name == name) out.push_back(&s);
    return out;
}

// The cast is right only for nodes whose class is one of those registered here, as vpRecord
// carries no type.
FakeRecord *fakeRecord(const VpNodeList *node) {
    return node ? static_cast<FakeRecord *>(node->vpRecord) : nullptr;
}
