// rftext.cpp: text leaves laid out from glyph copies.
#include "rftext.h"

#include "boundcube.h"
#include "message.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfascii.h"
#include "rfmaterial.h"
#include "rfshape.h"
#include "rftexture.h"
#include "rftransfer.h"
#include "rw.h"
#include "textlines.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char *kName = "qeRwSetAscii()";

// Major (along the line) and minor (across the lines) justification.
void justificationOf(const QeAsciiText *text, int dialect, int *major, int *minor) {
    *major = *minor = 1;
    if (dialect == 1) {
        const QeMFString &j = text->font.justify;
        if (j.count >= 1 && j.values) *major = qeRwStringToJustificationType(j.values[0]);
        if (j.count >= 2 && j.values) *minor = qeRwStringToJustificationType(j.values[1]);
        return;
    }
    static const int kVrml1Major[] = {0, 2, 3}; // LEFT, CENTER, RIGHT
    const int code = text->justification;
    *major = code >= 0 && code <= 2 ? kVrml1Major[code] : code;
}

// The glyphs one Text lays out: each is a copy of its letter's clump, so a
// hostile string of a hundred million letters would take the memory there is.
constexpr size_t kMaxGlyphs = 10000;

// One line's glyph copies as children of the text clump, placed where the
// line lies: 0 or -1.
int addLine(RwClump *clump, const QeAsciiText *text, const std::string &line,
            const QeTextLine &place) {
    const float sz = text->font.size;
    // A length other than the width spreads the difference over the gaps;
    // with one character there is no gap to spread it over.
    const float extra = place.extent != place.width && line.size() > 1
                            ? (place.extent - place.width) / float(line.size() - 1)
                            : 0.0f;
    float x = 0;
    for (char c : line) {
        RwClump *glyph = nullptr;
        float advance = 0;
        int32_t em = 0;
        if (qeRFGetAsciiCharClump(static_cast<unsigned char>(c), &text->font, &glyph, &advance,
                                  &em) != 0)
            return -1;
        // Glyph vertices are font units / 90: this scale makes one em the font size.
        const float s = sz * 90.0f / float(em);
        RwMatrix *m = RwPushScratchMatrix();
        if (!m) {
            RwDestroyClump(glyph);
            qeFatalError("%s : %s", kName, "cannot push scratch matrix");
            return -1;
        }
        RwTranslateMatrix(m, x + place.start, place.baseline, 0, RW_COMBINE_REPLACE);
        RwScaleMatrix(m, s, s, s, RW_COMBINE_BEFORE);
        RwTransformClump(glyph, m, RW_COMBINE_REPLACE);
        RwPopScratchMatrix(); // always, whatever the transform did
        x += sz * advance * 90.0f / float(em) + extra;
        if (!RwAddChildToClump(clump, glyph)) {
            qeDebugTrace(kName, "Illegal vertex: %c", c);
            RwDestroyClump(glyph);
        }
    }
    return 0;
}

int layOut(RwClump *clump, QeAsciiText *text, int dialect) {
    std::vector<float> lengths;
    std::vector<std::string> lines;
    float top = 0;
    if (GenTranslatedTextTable(text, &lengths, &lines) != 0 ||
        qeRFGetAsciiTextHeight(text, &top, nullptr) != 0)
        return -1;
    size_t left = kMaxGlyphs;
    bool cut = false;
    for (std::string &line : lines) {
        if (line.size() > left) {
            line.resize(left);
            cut = true;
        }
        left -= line.size();
    }
    if (cut) qeLogWarning("%s : %s", kName, "text of more than 10000 characters; the rest is not drawn.");
    std::vector<QeTextLine> places(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        float width = 0;
        if (qeRFGetAsciiStringWidth(text, lines[k].c_str(), &width) != 0) return -1;
        places[k].width = width * 90.0f; // the width comes in ninetieths of a text unit
        places[k].length = lengths[k];
    }
    top *= 90.0f; // the height comes in ninetieths of a text unit
    int major = 1, minor = 1;
    justificationOf(text, dialect, &major, &minor);
    qePlaceTextLines(text, major, minor, top, &places);
    for (size_t k = 0; k < lines.size(); ++k) {
        if (major < 0 || major > 3)
            qeLogWarning("%s : %s [%d]", kName, "illegal text justification.", major);
        if (addLine(clump, text, lines[k], places[k]) != 0) return -1;
    }
    return 0;
}

} // namespace

int qeRwStringToJustificationType(const char *string) {
    static const char *const kNames[] = {"BEGIN", "FIRST", "MIDDLE", "END"};
    if (!string || !*string) return 0;
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(string, kNames[i]) == 0) return i;
    qeLogWarning("%s : %s [%s]", "qeRwStringToJustificationType()", "illegal justification type",
                 string);
    return -1;
}

int GenTranslatedTextTable(const QeAsciiText *text, std::vector<float> *lengths,
                           std::vector<std::string> *strings) {
    const int n = text->strings.count;
    if (n < 1 || !text->strings.values) return -1;
    const bool horizontal = text->font.horizontal != 0;
    const bool reverseLines =
        horizontal ? text->font.topToBottom == 0 : text->font.leftToRight == 0;
    const bool reverseChars =
        horizontal ? text->font.leftToRight == 0 : text->font.topToBottom == 0;
    lengths->assign(size_t(n), 0.0f);
    strings->assign(size_t(n), std::string());
    for (int i = 0; i < n; ++i) {
        const int at = reverseLines ? n - 1 - i : i;
        std::string s = text->strings.values[i] ? text->strings.values[i] : "";
        if (reverseChars) std::reverse(s.begin(), s.end());
        (*strings)[size_t(at)] = std::move(s);
        if (i < text->widths.count && text->widths.values)
            (*lengths)[size_t(at)] = text->widths.values[i];
    }
    return 0;
}

int qeRwSetAsciiText(QeObj *obj) {
    QeLeaf *first = obj ? obj->leaf : nullptr;
    if (!first || first->type != QE_LEAF_ASCII_TEXT) return -1;
    const int dialect = obj->node.versionType;
    if (dialect != 1 && dialect != 2) {
        qeDebugTrace(kName, "illegal versionType %d", dialect);
        return -1;
    }
    auto *text = static_cast<QeAsciiText *>(first);
    // A Text without strings is valid and draws nothing.
    if (text->strings.count < 1 || !text->strings.values) return 0;
    RwClump *clump = RwCreateClump(0, 0);
    if (!clump) {
        qeFatalError("%s : %s", kName, "cannot create clump");
        return -1;
    }
    if (layOut(clump, text, dialect) != 0) {
        RwDestroyClump(clump);
        return -1;
    }
    first->rendering = clump;
    // Where a click lands on a text that a sensor governs: anywhere in its
    // box, between its letters and lines too (the pick asks which texts).
    if (const QeBoundingCube *box = qeGetBoundingCube(obj)) {
        const RwV3d min{box->local_min.x, box->local_min.y, box->local_min.z};
        const RwV3d max{box->local_max.x, box->local_max.y, box->local_max.z};
        RwSetClumpPickBox(clump, &min, &max);
    }
    if (qeRwTagClump(clump, first, obj, kName) != 0) return -1;
    if (qeRenderTransformQeShape(first) != 0 || qeRenderSetMaterial(first) != 0) return -1;
    qeRwTextureShape(obj);
    return qeRwShowClump(clump, obj, kName, "cannot add ascii to the world");
}
