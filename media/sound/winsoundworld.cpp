// winsoundworld.cpp: a world's automatic sounds.
#include "winsoundworld.h"

#include "qeobj.h"
#include "qewwwurl.h"
#include "soundleaf.h"
#include "soundseam.h"
#include "tzsoundchannel.h"
#include "urlhash.h"
#include "winsound.h"
#include "world.h"

#include <mutex>

namespace {

enum { MEDIA_WAVE = 1, MEDIA_AVI = 2, MEDIA_MOD = 3 }; // media types of a 3-D sound source

std::mutex worldLock;           // the world is set from the frame and from world teardown
QeWorld *soundWorld = nullptr;  // the world whose sounds play; not owned
int channels[TzSoundChannel::MAX_INDEX + 1]; // the channels they play on
int channelCount = 0;

int mediaTypeOf(QeUrlHash *url) {
    switch (qeGetMimeTypeFromExtension(qeGetUrlOfUrlHash(url))) {
    case QE_MIME_WAV:
        return MEDIA_WAVE;
    case QE_MIME_AVI:
        return MEDIA_AVI;
    case QE_MIME_MOD:
        return MEDIA_MOD;
    default:
        return 0;
    }
}

// By channel index only: the previous world's leaves may be gone already.
void closeAll() {
    for (int i = 0; i < channelCount; ++i)
        qeWinSoundClose(channels[i]);
    channelCount = 0;
}

void startAll(QeWorld *world) {
    for (int i = 0; i < world->soundObjs.count; ++i) {
        QeObj *obj = world->soundObjs.objs[i];
        if (!obj || !qeIsSoundLeaf(obj->leaf)) continue;
        auto *leaf = static_cast<QeSoundLeaf *>(obj->leaf);
        Qe3dSoundSource *src = leaf->source;
        if (!leaf->autoPlay || !src || !leaf->url) continue;
        src->url = leaf->url;
        src->mediaType = mediaTypeOf(leaf->url);
        src->pitch = 1.0f;
        src->gain = static_cast<float>(leaf->volume) / 255.0f;
        src->pan = 0.0f;
        src->loop = leaf->loop ? 1 : 0;
        if (qeWinSoundStart(src) == 0 && src->channel >= 0 &&
            channelCount <= TzSoundChannel::MAX_INDEX)
            channels[channelCount++] = src->channel;
    }
}

} // namespace

int qeWinSoundSetWorld(QeWorld *world) {
    std::lock_guard<std::mutex> hold(worldLock);
    if (world && world == soundWorld) return 0;
    closeAll();
    soundWorld = world;
    if (world) startAll(world);
    return 0;
}

int qeWinSoundWorldChannelCount() {
    std::lock_guard<std::mutex> hold(worldLock);
    return channelCount;
}
