// soundobj.cpp: sound objects by name in the world of sound.
#include "soundobj.h"

#include "message.h"
#include "qeobj.h"
#include "snd3d.h"
#include "soundleaf.h"
#include "world.h"

#include <cstring>

namespace {

// Calls f with each sound object of the current world: 0, -1 without one.
template <class F> int forEachObj(F f) {
    QeWorld *world = qeGetCurrentWorld();
    if (!world) return -1;
    // Held for the whole walk, so f runs under the hold here, unlike in byName.
    QeSoundHold hold;
    // What f returns is dropped: the result is 0 even when a call for one object fails, and also
    // when the world has no sound objects.
    for (int i = 0; i < world->soundObjs.count; ++i)
        f(world->soundObjs.objs[i]);
    return 0;
}

// Gives f's own result for a found object. The lookup's hold has ended by the time f runs.
template <class F> int byName(const char *name, F f) {
    QeObj *obj = qeFindSoundObj(name);
    return obj ? f(obj) : -1;
}

} // namespace

int qeSoundSetWorld(QeWorld *world) {
    return qeSF3dSoundSetWorld(world);
}

int qeSoundDetachWorld() {
    return qeSF3dSoundSetWorld(nullptr);
}

int qeSoundUpdate() {
    // Asks for the world of sound, not the current world; the two may differ.
    QeWorld *world = qeSF3dSoundGetWorld();
    return world ? qeSF3dSoundUpdate(world) : -1;
}

QeObj *qeFindSoundObj(const char *name) {
    QeWorld *world = qeGetCurrentWorld();
    // This check makes every by-name call fail quietly while another world is current.
    if (!world || world != qeSF3dSoundGetWorld()) return nullptr;
    QeObj *obj;
    {
        // The hold covers the search alone and ends before the checks and their log messages.
        QeSoundHold hold;
        obj = qeFindSoundObjByName(world, name);
    }
    if (!obj) return nullptr;
    if (!obj->leaf) {
        qeLogWarning("qeAmbientSoundPlay: sound object %s has no sound leaf", name);
        return nullptr;
    }
    if (!qeIsSoundLeaf(obj->leaf)) {
        qeLogWarning("qeAmbientSoundPlay: obj is not a sound %s", name);
        return nullptr;
    }
    return obj;
}

int qeSoundPlayAmbientByName(const char *name, int repeat) {
    return byName(name, [&](QeObj *obj) { return qeSoundObjPlayAmbient(obj, repeat); });
}

int qeSoundPlayPositional(const char *name, int repeat) {
    return byName(name, [&](QeObj *obj) { return qeSoundObjPlayPositional(obj, repeat); });
}

int qeSoundStopByName(const char *name) {
    return byName(name, qeSoundObjStop);
}

int qeSoundSetVolume(const char *name, int volume) {
    return byName(name, [&](QeObj *obj) { return qeSoundObjSetVolume(obj, volume); });
}

int qeSoundPause(const char *name) {
    return byName(name, qeSoundObjPause);
}

int qeSoundResume(const char *name) {
    return byName(name, qeSoundObjResume);
}

// Walks the current world without comparing it to the world of sound, so it also works where the
// by-name calls give -1.
int qeSoundPauseAll() {
    return forEachObj(qeSoundObjPause);
}

int qeSoundResumeAll() {
    return forEachObj(qeSoundObjResume);
}

// Sets these two members only; the others in seam keep what the caller put there.
void qeFillSoundObjSeam(QeSoundSeam *seam) {
    seam->ambientSoundPlay = qeSoundPlayAmbientByName;
    seam->ambientSoundStop = qeSoundStopByName;
}
