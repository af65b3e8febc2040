// mwmvtx.cpp: the MovieTexture record.
#include "mwmvtx.h"

#include "cascade.h"
#include "event.h"
#include "message.h"
#include "mwtexture.h"
#include "objseam.h"
#include "qeassert.h"
#include "qeftime.h"
#include "qeleaf.h"
#include "soundseam.h"
#include "texmovie.h"
#include "timesensor.h"
#include "vrml.h"
#include "world.h"

#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

constexpr float kOne = 1.0f;
constexpr int32_t kRepeat = 1;
constexpr float kUnknown = -1.0f;
// isActive starts TRUE, so the first tick of a movie not yet active sends
// FALSE and pauses the movie that started with its shape.
constexpr QeSFBool kActive = 1;
constexpr double kRate = 4.0;   // frames a second at speed 1.0
constexpr double kNever = 1e12; // seconds beyond which a movie is taken to run for ever

enum { ENDED = 2 }; // play state after the last frame of a movie that does not loop

// The links to the first movie and its texture part are no fields: a copy
// of the record names no leaf of the source's.
constexpr QeAttrField kFields[] = {
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldUrl, qeGEmfString, urlList, url, nullptr),
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldSpeed, qeGEsfFloat, value, speed, &kOne),
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldLoop, qeGEsfBool, value, loop, nullptr),
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldStartTime, qeGEsfTime, value, startTime, nullptr),
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldStopTime, qeGEsfTime, value, stopTime, nullptr),
    QE_ATTR_FIELD(QeMwMovieTexture, 0, qeGEsfBool, value, repeatS, &kRepeat),
    QE_ATTR_FIELD(QeMwMovieTexture, 0, qeGEsfBool, value, repeatT, &kRepeat),
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldIsActive, qeGEsfBool, value, isActive, &kActive),
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldDuration_changed, qeGEsfFloat, value, duration,
                  &kUnknown),
    QE_ATTR_FIELD(QeMwMovieTexture, 0, qeGEsfInt32, value, state, nullptr),
    QE_ATTR_FIELD(QeMwMovieTexture, 0, qeGEtypeNone, value, baseEntry, nullptr),
};

const char *const kSetName = "qeGFsetMovieTextureField";

QeMwMovieTexture *recordOf(QeMwAttrNode *base) {
    return reinterpret_cast<QeMwMovieTexture *>(base);
}

double nowSeconds() {
    QeFtime stamp;
    qeGetCurrentFtime(&stamp);
    double now = 0;
    qeGFtimeToDouble(&now, &stamp);
    return now;
}

// Seconds the movie lasts at the record's speed, truncated; -1 while its
// frames are unknown or at speed 0, which never ends.
float durationOf(const QeMwMovieTexture *node) {
    const QeTextureMovie *movie = node->movie;
    const double speed = std::fabs(double(node->speed));
    if (!movie || movie->frameCount <= 0 || speed == 0) return kUnknown;
    // A speed so small that the movie would outlast any clock never ends.
    const double seconds = std::trunc(movie->frameCount / kRate / speed);
    return seconds < kNever ? static_cast<float>(seconds) : kUnknown;
}

// The frame a movie started at startTime has reached now: wrapped when it
// loops, else held at its last frame (which qeSet3DMovieFrame clamps to).
int frameReached(const QeMwMovieTexture *node, int frames) {
    const double elapsed = nowSeconds() - node->startTime;
    const double reached = elapsed * kRate * std::fabs(double(node->speed));
    if (!(reached > 0)) return 0;
    if (reached >= double(INT32_MAX)) return node->loop ? 0 : frames;
    const int frame = static_cast<int>(reached);
    return node->loop && frames > 0 ? frame % frames : frame;
}

// What a setting tells the owners: the field and whether the picture stays.
int hintOf(int fieldId, bool same) {
    return fieldId * 2 + (same ? 1 : 0);
}

// The eventOuts are the record's to send, never set from outside. Loop and
// the times make the next tick decide afresh.
int store(QeMwAttrNode *base, const QeAttrField &field, const void *value, int *hint) {
    QeMwMovieTexture *node = recordOf(base);
    *hint = hintOf(field.fieldId, true);
    if (field.fieldId == qeGEfieldIsActive || field.fieldId == qeGEfieldDuration_changed) {
        qeLogWarning("%s : invalid field kind. '%s'", kSetName, qeGFattrFieldName(field.fieldId));
        return -1;
    }
    if (field.fieldId != qeGEfieldUrl) {
        const int status = qeGFstoreAttrField(base, field, value);
        if (status == 0 && field.fieldId != qeGEfieldSpeed) node->state = 0;
        return status;
    }
    const auto *urls = static_cast<const QeMFString *>(value);
    *hint = hintOf(field.fieldId, qeGFsamePicture(node->url, *urls));
    return qeGFreplaceUrlList(&node->url, node->baseEntry, urls,
                              "qeSFsetMovieTextureUrl: qeWwwLoadFile( ) failed.");
}

// Calls f with each movie of the owners' leaves that shows the record.
template <class F> void forEachMovie(QeMwMovieTexture *node, F f) {
    for (slist *c = nullptr; (c = qeNextSlist(node->base.owners, c));) {
        auto *obj = static_cast<QeObj *>(c->data);
        for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next) {
            if (!qeIsShapeLeaf(leaf)) continue;
            // A part with a movie is its leaf's alone: it is written in place.
            QeTexture *texture = static_cast<QeShapeLeaf *>(leaf)->texture;
            if (texture && texture->movie && texture->movie->movieTexture == node) f(obj, *texture);
        }
    }
}

// A Sound that plays the record's sound shows no picture of it.
bool showsPicture(const QeObj *obj) {
    return obj->node.vrmlType != qeGEvrmlSound && !(obj->leaf && obj->leaf->type == QE_LEAF_SOUND);
}

// A new picture: the owner's rendering is built again, and its movie learns
// the new frames.
int rebuild(QeObj *obj) {
    const QeObjSeam &seam = qeObjSeam();
    int status = seam.renderDestructPartInViewer(obj);
    if (status == 0) status = seam.renderConstructPartInViewer(obj);
    seam.setObjTextureMovie(obj);
    return status;
}

// The owners' movies take the new values; a new speed restarts their steps,
// a new start time shows the frame reached, another picture is set on their
// leaves and each owner's rendering is rebuilt.
int notify(QeMwAttrNode *base, int hint) {
    QeMwMovieTexture *node = recordOf(base);
    const int fieldId = hint / 2;
    const bool same = hint % 2 != 0;
    QeUrlHash *picture = node->url.count >= 1 && node->url.entries ? node->url.entries[0] : nullptr;
    forEachMovie(node, [&](QeObj *, QeTexture &texture) {
        QeTextureMovie *movie = texture.movie;
        qeGFsetTextureMovieValues(movie, node);
        if (!same && picture) {
            texture.picture = picture;
            movie->frameCount = 0; // read again from the new picture
        }
        // Only a movie that plays on its shape has steps to restart.
        if (fieldId == qeGEfieldSpeed && movie->object)
            qeSet3DMovieSpeed(movie->object, node->speed);
        if (fieldId == qeGEfieldStartTime && movie->object)
            qeSet3DMovieFrame(movie->object, frameReached(node, movie->frameCount));
    });
    if (fieldId == qeGEfieldSpeed) node->duration = durationOf(node);
    if (same || !picture) return 0;
    for (slist *c = nullptr; (c = qeNextSlist(base->owners, c));) {
        auto *obj = static_cast<QeObj *>(c->data);
        if (!showsPicture(obj)) continue;
        if (int status = rebuild(obj); status != 0) return status;
    }
    return 0;
}

// A shape that shows a movie whose frames are known gives the record its length.
int attached(QeObj *, QeMwAttrNode *base) {
    QeMwMovieTexture *node = recordOf(base);
    if (node->movie && node->movie->frameCount > 0) node->duration = durationOf(node);
    return 0;
}

// The state rule: 0 inactive, 1 active, 2 ended. A stop time after the start
// ends the movie; without one a movie that does not loop ends after its
// length. A nonzero state holds until a setting resets it.
int stateAt(QeMwMovieTexture *node, double now) {
    const double start = node->startTime, stop = node->stopTime;
    const int held = node->state != 0 ? node->state : 1;
    if (now < start) return 0;
    if (!node->loop && node->movie && node->movie->frameCount > 0)
        node->duration = durationOf(node);
    const double length = node->duration;
    const bool known = node->duration != kUnknown;
    if (stop <= start) {
        if (node->loop || !known || now < start + length) return held;
        return ENDED;
    }
    if (now >= stop) return 0;
    if (node->loop || !known) return 1;
    return start + length <= now ? 0 : 1;
}

int sendIsActive(QeMwMovieTexture *node) {
    QeMwEvent event;
    qeGFinitQeMwEvent(&event);
    event.fieldId = qeGEfieldIsActive;
    int status = -1;
    if (qeGFsetEventValue(&event, qeGEsfBool, &node->isActive) == 0) {
        qeGFsendEvent(&node->base.node, &event);
        status = 0;
    }
    qeGFclearQeMwEvent(&event);
    return status;
}

// One record's tick: a change of activity starts or pauses the movie and
// is sent as isActive.
int tick(QeMwMovieTexture *node, double now) {
    node->state = stateAt(node, now);
    const QeSFBool active = node->state == 1 ? 1 : 0;
    const bool first = node->ticked == 0;
    node->ticked = 1;
    if (active == node->isActive) return 0;
    node->isActive = active;
    if (QeObj *shape = node->movie ? node->movie->object : nullptr) {
        if (active) {
            qePlay3DMovie(shape);
        } else {
            qePause3DMovie(shape);
            // A movie its first tick finds inactive never played: it shows its
            // first frame, not the one its timer reached since it was set up
            // (later, the slower the machine was to get to this tick).
            if (first) qeSet3DMovieFrame(shape, 0);
        }
    }
    return sendIsActive(node);
}

// The movies that name the record must not keep it once it is gone.
void cleared(QeMwAttrNode *base) {
    QeMwMovieTexture *node = recordOf(base);
    forEachMovie(node, [](QeObj *, QeTexture &texture) { texture.movie->movieTexture = nullptr; });
    node->movie = nullptr;
    node->texture = nullptr;
}

const QeAttrKind kMovieTexture = {
    .vrmlType = qeGEvrmlMovieTexture,
    .size = sizeof(QeMwMovieTexture),
    .slot = QE_SLOT_MOVIE_TEXTURE,
    .list = &QeWorld::movieTextureNodes,
    .fields = kFields,
    .fieldCount = std::size(kFields),
    .names = QE_ATTR_KIND_NAMES(MovieTexture),
    .addFailed = "%s : fail to add a MovieTexture to world.",
    .noWorld = "%s : cannot remove the movieTexture from no world.",
    .setInvalid = "%s : invalid field kind. '%s'",
    .getInvalid = "%s : invalid field kind. '%s'",
    .newCopyFailed = nullptr,
    .notifyAfterInvalid = false,
    .store = store,
    .notify = notify,
    .attached = attached,
    .cleared = cleared,
};

} // namespace

QE_ATTR_DEFINE_NEW_INIT(MovieTexture, kMovieTexture)
QE_ATTR_DEFINE_OPS(MovieTexture, kMovieTexture)

int qeSFtickMovieTextures(slist *list) {
    const double now = nowSeconds();
    for (slist *c = list; c; c = c->next)
        if (int status = tick(static_cast<QeMwMovieTexture *>(c->data), now); status != 0)
            return status;
    return 0;
}

void qeGFforgetTextureMovie(QeMwMovieTexture *node, const QeTextureMovie *movie) {
    QE_ASSERT(node != nullptr);
    if (node->movie != movie) return;
    node->movie = nullptr;
    node->texture = nullptr;
}

int qeGFreadMovieTextureSound(const QeMwMovieTexture *node, QeMovieSoundView *out) {
    QE_ASSERT(node != nullptr && out != nullptr);
    out->url = node->url.count >= 1 && node->url.entries ? node->url.entries[0] : nullptr;
    out->speed = node->speed;
    out->loop = node->loop;
    out->startTime = node->startTime;
    out->stopTime = node->stopTime;
    out->playState = node->state;
    return 0;
}

void qeGFsetMovieTextureState(QeMwMovieTexture *node, int32_t state) {
    QE_ASSERT(node != nullptr);
    node->state = state;
}

void qeGFsetTextureMovieValues(QeTextureMovie *movie, const QeMwMovieTexture *node) {
    QE_ASSERT(movie != nullptr && node != nullptr);
    movie->rate = 4.0f;
    movie->loop = node->loop;
    movie->nodeLoop = node->loop;
    movie->speed = node->speed;
    movie->nodeSpeed = node->speed;
    movie->startTime = node->startTime;
    movie->stopTime = node->stopTime;
    movie->repeatS = node->repeatS;
    movie->repeatT = node->repeatT;
}
