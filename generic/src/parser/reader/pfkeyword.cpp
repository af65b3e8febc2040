// pfkeyword.cpp: the keyword tables and the converters that read them.
#include "pfkeyword.h"

#include "pfmessage.h"
#include "pfutil.h"
#include "vrml.h"

#include <cstring>
#include <span>
#include <string>

namespace {

// One keyword of an enumerated field and its code.
struct Keyword {
    const char *text; // the keyword as written in a file
    int code;         // the code node records store
};

// Keywords of one converter: its name, its unknown-keyword message, its rows.
struct KeywordTable {
    const char *function;          // the converter, named in its messages
    const char *unknown;           // message for an unknown keyword, filled with the text
    std::span<const Keyword> rows; // first row of a code is the one written back
};

// TRUE and FALSE stand before the digits because the reverse search stops at the first row with
// the code. A field read as "1" is therefore written back as "TRUE".
constexpr Keyword kBoolRows[] = {{"TRUE", 1}, {"FALSE", 0}, {"1", 1}, {"0", 0}};
constexpr Keyword kCullingRows[] = {{"ON", 0}, {"OFF", 1}, {"AUTO", 2}};
constexpr Keyword kWrapRows[] = {{"REPEAT", 0}, {"CLAMP", 1}};
// The comparison is exact, so "javabc" has to be in lower case in the file. INLINE's code 5 is
// also the fallback that qePFstr2ScriptType sets by hand, so the two must change together.
constexpr Keyword kScriptRows[] = {{"PYTHON", 0}, {"TCL", 1}, {"javabc", 2},
                                   {"VB", 3},     {"C", 4},   {"INLINE", 5}};
constexpr Keyword kJustifyRows[] = {{"LEFT", 0}, {"CENTER", 1}, {"RIGHT", 2}};
// These codes overlap those of kJustifyRows: 1 is CENTER there and MIDDLE here. A stored code does
// not tell its dialect, so the caller must pick the matching converter for reading and writing.
constexpr Keyword kJustifyMWRows[] = {{"BEGIN", 0}, {"MIDDLE", 1}, {"END", 2}};
constexpr Keyword kFamilyRows[] = {{"SERIF", 0}, {"SANS", 1}, {"TYPEWRITER", 2}};
constexpr Keyword kBindingRows[] = {
    {"DEFAULT", 0},  {"OVERALL", 1},          {"PER_PART", 2},   {"PER_PART_INDEXED", 3},
    {"PER_FACE", 4}, {"PER_FACE_INDEXED", 5}, {"PER_VERTEX", 6}, {"PER_VERTEX_INDEXED", 7}};
constexpr Keyword kOrderingRows[] = {
    {"UNKNOWN_ORDERING", 0}, {"CLOCKWISE", 1}, {"COUNTERCLOCKWISE", 2}};
constexpr Keyword kShapeRows[] = {{"UNKNOWN_SHAPE_TYPE", 0}, {"SOLID", 1}};
constexpr Keyword kFaceRows[] = {{"UNKNOWN_FACE_TYPE", 0}, {"CONVEX", 1}};
constexpr Keyword kMapRows[] = {{"NONE", 0}, {"POINT", 1}};

constexpr KeywordTable kBool{"qePFstr2SFBool", "Unknown '%s' bool type.", kBoolRows};
constexpr KeywordTable kCulling{"qePFstr2CullingType", "Unknown '%s' culling type.", kCullingRows};
constexpr KeywordTable kWrap{"qePFstr2WrapType", "Unknown '%s' wrap type.", kWrapRows};
constexpr KeywordTable kScript{"qePFstr2ScriptType", "Unknown '%s' script type.", kScriptRows};
constexpr KeywordTable kJustify{"qePFstr2JustificationType", "Unknown '%s' justify type.",
                                kJustifyRows};
constexpr KeywordTable kJustifyMW{"qePFstr2JustificationTypeMW", "Unknown '%s' justify type.",
                                  kJustifyMWRows};
constexpr KeywordTable kFamily{"qePFstr2FamilyType", "Unknown '%s' family type.", kFamilyRows};
constexpr KeywordTable kBinding{"qePFstr2BindingType", "Unknown '%s' binding type.", kBindingRows};
constexpr KeywordTable kOrdering{"qePFstr2VertexOrderingType", "Unknown '%s' vertexOrdering type.",
                                 kOrderingRows};
constexpr KeywordTable kShape{"qePFstr2ShapeType", "Unknown '%s' shape type.", kShapeRows};
constexpr KeywordTable kFace{"qePFstr2FaceType", "Unknown '%s' face type.", kFaceRows};
constexpr KeywordTable kMap{"qePFstr2MapType", "Unknown '%s' map type.", kMapRows};

// Shared search behind the keyword converters. It writes through code only on a match, so a value
// the caller put there beforehand survives an unknown keyword and can serve as a default.
int toCode(const KeywordTable &table, const char *text, int *code) {
    // strcmp must not be given a null pointer, so a null text is replaced before the search and
    // then takes the same path as any other text.
    const char *t = text ? text : "";
    for (const Keyword &k : table.rows)
        if (std::strcmp(k.text, t) == 0) {
            *code = k.code;
            return 0;
        }
    qePFprintError2(table.function, table.unknown, t);
    return -1;
}

// Linear search by code, not by position, so rows may stand in any order as long as the preferred
// spelling of a code comes first. The result is a string literal and stays valid, unlike the mask
// texts.
const char *toText(const KeywordTable &table, int code) {
    for (const Keyword &k : table.rows)
        if (k.code == code) return k.text;
    return "";
}

// One row of a bit-mask table.
struct MaskRow {
    const char *text; // the keyword
    uint32_t mask;    // its bits
};

// NONE has a bit of its own and is not the empty mask: mask 1 is written "NONE", while mask 0
// matches no row here.
constexpr MaskRow kStyle10[] = {{"NONE", 1}, {"BOLD", 4}, {"ITALIC", 8}};
// These rows are compared for equality with the whole mask, so BOLDITALIC needs its own row. In
// kStyle10 the same mask 12 is composed from BOLD and ITALIC.
constexpr MaskRow kStyle20[] = {{"PLAIN", 1}, {"BOLD", 4}, {"ITALIC", 8}, {"BOLDITALIC", 12}};
// Words a style text may hold, whichever the dialect.
constexpr MaskRow kStyleWords[] = {
    {"BOLD", 4}, {"ITALIC", 8}, {"BOLDITALIC", 12}, {"PLAIN", 1}, {"NONE", 1}};
// ALL is a separate bit, not the union of the others: mask 14 is written "(SIDES|TOP|BOTTOM)",
// never "ALL".
constexpr MaskRow kParts[] = {{"ALL", 1}, {"SIDES", 2}, {"TOP", 4}, {"BOTTOM", 8}};
// Composite rows come first: once written, the rows they cover are not.
constexpr MaskRow kEvents[] = {
    {"KEY", 3},
    {"BUTTON", 504},
    {"BUTTON_UP", 168},
    {"BUTTON_DOWN", 336},
    {"KEY_DOWN", 1},
    {"KEY_UP", 2},
    {"COLLISION", 4},
    {"LEFT_BUTTON_UP", 8},
    {"LEFT_BUTTON_DOWN", 16},
    {"MIDDLE_BUTTON_UP", 32},
    {"MIDDLE_BUTTON_DOWN", 64},
    {"RIGHT_BUTTON_UP", 128},
    {"RIGHT_BUTTON_DOWN", 256},
    {"WORLD_IN", 512},
    {"WORLD_OUT", 1024},
    {"CREATE_NOTIFY", 2048},
    {"DELETE_NOTIFY", 4096},
    {"TIME_OUT", 8192},
    {"FRAME", 16384},
    {"DRAG", 32768},
    {"PICK", 65536},
    {"GRAB", 131072},
    {"RELEASE", 262144},
    {"CREATE_WORLD", 524288},
    {"APPL_SPECIFIC", 1048576},
    {"MYSELF", 2097152},
    {"SET_ATTRIBUTE", 4194304},
    {"IDLE_WARNING", 8388608},
    {"DISCONNECT", 16777216},
    {"DELETE_WORLD", 33554432},
};

// The text a mask converter returns lives here, one per thread.
thread_local std::string maskText;

// The VRML 1.0 form: each row whose bits are all set and not yet covered by a
// row already written, in table order; "(A|B)" when several.
const char *maskToText(std::span<const MaskRow> rows, uint32_t mask) {
    std::string body;
    // Bits already expressed by a written keyword. With kEvents and mask 7, KEY covers 3, so
    // KEY_DOWN and KEY_UP are passed over and COLLISION adds 4, which gives "(KEY|COLLISION)".
    uint32_t covered = 0;
    int written = 0;
    for (const MaskRow &row : rows) {
        // The first test demands all bits of a row, so mask 184 is not BUTTON (504) but BUTTON_UP
        // (168) and then LEFT_BUTTON_DOWN (16). Bits that no row names are dropped without a
        // message.
        if ((mask & row.mask) != row.mask || (covered & row.mask) == row.mask) continue;
        if (written++) body += '|';
        body += row.text;
        covered |= row.mask;
    }
    // The style, parts and event converters share this one buffer. A caller that needs two mask
    // texts at once must copy the first before asking for the second.
    maskText = written > 1 ? "(" + body + ")" : body;
    return maskText.c_str();
}

// The token code is the index, so the order must follow the codes. A name added here also needs
// the upper bound 31 in qePFlexTypeName raised.
constexpr const char *kLexNames[] = {
    "qePElexNULL", "qePElexDEC", "qePElexHEX", "qePElexFLT", "qePElexCHR", "qePElexSTR",
    "qePElexOB1",  "qePElexCB1", "qePElexOB2", "qePElexCB2", "qePElexOB3", "qePElexCB3",
    "qePElexDQC",  "qePElexCMA", "qePElexFLD", "qePElexEVT", "qePElexUSE", "qePElexPRO",
    "qePElexEXT",  "qePElexROU", "qePElexTOX", "qePElexISX", "qePElexNUL", "qePElexXF1",
    "qePElexDF1",  "qePElexDF2", "qePElexV10", "qePElexV20", "qePElexVD1", "qePElexVD2",
    "qePElexVD3",  "qePElexEOF"};

constexpr const char *kNodeKindNames[] = {"qePEnodeNULL", "qePEnodeDEF", "qePEnodeUSE",
                                          "qePEnodePROTO", "qePEnodeEXTERNPROTO"};

// The kinds start at 1, so slot 0 is a placeholder that keeps each name at the index of its
// QePFfieldKind value.
constexpr const char *kFieldKindNames[] = {"", "exposedField", "field", "eventOut", "eventIn"};

// Indexed by element kind, from 0 to 26. Inserting a name in the middle would shift the names of
// all later kinds.
constexpr const char *kElementKindNames[] = {"LocalRT",
                                             "WorldRT",
                                             "Attributes",
                                             "CalendarTask",
                                             "Coordinate3",
                                             "EventHandler",
                                             "FontStyle",
                                             "Info",
                                             "MaterialBinding",
                                             "Material",
                                             "MatrixTransform",
                                             "Movie2",
                                             "NormalBinding",
                                             "Normal",
                                             "PeriodicTask",
                                             "Rotation",
                                             "Scale",
                                             "Script",
                                             "ShapeHints",
                                             "SporadicTask",
                                             "Texture2",
                                             "Texture2Transform",
                                             "TextureCoordinate2",
                                             "Transform",
                                             "Translation",
                                             "TransparentTexture2",
                                             "Color"};

// N is deduced from the array, so the bound follows the table when it grows. The index is signed
// so that a negative code is caught before it is used, and other is returned instead.
template <size_t N> const char *nameOf(const char *const (&names)[N], long i, const char *other) {
    return i >= 0 && i < static_cast<long>(N) ? names[i] : other;
}

} // namespace

int qePFstr2NodeType(const char *text, int *code) {
    int type = text ? qeGFgetVrmlTypeByName(text) : 0;
    // A type id of 0 counts as unknown, and a null text takes this path without a lookup. The code
    // is left as it was.
    if (type == 0) return -12;
    *code = type;
    return 0;
}

int qePFstr2SFBool(const char *text, int *code) {
    return toCode(kBool, text, code);
}
const char *qePFSFBool2str(int code) {
    return toText(kBool, code);
}
int qePFstr2CullingType(const char *text, int *code) {
    return toCode(kCulling, text, code);
}
const char *qePFcullingType2str(int code) {
    return toText(kCulling, code);
}
int qePFstr2WrapType(const char *text, int *code) {
    return toCode(kWrap, text, code);
}
const char *qePFwrapType2str(int code) {
    return toText(kWrap, code);
}

int qePFstr2ScriptType(const char *text, int *code) {
    // Null is handled before toCode, which would return -1 for it. Here a missing script type
    // counts as success with code 5, though it is still logged.
    if (!text) {
        *code = 5;
        qePFprintError2(kScript.function, "null script type.");
        return 0;
    }
    int status = toCode(kScript, text, code);
    // toCode leaves the code alone on failure, so the fallback is set here. The -1 is still
    // returned: "JAVABC" gives code 5 and status -1, and the caller decides whether that is an
    // error.
    if (status != 0) *code = 5;
    return status;
}
const char *qePFscriptType2str(int code) {
    return toText(kScript, code);
}

int qePFstr2JustificationType(const char *text, int *code) {
    return toCode(kJustify, text, code);
}
const char *qePFjustificationType2str(int code) {
    return toText(kJustify, code);
}
int qePFstr2JustificationTypeMW(const char *text, int *code) {
    return toCode(kJustifyMW, text, code);
}
const char *qePFjustificationTypeMW2str(int code) {
    return toText(kJustifyMW, code);
}
int qePFstr2FamilyType(const char *text, int *code) {
    return toCode(kFamily, text, code);
}
const char *qePFfamilyType2str(int code) {
    return toText(kFamily, code);
}
int qePFstr2BindingType(const char *text, int *code) {
    return toCode(kBinding, text, code);
}
const char *qePFbindingType2str(int code) {
    return toText(kBinding, code);
}
int qePFstr2VertexOrderingType(const char *text, int *code) {
    return toCode(kOrdering, text, code);
}
const char *qePFvertexOrderingType2str(int code) {
    return toText(kOrdering, code);
}
int qePFstr2ShapeType(const char *text, int *code) {
    return toCode(kShape, text, code);
}
const char *qePFshapeType2str(int code) {
    return toText(kShape, code);
}
int qePFstr2FaceType(const char *text, int *code) {
    return toCode(kFace, text, code);
}
const char *qePFfaceType2str(int code) {
    return toText(kFace, code);
}
int qePFstr2MapType(const char *text, int *code) {
    return toCode(kMap, text, code);
}
const char *qePFmapType2str(int code) {
    return toText(kMap, code);
}

// Collects the bits word by word, so "( BOLD | ITALIC )" gives 4 | 8 = 12, the same mask as
// "BOLDITALIC". The mask is cleared first, so a null text leaves 0.
int qePFstr2StyleType(const char *text, uint32_t *mask) {
    *mask = 0;
    if (!text) return 0;
    // The buffer is as long as the whole text plus its terminator, so even a text that is one
    // single word fits.
    std::string word(std::strlen(text) + 1, '\0');
    for (const char *p = qePFskipSpace(text); *p; p = qePFskipSpace(p)) {
        p = qePFgetToken(word.data(), p, " \t", word.size());
        // strchr also finds the terminator of its first argument, so an empty word is skipped here
        // along with the punctuation.
        if (std::strchr("()|", word[0])) continue;
        bool known = false;
        for (const MaskRow &row : kStyleWords)
            if (std::strcmp(row.text, word.c_str()) == 0) {
                *mask |= row.mask;
                known = true;
            }
        // An unknown word sets the bit of PLAIN and NONE but keeps the bits found so far: BOLD
        // followed by an unknown word gives 5. Since the status stays 0, only the log tells the
        // caller about it.
        if (!known) {
            *mask |= 1;
            qePFprintError2("qePFstr2StyleType", "Unknown '%s' style field.", text);
        }
    }
    return 0;
}

// The dialects differ in matching and in lifetime. Mask 12 gives the literal "BOLDITALIC" in
// dialect 1, and "(BOLD|ITALIC)" in the thread's buffer in dialect 2. Mask 5 equals no row in
// dialect 1, but dialect 2 writes "(NONE|BOLD)".
const char *qePFstyleType2str(uint32_t mask, int dialect) {
    if (dialect == 2) return maskToText(kStyle10, mask);
    if (dialect != 1) return "";
    for (const MaskRow &row : kStyle20)
        if (row.mask == mask) return row.text;
    return "";
}

const char *qePFpartsType2str(uint32_t mask) {
    return maskToText(kParts, mask);
}

const char *qePFeventType2str(uint32_t mask) {
    // Zero is tested apart because no row of kEvents has an empty mask, so maskToText would find
    // nothing to write.
    return mask == 0 ? "NOEVENT" : maskToText(kEvents, mask);
}

const char *qePFlexTypeName(unsigned code) {
    // The parameter is unsigned, so a negative number passed in becomes a large one and falls back
    // to the first name like any other code above 31.
    return code >= 1 && code <= 31 ? kLexNames[code] : kLexNames[0];
}
const char *qePFnodeKindName(int kind) {
    return nameOf(kNodeKindNames, kind, kNodeKindNames[0]);
}
const char *qePFfieldKindName(QePFfieldKind kind) {
    // QePFfieldKind does not convert to an integer by itself, hence the cast. It goes through int
    // so that nameOf can check both ends of the range.
    return nameOf(kFieldKindNames, static_cast<int>(kind), "");
}
const char *qePFelementKindName(int kind) {
    return nameOf(kElementKindNames, kind, "");
}
