// pinfo.cpp: the Info node module and the world keywords.
#include "pinfo.h"

#include "funmf.h"
#include "lhaseam.h"
#include "pbackground.h"
#include "pfkin.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "pfurl.h"
#include "pfutil.h"
#include "pnavinfo.h"
#include "pnode.h"
#include "qealloc.h"
#include "urlhash.h"
#include "vrml.h"
#include "world.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr const char *kKinName = "Zodevozuzu"; // the DEF name of a body file's Info

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindField10, qeGEsfString, qeGEfieldString, "string"),
    qePFfieldTableEnd,
};

// ---- reading values ----

bool isEmpty(const char *s) {
    return !s || !*s;
}

// A number for a setting: a float that is neither NaN nor infinite (a "0x"
// text gives raw bits, which may be either). -1 with numbered message 127.
int readFinite(const char *text, float *value) {
    if (qePFatoiFloat(text, value) != 0) return -1;
    if (std::isfinite(*value)) return 0;
    *value = 0.0f;
    qePFprintNumberedMessage("qePFatoiFloat", 127, text ? text : "");
    return -1;
}

// A world's server address: the first non-empty one stays. -5 with the
// message when it cannot be copied.
int setOnce(char **slot, const char *s, const char *function, const char *what) {
    if (isEmpty(s) || *slot) return 0;
    *slot = qeStrdup(s);
    if (*slot) return 0;
    qePFprintError(function, "%s", what);
    return -5;
}

// ---- the keyword handlers: (string, world) -> status ----

int trvArchive(const char *s, QeWorld *w) {
    return isEmpty(s) ? 0 : qePFaddArchive(w, s);
}

int trvArmLength(const char *s, QeWorld *w) {
    int32_t &armLength = w->dazuWorldInfo.armLength;
    if (isEmpty(s) || armLength != -1) return 0;
    float length = 0.0f;
    if (readFinite(s, &length) != 0) return -1;
    if (length >= 0.0f) armLength = qePFarmLengthSquared(length);
    return 0;
}

// Up to three components, each cut at a blank or tab; the first that does
// not read stops the reading, and it and the ones after it count as 0.
int readColor(const char *s, QeSFColor *color) {
    float c[3] = {0, 0, 0};
    int status = 0;
    const char *p = s;
    for (int i = 0; i < 3 && status == 0; ++i) {
        char token[64];
        p = qePFgetToken(token, qePFskipSpace(p), " \t", sizeof token);
        status = readFinite(token, &c[i]);
    }
    *color = QeSFColor{c[0], c[1], c[2]};
    return status;
}

// The sky colour while the file has set none: no sky yet (VRML 1.0), or the
// default sky a VRML 2.0 world starts with.
int trvBackgroundColor(const char *s, QeWorld *w) {
    if (isEmpty(s)) return 0;
    QeSFColor color{};
    const int status = readColor(s, &color);
    QeMFColor &sky = w->background.skyColor;
    if (sky.count > 0 && !qePFtakeDefaultSky()) return status;
    qeGFclearMFColor(&sky);
    if (qeGFinitMFColor(&sky, 1) != 0) {
        qePFprintError("trvBackgroundColor", "cannot allocate memory for skyColor in QeMFColor.");
        return -5;
    }
    sky.values[0] = color;
    return status;
}

int trvBackgroundImage(const char *s, QeWorld *w) {
    MFUrlHash &front = w->background.frontUrl;
    if (isEmpty(s) || front.count > 0) return 0;
    QeUrlHash *entry = qePFwwwLoadFile(s);
    if (!entry) return -1;
    return qeGFaddMFUrlHash(&front, entry);
}

int trvBackgroundImageType(const char *s, QeWorld *w) {
    int32_t *type = qePFbackgroundImageType(w);
    if (isEmpty(s) || *type != 0) return 0;
    int32_t value = 0;
    if (qePFatoiInt32(s, &value) != 0) return -1;
    *type = value;
    qePFsetBackgroundImageFlag(1); // a later Background keeps this type
    return 0;
}

int trvGravity(const char *s, QeWorld *w) {
    if (isEmpty(s)) return 0;
    w->walkFlag = std::strcmp(s, "on") == 0 ? 1 : 0;
    qePFsetGravityGiven(1);
    return 0;
}

int trvWorldLocationServer(const char *s, QeWorld *w) {
    return setOnce(&w->dazuWorldInfo.tzDranelWLS, s, "trvWorldLocationServer",
                   "Cannot allocate memory for WorldLocationServer.");
}

// The value of a string as the file writes it: the reader keeps every
// backslash, which in a VRML string only says that the character after it
// (a '"' or a '\\') is text.
std::string unescaped(const char *s) {
    std::string value = s ? s : "";
    qePFunescapeText(value.data());
    value.resize(std::strlen(value.c_str()));
    return value;
}

// The title is shown and kept in the bookmarks as the string's value.
int trvTitle(const char *s, QeWorld *w) {
    return setOnce(&w->title, unescaped(s).c_str(), "trvTitle",
                   "cannot allocate memory for Title.");
}

// The speed of the world being read, which need not be the one shown.
int trvViewerSpeed(const char *s, QeWorld *w) {
    if (isEmpty(s)) return 0;
    float speed = 0.0f;
    if (readFinite(s, &speed) != 0) return -1;
    if (speed < 0.0f) {
        qePFprintNumberedMessage("trvViewerSpeed", 127, s);
        return -1;
    }
    w->navigationSpeed = speed;
    return 0;
}

int trvQeServer(const char *s, QeWorld *w) {
    return setOnce(&w->dazuWorldInfo.tzDranel, s, "trvQeServer",
                   "cannot allocate memory for QeServer.");
}

int trvDazuAvatarRoom(const char *s, QeWorld *w) {
    w->dazuWorldInfo.avatarRoom = s && std::strcmp(s, "TRUE") == 0 ? 1 : 0;
    return 0;
}

struct Keyword {
    char name[24];                             // the DEF name or info key
    int (*handler)(const char *s, QeWorld *w); // its setting; null: none
};
const Keyword kKeywords[] = {
    {"Zodevozuzu", nullptr}, // acts while the file is read (setField)
    {"Archive", trvArchive},
    {"ArmLength", trvArmLength},
    {"BackgroundColor", trvBackgroundColor},
    {"BackgroundImage", trvBackgroundImage},
    {"BackgroundTexture", trvBackgroundImage},
    {"BackgroundImageType", trvBackgroundImageType},
    {"BackgroundTextureType", trvBackgroundImageType},
    {"Gravity", trvGravity},
    {"WorldLocationServer", trvWorldLocationServer},
    {"Title", trvTitle},
    {"ViewerSpeed", trvViewerSpeed},
    {"QeServer", trvQeServer},
    {"TZDranel", trvQeServer},
    {"TZDranelWLS", trvWorldLocationServer},
    {"DazuAvatarRoom", trvDazuAvatarRoom},
};

// ---- the node class ----

void *qePFnewInfo() {
    const VpNodeList *node = qePFgetCurrentVpNodeList();
    if (qePFgetKinFlag() == 0 && node && node->defName && std::strcmp(node->defName, kKinName) == 0)
        qePFsetKinFlag(1);
    auto *r = qeNew<VpInfo>();
    if (!r) qePFprintError("qePFnewInfo", "cannot allocate memory for %s.", "VpInfo");
    return r;
}

void qePFdeleteInfo(void *record) {
    auto *r = static_cast<VpInfo *>(record);
    if (!r) return;
    qeFree(r->string);
    qeFree(r);
}

// The string of a body file's Info names the body: the parse ends with -11
// and the reader loads the body instead of the world.
int qePFsetInfo(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpInfo *>(node->vpRecord);
    if (!r || field->fieldId != qeGEfieldString) return -1;
    auto *text = static_cast<char *>(field->value);
    if (qePFgetKinFlag() != 1) {
        qeFree(r->string);
        r->string = text;
        return 0;
    }
    // On failure the reader frees the text; on -11 it is the node's to free.
    if (int status = qePFsetKinFile(text ? text : ""); status != 0) {
        qePFsetKinFlag(0);
        qePFprintError("qePFsetInfo", "cannot allocate memory for kinemation filename.");
        return status;
    }
    qeFree(text);
    qePFsetKinFlag(2);
    return -11;
}

// A USE has no record of its own and sets nothing again.
int qePFtrvInfo(VpNodeList *node) {
    const auto *r = static_cast<const VpInfo *>(node->vpRecord);
    if (r && !isEmpty(node->defName))
        if (int status = qePFcallInfoHandler(node->defName, r->string, qePFgetCurrentQeWorld());
            status != 0)
            return status;
    qePFskipSubtree(node);
    return 0;
}

} // namespace

const VpNodeClass qePFnodeClassInfo = {
    qePFnewInfo, qePFdeleteInfo, qePFsetInfo, qePFsearchTable<kTable>, qePFtrvInfo,
    nullptr,     nullptr,        nullptr,     qePFtableOf<kTable>,
};

int qePFcallInfoHandler(const char *key, const char *value, QeWorld *world) {
    if (!key || !world) return 0;
    for (const Keyword &k : kKeywords) {
        if (std::strcmp(k.name, key) != 0) continue;
        if (!k.handler) return 0;
        const int status = k.handler(value, world);
        if (status == 0 || status == -5) return status;
        // A setting that cannot be used is only that setting lost.
        qePFprintError("callInfoHandler", "'%s' could not be set, so it ignored.", key);
        return 0;
    }
    return 0;
}

int32_t qePFarmLengthSquared(double length) {
    const double square = length * length;
    return square >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(square);
}

int qePFaddArchive(QeWorld *world, const char *url) {
    char *copy = qeStrdup(url);
    if (!copy) {
        qePFprintError("qePFaddArchive", "cannot allocate memory for archive.");
        return -5;
    }
    if (int status = qeGFaddMFString(&world->dazuWorldInfo.archive, copy); status != 0) {
        qeFree(copy);
        return status;
    }
    return qeExtractLha(url, qePFgetQeUrlHash());
}
