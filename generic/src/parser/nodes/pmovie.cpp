// pmovie.cpp: the MovieTexture node module.
#include "pmovie.h"

#include "mwmvtx.h"
#include "pfmessage.h"
#include "pmwnode.h"
#include "pnode.h"
#include "qealloc.h"
#include "qetexture.h"
#include "texmovie.h"
#include "vrml.h"

#include <cstddef>

namespace {

constexpr int kMovieElement = 28;
// Sent for one case, a current MovieTexture whose url list is empty. The tests count messages by
// this number, so they change together.
constexpr int kMessageNoField = 224;
// Prefix of the messages from qePFsetQeMwMovieTexture. The allocation test searches the log for
// this exact text, so renaming it here breaks that test.
const char *const kLeafName = "qePFsetQeMwMovieTexture";

// Field lookup and qePFtableOf both read this table up to qePFfieldTableEnd, so the end row has to
// stay last. An exposed field needs one row only: set_loop and startTime_changed resolve to the
// loop and startTime rows.
const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfBool, qeGEfieldLoop, "loop"),
    qePFfieldRow(qePEkindExposedField, qeGEsfFloat, qeGEfieldSpeed, "speed"),
    qePFfieldRow(qePEkindExposedField, qeGEsfTime, qeGEfieldStartTime, "startTime"),
    qePFfieldRow(qePEkindExposedField, qeGEsfTime, qeGEfieldStopTime, "stopTime"),
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldUrl, "url"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldRepeatS, "repeatS"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldRepeatT, "repeatT"),
    qePFfieldRow(qePEkindEventOut, qeGEsfFloat, qeGEfieldDuration_changed, "duration_changed"),
    qePFfieldRow(qePEkindEventOut, qeGEsfBool, qeGEfieldIsActive, "isActive"),
    qePFfieldTableEnd,
};

// The eventOuts: their record, type and name, in the order they are made.
struct EventOut {
    VpSFEvent VpMovieTexture::*event; // its record
    uint32_t type;                    // data type
    const char *name;                 // event name
};
// initMovieTexture and clearMovieTexture both loop over this list, so an event added here is made
// and freed without touching either.
const EventOut kEvents[] = {
    {&VpMovieTexture::duration_changed, qeGEsfFloat, "duration_changed"},
    {&VpMovieTexture::isActive, qeGEsfBool, "isActive"},
};

constexpr std::size_t kWord = sizeof(uint32_t);
constexpr std::size_t kTime = sizeof(double);
// eventValues holds one word per eventOut: duration_changed at this offset and isActive one word
// further, so setting isActive to 1 shows up in eventValues[1].
constexpr std::size_t kValues = offsetof(VpMovieTexture, eventValues);
// The fields stored by value; an eventOut only keeps the word it was given.
const VpValueField kValueFields[] = {
    {qeGEfieldLoop, offsetof(VpMovieTexture, loop), kWord},
    {qeGEfieldSpeed, offsetof(VpMovieTexture, speed), sizeof(float)},
    {qeGEfieldStartTime, offsetof(VpMovieTexture, startTime), kTime},
    {qeGEfieldStopTime, offsetof(VpMovieTexture, stopTime), kTime},
    {qeGEfieldRepeatS, offsetof(VpMovieTexture, repeatS), kWord},
    {qeGEfieldRepeatT, offsetof(VpMovieTexture, repeatT), kWord},
    {qeGEfieldDuration_changed, kValues, kWord},
    {qeGEfieldIsActive, kValues + kWord, kWord},
};

// Releases what the record owns but not the record itself, so a failed init and the delete
// function can share it.
void clearMovieTexture(VpMovieTexture *r) {
    qePFfreeMFIS(&r->isList);
    for (const EventOut &e : kEvents)
        qePFfreeSFEvent(&(r->*e.event));
    qeGFclearMFString(&r->url);
}

// Sets only the defaults that are not zero, plus loop. startTime, stopTime, url and isList are
// left as they come, so the record has to arrive zeroed.
int initMovieTexture(VpMovieTexture *r) {
    r->loop = 0;
    r->speed = 1.0f;
    r->repeatS = 1;
    r->repeatT = 1;
    for (const EventOut &e : kEvents) {
        // If the second event fails, the first already exists; clearing the whole record releases
        // it before -5 is returned.
        if (qePFsetSFEvent(&(r->*e.event), e.type, e.name, 0) != 0) {
            clearMovieTexture(r);
            return -5;
        }
    }
    return 0;
}

void *qePFnewMovieTexture() {
    return qePFnewModuleRecord<VpMovieTexture, initMovieTexture>("qePFnewMovieTexture",
                                                                 "VpMovieTexture");
}

void qePFdeleteMovieTexture(void *record) {
    auto *r = static_cast<VpMovieTexture *>(record);
    if (!r) return;
    clearMovieTexture(r);
    qeFree(r);
}

int qePFsetFieldMovieTexture(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpMovieTexture *>(node->vpRecord);
    if (!r) return -1;
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    // A url without a value skips this branch and reaches the value table, which has no row for
    // url.
    if (field->fieldId == qeGEfieldUrl && field->value) {
        qeGFclearMFString(&r->url);
        // Copies the list head, not the strings: the record now holds the same entries and
        // clearMovieTexture releases them, so the caller must not free them as well.
        r->url = *static_cast<QeMFString *>(field->value);
        return 0;
    }
    return qePFstoreValueField(kValueFields, r, field);
}

int qePFtrvMovieTexture(VpNodeList *node) {
    return qePFtrvProperty(node, VpPropertyTrv{kMovieElement, "qePFtrvMovieTexture", "texture"});
}

// The parse record of an element: its own, else its DEF node's for a USE.
const VpMovieTexture *parseRecordOf(const VpNodeList *element) {
    if (element->vpRecord) return static_cast<const VpMovieTexture *>(element->vpRecord);
    if (element->kind == qePEnodeUSE && element->defNode)
        return static_cast<const VpMovieTexture *>(element->defNode->vpRecord);
    return nullptr;
}

} // namespace

const VpNodeClass qePFnodeClassMovieTexture = {
    qePFnewMovieTexture,
    qePFdeleteMovieTexture,
    qePFsetFieldMovieTexture,
    qePFsearchTable<kTable>,
    qePFtrvMovieTexture,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kTable>,
};

int qePFattachMovieTextureToShape(QeObj *obj) {
    return qePFattachCurrentQeMwNode(obj, qeGEvrmlMovieTexture, "qePFattachMovieTextureToShape");
}

int qePFsetNewQeMwMovieTexture(QeMwMovieTexture **out) {
    VpNodeList *element = qePFgetCurrentElementOfType(qeGEvrmlMovieTexture);
    *out = element ? static_cast<QeMwMovieTexture *>(element->mwNode) : nullptr;
    return 0;
}

int qePFsetQeMwMovieTexture(QeTexture *texture) {
    VpNodeList *element = qePFgetCurrentElementOfType(qeGEvrmlMovieTexture);
    if (!element) return -1;
    // The parse record is needed only for the url check. A USE reads it from its DEF node, while
    // mwNode below comes from the USE element itself, so each use links to its own record.
    const VpMovieTexture *r = parseRecordOf(element);
    if (!r) return -1;
    if (r->url.count < 1) {
        qePFprintVerboseMessage(kLeafName, kMessageNoField,
                                static_cast<unsigned long>(element->line), "", "MovieTexture");
        return -1;
    }
    auto *record = static_cast<QeMwMovieTexture *>(element->mwNode);
    if (!record) return -1;
    QeTextureMovie *movie = qeNewTextureMovie();
    if (!movie) {
        // Nothing is linked yet: the record stays whole in its world's list.
        qePFprintError(kLeafName, "cannot allocate memory for QeTextureMovie.");
        return -5;
    }
    // A texture part holds one movie, so an earlier one is deleted before its pointer is
    // overwritten.
    if (texture->movie) qeDeleteTextureMovie(texture->movie);
    texture->movie = movie;
    movie->texture = texture;
    movie->movieTexture = record;
    // Only the first leaf is remembered. For a Cone with two leaves, the second call finds both
    // pointers set and leaves them on the first leaf's movie and texture.
    if (!record->movie) record->movie = movie;
    if (!record->texture) record->texture = texture;
    if (!texture->picture && record->url.count >= 1 && record->url.entries)
        texture->picture = record->url.entries[0];
    // The values come from the world's record, not from the parse record checked above; the
    // dialect is taken from the element separately.
    qeGFsetTextureMovieValues(movie, record);
    movie->dialect = static_cast<int32_t>(element->dialect);
    return 0;
}
