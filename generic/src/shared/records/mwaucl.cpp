// mwaucl.cpp: the AudioClip record, its field access by table and the
// per-tick evaluation of its activity.
#include "mwaucl.h"

#include "cascade.h"
#include "event.h"
#include "message.h"
#include "nodefield.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qeftime.h"
#include "soundseam.h"
#include "vrml.h"
#include "world.h"

#include <cstddef>
#include <cstring>

namespace {

// Both names go into log lines as the first %s, so the tests compare them letter for letter.
const char *const kSetName = "qeSFsetAudioClipField";
const char *const kGetName = "qeSFgetAudioClipField";

// A field kept by value in the record.
struct ClipField {
    int fieldId;      // field id
    int dataType;     // its data type
    size_t offset;    // place in the record
    size_t size;      // bytes
    // True for loop and both times, since activityState works from them. Pitch takes no part in
    // that calculation, so changing it leaves a finished clip finished.
    bool restarts;    // a setting restarts the activity (state 0)
};

// Only fields that can be copied as plain bytes belong here. The description is an owned pointer
// and goes through setDescription instead.
constexpr ClipField kFields[] = {
    {qeGEfieldLoop, qeGEsfBool, offsetof(QeMwAudioClip, loop), sizeof(QeSFBool), true},
    {qeGEfieldPitch, qeGEsfFloat, offsetof(QeMwAudioClip, pitch), sizeof(float), false},
    {qeGEfieldStartTime, qeGEsfTime, offsetof(QeMwAudioClip, startTime), sizeof(QeSFTime), true},
    {qeGEfieldStopTime, qeGEsfTime, offsetof(QeMwAudioClip, stopTime), sizeof(QeSFTime), true},
};

// Fields a clip has but cannot give.
constexpr int kNotGiven[] = {qeGEfieldIsActive, qeGEfieldUrl, qeGEfieldDuration_changed};

// Null for a field outside the table, which the setter refuses and the getter sorts further by
// kNotGiven.
const ClipField *fieldOf(int fieldId) {
    for (const ClipField &f : kFields)
        if (f.fieldId == fieldId) return &f;
    return nullptr;
}

const char *nameOf(int fieldId) {
    // An id without a name gives an empty string, because a null pointer must not reach %s.
    const char *name = qeGFgetFieldName(fieldId);
    return name ? name : "";
}

int invalidField(const char *caller, int fieldId) {
    qeLogWarning("%s : invalid field kind. '%s'", caller, nameOf(fieldId));
    return -1;
}

QeMwAudioClip *clipOf(QeNode *node) {
    QE_ASSERT(node != nullptr && node->vrmlType == qeGEvrmlAudioClip);
    // The cast holds only because the QeNode lies at the very start of the record; a member put
    // before base would break it.
    return reinterpret_cast<QeMwAudioClip *>(node);
}

void *at(QeMwAudioClip *clip, const ClipField &f) {
    // The offset counts bytes, hence the step through char *.
    return reinterpret_cast<char *>(clip) + f.offset;
}

int setDescription(QeMwAudioClip *clip, const char *text) {
    char *copy = nullptr;
    // The copy is made before the old text is freed. If it fails, the old description stays and -5
    // is returned; it also allows text to be the very pointer the getter gave out.
    if (text && !(copy = qeStrdup(text))) return -5;
    qeFree(clip->description);
    clip->description = copy;
    return 0;
}

// Overwrites description without freeing it, so a caller with an owned text must free that first.
// Shared by init and clear; isActive and state are left to init.
void startValues(QeMwAudioClip *clip) {
    clip->description = nullptr;
    clip->loop = 0;
    clip->pitch = 1.0f;
    clip->startTime = 0;
    clip->stopTime = 0;
    clip->duration = 0;
}

double nowSeconds() {
    QeFtime now;
    qeGetCurrentFtime(&now);
    // Dividing by 1000.0 keeps the fraction: 12 seconds and 250 milliseconds give 12.25.
    return now.seconds + now.milliseconds / 1000.0;
}

// The activity state at now. A stop time after the start ends the clip (0);
// otherwise the stop time is ignored and a clip that does not loop finishes
// (2) after its known length. A nonzero state holds until a setting resets it.
int activityState(const QeMwAudioClip &clip, double now) {
    const double start = clip.startTime, stop = clip.stopTime;
    const double length = clip.duration;
    // A length of -1 means unknown and must stay out of the sums: start + -1 would already lie in
    // the past and end the clip at once.
    const bool known = clip.duration != -1;
    // State 0 becomes active here, while 1 and 2 stay as they are. A clip that has finished thus
    // does not start again merely because time passes.
    const int held = clip.state != 0 ? clip.state : QE_CLIP_ACTIVE;
    if (start > now) return QE_CLIP_INACTIVE;
    if (start < stop) {
        if (stop <= now) return QE_CLIP_INACTIVE;
        if (clip.loop || !known) return QE_CLIP_ACTIVE;
        // With start 100, stop 200 and length 30, the clip is active at 129.9 and inactive from
        // 130, since 100 + 30 <= 130.
        return start + length <= now ? QE_CLIP_INACTIVE : QE_CLIP_ACTIVE;
    }
    if (clip.loop) return held;
    // With start 0, stop 0 and length 5, a first evaluation at 1000 gives 2 straight away, without
    // passing through 1.
    if (known && start + length <= now) return QE_CLIP_FINISHED;
    return held;
}

// One clip's evaluation: isActive follows state 1 and is sent when it changes.
int evaluate(QeMwAudioClip *clip, double now) {
    clip->state = activityState(*clip, now);
    // The old value is kept for comparison, because events depend on isActive and not on state:
    // going from 0 to 2 sends nothing.
    const QeSFBool was = clip->isActive;
    clip->isActive = clip->state == QE_CLIP_ACTIVE ? 1 : 0;
    if (clip->isActive == was) return 0;
    QeMwEvent event;
    qeGFinitQeMwEvent(&event);
    event.fieldId = qeGEfieldIsActive;
    int status = -1;
    // The event is sent only if its value could be set, and it is cleared on both paths.
    if (qeGFsetEventValue(&event, qeGEsfBool, &clip->isActive) == 0 &&
        qeGFsendEvent(&clip->base.node, &event) == 0)
        status = 0;
    qeGFclearQeMwEvent(&event);
    return status;
}

} // namespace

QeMwAudioClip *qeGFnewQeMwAudioClip() {
    auto *clip = qeNew<QeMwAudioClip>();
    if (!clip) {
        qeLogWarning("%s : can not allocate memory.", "qeGFnewQeMwAudioClip");
        return nullptr;
    }
    if (qeGFinitQeMwAudioClip(clip) != 0) {
        // A plain free is enough, since init fails only at the base, before url and description
        // are given values.
        qeFree(clip);
        return nullptr;
    }
    return clip;
}

int qeGFinitQeMwAudioClip(QeMwAudioClip *clip) {
    QE_ASSERT(clip != nullptr);
    if (qeGFinitQeMwAttrNode(&clip->base, qeGEvrmlAudioClip) != 0) return -1;
    // Assigned, not cleared: init expects a fresh record, and on one in use the URLs and
    // description would be lost unfreed.
    clip->url = MFUrlHash{};
    startValues(clip);
    clip->isActive = 0;
    clip->state = QE_CLIP_INACTIVE;
    return 0;
}

int qeGFdeleteQeMwAudioClip(QeMwAudioClip *clip) {
    if (!clip) return 0;
    const int status = qeGFclearQeMwAudioClip(clip);
    qeFree(clip);
    return status;
}

int qeGFclearQeMwAudioClip(QeMwAudioClip *clip) {
    QE_ASSERT(clip != nullptr);
    qeGFclearMFUrlHash(&clip->url);
    qeFree(clip->description);
    // Sets description back to null after the free, so a second clear does not free it twice.
    startValues(clip);
    return qeGFclearQeMwAttrNode(&clip->base) != 0 ? -1 : 0;
}

int qeGFaddAudioClip(QeWorld *world, QeMwAudioClip *clip) {
    QE_ASSERT(world != nullptr && clip != nullptr);
    clip->base.node.world = world;
    if (!qeAppendSlist(&world->audioClipNodes, clip)) {
        qeLogWarning("%s : fail to add a AudioClip.", "qeGFaddAudioClip");
        clip->base.node.world = nullptr;
        slist *cell;
        // If the list does hold the clip in spite of the failure, its cell is taken out, so that
        // the world keeps no pointer to a clip it did not accept.
        if (qeFindSlist(world->audioClipNodes, clip, nullptr, &cell))
            qeRemoveSlist(&world->audioClipNodes, &cell);
        return -1;
    }
    const bool load = qeWinSoundGetLoadSound() && clip->url.count >= 1 && clip->url.entries;
    // Without a preload the length is -1, and a clip that neither loops nor has a later stop time
    // then stays active once started.
    clip->duration = load ? qeSFpreloadSound(clip->url.entries[0]) : -1;
    return 0;
}

int qeSFsetAudioClipField(QeNode *node, int fieldId, int dataType, void *value) {
    // Description is handled first because null is a valid value for it, whereas the table fields
    // refuse null.
    QeMwAudioClip *clip = clipOf(node);
    if (fieldId == qeGEfieldDescription && dataType == qeGEsfString)
        return setDescription(clip, static_cast<const char *>(value));
    const ClipField *f = fieldOf(fieldId);
    // A value of another type may be smaller than the field: never read it.
    if (!f || f->dataType != dataType || !value) return invalidField(kSetName, fieldId);
    std::memcpy(at(clip, *f), value, f->size);
    // Only state is reset. isActive keeps the last value, so a clip that is still active at the
    // next evaluation sends no second event.
    if (f->restarts) clip->state = QE_CLIP_INACTIVE;
    return 0;
}

int qeSFgetAudioClipField(QeNode *node, int fieldId, int *dataType, void **value) {
    QeMwAudioClip *clip = clipOf(node);
    QE_ASSERT(dataType != nullptr && value != nullptr);
    *dataType = 0;
    *value = nullptr;
    // The value is the string pointer itself, null when there is no description; for table fields
    // it is the address of the field inside the record, so it shows later changes too.
    if (fieldId == qeGEfieldDescription) {
        *dataType = qeGEsfString;
        *value = clip->description;
        return 0;
    }
    if (const ClipField *f = fieldOf(fieldId)) {
        *dataType = f->dataType;
        *value = at(clip, *f);
        return 0;
    }
    // These ids are known to belong to a clip, so they get their own message instead of the
    // invalid field one.
    for (int id : kNotGiven) {
        if (id == fieldId) {
            qeLogWarning("%s : getting '%s' is not implemented yet.", kGetName, nameOf(fieldId));
            return -1;
        }
    }
    return invalidField(kGetName, fieldId);
}

int qeGFupdateAudioClips(slist *list) {
    if (!list) return 0;
    // Read once, so that all clips of the list are judged at the same moment.
    const double now = nowSeconds();
    for (slist *c = list; c; c = c->next)
        evaluate(static_cast<QeMwAudioClip *>(c->data), now);
    return 0;
}

int qeGFregisterAudioClipFieldAccess() {
    return qeGFregisterNodeFieldAccess(qeGEvrmlAudioClip, qeSFsetAudioClipField,
                                       qeSFgetAudioClipField);
}
