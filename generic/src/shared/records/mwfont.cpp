// mwfont.cpp: the FontStyle record and the fields of Text objects.
#include "mwfont.h"

#include "message.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qeleaf.h"
#include "vrml.h"
#include "world.h"

#include <iterator>

namespace {

// Named objects instead of literals, because the field table needs their addresses.
constexpr int32_t kTrue = 1;
constexpr float kOne = 1.0f;
// Writable arrays, here and for kSerif, because the string types they are used with hold char *
// and not const char *.
char kBegin[] = "BEGIN";
char *kBeginList[] = {kBegin};
const QeMFString kJustify = {{1, kBeginList}};
char kSerif[] = "SERIF"; // the family of a FontStyle that names none

constexpr QeAttrField kFields[] = {
    QE_ATTR_FIELD(QeMwFontStyle, qeGEfieldFamily, qeGEsfString, text, family, kSerif),
    QE_ATTR_FIELD(QeMwFontStyle, qeGEfieldHorizontal, qeGEsfBool, value, horizontal, &kTrue),
    QE_ATTR_FIELD(QeMwFontStyle, qeGEfieldJustify, qeGEmfString, mf, justify, &kJustify),
    QE_ATTR_FIELD(QeMwFontStyle, qeGEfieldLanguage, qeGEsfString, text, language, ""),
    QE_ATTR_FIELD(QeMwFontStyle, qeGEfieldLeftToRight, qeGEsfBool, value, leftToRight, &kTrue),
    QE_ATTR_FIELD(QeMwFontStyle, qeGEfieldSize, qeGEsfFloat, value, size, &kOne),
    QE_ATTR_FIELD(QeMwFontStyle, qeGEfieldSpacing, qeGEsfFloat, value, spacing, &kOne),
    QE_ATTR_FIELD(QeMwFontStyle, qeGEfieldStyle, qeGEsfString, text, style, "PLAIN"),
    QE_ATTR_FIELD(QeMwFontStyle, qeGEfieldTopToBottom, qeGEsfBool, value, topToBottom, &kTrue),
};

// Run after a field of the style has changed: every Text that uses the style gets the record's
// values copied into its leaf. An owner of another type is logged and passed over, and the walk
// goes on to the next.
int notifyOwners(QeMwAttrNode *node, int) {
    int result = 0;
    for (slist *c = nullptr; (c = qeNextSlist(node->owners, c));) {
        auto *obj = static_cast<QeObj *>(c->data);
        // A FontStyle used outside a Text has no font part to bring up to date.
        if (obj->node.vrmlType != qeGEvrmlText) {
            qeLogWarning("%s : invalid VRML type for changing its FontStyle. (%s)",
                         "qeGFsetFontStyleField", qeGFattrOwnerTypeName(obj));
            result = -1;
            continue;
        }
        // The record is not handed over; the function finds it in the object's own FontStyle slot.
        result = notifyTextChangeFontStyle(obj);
    }
    return result;
}

// Joins the shared attribute record code to this type: the macros below take it, and its notify
// entry is what carries a changed field on to the Text objects.
const QeAttrKind kFontStyle = {
    .vrmlType = qeGEvrmlFontStyle,
    .size = sizeof(QeMwFontStyle),
    .slot = QE_SLOT_FONT_STYLE,
    .list = &QeWorld::fontStyleNodes,
    .fields = kFields,
    .fieldCount = std::size(kFields),
    .names = QE_ATTR_KIND_NAMES(FontStyle),
    .addFailed = "%s : fail to add a FontStyle to world.",
    .noWorld = "%s : cannot remove the FontStyle from no world.",
    .setInvalid = "%s : invalid field kind '%s'",
    .getInvalid = "%s : invalid field kind '%s'",
    .newCopyFailed = nullptr,
    // An unknown field changed nothing: the owners are left alone and the
    // caller learns of the failure.
    .notifyAfterInvalid = false,
    .store = nullptr,
    .notify = notifyOwners,
    .attached = nullptr,
};

// All three are null until qeGFsetFontKeywordConverters is called. Until then copyFont leaves the
// leaf's family and style alone, and a list of families yields its first name.
QeFontFamilyConverter familyConverter = nullptr;
QeFontStyleConverter styleConverter = nullptr;
QeFontFamilyPicker familyPicker = nullptr;

// The object's AsciiText leaf, or null after the message of the caller.
QeAsciiText *textLeafOf(QeObj *obj, const char *caller) {
    QeLeaf *leaf = obj->leaf;
    // The type is checked before the cast, since a leaf of another kind has no font or strings.
    if (leaf && leaf->type == QE_LEAF_ASCII_TEXT) return static_cast<QeAsciiText *>(leaf);
    qeLogWarning("%s : 'Text' node has no leaf data.", caller);
    return nullptr;
}

QeObj *textObjOf(QeNode *node) {
    QE_ASSERT(node != nullptr && node->vrmlType == qeGEvrmlText);
    // The cast relies on the node being at the start of QeObj.
    return reinterpret_cast<QeObj *>(node);
}

bool isDrawn(const QeObj *obj, const QeLeaf *leaf) {
    // Either flag counts as drawn. Callers ask once, before the part is taken down, and keep the
    // answer so that taking down and rebuilding stay paired.
    return obj->rendering || leaf->rendering;
}

// Fields of a Text that neither the setter nor the getter handles; they are reported as not
// implemented yet instead of as invalid.
bool notServed(int fieldId) {
    return fieldId == qeGEfieldFontStyle || fieldId == qeGEfieldLength ||
           fieldId == qeGEfieldMaxExtent;
}

// The record's values into the leaf's font part. 0, or -1 when language or
// justify cannot be copied (the rest is copied all the same).
int copyFont(QeFontStyle *font, const QeMwFontStyle *fs) {
    font->size = fs->size;
    int code = 0;
    // A family the converter does not know leaves the leaf with the one it had; code is used only
    // on success.
    if (familyConverter && familyConverter(fs->family, &code) == 0) font->family = code;
    uint32_t mask = 0;
    // An empty mask is treated like a failed conversion: the earlier style is kept.
    if (styleConverter && styleConverter(fs->style, &mask) == 0 && mask != 0)
        font->style = static_cast<int32_t>(mask);
    font->horizontal = fs->horizontal;
    font->leftToRight = fs->leftToRight;
    font->topToBottom = fs->topToBottom;
    font->spacing = fs->spacing;
    int result = 0;
    // Copied before the old language is freed, so a failed copy keeps the old one. A null language
    // in the record is no failure and simply clears the leaf's.
    char *language = fs->language ? qeStrdup(fs->language) : nullptr;
    if (fs->language && !language) {
        result = -1;
    } else {
        qeFree(font->language);
        font->language = language;
    }
    if (qeGFreplaceMFValue(qeGEmfString, &font->justify, &fs->justify) != 0) result = -1;
    return result;
}

} // namespace

// Both macros work from kFontStyle, so the FontStyle operations follow the tables above.
QE_ATTR_DEFINE_NEW_INIT(FontStyle, kFontStyle)
QE_ATTR_DEFINE_OPS(FontStyle, kFontStyle)

int qeGFsetFontStyleFieldOrList(QeNode *node, int fieldId, int dataType, void *value) {
    // Only a family given as a list needs work here. Anything else, a null value included, is
    // passed on unchanged and meets the ordinary checks.
    if (fieldId != qeGEfieldFamily || dataType != qeGEmfString || !value)
        return qeGFsetFontStyleField(node, fieldId, dataType, value);
    const auto *names = static_cast<const QeMFString *>(value);
    // Stays the choice when the list is empty, so an empty family list means SERIF.
    char *name = kSerif;
    if (names->count > 0 && names->values) {
        const int at = familyPicker ? familyPicker(names) : 0;
        // An index outside the list falls back to the first name: with three names, both -1 and 3
        // give entry 0.
        name = names->values[at >= 0 && at < names->count ? at : 0];
    }
    return qeGFsetFontStyleField(node, fieldId, qeGEsfString, name);
}

void qeGFsetFontKeywordConverters(QeFontFamilyConverter family, QeFontStyleConverter style,
                                  QeFontFamilyPicker pickFamily) {
    // Replaces all three at once, null included. Fonts already copied into leaves keep their
    // values until the next copyFont.
    familyConverter = family;
    styleConverter = style;
    familyPicker = pickFamily;
}

QeFontKeywordConverters qeGFfontKeywordConverters() {
    // Gives back the current set, so a caller can keep it and install it again later.
    return {familyConverter, styleConverter, familyPicker};
}

int notifyTextChangeFontStyle(QeObj *textObj) {
    QE_ASSERT(textObj != nullptr);
    QeAsciiText *leaf = textLeafOf(textObj, "notifyTextChangeFontStyle");
    const auto *fs =
        reinterpret_cast<const QeMwFontStyle *>(textObj->attrNodes[QE_SLOT_FONT_STYLE]);
    // A Text without a style is left as it is, silently; a missing leaf has already been logged.
    // Both give 0.
    if (!leaf || !fs) return 0;
    const QeObjSeam &seam = qeObjSeam();
    const bool rebuild = isDrawn(textObj, leaf);
    // The drawn part comes down before the font changes, so it is never on screen with half of the
    // new values.
    if (rebuild) seam.renderDestructPartInViewer(textObj);
    // A new size or spacing can change the extent of the text, so the old cube no longer holds.
    seam.clearBoundingCube(textObj);
    int result = copyFont(&leaf->font, fs);
    // A part taken down is always put back, so that the text stays on screen.
    if (rebuild && seam.renderConstructPartInViewer(textObj) != 0) result = -1;
    return result;
}

int qeGFsetTextField(QeNode *node, int fieldId, int dataType, void *value) {
    static const char *const kName = "qeGFsetTextField";
    QeObj *obj = textObjOf(node);
    QeAsciiText *leaf = textLeafOf(obj, kName);
    // No leaf means nothing to change: the message is logged, but the result is 0.
    if (!leaf) return 0;
    const QeObjSeam &seam = qeObjSeam();
    seam.clearBoundingCube(obj);
    if (notServed(fieldId)) {
        qeLogWarning("%s : changing '%s' is not implemented yet.", kName,
                     qeGFattrFieldName(fieldId));
        return -1;
    }
    // The type is checked before value is cast to a string list below.
    if (fieldId != qeGEfieldString || dataType != qeGEmfString || !value) {
        qeLogWarning("%s : invalid field kind. '%s'", kName, qeGFattrFieldName(fieldId));
        return -1;
    }
    const bool rebuild = isDrawn(obj, leaf);
    if (rebuild) seam.renderDestructPartInViewer(obj);
    const int copied =
        qeGFreplaceMFValue(qeGEmfString, &leaf->strings, static_cast<const QeMFString *>(value));
    if (rebuild) {
        // Runs even when the copy failed, because the part was taken down above. The copy's error
        // then wins over the build result; if the copy succeeded, the build result is returned.
        const int built = seam.rwSetAsciiText(obj);
        return copied != 0 ? copied : built;
    }
    return copied;
}

int qeGFgetTextField(QeNode *node, int fieldId, int *dataType, void **value) {
    static const char *const kName = "qeGFgetTextField";
    QE_ASSERT(dataType != nullptr && value != nullptr);
    QeObj *obj = textObjOf(node);
    *dataType = qeGEtypeNone;
    *value = nullptr;
    QeAsciiText *leaf = textLeafOf(obj, kName);
    // Gives 0 with type none and a null pointer, so a caller has to look at the outputs and not
    // just at the result.
    if (!leaf) return 0;
    // The pointer leads to the leaf's own list, not a copy, so it shows whatever qeGFsetTextField
    // stores later.
    if (fieldId == qeGEfieldString) {
        *dataType = qeGEmfString;
        *value = &leaf->strings;
        return 0;
    }
    // The two messages differ, but both cases end in -1 with the outputs still at none and null.
    if (notServed(fieldId))
        qeLogWarning("%s : getting '%s' is not implemented yet.", kName,
                     qeGFattrFieldName(fieldId));
    else
        qeLogWarning("%s : invalid field kind '%s'", kName, qeGFattrFieldName(fieldId));
    return -1;
}
