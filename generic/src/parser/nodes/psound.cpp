// psound.cpp: the Sound and AudioClip node modules.
#include "psound.h"

#include "mwaucl.h"
#include "mwsund.h"
#include "pfmessage.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pmovie.h"
#include "pmwnode.h"
#include "pnode.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <cstddef>

namespace {

// Turns Sound nodes into objects with a sound leaf and AudioClip nodes into a current element of
// the traversal state. The node class tables at the end collect the functions that make, fill,
// traverse and free each record. While a Sound is traversed, qePFtrvSound opens a frame,
// trvInFrame runs the source inside it, and qePFnewLeafSound then takes whichever clip or movie is
// current. That order carries the link between the two nodes, since qePFnewLeafSound never looks
// at the source member itself.
constexpr const char *kTrv = "qePFtrvSound";
constexpr const char *kLeaf = "qePFnewLeafSound";
constexpr int kAudioClipElement = 30;

constexpr auto row = qePFfieldRow;
constexpr QePFfieldKind kEx = qePEkindExposedField;

// ---- Sound ----

const VpFieldTable kSoundTable[] = {
    row(kEx, qeGEsfVec3f, qeGEfieldDirection, "direction"),
    row(kEx, qeGEsfFloat, qeGEfieldIntensity, "intensity"),
    row(kEx, qeGEsfVec3f, qeGEfieldLocation, "location"),
    row(kEx, qeGEsfFloat, qeGEfieldMaxBack, "maxBack"),
    row(kEx, qeGEsfFloat, qeGEfieldMaxFront, "maxFront"),
    row(kEx, qeGEsfFloat, qeGEfieldMinBack, "minBack"),
    row(kEx, qeGEsfFloat, qeGEfieldMinFront, "minFront"),
    row(kEx, qeGEsfFloat, qeGEfieldPriority, "priority"),
    row(kEx, qeGEsfNode, qeGEfieldSource, "source"),
    row(qePEkindField, qeGEsfBool, qeGEfieldSpatialize, "spatialize"),
    qePFfieldTableEnd,
};

// Values are stored by offset and size, so each row must follow its member's type in VpSound. The
// source is left out because it is a node and goes through sourceMember.
const VpValueField kSoundValues[] = {
    {qeGEfieldDirection, offsetof(VpSound, direction), sizeof(QeSFVec3f)},
    {qeGEfieldIntensity, offsetof(VpSound, intensity), sizeof(float)},
    {qeGEfieldLocation, offsetof(VpSound, location), sizeof(QeSFVec3f)},
    {qeGEfieldMaxBack, offsetof(VpSound, maxBack), sizeof(float)},
    {qeGEfieldMaxFront, offsetof(VpSound, maxFront), sizeof(float)},
    {qeGEfieldMinBack, offsetof(VpSound, minBack), sizeof(float)},
    {qeGEfieldMinFront, offsetof(VpSound, minFront), sizeof(float)},
    {qeGEfieldPriority, offsetof(VpSound, priority), sizeof(float)},
    {qeGEfieldSpatialize, offsetof(VpSound, spatialize), sizeof(QeSFBool)},
};

// Sets only the defaults that are not zero; location, priority and the source stay as the new
// record has them. It cannot fail, but returns a status like initAudioClip because both serve as
// the init argument of qePFnewModuleRecord.
int initSound(VpSound *r) {
    r->direction = QeSFVec3f{0, 0, 1};
    r->intensity = 1.0f;
    r->maxBack = r->maxFront = 10.0f;
    r->minFront = r->minBack = 1.0f;
    r->spatialize = 1;
    return 0;
}

void clearSound(VpSound *r) {
    qePFfreeMFIS(&r->isList);
    qePFfreeSFNode(&r->source);
}

void *qePFnewSound() {
    return qePFnewModuleRecord<VpSound, initSound>("qePFnewSound", "VpSound");
}

void qePFdeleteSound(void *record) {
    qePFdeleteModuleRecord<VpSound, clearSound>(record);
}

// Maps a field id to the member holding a node, null for any other id. The set-field and IS
// helpers both take it as a template argument, so the two agree on which field is a node.
VpSFNode *sourceMember(VpSound *r, uint32_t id) {
    return id == qeGEfieldSource ? &r->source : nullptr;
}

int qePFsetFieldSound(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpSound *>(node->vpRecord);
    if (!r) return -1;
    if (field->fieldId == qeGEfieldIS || field->fieldId == qeGEfieldSource)
        return qePFsetSFNodeField<VpSound, sourceMember>(node, field);
    return qePFstoreValueField(kSoundValues, r, field);
}

// The Sound record with the Sound's values and the current source's record,
// in the world's Sound list once the Sound has its object.
int qePFnewLeafSound(VpNodeList *node) {
    // Values come from the resolved node, while the object and leafChain below belong to the node
    // passed in. Without a record no leaf is made, and that counts as success.
    const auto *r = static_cast<const VpSound *>(qePFresolveNode(node)->vpRecord);
    if (!r) return 0;
    QeMwSound *sound = qeGFnewQeMwSound();
    if (!sound) {
        qePFprintError(kLeaf, "cannot allocate memory for QeMwSound.");
        return -5;
    }
    qePFsetNewQeMwAudioClip(&sound->audioClip);
    qePFsetNewQeMwMovieTexture(&sound->movieTexture);
    QeSoundFields &f = sound->fields;
    f.intensity = r->intensity;
    f.priority = r->priority;
    f.minFront = r->minFront;
    f.maxFront = r->maxFront;
    f.minBack = r->minBack;
    f.maxBack = r->maxBack;
    f.spatialize = static_cast<int32_t>(r->spatialize);
    f.direction = r->direction;
    f.location = r->location;
    // The record is listed before it is hung on the node. If the list refuses it, it is deleted
    // here and leafChain is not set to it, so the node never points at the freed record.
    if (node->qeObj && qeGFaddMwSound(node->qeObj->node.world, sound) != 0) {
        qePFprintError(kLeaf, "cannot added QeMwSound at World.");
        qeGFdeleteQeMwSound(sound);
        return -1;
    }
    node->leafChain = sound;
    return 0;
}

// A Sound whose record could not be made has no sound to set up; a movie
// source still joins the object.
int qePFtrvRestSound(VpNodeList *node) {
    QeObj *obj = node->qeObj;
    if (!obj) return 0;
    if (obj->leaf && obj->leaf->type == QE_LEAF_SOUND)
        qeGFsetupMwSoundLeaf(static_cast<QeMwSound *>(obj->leaf));
    const int status = qePFattachMovieTextureToShape(obj);
    if (status != 0) qePFprintError("qePFtrvRestSound", "Can not attach MovieTexture to Shape.");
    return status;
}

// The steps inside the Sound's frame: the source, the record, the rest.
int trvInFrame(VpNodeList *node, VpSound *r) {
    // The source goes first because its traverse makes the clip or movie current for the leaf. Its
    // failure ends the Sound, whereas a failed leaf or appearance is only logged and the traverse
    // goes on.
    if (r && qePFholdsNode(r->source))
        if (int status = qePFtrvStackingSFNodeMW(node, &r->source); status != 0) return status;
    if (qePFnewLeaf(node) != 0) qePFprintError(kTrv, "qePFnewQeLeaf( ) failed.");
    if (qePFsetQeDazuAppearance(node) != 0)
        qePFprintError("\"qePFtrvSound\"", "%s( ) failed.", "qePFsetQeDazuAppearance");
    qePFsetQeObjMatrix(node);
    if (node->leafChain) qePFaddQeLeaf(node);
    return qePFtrvRestMW(node);
}

// The frame closes on every way out, so the source is gone from the state
// once the Sound is built; a failure inside it deletes the object again.
int qePFtrvSound(VpNodeList *node) {
    auto *r = static_cast<VpSound *>(node->vpRecord);
    // Resolved before the frame opens, so a source supplied through IS is in r->source when
    // trvInFrame tests it.
    if (r) qePFsetSFNodeISValues<VpSound, sourceMember>(r, kSoundTable);
    if (int status = qePFnewQeObj(node); status != 0) return status;
    int status = qePFpushStackVpElement(0);
    if (status == 0) {
        status = trvInFrame(node, r);
        // Popped whether or not trvInFrame succeeded, but not after a failed push. The first
        // failure is the one reported: a pop error shows only when the inside returned 0.
        const int popped = qePFpopStackVpElement();
        if (status == 0) status = popped;
    }
    if (status != 0) {
        qePFdeleteQeObj(kTrv, node);
        return status;
    }
    qePFupdateBoundingCube(node);
    qePFskipSubtree(node);
    return 0;
}

// ---- AudioClip ----

const VpFieldTable kClipTable[] = {
    row(kEx, qeGEsfString, qeGEfieldDescription, "description"),
    row(kEx, qeGEsfBool, qeGEfieldLoop, "loop"),
    row(kEx, qeGEsfFloat, qeGEfieldPitch, "pitch"),
    row(kEx, qeGEsfTime, qeGEfieldStartTime, "startTime"),
    row(kEx, qeGEsfTime, qeGEfieldStopTime, "stopTime"),
    row(kEx, qeGEmfString, qeGEfieldUrl, "url"),
    row(qePEkindEventOut, qeGEsfTime, qeGEfieldDuration_changed, "duration_changed"),
    row(qePEkindEventOut, qeGEsfBool, qeGEfieldIsActive, "isActive"),
    qePFfieldTableEnd,
};

// The eventOuts: their record, type and name, in the order they are made.
struct EventOut {
    VpSFEvent VpAudioClip::*event; // its record
    uint32_t type;                 // data type
    const char *name;              // event name
};
const EventOut kEvents[] = {
    {&VpAudioClip::duration_changed, qeGEsfTime, "duration_changed"},
    {&VpAudioClip::isActive, qeGEsfBool, "isActive"},
};

constexpr std::size_t kWord = sizeof(uint32_t);
// Byte offset of the first value word: duration_changed uses it and isActive the word 4 bytes
// further, matching the order of eventValues in VpAudioClip.
constexpr std::size_t kEventValues = offsetof(VpAudioClip, eventValues);
// The fields stored by value; an eventOut only keeps the word it was given.
const VpValueField kClipValues[] = {
    {qeGEfieldLoop, offsetof(VpAudioClip, loop), sizeof(QeSFBool)},
    {qeGEfieldPitch, offsetof(VpAudioClip, pitch), sizeof(float)},
    {qeGEfieldStartTime, offsetof(VpAudioClip, startTime), sizeof(QeSFTime)},
    {qeGEfieldStopTime, offsetof(VpAudioClip, stopTime), sizeof(QeSFTime)},
    {qeGEfieldDuration_changed, kEventValues, kWord},
    {qeGEfieldIsActive, kEventValues + kWord, kWord},
};

// Also runs on a half-made record from initAudioClip, so some events may not have been made yet.
// Nulling description keeps a second clear from freeing the string twice.
void clearAudioClip(VpAudioClip *r) {
    qePFfreeMFIS(&r->isList);
    for (const EventOut &e : kEvents)
        qePFfreeSFEvent(&(r->*e.event));
    qeGFclearMFString(&r->url);
    qeFree(r->description);
    r->description = nullptr;
}

// The defaults, then the events; what was made goes again on failure.
int initAudioClip(VpAudioClip *r) {
    r->pitch = 1.0f;
    for (const EventOut &e : kEvents) {
        // If isActive fails, duration_changed already exists and clearAudioClip releases it.
        if (qePFsetSFEvent(&(r->*e.event), e.type, e.name, 0) != 0) {
            clearAudioClip(r);
            return -5;
        }
    }
    return 0;
}

void *qePFnewAudioClip() {
    return qePFnewModuleRecord<VpAudioClip, initAudioClip>("qePFnewAudioClip", "VpAudioClip");
}

void qePFdeleteAudioClip(void *record) {
    qePFdeleteModuleRecord<VpAudioClip, clearAudioClip>(record);
}

int qePFsetFieldAudioClip(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpAudioClip *>(node->vpRecord);
    if (!r) return -1;
    switch (field->fieldId) {
    case qeGEfieldIS:
        return qePFaddMFIS(&r->isList, field);
    case qeGEfieldDescription:
        // The record takes over the field's string, which clearAudioClip later frees, so the old
        // one must go first or a repeated field would leak it. A null value simply leaves no
        // description.
        qeFree(r->description);
        r->description = static_cast<char *>(field->value);
        return 0;
    case qeGEfieldUrl:
        // Tested before the old list is cleared, so a missing value leaves the url as it was. The
        // struct copy below then takes over the entries.
        if (!field->value) return -1;
        qeGFclearMFString(&r->url);
        r->url = *static_cast<QeMFString *>(field->value);
        return 0;
    default:
        return qePFstoreValueField(kClipValues, r, field);
    }
}

// The world's AudioClip record (VRML 2.0) as the current AudioClip element.
int qePFtrvAudioClip(VpNodeList *node) {
    return qePFtrvProperty(node, VpPropertyTrv{kAudioClipElement, "qePFtrvAudioClip", nullptr});
}

} // namespace

const VpNodeClass qePFnodeClassSound = {
    qePFnewSound,
    qePFdeleteSound,
    qePFsetFieldSound,
    qePFsearchTable<kSoundTable>,
    qePFtrvSound,
    qePFnewLeafSound,
    nullptr,
    qePFtrvRestSound,
    qePFtableOf<kSoundTable>,
};

// The leaf and rest slots are null because an AudioClip makes no object. Entries are positional
// and must keep the order of VpNodeClass.
const VpNodeClass qePFnodeClassAudioClip = {
    qePFnewAudioClip,
    qePFdeleteAudioClip,
    qePFsetFieldAudioClip,
    qePFsearchTable<kClipTable>,
    qePFtrvAudioClip,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kClipTable>,
};

int qePFsetNewQeMwAudioClip(QeMwAudioClip **out) {
    VpNodeList *element = qePFgetCurrentElementOfType(qeGEvrmlAudioClip);
    *out = element ? static_cast<QeMwAudioClip *>(element->mwNode) : nullptr;
    return 0;
}
