// soundleaf.cpp: sound leaves and the world's sound-object list.
#include "soundleaf.h"

#include "boundcube.h"
#include "message.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qeobj.h"
#include "soundseam.h"
#include "urlhash.h"
#include "world.h"

#include <cmath>
#include <cstring>

namespace {

// Creates and frees sound leaves, keeps the world's list of the objects that carry one, and
// carries each leaf's state over to its 3-D source. Play, stop, pause and resume write just the
// leaf; the source learns of it when qeSoundUpdateObjects next walks the list. Volume is the
// exception and goes to leaf and source together. qeSoundAutoPlay prepares the sources once after
// loading, setting the owner, range and media type that the tick update does not touch. Adding to
// and removing from the list happen under the sound lock.
int deleteLeaf(QeLeaf *leaf) {
    return qeDeleteSoundLeaf(leaf);
}

// The leaf table learns the record's size and deleter before the first leaf.
void registerLeafType() {
    qeRegisterLeafDeleter(QE_LEAF_SOUND_SOURCE, deleteLeaf, sizeof(QeSoundLeaf));
}

} // namespace

QeSoundLeaf *qeNewSoundLeaf() {
    registerLeafType();
    auto *leaf = static_cast<QeSoundLeaf *>(qeNewShape(QE_LEAF_SOUND_SOURCE));
    if (!leaf) return nullptr;
    leaf->state = 1;
    leaf->volume = 255;
    leaf->distance = 20.0f;
    leaf->source = qeSFnewQe3dSoundSource();
    if (!leaf->source) {
        // A leaf is not handed out without a source. Plain qeFree is enough here, as the new leaf
        // has no URL entry or owner to give back.
        qeFree(leaf);
        return nullptr;
    }
    return leaf;
}

int qeDeleteSoundLeaf(QeLeaf *leaf) {
    if (!leaf) return -1;
    auto *sound = static_cast<QeSoundLeaf *>(leaf);
    // The owner leaves the list before anything is freed, because the list's readers reach the
    // leaf and its source through the object. The hold ends with this block, so the lock taken
    // here is released before the source is deleted.
    if (QeObj *owner = sound->owner; owner && owner->node.world) {
        QeSoundHold hold;
        qeRemoveQeObjFromQeMFObj(&owner->node.world->soundObjs, owner);
    }
    if (sound->url) qeReleaseUrlHashEntry(sound->url);
    if (sound->source) qeSFdeleteQe3dSoundSource(sound->source);
    qeFree(sound);
    return 0;
}

int qeIsSoundLeaf(const QeLeaf *leaf) {
    return leaf && leaf->type == QE_LEAF_SOUND_SOURCE ? 1 : 0;
}

int qeAddSoundObj(QeWorld *world, QeObj *obj) {
    if (!world || !obj || !qeIsSoundLeaf(obj->leaf)) return -1;
    int status;
    {
        QeSoundHold hold;
        status = qeAddQeObjToQeMFObj(&world->soundObjs, obj);
    }
    // Runs after the hold above has ended, so fetching the file does not keep the lock taken here.
    // The result is dropped: the return value tells of the append alone.
    if (QeUrlHash *url = static_cast<QeSoundLeaf *>(obj->leaf)->url) qeGetLocalFile(url);
    return status;
}

// ---- playing ----

namespace {

enum { STOPPED = 1, PLAYING = 2, PLAYING_TOO = 3, PAUSED = 4 }; // leaf states

constexpr float kNoBoxRange = 20.0f;

QeSoundLeaf *leafOf(QeObj *obj) {
    return obj && qeIsSoundLeaf(obj->leaf) ? static_cast<QeSoundLeaf *>(obj->leaf) : nullptr;
}

// The twins of play, stop and volume say why nothing happened.
QeSoundLeaf *leafOrWarn(QeObj *obj) {
    QeSoundLeaf *leaf = leafOf(obj);
    if (!leaf) qeLogWarning("qeAmbientSoundPlay: sound object has no sound leaf");
    return leaf;
}

// Half the diagonal of the local box: sides of 2, 4 and 4 give sqrt(4 + 16 + 16) = 6, so a range
// of 3. The object's world transform plays no part in it.
float rangeOf(QeObj *obj) {
    const QeBoundingCube *cube = qeGetBoundingCube(obj);
    if (!cube) return kNoBoxRange;
    const double dx = cube->local_max.x - cube->local_min.x;
    const double dy = cube->local_max.y - cube->local_min.y;
    const double dz = cube->local_max.z - cube->local_min.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz) / 2.0);
}

// The centre of the object's local box in the world (the object's origin
// without a box).
QeSFVec3f centreOf(QeObj *obj, const QeRotateTrans &wrt) {
    // A box from (0, 0, 0) to (4, 2, 6) gives (2, 1, 3), which wrt then takes into the world.
    QeSFVec3f centre{0, 0, 0};
    if (const QeBoundingCube *cube = qeGetBoundingCube(obj))
        centre = {(cube->local_min.x + cube->local_max.x) / 2,
                  (cube->local_min.y + cube->local_max.y) / 2,
                  (cube->local_min.z + cube->local_max.z) / 2};
    QeSFVec3f out;
    qeRTtransformPoint(&wrt, &centre, &out);
    return out;
}

int updateObject(QeObj *obj) {
    QE_ASSERT(NULL != obj);
    QeSoundLeaf *leaf = leafOf(obj);
    Qe3dSoundSource *src = leaf ? leaf->source : nullptr;
    if (!src) return -1;
    // The end of a sound is consumed once: the leaf is stopped along with the source, otherwise
    // the next tick would find it still playing and start the sound again.
    if (src->playState == QE_SOUND_ENDED) {
        leaf->state = STOPPED;
        src->playState = QE_SOUND_IDLE;
    } else {
        src->playState = leaf->state == PLAYING ? QE_SOUND_TO_PLAY : QE_SOUND_IDLE;
    }
    // An idle source keeps the file, place and kind of its last playing tick; they are refreshed
    // when it is wanted again.
    if (src->playState != QE_SOUND_TO_PLAY) return 0;
    src->url = leaf->url;
    src->loop = leaf->loop;
    getQeObjWRT(&src->wrt, obj);
    // Needs the transform filled just above: the centre is worked out with the object's own
    // translation, and then takes that translation's place.
    src->wrt.t = centreOf(obj, src->wrt);
    src->kind = leaf->ambient ? QE_SOUND_KIND_AMBIENT : QE_SOUND_KIND_BOUNDED;
    return 0;
}

// Works from whatever state the leaf is in, so a paused or already playing leaf also takes the new
// repeat and ambient values.
int play(QeObj *obj, int repeat, int ambient) {
    QeSoundLeaf *leaf = leafOrWarn(obj);
    if (!leaf) return -1;
    leaf->state = PLAYING;
    leaf->ambient = ambient;
    leaf->loop = repeat;
    return 0;
}

} // namespace

int qeSoundAutoPlay(QeWorld *world) {
    if (!world) {
        qeLogWarning("qeSoundAutoPlay: world is NULL");
        return -1;
    }
    for (int i = 0; i < world->soundObjs.count; ++i) {
        QeObj *obj = world->soundObjs.objs[i];
        QeSoundLeaf *leaf = leafOf(obj);
        if (!leaf) {
            qeLogWarning("qeSoundAutoPlay: sound is NULL");
            continue;
        }
        leaf->state = leaf->autoPlay ? PLAYING : STOPPED;
        leaf->distance = rangeOf(obj);
        Qe3dSoundSource *src = leaf->source;
        // A leaf without a source still has its state and distance set above.
        if (!src) continue;
        src->owner = leaf->owner;
        src->fields.intensity = static_cast<float>(leaf->volume) / 255.0f;
        src->range = leaf->distance;
        // The URL goes in before the media type is asked for, since the type is derived from the
        // source's URL.
        src->url = leaf->url;
        src->kind = QE_SOUND_KIND_BOUNDED;
        qeSF3dSoundSourceSetMediaType(src);
    }
    return 0;
}

int qeSoundUpdateObjects(QeWorld *world) {
    if (!world) return 0;
    // The -1 of an object without leaf or source is ignored, so the rest of the list is still
    // updated.
    for (int i = 0; i < world->soundObjs.count; ++i)
        updateObject(world->soundObjs.objs[i]);
    return 0;
}

QeObj *qeFindSoundObjByName(QeWorld *world, const char *name) {
    if (!world || !name) return nullptr;
    for (int i = 0; i < world->soundObjs.count; ++i) {
        QeObj *obj = world->soundObjs.objs[i];
        const char *def = obj ? obj->node.comment[1] : nullptr;
        if (def && std::strcmp(def, name) == 0) return obj;
    }
    return nullptr;
}

int qeSoundObjPlayAmbient(QeObj *obj, int repeat) {
    return play(obj, repeat, 1);
}

int qeSoundObjPlayPositional(QeObj *obj, int repeat) {
    return play(obj, repeat, 0);
}

int qeSoundObjStop(QeObj *obj) {
    QeSoundLeaf *leaf = leafOrWarn(obj);
    if (!leaf) return -1;
    leaf->state = STOPPED;
    return 0;
}

int qeSoundObjSetVolume(QeObj *obj, int volume) {
    QeSoundLeaf *leaf = leafOrWarn(obj);
    if (!leaf || !leaf->source) return -1;
    // The leaf keeps the volume because qeSoundAutoPlay computes the intensity from it again. A
    // volume of 51 gives 51 / 255 = 0.2.
    leaf->volume = volume;
    leaf->source->fields.intensity = static_cast<float>(volume) / 255.0f;
    return 0;
}

int qeSoundObjPause(QeObj *obj) {
    QeSoundLeaf *leaf = leafOf(obj);
    if (!leaf) return -1;
    // A stopped leaf stays stopped here, so a later resume, which acts on paused leaves alone,
    // cannot start it.
    if (leaf->state == PLAYING || leaf->state == PLAYING_TOO) leaf->state = PAUSED;
    return 0;
}

int qeSoundObjResume(QeObj *obj) {
    QeSoundLeaf *leaf = leafOf(obj);
    if (!leaf) return -1;
    if (leaf->state == PAUSED) leaf->state = PLAYING;
    return 0;
}
