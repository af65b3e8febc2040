// pbackground.cpp: the Background node module.
#include "pbackground.h"

#include "mwworldrec.h"
#include "nodename.h"
#include "pftrav.h"
#include "pfunnode.h"
#include "pfurl.h"
#include "pfutil.h"
#include "pnode.h"
#include "qealloc.h"
#include "vrml.h"
#include "world.h"

#include <cstddef>
#include <cstring>

namespace {

// Moves the first VRML 2.0 Background of a world into that world's single background record. Field
// values are taken over into a VpBackground while reading; the traverse then passes the colour and
// angle arrays on and enters the picture URLs in the cache. The statics imageFlag and defaultSky
// are shared between the traverse and the public functions at the end. qePFsetDefaultBackground
// resets both and clears the world's record, so it has to run before the nodes are traversed.
constexpr const char *kName = "qePFtrvBackground";
constexpr int kImageTypeWord = 0; // background image type (Info, Dazu_WorldInfo)
constexpr int kFileWord = 1;      // the file the Background came from
constexpr int kCountWord = 3;     // Background nodes taken into the record

// At 1, takeBackground carries the image type word over its reset of the record; with another
// value the word falls back to its initial state. It is one variable for the process, not one per
// world.
int imageFlag = 0;  // the file set the background image type
// Set by qePFsetDefaultBackground, and cleared by the first Background taken or by
// qePFtakeDefaultSky, whichever comes first.
int defaultSky = 0; // the world's sky is the default one no node or keyword has set yet

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfFloat, qeGEfieldGroundAngle, "groundAngle"),
    qePFfieldRow(qePEkindExposedField, qeGEmfColor, qeGEfieldGroundColor, "groundColor"),
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldBackUrl, "backUrl"),
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldBottomUrl, "bottomUrl"),
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldFrontUrl, "frontUrl"),
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldLeftUrl, "leftUrl"),
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldRightUrl, "rightUrl"),
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldTopUrl, "topUrl"),
    qePFfieldRow(qePEkindExposedField, qeGEmfFloat, qeGEfieldSkyAngle, "skyAngle"),
    qePFfieldRow(qePEkindExposedField, qeGEmfColor, qeGEfieldSkyColor, "skyColor"),
    qePFfieldRow(qePEkindEventIn, qeGEsfBool, qeGEfieldSet_bind, "set_bind"),
    qePFfieldRow(qePEkindEventOut, qeGEsfBool, qeGEfieldIsBound, "isBound"),
    qePFfieldTableEnd,
};

// The URL lists in the order the world record keeps them.
struct UrlField {
    // Pairs each field id with its member in both records, so that clearing, setting and filling
    // can loop over one table.
    uint32_t id;                     // field id
    QeMFString VpBackground::*parse; // in the parse record
    MFUrlHash QeBackground::*world;  // in the world's record
};
// A URL field needs a row here as well as in kTable; without one its values would be refused with
// -1 and never cleared or passed on.
const UrlField kUrls[] = {
    {qeGEfieldRightUrl, &VpBackground::rightUrl, &QeBackground::rightUrl},
    {qeGEfieldLeftUrl, &VpBackground::leftUrl, &QeBackground::leftUrl},
    {qeGEfieldTopUrl, &VpBackground::topUrl, &QeBackground::topUrl},
    {qeGEfieldBottomUrl, &VpBackground::bottomUrl, &QeBackground::bottomUrl},
    {qeGEfieldBackUrl, &VpBackground::backUrl, &QeBackground::backUrl},
    {qeGEfieldFrontUrl, &VpBackground::frontUrl, &QeBackground::frontUrl},
};

// Also runs on a record whose init stopped halfway and on one whose arrays have passed to the
// world, so it has to cope with empty members.
void clearBackground(VpBackground *r) {
    qePFfreeMFIS(&r->isList);
    qePFfreeSFEvent(&r->setBind);
    qePFfreeSFEvent(&r->isBound);
    qeGFclearMFFloat(&r->groundAngle);
    qeGFclearMFColor(&r->groundColor);
    for (const UrlField &u : kUrls)
        qeGFclearMFString(&(r->*u.parse));
    qeGFclearMFFloat(&r->skyAngle);
    qeGFclearMFColor(&r->skyColor);
}

// One sky colour 0 0 0: the default sky.
int setBlackSky(QeMFColor *sky) {
    if (qeGFinitMFColor(sky, 1) != 0) return -5;
    sky->values[0] = QeSFColor{0, 0, 0};
    return 0;
}

int initBackground(VpBackground *r) {
    // The chain stops at the first failure, and the clear below then releases what the earlier
    // steps made. The result is -5 whatever the failing step returned.
    if (setBlackSky(&r->skyColor) == 0 &&
        qePFsetSFEvent(&r->setBind, qeGEsfBool, "set_bind", 0) == 0 &&
        qePFsetSFEvent(&r->isBound, qeGEsfBool, "isBound", 0) == 0)
        return 0;
    clearBackground(r);
    return -5;
}

void *qePFnewBackground() {
    return qePFnewModuleRecord<VpBackground, initBackground>("qePFnewBackground", "VpBackground");
}

void qePFdeleteBackground(void *record) {
    qePFdeleteModuleRecord<VpBackground, clearBackground>(record);
}

// MF values are taken over: the old one goes, the read one stays.
template <class MF, void (*Clear)(MF *)> void takeOver(MF *dst, void *value) {
    // The old array must be freed before the assignment overwrites its pointer. Only the struct is
    // copied, so the array now belongs to the record, and a field given twice keeps its last
    // value.
    Clear(dst);
    *dst = *static_cast<MF *>(value);
}

int qePFsetFieldBackground(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpBackground *>(node->vpRecord);
    if (!r) return -1;
    // Handled before the null test, so an IS mapping is accepted whatever field->value holds.
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    void *v = field->value;
    if (!v) return -1;
    switch (field->fieldId) {
    case qeGEfieldGroundAngle:
        takeOver<QeMFFloat, qeGFclearMFFloat>(&r->groundAngle, v);
        return 0;
    case qeGEfieldSkyAngle:
        takeOver<QeMFFloat, qeGFclearMFFloat>(&r->skyAngle, v);
        return 0;
    case qeGEfieldGroundColor:
        takeOver<QeMFColor, qeGFclearMFColor>(&r->groundColor, v);
        return 0;
    case qeGEfieldSkyColor:
        takeOver<QeMFColor, qeGFclearMFColor>(&r->skyColor, v);
        return 0;
    case qeGEfieldSet_bind:
    case qeGEfieldIsBound:
        return 0; // events act at run time, not here
    default:
        break;
    }
    for (const UrlField &u : kUrls)
        if (u.id == field->fieldId) {
            takeOver<QeMFString, qeGFclearMFString>(&(r->*u.parse), v);
            return 0;
        }
    return -1;
}

// The arrays pass to the world record; the parse record's count as empty.
template <class MF> void pass(MF *to, MF *from) {
    *to = *from;
    *from = MF{};
}

// Each URL entered in the URL cache; one that cannot be is reported and
// skipped, so the colours and the other pictures still count.
int fillUrls(QeBackground *b, VpBackground *r) {
    for (const UrlField &u : kUrls) {
        const QeMFString &urls = r->*u.parse;
        const int32_t count = qePFurlAlternatives(kName, urls.count);
        for (int32_t i = 0; i < count; ++i) {
            // A null entry counts as an empty URL, so that both the loader and the message get a
            // string.
            const char *url = urls.values[i] ? urls.values[i] : "";
            QeUrlHash *entry = qePFwwwLoadFile(url);
            if (!entry) {
                qePFprintError(kName, "fail to load '%s' file.", url);
                continue;
            }
            // Unlike a URL that cannot be loaded, a failure to extend the list ends the traverse
            // with its status.
            if (int status = qeGFaddMFUrlHash(&(b->*u.world), entry); status != 0) return status;
        }
    }
    return 0;
}

int takeBackground(VpNodeList *node, QeWorld *world, VpBackground *r) {
    QeBackground *b = &world->background;
    // Saved first because the clear and init that follow reset the whole record, this word
    // included.
    int32_t imageType = b->bgWord[kImageTypeWord];
    if (int status = qeGFclearQeBackground(b); status != 0) return status;
    if (int status = qeGFinitQeBackground(b); status != 0) return status;
    if (imageFlag == 1) b->bgWord[kImageTypeWord] = imageType;
    // Moved rather than copied: the parse record is left with empty arrays, so deleting it later
    // cannot free what the world now holds.
    pass(&b->groundColor, &r->groundColor);
    pass(&b->groundAngle, &r->groundAngle);
    pass(&b->skyColor, &r->skyColor);
    pass(&b->skyAngle, &r->skyAngle);
    if (int status = fillUrls(b, r); status != 0) return status;
    QeNode *head = &b->base.node;
    // The DEF name has to be in place before the registration below, which is given only the node
    // head.
    if (int status = qePFstrdupDEF(&head->comment[1], node->defName); status != 0) {
        qePFprintError(kName, "cannot allocate memory for DEF name.");
        return status;
    }
    // A status of -1 is tolerated and the Background is still taken; other failures end the
    // traverse.
    if (int status = qeGFregisterNodeName(head); status != 0 && status != -1) return status;
    head->world = world;
    head->versionType = node->dialect;
    b->bgWord[kFileWord] = 0;
    qePFsetNodeSource(b, qeGEvrmlBackground, node->line, qePFgetQeUrlHash());
    if (int status = qePFaddMappingForProto(head, node); status != 0) {
        qePFprintError(kName, "qePFaddMappingForProto( ) failed.");
        return status;
    }
    // Counted only after all the steps that can fail, so a Background that failed is not counted
    // as taken.
    ++b->bgWord[kCountWord];
    defaultSky = 0;
    // Points into the world itself, not at a separate allocation, so it is valid only as long as
    // the world and must not be freed through the node.
    node->mwNode = b;
    return 0;
}

int qePFtrvBackground(VpNodeList *node) {
    QeWorld *world = qePFgetCurrentQeWorld();
    auto *r = static_cast<VpBackground *>(node->vpRecord);
    if (!world) return -1;
    // The first Background wins: once the count is 1, later ones are skipped with their subtrees
    // and still return 0. A node without a record or of another dialect is passed over the same
    // way.
    if (r && node->dialect == qePEversion20 && world->background.bgWord[kCountWord] < 1)
        if (int status = takeBackground(node, world, r); status != 0) return status;
    qePFskipSubtree(node);
    return 0;
}

} // namespace

const VpNodeClass qePFnodeClassBackground = {
    qePFnewBackground,
    qePFdeleteBackground,
    qePFsetFieldBackground,
    qePFsearchTable<kTable>,
    qePFtrvBackground,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kTable>,
};

int qePFsetDefaultBackground(QeWorld *world) {
    // Both flags are reset before the null test, so state from an earlier file is dropped even
    // when there is no world.
    imageFlag = 0;
    defaultSky = 0;
    if (!world) return -1;
    QeBackground *b = &world->background;
    qeGFclearQeBackground(b);
    qeGFinitQeBackground(b);
    // A VRML 1.0 file keeps the freshly initialised record: no black sky is added and defaultSky
    // stays 0.
    if (qePFgetVRMLVersionType(nullptr) == qePEversion10) return 0;
    if (setBlackSky(&b->skyColor) != 0) {
        qePFprintError("qePFsetDefaultBackground", "cannot allocate memory for skyColor.");
        return -1;
    }
    b->base.node.versionType = qePEversion20;
    // Set last, so the flag is 1 only when the black sky really was stored.
    defaultSky = 1;
    return 0;
}

// Only the value 1 has an effect in takeBackground. Call it after qePFsetDefaultBackground, which
// would reset it.
void qePFsetBackgroundImageFlag(int value) {
    imageFlag = value;
}

// Gives direct access to the word in the world's record; world must not be null. A type written
// through it survives a later Background only if the image flag is 1.
int32_t *qePFbackgroundImageType(QeWorld *world) {
    return &world->background.bgWord[kImageTypeWord];
}

// Reading also clears: after a default sky was set, the first call returns 1 and the next 0, so
// only one caller gets to treat the sky as replaceable.
int qePFtakeDefaultSky() {
    const int was = defaultSky;
    defaultSky = 0;
    return was;
}
