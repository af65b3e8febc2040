// ptexture2.cpp: the Texture2, TransparentTexture2 and Movie2 node modules
// and the texture part of VRML 1.0 leaves.
#include "ptexture2.h"

#include "mwtexture.h"
#include "pfkeyword.h"
#include "pftrav.h"
#include "pfurl.h"
#include "pidxtab.h"
#include "pnode.h"
#include "ptxtf.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qetexture.h"
#include "texmovie.h"
#include "urlhash.h"
#include "vrml.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr int kMovie2Element = 11;
constexpr int kTexture2Element = 20;
constexpr int kTransparentElement = 25;

constexpr auto row = qePFfieldRow;
constexpr QePFfieldKind k10 = qePEkindField10;

const VpFieldTable kTexture2Table[] = {
    row(k10, qeGEmfString, qeGEfieldFilename, "filename"),
    row(k10, qeGEsfImage, qeGEfieldImage, "image"),
    row(k10, qeGEsfEnum, qeGEfieldWrapS, "wrapS"),
    row(k10, qeGEsfEnum, qeGEfieldWrapT, "wrapT"),
    qePFfieldTableEnd,
};
const VpFieldTable kTransparentTable[] = {
    row(k10, qeGEsfString, qeGEfieldFilename, "filename"),
    row(k10, qeGEsfString, qeGEfieldMaskFilename, "maskFilename"),
    row(k10, qeGEsfImage, qeGEfieldImage, "image"),
    row(k10, qeGEsfImage, qeGEfieldMaskImage, "maskImage"),
    row(k10, qeGEsfEnum, qeGEfieldWrapS, "wrapS"),
    row(k10, qeGEsfEnum, qeGEfieldWrapT, "wrapT"),
    qePFfieldTableEnd,
};
const VpFieldTable kMovie2Table[] = {
    row(k10, qeGEsfString, qeGEfieldFilename, "filename"),
    row(k10, qeGEsfBool, qeGEfieldAutoPlay, "autoPlay"),
    row(k10, qeGEsfString, qeGEfieldOption, "option"),
    qePFfieldTableEnd,
};

const VpKeywordField kTexture2Wraps[] = {
    {qeGEfieldWrapS, offsetof(VpTexture2, wrapS), qePFstr2WrapType},
    {qeGEfieldWrapT, offsetof(VpTexture2, wrapT), qePFstr2WrapType},
};
const VpKeywordField kTransparentWraps[] = {
    {qeGEfieldWrapS, offsetof(VpTransparentTexture2, wrapS), qePFstr2WrapType},
    {qeGEfieldWrapT, offsetof(VpTransparentTexture2, wrapT), qePFstr2WrapType},
};

// ---- records ----

template <class R> void *newRecord(const char *function, const char *name) {
    auto *r = qeNew<R>();
    if (!r) qePFprintError(function, "cannot allocate memory for %s.", name);
    return r;
}

void *qePFnewTexture2() {
    return newRecord<VpTexture2>("qePFnewTexture2", "VpTexture2");
}
void *qePFnewTransparentTexture2() {
    return newRecord<VpTransparentTexture2>("qePFnewTransparentTexture2", "VpTransparentTexture2");
}
void *qePFnewMovie2() {
    auto *r = static_cast<VpMovie2 *>(newRecord<VpMovie2>("qePFnewMovie2", "VpMovie2"));
    if (r) {
        r->autoPlay = 1;
        r->framesPerSec = 4.0f;
        r->width = 128;
        r->height = 128;
    }
    return r;
}

void qePFdeleteTexture2(void *record) {
    auto *r = static_cast<VpTexture2 *>(record);
    if (!r) return;
    qeGFclearMFString(&r->filename);
    qeGFclearSFImage(&r->image);
    qeFree(r);
}
void qePFdeleteTransparentTexture2(void *record) {
    auto *r = static_cast<VpTransparentTexture2 *>(record);
    if (!r) return;
    qeFree(r->filename);
    qeFree(r->maskFilename);
    qeGFclearSFImage(&r->image);
    qeGFclearSFImage(&r->maskImage);
    qeFree(r);
}
void qePFdeleteMovie2(void *record) {
    auto *r = static_cast<VpMovie2 *>(record);
    if (!r) return;
    qeFree(r->filename);
    qeFree(r->sound);
    qeFree(r);
}

// ---- fields ----

// The record takes over the read image and its pixels.
void takeImage(QeSFImage *dst, const VpFieldList *field) {
    const auto *image = static_cast<const QeSFImage *>(field->value);
    qeGFclearSFImage(dst);
    dst->width = image->width;
    dst->height = image->height;
    dst->components = image->components;
    dst->pixels = image->pixels;
}

// The record takes over the read string (null for none).
void takeString(char **dst, const VpFieldList *field) {
    qeFree(*dst);
    *dst = static_cast<char *>(field->value);
}

int qePFsetFieldTexture2(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpTexture2 *>(node->vpRecord);
    if (!r) return -1;
    switch (field->fieldId) {
    case qeGEfieldImage:
        if (!field->value) return -1;
        takeImage(&r->image, field);
        return 0;
    case qeGEfieldFilename:
        if (!field->value) return -1;
        qeGFclearMFString(&r->filename);
        r->filename = *static_cast<QeMFString *>(field->value);
        return 0;
    default:
        return qePFstoreKeywordField(kTexture2Wraps, r, field);
    }
}

int qePFsetFieldTransparentTexture2(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpTransparentTexture2 *>(node->vpRecord);
    if (!r) return -1;
    switch (field->fieldId) {
    case qeGEfieldImage:
    case qeGEfieldMaskImage:
        if (!field->value) return -1;
        takeImage(field->fieldId == qeGEfieldImage ? &r->image : &r->maskImage, field);
        return 0;
    case qeGEfieldFilename:
        takeString(&r->filename, field);
        return 0;
    case qeGEfieldMaskFilename:
        takeString(&r->maskFilename, field);
        return 0;
    default:
        return qePFstoreKeywordField(kTransparentWraps, r, field);
    }
}

// ---- Movie2 options ----

void failsToGetValue(const char *function) {
    qePFprintError(function, "fails to get value.");
}

// A whole number that fits a 32-bit field, as "%d" reads its start.
bool readInt(const std::string &value, int32_t *out) {
    const char *text = value.c_str();
    char *end = nullptr;
    errno = 0;
    long long n = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || n < std::numeric_limits<int32_t>::min() ||
        n > std::numeric_limits<int32_t>::max())
        return false;
    *out = static_cast<int32_t>(n);
    return true;
}

// A finite number that fits a float, as "%f" reads its start.
bool readFloat(const std::string &value, float *out) {
    const char *text = value.c_str();
    char *end = nullptr;
    errno = 0;
    float f = std::strtof(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(f)) return false;
    *out = f;
    return true;
}

void setFramesPerSec(VpMovie2 *r, const std::string &value) {
    if (!readFloat(value, &r->framesPerSec)) failsToGetValue("setFramesPerSec");
}
void setWidth(VpMovie2 *r, const std::string &value) {
    if (!readInt(value, &r->width)) failsToGetValue("setWidth");
}
void setHeight(VpMovie2 *r, const std::string &value) {
    if (!readInt(value, &r->height)) failsToGetValue("setHeight");
}

// The name without the escaped quotes a file writes around it.
std::string_view stripEscapedQuotes(std::string_view v) {
    constexpr std::string_view kPair = "\\\"";
    if (v.size() == 2) {
        if (v[1] != '"') return v;
        v.remove_suffix(2); // the quote and the character before it
        if (!v.empty() && v.front() == '"') v.remove_prefix(1);
        return v;
    }
    if (v.size() < 3) return v;
    const bool lead = v.starts_with(kPair);
    const bool trail = v.ends_with(kPair);
    if (lead) v.remove_prefix(kPair.size());
    if (trail) v.remove_suffix(v.size() >= kPair.size() ? kPair.size() : v.size());
    return v;
}

void setSound(VpMovie2 *r, const std::string &value) {
    std::string name(stripEscapedQuotes(value));
    char *copy = qeStrdup(name.c_str());
    if (!copy) {
        qePFprintError("setSound", "cannot allocate memory for sound.");
        return;
    }
    qeFree(r->sound);
    r->sound = copy;
}

struct OptionRow {
    std::string_view keyword;                          // the option's name
    void (*set)(VpMovie2 *r, const std::string &value); // reads its value into the record
};
constexpr OptionRow kOptions[] = {
    {"framesPerSec", setFramesPerSec},
    {"width", setWidth},
    {"height", setHeight},
    {"sound", setSound},
};

const OptionRow *optionAt(std::string_view rest) {
    for (const OptionRow &o : kOptions)
        if (rest.starts_with(o.keyword)) return &o;
    return nullptr;
}

// Entries "keyword = value" separated by commas; after a comma the next entry
// begins at the next letter. A keyword not in the table ends the reading.
void parseMovie2Option(VpMovie2 *r, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const OptionRow *o = optionAt(text.substr(at));
        if (!o) return;
        at += o->keyword.size();
        while (at < text.size() && (text[at] == '\t' || text[at] == ' ' || text[at] == '='))
            ++at;
        const std::size_t comma = text.find(',', at);
        const bool last = comma == std::string_view::npos;
        const std::string value(text.substr(at, last ? std::string_view::npos : comma - at));
        if (!last) {
            at = comma + 1;
            while (at < text.size() && !std::isalpha(static_cast<unsigned char>(text[at])))
                ++at;
        }
        o->set(r, value);
        if (last) return;
    }
}

int qePFsetFieldMovie2(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpMovie2 *>(node->vpRecord);
    if (!r) return -1;
    switch (field->fieldId) {
    case qeGEfieldAutoPlay:
        if (!field->value) return -1;
        std::memcpy(&r->autoPlay, field->value, sizeof r->autoPlay);
        return 0;
    case qeGEfieldFilename:
        takeString(&r->filename, field);
        return 0;
    case qeGEfieldOption: {
        // Read at once; the text itself is not kept.
        auto *text = static_cast<char *>(field->value);
        if (text) parseMovie2Option(r, text);
        qeFree(text);
        return 0;
    }
    default:
        return -1;
    }
}

template <int Kind> int trvElement(VpNodeList *node) {
    return qePFtrvPushElement(node, Kind);
}

// The first file name of a Texture2, "" when it has none.
const char *firstName(const QeMFString &names) {
    return names.count > 0 && names.values && names.values[0] ? names.values[0] : "";
}

} // namespace

const VpNodeClass qePFnodeClassTexture2 = {
    qePFnewTexture2,
    qePFdeleteTexture2,
    qePFsetFieldTexture2,
    qePFsearchTable<kTexture2Table>,
    trvElement<kTexture2Element>,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kTexture2Table>,
};
const VpNodeClass qePFnodeClassTransparentTexture2 = {
    qePFnewTransparentTexture2,
    qePFdeleteTransparentTexture2,
    qePFsetFieldTransparentTexture2,
    qePFsearchTable<kTransparentTable>,
    trvElement<kTransparentElement>,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kTransparentTable>,
};
const VpNodeClass qePFnodeClassMovie2 = {
    qePFnewMovie2,
    qePFdeleteMovie2,
    qePFsetFieldMovie2,
    qePFsearchTable<kMovie2Table>,
    trvElement<kMovie2Element>,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kMovie2Table>,
};

int qePFexistTransparentTexture2() {
    return qePFgetVpElement(kTransparentElement) ? 1 : 0;
}

int qePFsetQeTextureMovie(QeTexture *texture) {
    const char *name = "qePFsetQeTextureMovie";
    auto *node = qePFresolveNode(static_cast<VpNodeList *>(qePFgetVpElement(kMovie2Element)));
    const auto *r = node ? static_cast<const VpMovie2 *>(node->vpRecord) : nullptr;
    if (!r) return -1;
    if (!r->filename) {
        qePFprintVerboseMessage(name, 224, static_cast<long>(node->line), "filename", "Movie2");
        return -1;
    }
    // Each leaf's movie has its own copy of the sound name.
    char *sound = nullptr;
    QeTextureMovie *movie = qeNewTextureMovie();
    if (!movie || (r->sound && !(sound = qeStrdup(r->sound)))) {
        qeFree(movie);
        qePFprintError(name, "qeNewMovie( ) failed.");
        return -5;
    }
    texture->movie = movie;
    if (!texture->picture && !(texture->picture = qePFwwwLoadFile(r->filename))) {
        qeFree(sound);
        qeDeleteTextureMovie(movie);
        texture->movie = nullptr;
        return -1;
    }
    movie->playOnSetUp = static_cast<int32_t>(r->autoPlay);
    movie->width = r->width;
    movie->height = r->height;
    movie->rate = r->framesPerSec;
    movie->sound = sound;
    movie->dialect = node->dialect;
    return 0;
}

int qePFsetQeTransparentTexture(QeTexture *texture) {
    const char *name = "qePFsetQeTransparentTexture";
    const auto *r = static_cast<const VpTransparentTexture2 *>(qePFelementRecord(kTransparentElement));
    if (!r) return 0;
    texture->picture = qePFwwwLoadFile(r->filename);
    if (!texture->picture) {
        qePFprintError(name, "qePFwwwLoadFile( ) failed for filename.");
        return 0;
    }
    texture->mask = qePFwwwLoadFile(r->maskFilename);
    if (!texture->mask) {
        qePFprintError(name, "qePFwwwLoadFile( ) failed for maskFilename.");
        qeReleaseUrlHashEntry(texture->picture); // the entry stays the part's
        return 0;
    }
    texture->wrapS = r->wrapS;
    texture->wrapT = r->wrapT;
    return 0;
}

namespace {

// The Texture2's own image, which the world keeps once a shape shows it (the
// parse record goes when the file is read); null when it has none that can
// be shown, or out of memory (told), the leaf then untextured.
const QeSFImage *inlineImage(VpTexture2 *r) {
    if (r->shown) return &r->shown->image;
    const QeSFImage &image = r->image;
    size_t count = 0;
    if (!image.pixels || image.components < 1 || image.components > 4 ||
        qeGFgetSFImagePixelCount("qePFsetQeTexture", image.width, image.height, &count) != 0 ||
        count == 0)
        return nullptr;
    QeWorld *world = qePFgetCurrentQeWorld();
    QeMwPixelTexture *shown = world ? qeGFnewQeMwPixelTexture() : nullptr;
    if (!shown) return nullptr;
    shown->repeatS = r->wrapS == 0 ? 1 : 0;
    shown->repeatT = r->wrapT == 0 ? 1 : 0;
    if (qeGFcopySFImage(&shown->image, &image) != 0 ||
        qeGFaddPixelTextureToWorld(world, shown) != 0) {
        qePFprintError("qePFsetQeTexture", "cannot allocate memory for the image.");
        qeGFdeleteQeMwPixelTexture(shown);
        return nullptr;
    }
    r->shown = shown;
    return &shown->image;
}

// The matrix, then the movie, Texture2 or TransparentTexture2 picture; with
// both textures current neither is shown and *neither tells it.
int setQePicture(QeTexture *texture, bool *neither) {
    qePFsetLeafTextureMatrix(texture);
    if (int status = qePFsetQeTextureMovie(texture); status == 0 || status == -5) return status;
    auto *r = static_cast<VpTexture2 *>(qePFelementRecord(kTexture2Element));
    if (!r) return qePFsetQeTransparentTexture(texture);
    // Which of the two to show cannot be told: the leaf stays untextured.
    if (qePFexistTransparentTexture2()) {
        *neither = true;
        qePFprintError2("qePFsetQeTexture", "Texture2 and TransparentTexture2 node is exist.");
        return 0;
    }
    texture->wrapS = r->wrapS;
    texture->wrapT = r->wrapT;
    texture->mask = nullptr;
    // Without a file named nothing is fetched. A file named is shown when it
    // can be had; the image given inline beside it is the leaf's picture
    // when it cannot (the renderer tells which once it reads the file). With
    // neither, a picture that cannot be had is reported there and leaves the
    // leaf untextured, not dropped.
    if (const char *name = firstName(r->filename); *name)
        texture->picture = qePFwwwLoadFile(name);
    texture->image = inlineImage(r);
    return 0;
}

} // namespace

int qePFsetQeTexture(QeTexture *texture) {
    if (int status = qePFsetLeafTextureCoordinate(&texture->uv); status != 0) return status;
    bool neither = false;
    const int status = setQePicture(texture, &neither);
    if (neither) qeGFclearMFVec2f(&texture->uv);
    return status;
}

int qePFsetQePicture(QeTexture *texture) {
    bool neither = false;
    return setQePicture(texture, &neither);
}
