// snd3d.cpp: the 3-D sound system: sources, spatialisation, ranking and the
// channels of the world of sound.
#include "snd3d.h"

#include "camera.h"
#include "intersect.h"
#include "message.h"
#include "msgtable.h"
#include "mwaucl.h"
#include "mwmvtx.h"
#include "mwsund.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qelist.h"
#include "qert.h"
#include "qewwwurl.h"
#include "soundleaf.h"
#include "urlhash.h"
#include "winsound.h"
#include "world.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kWaveLimit = 4;   // wave sounds that play at once
constexpr int kModLimit = 4;    // MOD sounds that play at once
constexpr int kStreamLimit = 0; // no instance sets a stream limit: the first one plays
constexpr float kPriorityScale = 10000.0f;
constexpr float kAudible = 0.1f; // an attenuation at or below this is silence
constexpr float kMinReach = 0.001f;
constexpr int kMessageKind = 3; // the message line's kind for a sound's text
constexpr int kOwnScheme = 2;   // protocol code of the system's own URL scheme

slist *active = nullptr; // the listed sources, in the order they were listed
int enabled = 1;         // 0: no channel is opened

// A channel operation, made after the sound lock is let go on a copy of the
// record's values.
struct Job {
    enum Kind { OPEN, CLOSE, SET, ASK_FINISHED } kind;
    Qe3dSoundSource *record; // the record it serves; may be gone by the time it runs
    Qe3dSoundSource copy;    // its values (no description); the channel opened goes here
    int finished;            // ASK_FINISHED: the engine's answer
};
using Jobs = std::vector<Job>;

bool listed(const Qe3dSoundSource *src) {
    slist *cell = nullptr;
    return qeFindSlist(active, src, nullptr, &cell) != 0;
}

Job jobFor(Job::Kind kind, Qe3dSoundSource *src) {
    Job job{kind, src, *src, 0};
    job.copy.description = nullptr;
    job.copy.sortedNext = nullptr;
    return job;
}

// ---- starting and stopping (under the lock; the channel work is queued) ----

void showText(const Qe3dSoundSource *src) {
    if (src->playing && src->description && *src->description)
        qeUFshow3DMessage(src->description, kMessageKind);
}

void clearText(const Qe3dSoundSource *src) {
    if (src->description && *src->description) qeUFclear3DMessageText(src->description);
}

void start(Qe3dSoundSource *src, Jobs &jobs) {
    src->playing = 1;
    src->playStart = src->startTime;
    if (enabled) jobs.push_back(jobFor(Job::OPEN, src));
    showText(src);
}

void stop(Qe3dSoundSource *src, Jobs &jobs) {
    src->playing = 0;
    if (src->channel >= 0) {
        jobs.push_back(jobFor(Job::CLOSE, src));
        src->channel = -1;
    }
    clearText(src);
}

// The length found when a channel opened goes to the AudioClip of the
// owner's Sound node, or to its MovieTexture.
void noteLength(Qe3dSoundSource *src, int seconds) {
    src->soundLength = seconds;
    QeObj *owner = src->owner;
    if (!owner || !owner->leaf || owner->leaf->type != QE_LEAF_SOUND) return;
    auto *sound = static_cast<QeMwSound *>(owner->leaf);
    if (sound->audioClip)
        sound->audioClip->duration = seconds;
    else if (sound->movieTexture)
        sound->movieTexture->duration = static_cast<float>(seconds);
}

// ---- the engine's part (without the lock) ----

void runJob(Job &job) {
    Qe3dSoundSource &c = job.copy;
    switch (job.kind) {
    case Job::OPEN:
        if (c.soundLength == -1) c.soundLength = qeSFpreloadSound(c.url);
        qeWinSoundStart(&c);
        break;
    case Job::CLOSE:
        qeWinSoundStop(&c);
        break;
    case Job::SET:
        qeWinSoundSetVolume(&c);
        qeWinSoundSetPitch(&c);
        qeWinSoundSetPan(&c);
        break;
    case Job::ASK_FINISHED:
        job.finished = qeWinSoundIsFinished(&c);
        break;
    }
}

// The answers go to the records still listed; a channel opened for a record
// gone or stopped meanwhile is closed again.
void settle(Jobs &jobs) {
    Jobs orphans;
    {
        QeSoundHold hold;
        for (Job &job : jobs) {
            Qe3dSoundSource *src = job.record;
            const bool here = listed(src);
            if (job.kind == Job::ASK_FINISHED) {
                if (here && src->playing && src->channel == job.copy.channel && job.finished)
                    src->playState = QE_SOUND_ENDED;
                continue;
            }
            if (job.kind != Job::OPEN) continue;
            if (!here || !src->playing || src->channel >= 0 || !enabled) {
                if (job.copy.channel >= 0) orphans.push_back(job);
                continue;
            }
            if (src->soundLength == -1 && job.copy.soundLength != -1)
                noteLength(src, job.copy.soundLength);
            src->channel = job.copy.channel;
            if (src->channel < 0) src->playState = QE_SOUND_IDLE;
        }
    }
    for (Job &job : orphans)
        qeWinSoundStop(&job.copy);
}

void run(Jobs &jobs) {
    for (Job &job : jobs)
        runJob(job);
    settle(jobs);
}

// ---- gain, pan and attenuation ----

QeSFVec3f plus(const QeSFVec3f &a, const QeSFVec3f &b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
QeSFVec3f minus(const QeSFVec3f &a, const QeSFVec3f &b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double lengthOf(const QeSFVec3f &v) {
    return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

// The reciprocal of the scale at which the ellipsoid (front f, back g along
// x, about the sound's centre) passes through the listener at (x, r): 1 or
// more inside. At the centre itself every scale holds it.
double ellipsoidK(double f, double g, double x, double r) {
    const double a = (f + g) / 2, c = (f - g) / 2, s = f * g;
    const double qa = x * x / (a * a) + r * r / s;
    if (qa <= 0) return HUGE_VAL;
    const double qb = -x * c / (a * a);
    const double qc = c * c / (a * a) - 1;
    return (-qb + std::sqrt(std::max(0.0, qb * qb - qa * qc))) / qa;
}

// The sound's frame: its axis turned to the direction, then the owner's turn.
QeMat3 soundFrame(const QeSFVec3f &d, const QeMat3 &ownerTurn) {
    const double theta = std::acos(std::clamp(double(d.z), -1.0, 1.0));
    double phi;
    if (d.x != 0) {
        phi = std::atan(double(d.y) / d.x);
        if (d.x < 0) phi += std::numbers::pi;
    } else {
        phi = d.y > 0 ? std::numbers::pi / 2 : d.y < 0 ? 3 * std::numbers::pi / 2 : 0;
    }
    QeMat3 m;
    qeMat3fromEuler(0, theta, phi, &m);
    QeRotateTrans a{m, {0, 0, 0}}, b{ownerTurn, {0, 0, 0}}, out;
    qeRTcompose(&b, &a, &out); // m first, then the owner's turn
    return out.r;
}

float finiteOr(double v, float fallback) {
    return std::isfinite(v) ? static_cast<float>(v) : fallback;
}

float panFor(const Qe3dSoundSource *src, const QeRotateTrans *ear) {
    const QeSFVec3f place = src->wrt.t;
    const QeSFVec3f centre = plus(place, src->fields.location);
    QeRotateTrans inverse;
    qeRTinvert(ear, &inverse);
    QeSFVec3f p;
    qeRTtransformPoint(&inverse, &centre, &p);
    const double d = lengthOf(minus(place, ear->t));
    if (d < 0.001) return 0;
    // The location can carry the sound beyond the distance measured without it.
    return std::clamp(finiteOr(p.x / d, 0), -1.0f, 1.0f);
}

void gainBounded(Qe3dSoundSource *src, const QeRotateTrans *ear) {
    if (!src->owner || !qeIntersectPointAndQeObj(&ear->t, src->owner)) {
        src->gain = 0;
        return;
    }
    const double d = lengthOf(minus(src->wrt.t, ear->t));
    const float intensity = src->fields.intensity;
    if (d < 1.0) {
        src->gain = intensity;
        return;
    }
    const double gain = src->range > 0 ? intensity * (src->range - d) / src->range : 0;
    src->gain = std::max(0.0f, finiteOr(gain, 0));
}

void gainSound(Qe3dSoundSource *src, const QeRotateTrans *ear) {
    const float a = qeSF3dSoundAttenuation(src, &ear->t);
    if (a <= kAudible) {
        src->gain = 0;
        return;
    }
    src->gain = src->fields.intensity * a;
    if (src->fields.spatialize) src->pan = panFor(src, ear);
}

// ---- ranking and the channel limits ----

Qe3dSoundSource *ranked() {
    Qe3dSoundSource *first = nullptr;
    for (slist *c = nullptr; (c = qeNextSlist(active, c));) {
        auto *src = static_cast<Qe3dSoundSource *>(c->data);
        src->sortKey = src->fields.priority * kPriorityScale + src->gain;
        src->sortedNext = nullptr;
        Qe3dSoundSource **at = &first;
        while (*at && (*at)->sortKey >= src->sortKey)
            at = &(*at)->sortedNext;
        src->sortedNext = *at;
        *at = src;
    }
    return first;
}

// One wanted, audible source within the limit: started, restarted for a new
// start time, or brought up to date.
void keep(Qe3dSoundSource *src, Jobs &jobs) {
    if (!src->playing) {
        start(src, jobs);
    } else if (src->startTime != src->playStart) {
        stop(src, jobs);
        start(src, jobs);
    } else if (src->channel >= 0) {
        jobs.push_back(jobFor(Job::SET, src));
    }
}

void manage(Qe3dSoundSource *first, int mediaType, int limit, Jobs &jobs) {
    const int soundOn = qeWinSoundGetSoundOn();
    Qe3dSoundSource *src = first;
    int count = 0;
    bool full = false;
    for (; src; src = src->sortedNext) {
        if (src->mediaType != mediaType) continue;
        if (!soundOn) src->playState = QE_SOUND_IDLE;
        if (src->playState == QE_SOUND_TO_PLAY && src->gain != 0) {
            keep(src, jobs);
            ++count;
        } else if (src->playing) {
            stop(src, jobs);
        }
        if (count >= limit) {
            full = true;
            src = src->sortedNext;
            break;
        }
    }
    if (!full) return;
    // Past the limit every playing source of the type stops, wanted or not:
    // a sound left playing here would never be stopped by a later walk.
    for (; src; src = src->sortedNext) {
        if (src->mediaType != mediaType || !src->playing) continue;
        stop(src, jobs);
    }
}

// ---- the world of sound ----

void listWorldSources(QeWorld *world) {
    for (slist *c = nullptr; (c = qeNextSlist(world->soundNodes, c));) {
        auto *sound = static_cast<QeMwSound *>(c->data);
        qeGFsetupMwSoundLeaf(sound);
        if (sound->source) qeSFregister3dSoundSource(world, sound->source);
    }
    for (int i = 0; i < world->soundObjs.count; ++i) {
        QeObj *obj = world->soundObjs.objs[i];
        if (obj && qeIsSoundLeaf(obj->leaf))
            if (Qe3dSoundSource *src = static_cast<QeSoundLeaf *>(obj->leaf)->source)
                qeSFregister3dSoundSource(world, src);
    }
}

void askFinished(Jobs &jobs) {
    for (slist *c = nullptr; (c = qeNextSlist(active, c));) {
        auto *src = static_cast<Qe3dSoundSource *>(c->data);
        if (!src->playing || !enabled) continue;
        if (src->channel < 0)
            src->playState = QE_SOUND_ENDED;
        else
            jobs.push_back(jobFor(Job::ASK_FINISHED, src));
    }
}

void spatialise(QeWorld *world) {
    QeObj *camera = qeGetActiveCamera(world);
    QeRotateTrans ear;
    if (camera) getQeObjWRT(&ear, camera);
    for (slist *c = nullptr; (c = qeNextSlist(active, c));)
        qeSF3dSoundGainAndPan(static_cast<Qe3dSoundSource *>(c->data), camera ? &ear : nullptr);
}

constexpr QeSoundFields kStartFields = {
    .intensity = 1.0f,
    .priority = 1.0f,
    .minFront = 1.0f,
    .maxFront = 10.0f,
    .minBack = 1.0f,
    .maxBack = 10.0f,
    .spatialize = 1,
    .direction = {0, 0, 1},
    .location = {0, 0, 0},
};

} // namespace

// ---- records ----

int qeSFinitQe3dSoundSource(Qe3dSoundSource *src) {
    QE_ASSERT(NULL != src);
    *src = Qe3dSoundSource{};
    src->pitch = 1.0f;
    qeRTidentity(&src->wrt);
    src->fields = kStartFields;
    src->channel = -1;
    return 0;
}

int qeSFclearQe3dSoundSource(Qe3dSoundSource *src) {
    QE_ASSERT(NULL != src);
    Jobs jobs;
    {
        QeSoundHold hold;
        slist *cell = nullptr;
        if (qeFindSlist(active, src, nullptr, &cell)) qeRemoveSlist(&active, &cell);
        if (src->channel >= 0) jobs.push_back(jobFor(Job::CLOSE, src));
        if (src->playing) clearText(src);
        qeFree(src->description);
        qeSFinitQe3dSoundSource(src);
    }
    for (Job &job : jobs)
        runJob(job);
    return 0;
}

Qe3dSoundSource *qeSFmake3dSoundSource() {
    auto *src = static_cast<Qe3dSoundSource *>(qeMalloc(sizeof(Qe3dSoundSource)));
    if (!src) return nullptr;
    qeSFinitQe3dSoundSource(src);
    qeSFregister3dSoundSource(qeGetCurrentWorld(), src);
    return src;
}

int qeSFfree3dSoundSource(Qe3dSoundSource *src) {
    if (qeSFclearQe3dSoundSource(src) != 0) return -1;
    qeFree(src);
    return 0;
}

namespace {

// dst takes src's values with the given description, as a sound of its own.
void copyValues(Qe3dSoundSource *dst, const Qe3dSoundSource *src, char *description) {
    qeFree(dst->description);
    *dst = *src;
    dst->description = description;
    dst->channel = -1;
    dst->playing = 0;
    dst->sortedNext = nullptr;
}

// The channel of a Sound node's source, read under the sound lock: a copy
// the engine can be called on; false without a source.
bool channelOf(const QeMwSound *holder, Qe3dSoundSource *out) {
    QeSoundHold hold;
    if (!holder || !holder->source) return false;
    *out = *holder->source;
    out->description = nullptr;
    out->sortedNext = nullptr;
    return true;
}

} // namespace

int qeSFcopyQe3dSoundSource(Qe3dSoundSource *dst, const Qe3dSoundSource *src) {
    QE_ASSERT(NULL != dst && NULL != src);
    if (dst == src) return 0;
    QeSoundHold hold;
    char *text = src->description ? qeStrdup(src->description) : nullptr;
    if (src->description && !text) return -1;
    copyValues(dst, src, text);
    return 0;
}

int qeSFshallowCopyQe3dSoundSource(Qe3dSoundSource *dst, const Qe3dSoundSource *src) {
    QE_ASSERT(NULL != dst && NULL != src);
    if (dst == src) return 0;
    QeSoundHold hold;
    dst->description = nullptr; // a view owns no text
    copyValues(dst, src, src->description);
    return 0;
}

Qe3dSoundSource *qeSFnewCopyQe3dSoundSource(const Qe3dSoundSource *src) {
    QE_ASSERT(NULL != src);
    auto *copy = static_cast<Qe3dSoundSource *>(qeMalloc(sizeof(Qe3dSoundSource)));
    if (copy) qeSFinitQe3dSoundSource(copy);
    if (!copy || qeSFcopyQe3dSoundSource(copy, src) != 0) {
        qeFree(copy);
        qeLogWarning("qeSFnewCopyQe3dSoundSource: can not allocate memory.");
        return nullptr;
    }
    return copy;
}

int qeSF3dSoundWriteStream(QeMwSound *holder, const void *data, int length) {
    Qe3dSoundSource src;
    if (!channelOf(holder, &src)) return -1;
    return qeWinSoundWriteStream(&src, data, length);
}

int qeSF3dSoundGetStreamTime(QeMwSound *holder) {
    Qe3dSoundSource src;
    if (!channelOf(holder, &src)) return -1;
    return qeWinSoundGetStreamTime(&src);
}

void qeSFregister3dSoundSource(QeWorld *world, Qe3dSoundSource *src) {
    QE_ASSERT(NULL != src);
    QeSoundHold hold;
    if (!world || world != qeGetSoundWorld() || listed(src)) return;
    qeAppendSlist(&active, src);
}

// ---- per source ----

int qeSFfind3dSoundMediaType(Qe3dSoundSource *src) {
    QE_ASSERT(NULL != src);
    const char *url = src->url ? qeGetUrlOfUrlHash(src->url) : nullptr;
    if (!url) {
        src->mediaType = 0;
        return -1;
    }
    if (qeGetUrlProtocol(url) == kOwnScheme) {
        src->mediaType = QE_SOUND_MEDIA_STREAM;
        return 0;
    }
    switch (qeGetMimeTypeFromExtension(url)) {
    case QE_MIME_AVI:
        src->mediaType = QE_SOUND_MEDIA_AVI;
        return 0;
    case QE_MIME_WAV:
        src->mediaType = QE_SOUND_MEDIA_WAVE;
        return 0;
    case QE_MIME_MOD:
        src->mediaType = QE_SOUND_MEDIA_MOD;
        return 0;
    default:
        src->mediaType = 0;
        qeLogWarning("qeSF3dSoundSourceSetMediaType: '%s': unknown sound media type.", url);
        return -1;
    }
}

int qeSFset3dSoundDescription(Qe3dSoundSource *src, const char *text) {
    QE_ASSERT(NULL != src);
    QeSoundHold hold;
    if (src->description && text && qeStreq(src->description, text)) return 0;
    if (!src->description && !text) return 0;
    char *copy = text ? qeStrdup(text) : nullptr;
    if (text && !copy) return -1;
    if (src->playing) clearText(src);
    qeFree(src->description);
    src->description = copy;
    showText(src);
    return 0;
}

float qeSF3dSoundAttenuation(Qe3dSoundSource *src, const QeSFVec3f *ear) {
    QE_ASSERT(NULL != src && NULL != ear);
    QeSoundFields &f = src->fields;
    const QeSFVec3f centre = plus(src->wrt.t, f.location);
    const QeSFVec3f v = minus(*ear, centre);
    const double len = lengthOf(f.direction);
    if (len < 1e-7 || !std::isfinite(len))
        f.direction = {0, 0, 1};
    else
        f.direction = {float(f.direction.x / len), float(f.direction.y / len),
                       float(f.direction.z / len)};
    QeMat3 frame = soundFrame(f.direction, src->wrt.r), inverse;
    qeMat3inverse(&frame, &inverse);
    QeSFVec3f local;
    qeVec3mulMat3(&inverse, &v, &local);
    const double x = local.z, r = std::hypot(double(local.x), double(local.y));
    f.minFront = std::max(f.minFront, kMinReach);
    f.minBack = std::max(f.minBack, kMinReach);
    f.maxFront = std::max(f.maxFront, kMinReach);
    f.maxBack = std::max(f.maxBack, kMinReach);
    const double kIn = ellipsoidK(f.minFront, f.minBack, x, r);
    if (kIn >= 1) return 1.0f;
    const double kOut = ellipsoidK(f.maxFront, f.maxBack, x, r);
    if (kOut <= 1) return 0.0f;
    const double q = (kOut - kIn) / (std::sqrt(10.0) * (1 - kIn) + (kOut - 1));
    return std::clamp(finiteOr(q * q, 0), 0.0f, 1.0f);
}

void qeSF3dSoundGainAndPan(Qe3dSoundSource *src, const QeRotateTrans *ear) {
    QE_ASSERT(NULL != src);
    if (!ear || src->playState != QE_SOUND_TO_PLAY) {
        src->gain = 0;
        return;
    }
    switch (src->kind) {
    case QE_SOUND_KIND_BOUNDED:
        gainBounded(src, ear);
        break;
    case QE_SOUND_KIND_AMBIENT:
        src->gain = src->fields.intensity;
        break;
    case QE_SOUND_KIND_VRML2:
        gainSound(src, ear);
        break;
    default:
        break;
    }
}

// ---- the world of sound ----

int qeSF3dSoundSetWorld(QeWorld *world) {
    Jobs jobs;
    {
        QeSoundHold hold;
        if (world == qeGetSoundWorld()) return 0;
        qeNoteSoundWorld(world);
        while (active) {
            auto *src = static_cast<Qe3dSoundSource *>(active->data);
            slist *cell = active;
            qeRemoveSlist(&active, &cell);
            stop(src, jobs);
        }
        if (world) listWorldSources(world);
    }
    run(jobs);
    return 0;
}

QeWorld *qeSF3dSoundGetWorld() {
    return qeGetSoundWorld();
}

int qeSF3dSoundSetEnable(int on) {
    Jobs jobs;
    int previous;
    {
        QeSoundHold hold;
        previous = enabled;
        enabled = on;
        for (slist *c = nullptr; (c = qeNextSlist(active, c));) {
            auto *src = static_cast<Qe3dSoundSource *>(c->data);
            if (!src->playing) continue;
            if (!on && previous && src->channel >= 0) {
                jobs.push_back(jobFor(Job::CLOSE, src));
                src->channel = -1;
            } else if (on && !previous) {
                jobs.push_back(jobFor(Job::OPEN, src));
            }
        }
    }
    run(jobs);
    return previous;
}

int qeSF3dSoundGetEnable() {
    QeSoundHold hold;
    return enabled;
}

int qeSF3dSoundUpdate(QeWorld *world) {
    QE_ASSERT(NULL != world);
    Jobs jobs;
    {
        QeSoundHold hold;
        askFinished(jobs);
    }
    run(jobs);
    jobs.clear();
    // The clips send isActive along their routes: no lock is held meanwhile.
    qeGFupdateAudioClips(world->audioClipNodes);
    {
        QeSoundHold hold;
        qeGFupdateMwSounds(world->soundNodes);
        qeSoundUpdateObjects(world);
        spatialise(world);
        Qe3dSoundSource *first = ranked();
        manage(first, QE_SOUND_MEDIA_WAVE, kWaveLimit, jobs);
        manage(first, QE_SOUND_MEDIA_MOD, kModLimit, jobs);
        manage(first, QE_SOUND_MEDIA_STREAM, kStreamLimit, jobs);
    }
    run(jobs);
    return 0;
}

int qeSF3dSoundListedCount() {
    QeSoundHold hold;
    int n = 0;
    for (slist *c = nullptr; (c = qeNextSlist(active, c));)
        ++n;
    return n;
}

void qeFill3dSoundSeam(QeSoundSeam *seam) {
    seam->newSource = qeSFmake3dSoundSource;
    seam->deleteSource = qeSFfree3dSoundSource;
    seam->setMediaType = qeSFfind3dSoundMediaType;
    seam->setUrl = qeSFset3dSoundDescription;
}
