// soundleaf.cpp: sound leaves and the world's sound-object list.
#include "soundleaf.h"

#include "qealloc.h"
#include "qeobj.h"
#include "soundseam.h"
#include "urlhash.h"
#include "world.h"

namespace {

// Makes and deletes sound leaves and puts their objects on the world's sound list. Creation
// registers the leaf type first, because qeNewShape is handed only the type number and has to find
// the record's size from it. Deletion undoes the list entry, the URL entry and the source before
// the memory goes.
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
        // Nothing else hangs on the leaf yet, so a plain free is enough here.
        qeFree(leaf);
        return nullptr;
    }
    return leaf;
}

int qeDeleteSoundLeaf(QeLeaf *leaf) {
    if (!leaf) return -1;
    auto *sound = static_cast<QeSoundLeaf *>(leaf);
    // Must run while the leaf is still readable, as the owner leads to the list; without an owner
    // or its world there is no list to search.
    if (QeObj *owner = sound->owner; owner && owner->node.world)
        qeRemoveQeObjFromQeMFObj(&owner->node.world->soundObjs, owner);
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
    int status = qeAddQeObjToQeMFObj(&world->soundObjs, obj);
    // The fetch has no say in the result: status stays that of the append.
    if (QeUrlHash *url = static_cast<QeSoundLeaf *>(obj->leaf)->url) qeGetLocalFile(url);
    return status;
}
