// vrml.cpp: the vocabulary tables and their lookups.
//
// Name lookups are on the reader's hot path (every field and node name of a
// world goes through them), so each name table has an open-addressing hash
// index built at compile time: one pass over the name to hash it and measure
// it, usually one probe, one memcmp.
#include "vrml.h"

#include "qeassert.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

struct NameId {
    std::string_view name; // the text
    int id;                // what it stands for
};

// FNV-1a over the bytes of a name.
constexpr uint32_t kFnvBasis = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

constexpr uint32_t nameHash(std::string_view s) {
    uint32_t h = kFnvBasis;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= kFnvPrime;
    }
    return h;
}

// A hash index over a list of names: slot i holds the entry's position plus one,
// 0 for an empty slot. Slots is a power of two at least twice the entries.
template <size_t Slots, size_t N> struct NameIndex {
    static_assert((Slots & (Slots - 1)) == 0 && Slots >= 2 * N);
    std::array<NameId, N> entries{};
    std::array<uint16_t, Slots> slots{};

    constexpr explicit NameIndex(const std::array<NameId, N> &list) : entries(list) {
        for (size_t i = 0; i < N; ++i) {
            size_t h = nameHash(entries[i].name) & (Slots - 1);
            while (slots[h] != 0)
                h = (h + 1) & (Slots - 1);
            slots[h] = static_cast<uint16_t>(i + 1);
        }
    }

    // Whether two entries share a name (the list would then be wrong).
    constexpr bool hasDuplicates() const {
        for (size_t i = 0; i < N; ++i)
            for (size_t j = i + 1; j < N; ++j)
                if (entries[i].name == entries[j].name) return true;
        return false;
    }

    // The id of a zero-terminated name, 0 when it is not in the list.
    int find(const char *name) const {
        uint32_t h = kFnvBasis;
        size_t n = 0;
        for (; name[n] != 0; ++n) {
            h ^= static_cast<unsigned char>(name[n]);
            h *= kFnvPrime;
        }
        for (size_t s = h & (Slots - 1);; s = (s + 1) & (Slots - 1)) {
            uint16_t slot = slots[s];
            if (slot == 0) return 0;
            const NameId &e = entries[slot - 1];
            if (e.name.size() == n && std::memcmp(e.name.data(), name, n) == 0) return e.id;
        }
    }
};

// ---- node types ----

constexpr NameId kNodeList[] = {
#define QE_NODE_ROW(name, id) {#name, id},
    QE_VRML_NODE_TYPES(QE_NODE_ROW)
#undef QE_NODE_ROW
};

// Names read but never printed.
constexpr NameId kNodeAliases[] = {
    {"Coordinate3", qeGEvrmlCoordinate},
    {"Texture2Transform", qeGEvrmlTextureTransform},
    {"TextureCoordinate2", qeGEvrmlTextureCoordinate},
    {"WWWAnchor", qeGEvrmlAnchor},
    {"WWWInline", qeGEvrmlInline},
};

constexpr size_t kNodeNames = std::size(kNodeList);
constexpr size_t kNodeReadNames = kNodeNames + std::size(kNodeAliases);

constexpr std::array<NameId, kNodeReadNames> nodeReadList() {
    std::array<NameId, kNodeReadNames> all{};
    size_t k = 0;
    for (const NameId &e : kNodeList)
        all[k++] = e;
    for (const NameId &e : kNodeAliases)
        all[k++] = e;
    return all;
}

// Node names by id; null for 0, 39 and 83.
constexpr std::array<const char *, qeGEvrmlMax + 1> nodeNamesById() {
    std::array<const char *, qeGEvrmlMax + 1> byId{};
    for (const NameId &e : kNodeList)
        byId[static_cast<size_t>(e.id)] = e.name.data();
    return byId;
}

// The list gives ids 1-87 in increasing order, skipping 39 and 83 only.
constexpr bool nodeIdsAsThePartSays() {
    int expected = 1;
    for (const NameId &e : kNodeList) {
        if (expected == 39 || expected == 83) ++expected;
        if (e.id != expected++) return false;
    }
    return expected == qeGEvrmlMax + 1;
}
static_assert(nodeIdsAsThePartSays());

constexpr NameIndex<256, kNodeReadNames> kNodeIndex{nodeReadList()};
static_assert(!kNodeIndex.hasDuplicates());
constexpr auto kNodeNameById = nodeNamesById();

// ---- fields ----

constexpr std::string_view kFieldNameById[] = {
#define QE_FIELD_ROW(name, text) text,
    QE_VRML_FIELDS(QE_FIELD_ROW)
#undef QE_FIELD_ROW
};
static_assert(std::size(kFieldNameById) == qeGEfieldCount);

constexpr int kFirstNamedField = qeGEfieldAddChildren; // 0 and 1 are not read or printed
constexpr size_t kFieldNames = qeGEfieldCount - kFirstNamedField;

constexpr std::array<NameId, kFieldNames> fieldReadList() {
    std::array<NameId, kFieldNames> all{};
    for (size_t i = 0; i < kFieldNames; ++i)
        all[i] = {kFieldNameById[i + kFirstNamedField], static_cast<int>(i) + kFirstNamedField};
    return all;
}

constexpr NameIndex<512, kFieldNames> kFieldIndex{fieldReadList()};
static_assert(!kFieldIndex.hasDuplicates());

// ---- kinds, data types, headers ----

constexpr const char *kKindNames[] = {nullptr, "exposedField", "field", "eventIn", "eventOut"};

constexpr const char *kDataTypeNames[] = {
    nullptr,    "SFBool",  "MFBool",   "SFColor",   "MFColor",    "SFFloat",    "MFFloat",
    "SFInt32",  "MFInt32", "SFNode",   "MFNode",    "SFRotation", "MFRotation", "SFString",
    "MFString", "SFTime",  "MFTime",   "SFVec2f",   "MFVec2f",    "SFVec3f",    "MFVec3f",
    "SFImage",  "SFEnum",  "SFMatrix", "SFBitMask",
};
static_assert(std::size(kDataTypeNames) == qeGEsfBitMask + 1);

constexpr std::array<NameId, qeGEsfBitMask + 2> dataTypeReadList() {
    std::array<NameId, qeGEsfBitMask + 2> all{};
    for (int t = 1; t <= qeGEsfBitMask; ++t)
        all[static_cast<size_t>(t - 1)] = {kDataTypeNames[t], t};
    all[qeGEsfBitMask] = {"SFLong", qeGEsfInt32};
    all[qeGEsfBitMask + 1] = {"MFLong", qeGEmfInt32};
    return all;
}

constexpr NameIndex<64, qeGEsfBitMask + 2> kDataTypeIndex{dataTypeReadList()};
static_assert(!kDataTypeIndex.hasDuplicates());

constexpr const char *kHeaderNames[] = {"VRML ?.?", "Moving Worlds", "VRML 1.0", "VRML 1.1",
                                        "VRML 2.0"};

} // namespace

int qeGFgetVrmlTypeByName(const char *name) {
    QE_ASSERT(name != nullptr);
    return kNodeIndex.find(name);
}

const char *qeGFgetVrmlTypeName(int vrmlType) {
    if (vrmlType < 0 || vrmlType > qeGEvrmlMax) return nullptr;
    return kNodeNameById[static_cast<size_t>(vrmlType)];
}

int qeGFisGeometryType(int vrmlType) {
    switch (vrmlType) {
    case qeGEvrmlBox:
    case qeGEvrmlCone:
    case qeGEvrmlCylinder:
    case qeGEvrmlElevationGrid:
    case qeGEvrmlExtrusion:
    case qeGEvrmlIndexedFaceSet:
    case qeGEvrmlIndexedLineSet:
    case qeGEvrmlPointSet:
    case qeGEvrmlSphere:
    case qeGEvrmlText:
        return 1;
    default:
        return 0;
    }
}

int qeGFgetFieldIdByName(const char *name) {
    QE_ASSERT(name != nullptr);
    return kFieldIndex.find(name);
}

const char *qeGFgetFieldName(int fieldId) {
    if (fieldId < kFirstNamedField || fieldId >= qeGEfieldCount) return nullptr;
    // Every name of the list is a string literal, so its data is zero-terminated.
    return kFieldNameById[fieldId].data();
}

int qeGFgetFieldKindByName(const char *keyword) {
    if (!keyword || !*keyword) return qeGEkindNone;
    for (int k = qeGEkindExposedField; k <= qeGEkindEventOut; ++k)
        if (std::strcmp(kKindNames[k], keyword) == 0) return k;
    return qeGEkindNone;
}

const char *qeGFgetFieldKindName(int kind) {
    if (kind < qeGEkindExposedField || kind > qeGEkindEventOut) return nullptr;
    return kKindNames[kind];
}

int qeGFgetDataTypeByName(const char *name) {
    QE_ASSERT(name != nullptr);
    return kDataTypeIndex.find(name);
}

const char *qeGFgetDataTypeName(int type) {
    if (type < qeGEsfBool || type > qeGEsfBitMask) return nullptr;
    return kDataTypeNames[type];
}

int qeGFgetHeaderType(const char *version, const char *encoding) {
    QE_ASSERT(version != nullptr && encoding != nullptr);
    const bool ascii = std::strcmp(encoding, "ascii") == 0;
    const bool utf8 = std::strcmp(encoding, "utf8") == 0;
    if (std::strcmp(version, "1.0") == 0 && ascii) return qeGEheaderVrml10;
    if (std::strcmp(version, "1.1") == 0 && ascii) return qeGEheaderVrml11;
    if (std::strcmp(version, "2.0") == 0) {
        if (utf8) return qeGEheaderMovingWorlds;
        if (ascii) return qeGEheaderVrml20;
    }
    return qeGEheaderUnknown;
}

const char *qeGFgetHeaderName(int header) {
    if (header < qeGEheaderMovingWorlds || header > qeGEheaderVrml20) return kHeaderNames[0];
    return kHeaderNames[header];
}

int qeGFgetEventFieldId(int vrmlType, const char *name, char *buffer) {
    QE_ASSERT(name != nullptr && buffer != nullptr);
    if (vrmlType == qeGEvrmlScript || vrmlType == qeGEvrmlPROTO) return qeGEfieldUserDefined;
    const char *underscore = std::strchr(name, '_');
    size_t from = 0;
    size_t length = std::strlen(name);
    if (underscore && std::strncmp(underscore, "_changed", 8) == 0) {
        length = static_cast<size_t>(underscore - name); // "position_changed": "position"
    } else if (std::strncmp(name, "set_", 4) == 0) {
        from = 4; // "set_fraction": "fraction"
        length -= 4;
    }
    std::memmove(buffer, name + from, length); // buffer may be name itself
    buffer[length] = '\0';
    return qeGFgetFieldIdByName(buffer);
}
