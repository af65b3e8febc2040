// mwsund.cpp: the Sound record, its field access by table, the setup and the
// per-tick update of its 3-D sound source.
#include "mwsund.h"

#include "message.h"
#include "mwaucl.h"
#include "mwshap.h"
#include "nodefield.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeassert.h"
#include "vrml.h"
#include "world.h"

#include <cstddef>
#include <cstring>

namespace {

// Both names fill the "%s" at the start of the warnings, so one refusal routine can serve setter
// and getter.
const char *const kSetName = "qeSFsetMwSoundField";
const char *const kGetName = "qeSFgetMwSoundField";

// Applied by startValues at init and again at clear. It reaches only the record; the 3-D source
// gets the values when qeGFsetupMwSoundLeaf copies the whole block.
constexpr QeSoundFields kStartFields = {
    .intensity = 1.0f,
    .priority = 0,
    .minFront = 10.0f,
    .maxFront = 10.0f,
    .minBack = 1.0f,
    .maxBack = 1.0f,
    .spatialize = 0,
    .direction = {0, 0, 1},
    .location = {0, 0, 0},
};

// A field the Sound shares with its 3-D sound source.
struct SoundField {
    int fieldId;   // field id
    int dataType;  // its data type
    size_t offset; // place in QeSoundFields
    size_t size;   // bytes
};

// Offset and size come from the same member, so they cannot drift apart. The data type is written
// by hand and must describe that member, because the setter checks the type but copies
// sizeof(member) bytes.
#define QE_SOUND_FIELD(id, type, member)                                                           \
    SoundField {                                                                                   \
        id, type, offsetof(QeSoundFields, member), sizeof(QeSoundFields::member)                   \
    }

// Setter and getter both work from this table, so a new field needs one row here and no new
// branch. The source field is left out because it is refused before the lookup.
constexpr SoundField kFields[] = {
    QE_SOUND_FIELD(qeGEfieldIntensity, qeGEsfFloat, intensity),
    QE_SOUND_FIELD(qeGEfieldPriority, qeGEsfFloat, priority),
    QE_SOUND_FIELD(qeGEfieldMinFront, qeGEsfFloat, minFront),
    QE_SOUND_FIELD(qeGEfieldMaxFront, qeGEsfFloat, maxFront),
    QE_SOUND_FIELD(qeGEfieldMinBack, qeGEsfFloat, minBack),
    QE_SOUND_FIELD(qeGEfieldMaxBack, qeGEsfFloat, maxBack),
    QE_SOUND_FIELD(qeGEfieldSpatialize, qeGEsfBool, spatialize),
    QE_SOUND_FIELD(qeGEfieldDirection, qeGEsfVec3f, direction),
    QE_SOUND_FIELD(qeGEfieldLocation, qeGEsfVec3f, location),
};

#undef QE_SOUND_FIELD

// Gives a pointer into the constant table, which stays valid for the whole run, or null for a
// field id without a row.
const SoundField *fieldOf(int fieldId) {
    for (const SoundField &f : kFields)
        if (f.fieldId == fieldId) return &f;
    return nullptr;
}

// The offset is relative to a QeSoundFields block, so one row addresses both the record's fields
// and the copy inside the 3-D source.
void *at(QeSoundFields *fields, const SoundField &f) {
    return reinterpret_cast<char *>(fields) + f.offset;
}

// A field id without a name gives an empty text, since a null must not be passed to "%s".
const char *nameOf(int fieldId) {
    const char *name = qeGFgetFieldName(fieldId);
    return name ? name : "";
}

// The source node is linked by the reader once; events cannot change or
// give it. verb is "changing" or "getting".
int refuseSource(const char *caller, const char *verb) {
    qeLogWarning("%s : %s '%s' is not implemented yet.", caller, verb, "source");
    return -1;
}

// The Sound record of an object: its first leaf, when that is one.
QeMwSound *soundOf(QeNode *node) {
    // The node must be the start of a QeObj, as the cast relies on it. Only the first leaf is
    // examined, and its type tag is what permits the downcast.
    QE_ASSERT(node != nullptr);
    QeLeaf *leaf = reinterpret_cast<QeObj *>(node)->leaf;
    if (!leaf || leaf->type != QE_LEAF_SOUND) return nullptr;
    return static_cast<QeMwSound *>(leaf);
}

// Leaves sound->source alone: init has yet to create it and clear has yet to delete it. The clip
// and movie pointers are simply dropped because the record does not own them.
void startValues(QeMwSound *sound) {
    sound->pWorld = nullptr;
    sound->audioClip = nullptr;
    sound->movieTexture = nullptr;
    sound->fields = kStartFields;
}

QeUrlHash *firstEntry(const MFUrlHash &url) {
    return url.count > 0 && url.entries ? url.entries[0] : nullptr;
}

// The leaf deleter of type 37: the record leaves its world's list (the
// object is going), then is cleared and freed.
int deleteSoundLeaf(QeLeaf *leaf) {
    auto *sound = static_cast<QeMwSound *>(leaf);
    // This must come before the clear, which resets pWorld; after that the list could not be found
    // and would keep a pointer to freed memory. The test is needed because the removal asserts a
    // non-null world.
    if (sound->pWorld) qeGFremoveMwSound(sound);
    const int status = qeGFclearQeMwSound(sound);
    qeFree(sound);
    return status;
}

QeLeaf *copySoundLeaf(const QeLeaf *leaf) {
    return qeGFnewCopyQeMwSound(static_cast<const QeMwSound *>(leaf));
}

// Run at every init as well as at registration; repeating it just names the same two functions
// again.
void registerLeafType() {
    qeRegisterLeafDeleter(QE_LEAF_SOUND, deleteSoundLeaf, 0);
    qeGFregisterLeafCopier(QE_LEAF_SOUND, copySoundLeaf);
}

// What the update reads of the Sound's source node.
struct SourceNode {
    // Clip states and movie play states are later assigned straight to the source's playState, so
    // their numbering has to agree with the QE_SOUND_ values.
    int32_t state;    // the clip's activity state or the movie's play state
    QeUrlHash *url;   // first URL entry, or null
    int32_t loop;     // SFBool
    float pitch;      // the clip's pitch or the movie's speed
    double startTime; // seconds
    double stopTime;  // seconds
};

// The source node's state; false for a Sound without one (or a movie the
// sound system cannot read). A clip's description goes to the source.
bool readSourceNode(QeMwSound *sound, SourceNode *out) {
    // An AudioClip takes precedence: when one is set, the movie is not looked at.
    if (const QeMwAudioClip *clip = sound->audioClip) {
        qeSF3dSoundSourceSetUrl(sound->source, clip->description);
        *out = {clip->state, firstEntry(clip->url), static_cast<int32_t>(clip->loop),
                clip->pitch, clip->startTime, clip->stopTime};
        return true;
    }
    // Left unset until the read succeeds; its members are used only after a 0 status.
    QeMovieSoundView movie;
    if (sound->movieTexture && qeSFreadMovieTextureSound(sound->movieTexture, &movie) == 0) {
        *out = {movie.playState, movie.url,       movie.loop,
                movie.speed,     movie.startTime, movie.stopTime};
        return true;
    }
    return false;
}

// The sound system found the sound played out: the source node finishes.
void finishSourceNode(QeMwSound *sound) {
    // Called only after readSourceNode has succeeded, so without a clip there is certain to be a
    // movie texture.
    if (sound->audioClip)
        sound->audioClip->state = QE_CLIP_FINISHED;
    else
        qeSFsetMovieTexturePlayState(sound->movieTexture, QE_CLIP_FINISHED);
}

int updateOne(QeMwSound *sound) {
    Qe3dSoundSource *src = sound->source;
    if (!sound->owner || !src) return -1;
    SourceNode node;
    if (!readSourceNode(sound, &node)) return -1;
    // The end must be handled before the node's state is copied below, or that copy would
    // overwrite it and the node would never finish. On the next tick the node is finished and the
    // source idle, so nothing is copied and the sound does not start again.
    if (src->playState == QE_SOUND_ENDED) {
        finishSourceNode(sound);
        src->playState = QE_SOUND_IDLE;
        return 0;
    }
    // A hidden or disabled source waits; a finished node does not restart it.
    if (src->playState != QE_SOUND_HIDDEN && src->playState != QE_SOUND_DISABLED &&
        node.state != QE_CLIP_FINISHED)
        src->playState = node.state;
    // Only a source that is due to play needs the parameters below; in any other state it is left
    // as it is.
    if (src->playState != QE_SOUND_TO_PLAY) return 0;
    src->url = node.url;
    // This changes something only when the source was already waiting to play and the node has
    // finished since: the copy above was skipped then, and the finished state replaces the waiting
    // one here.
    src->playState = node.state;
    src->loop = node.loop;
    src->pitch = node.pitch;
    src->startTime = node.startTime;
    src->stopTime = node.stopTime;
    getQeObjWRT(&src->wrt, sound->owner);
    return 0;
}

} // namespace

QeMwSound *qeGFnewQeMwSound() {
    auto *sound = qeNew<QeMwSound>();
    if (!sound) {
        qeLogWarning("%s : can not allocate memory.", "qeGFnewQeMwSound");
        return nullptr;
    }
    // A failed init is undone here, so the caller receives either a complete record or null.
    if (qeGFinitQeMwSound(sound) != 0) {
        qeGFclearQeMwSound(sound);
        qeFree(sound);
        return nullptr;
    }
    return sound;
}

int qeGFinitQeMwSound(QeMwSound *sound) {
    QE_ASSERT(sound != nullptr);
    // Whoever makes such a leaf may free and copy it by its type.
    registerLeafType();
    if (qeGFinitShapeLeaf(sound, QE_LEAF_SOUND) != 0) return -1;
    if (qeGFinitQeMwAttrNode(&sound->base, qeGEvrmlSound) != 0) return -1;
    startValues(sound);
    // Having no 3-D source does not fail the init. The record still stores its fields, while
    // setup, update and the two state functions return -1 for it.
    sound->source = qeSFnewQe3dSoundSource();
    return 0;
}

int qeGFclearQeMwSound(QeMwSound *sound) {
    QE_ASSERT(sound != nullptr);
    // This also forgets the world without touching its list, so a listed record has to be taken
    // out beforehand, as deleteSoundLeaf does.
    startValues(sound);
    qeSFdeleteQe3dSoundSource(sound->source);
    sound->source = nullptr;
    // Both parts are cleared even when the first one fails; a failure of either gives -1.
    const int leaf = qeGFclearShapeLeaf(sound);
    const int base = qeGFclearQeMwAttrNode(&sound->base);
    return leaf != 0 || base != 0 ? -1 : 0;
}

int qeGFdeleteQeMwSound(QeMwSound *sound) {
    if (!sound) return 0;
    // A record with an owner will be freed later by deleteSoundLeaf. With pWorld null, that
    // deleter skips the list removal and so does not reach into a list that is already gone. In
    // the other order, the leaf deleter removes the record from the list first and this function
    // never meets it.
    if (sound->owner) {
        sound->pWorld = nullptr;
        sound->base.node.world = nullptr;
        return 0;
    }
    const int status = qeGFclearQeMwSound(sound);
    qeFree(sound);
    return status;
}

int qeGFcopyQeMwSound(QeMwSound *dst, const QeMwSound *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (qeGFcopyShapeLeaf(dst, src) != 0) return -1;
    if (qeGFcopyQeMwAttrNode(&dst->base, &src->base) != 0) return -1;
    // The two source nodes are shared with src, not duplicated.
    dst->audioClip = src->audioClip;
    dst->movieTexture = src->movieTexture;
    dst->fields = src->fields;
    // The copy is on no list, whatever world the base copy brought along. A dst that is still
    // listed must be removed first, because its link is dropped here without touching the list.
    // The fields are not passed to dst's 3-D source; setup does that.
    dst->pWorld = nullptr;
    dst->base.node.world = nullptr;
    return 0;
}

QeMwSound *qeGFnewCopyQeMwSound(const QeMwSound *src) {
    QE_ASSERT(src != nullptr);
    QeMwSound *copy = qeGFnewQeMwSound();
    if (!copy) return nullptr;
    if (qeGFcopyQeMwSound(copy, src) != 0) {
        qeGFdeleteQeMwSound(copy);
        return nullptr;
    }
    return copy;
}

int qeGFaddMwSound(QeWorld *world, QeMwSound *sound) {
    QE_ASSERT(NULL != world && NULL != sound);
    sound->pWorld = world;
    sound->base.node.world = world;
    if (qeAppendSlist(&world->soundNodes, sound)) return 0;
    qeLogWarning("%s : fail to add a MwSound.", "qeGFaddMwSound");
    sound->pWorld = nullptr;
    sound->base.node.world = nullptr;
    // A failed append is followed by a search, so the record is in no list afterwards even if a
    // cell had been linked. The cell is set only when the search succeeds.
    slist *cell;
    if (qeFindSlist(world->soundNodes, sound, nullptr, &cell))
        qeRemoveSlist(&world->soundNodes, &cell);
    return -1;
}

int qeGFremoveMwSound(QeMwSound *sound) {
    QE_ASSERT(NULL != sound && NULL != sound->pWorld);
    // The address of the head is needed, since removing the first cell changes the head itself.
    // When the removal fails, the record keeps its world pointers.
    slist **list = &sound->pWorld->soundNodes;
    slist *cell;
    if (!qeFindSlist(*list, sound, nullptr, &cell) || !qeRemoveSlist(list, &cell)) return -1;
    sound->pWorld = nullptr;
    sound->base.node.world = nullptr;
    return 0;
}

int qeSFsetMwSoundField(QeNode *node, int fieldId, int dataType, void *value) {
    QeMwSound *sound = soundOf(node);
    if (!sound) return -1;
    // Tested before the table lookup so that source gets its own message and not the one for an
    // invalid field kind.
    if (fieldId == qeGEfieldSource) return refuseSource(kSetName, "changing");
    const SoundField *f = fieldOf(fieldId);
    // A value of another type may be smaller than the field: never read it.
    if (!f || f->dataType != dataType || !value) {
        qeLogWarning("%s : invalid field kind. '%s'", kSetName, nameOf(fieldId));
        return -1;
    }
    // Record and 3-D source are written together to stay equal. Without a source the record alone
    // keeps the value.
    std::memcpy(at(&sound->fields, *f), value, f->size);
    if (sound->source) std::memcpy(at(&sound->source->fields, *f), value, f->size);
    return 0;
}

int qeSFgetMwSoundField(QeNode *node, int fieldId, int *dataType, void **value) {
    // Both outputs are cleared before the first check, so every failure leaves type 0 and a null
    // value.
    QE_ASSERT(dataType != nullptr && value != nullptr);
    *dataType = 0;
    *value = nullptr;
    QeMwSound *sound = soundOf(node);
    if (!sound) return -1;
    if (fieldId == qeGEfieldSource) return refuseSource(kGetName, "getting");
    // On success the caller gets a pointer into the record, not a copy: it shows later changes and
    // ends with the record. Writing through it would bypass the 3-D source, so changes belong in
    // the setter.
    const SoundField *f = fieldOf(fieldId);
    if (!f) {
        qeLogWarning("%s : invalid field kind. '%s'", kGetName, nameOf(fieldId));
        return -1;
    }
    *dataType = f->dataType;
    *value = at(&sound->fields, *f);
    return 0;
}

int qeGFsetupMwSoundLeaf(QeMwSound *sound) {
    QE_ASSERT(sound != nullptr);
    Qe3dSoundSource *src = sound->source;
    if (!src) return -1;
    src->owner = sound->owner;
    src->fields = sound->fields;
    // Cleared first so that a Sound without a readable source node does not keep the URL of an
    // earlier setup.
    src->url = nullptr;
    QeMovieSoundView movie;
    if (const QeMwAudioClip *clip = sound->audioClip) {
        src->url = firstEntry(clip->url);
        // Only a clip supplies a length here; for a movie soundLength stays as it was.
        src->soundLength = clip->duration;
        src->pitch = clip->pitch;
    } else if (sound->movieTexture &&
               qeSFreadMovieTextureSound(sound->movieTexture, &movie) == 0) {
        src->url = movie.url;
        src->pitch = movie.speed;
    }
    src->kind = QE_SOUND_KIND_VRML2;
    // Comes last, when the source's URL and kind are already in place.
    qeSF3dSoundSourceSetMediaType(src);
    return 0;
}

int qeGFupdateMwSounds(slist *list) {
    // A record that cannot be updated, for instance one without an owner, does not stop the ones
    // after it.
    for (slist *c = list; c; c = c->next)
        updateOne(static_cast<QeMwSound *>(c->data));
    return 0;
}

int qeGFsetMwSoundLeafState(QeMwSound *sound, int on) {
    QE_ASSERT(sound != nullptr);
    if (!sound->source) return -1;
    // Disabling outranks visibility. Hiding (3), disabling (4) and then showing leaves 4; only
    // enabling brings it back to 0.
    if (sound->source->playState == QE_SOUND_DISABLED) return 0;
    // Showing goes to idle, not straight to playing; the next update takes over the source node's
    // state and starts the sound if it is due.
    sound->source->playState = on ? QE_SOUND_IDLE : QE_SOUND_HIDDEN;
    return 0;
}

int qeGFenableMwSoundLeaf(QeMwSound *sound, int on) {
    QE_ASSERT(sound != nullptr);
    if (!sound->source) return -1;
    // Overwrites whatever state was there, so enabling a hidden sound also ends its hidden state.
    sound->source->playState = on ? QE_SOUND_IDLE : QE_SOUND_DISABLED;
    return 0;
}

int qeGFregisterSoundFieldAccess() {
    // Registering the leaf handlers here makes deleting and copying by type available before the
    // first record is initialised.
    registerLeafType();
    return qeGFregisterNodeFieldAccess(qeGEvrmlSound, qeSFsetMwSoundField, qeSFgetMwSoundField);
}
