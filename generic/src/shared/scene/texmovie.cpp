// texmovie.cpp: the texture movie of a geometry leaf.
#include "texmovie.h"

#include "message.h"
#include "mwmvtx.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "timeout.h"

#include <cmath>

namespace {

constexpr float kStill = 0.0001f; // speeds below this in size do not advance

QeMovieRenderer gRenderer{};

int showFrame(QeObj *shape, int frame) {
    return gRenderer.showFrame ? gRenderer.showFrame(shape, frame) : -1;
}

// Removes the movie's handler from its shape's world and forgets it: true
// when there was one.
bool stopTimer(QeTextureMovie *movie) {
    if (!movie->timer) return false;
    // A handler already gone from the list (running now, or dropped with its
    // object's timers) is not touched: only one found in the list is removed.
    if (movie->object)
        qeRemoveTimeOutHandler(&movie->object->node,
                               static_cast<QeTimeOutHandlerList *>(movie->timer));
    movie->timer = nullptr;
    return true;
}

// One frame on; past the last a looping movie wraps, another pauses.
int stepForward(QeObj *shape, QeTextureMovie *movie) {
    int next = movie->currentFrame + 1;
    if (next > movie->frameCount - 1) {
        if (!movie->loop) {
            qePause3DMovie(shape);
            return 0;
        }
        next = 0;
    }
    movie->currentFrame = next;
    return showFrame(shape, next);
}

// One frame back; before the first the last frame follows.
int stepBack(QeObj *shape, QeTextureMovie *movie) {
    int previous = movie->currentFrame - 1;
    if (previous < 0) {
        if (movie->frameCount > 0) {
            previous = movie->frameCount - 1;
        } else if (movie->loop) {
            previous = 0;
        } else {
            qePause3DMovie(shape);
            return 0;
        }
    }
    movie->currentFrame = previous;
    return showFrame(shape, previous);
}

// Frame layout of the texture's picture into the movie: true for a strip.
bool readLayout(QeTextureMovie *movie, QeUrlHash *picture) {
    int width = 0, height = 0, frames = 0, format = 0;
    if (!gRenderer.movieFormat ||
        gRenderer.movieFormat(picture, &width, &height, &frames, &format) != 0)
        return false;
    movie->width = width;
    movie->height = height;
    movie->frameCount = frames;
    movie->rate = static_cast<float>(format);
    return true;
}

} // namespace

QeMovieRenderer qeMovieRendererInForce() {
    return gRenderer;
}

void qeSetMovieRenderer(const QeMovieRenderer *renderer) {
    gRenderer = renderer ? *renderer : QeMovieRenderer{};
}

QeTextureMovie *qeNewTextureMovie() {
    auto *movie = qeNew<QeTextureMovie>();
    if (movie) qeInitTextureMovie(movie);
    return movie;
}

void qeInitTextureMovie(QeTextureMovie *movie) {
    *movie = QeTextureMovie{};
    movie->playOnSetUp = 1;
    movie->width = 128;
    movie->height = 128;
    movie->rate = 4.0f;
    movie->loop = 1;
    movie->speed = 1.0f;
    movie->repeatS = 1;
    movie->repeatT = 1;
}

void qeDeleteTextureMovie(QeTextureMovie *movie) {
    if (!movie) {
        qeLogWarning("qeDeleteTextureMovie: NULL specified\n");
        return;
    }
    // The record must not go on naming a movie that is gone, nor the world
    // stepping it.
    if (movie->movieTexture) qeGFforgetTextureMovie(movie->movieTexture, movie);
    stopTimer(movie);
    qeFree(movie->sound);
    qeFree(movie->frames);
    qeFree(movie);
}

QeTextureMovie *qeGetObjTextureMovie(const QeObj *shape) {
    if (!shape || !qeIsShapeLeaf(shape->leaf)) return nullptr;
    const QeTexture *texture = static_cast<const QeShapeLeaf *>(shape->leaf)->texture;
    return texture ? texture->movie : nullptr;
}

void qeSetObjTextureMovie(QeObj *shape) {
    if (!shape || !qeIsShapeLeaf(shape->leaf)) return;
    auto *leaf = static_cast<QeShapeLeaf *>(shape->leaf);
    if (!leaf->texture || !leaf->texture->picture) return;
    QeTextureMovie *movie = leaf->texture->movie;
    if (movie) {
        movie->object = shape;
        if (movie->frameCount == 0) readLayout(movie, leaf->texture->picture);
    } else {
        QeTextureMovie layout;
        qeInitTextureMovie(&layout);
        if (!readLayout(&layout, leaf->texture->picture)) return; // an ordinary picture
        // The movie is the first leaf's alone: its part becomes its own first.
        QeTexture *texture = qeOwnLeafTexture(leaf);
        if (!texture || !(movie = qeNewTextureMovie())) return;
        movie->width = layout.width;
        movie->height = layout.height;
        movie->frameCount = layout.frameCount;
        movie->rate = layout.rate;
        movie->object = shape;
        movie->texture = texture;
        texture->movie = movie;
    }
    // A picture that is no strip has nothing to step through.
    if (movie->playOnSetUp && movie->frameCount > 0) qePlay3DMovie(shape);
}

int qePlay3DMovie(QeObj *shape) {
    QeTextureMovie *movie = qeGetObjTextureMovie(shape);
    if (!movie) return -1;
    const float size = std::fabs(movie->speed);
    qePause3DMovie(shape);
    movie->paused = 0;
    if (size < kStill) return 0;
    const float rate = movie->rate > 0 ? movie->rate : 4.0f;
    const auto interval = static_cast<uint32_t>(1000.0f / rate / size);
    movie->timer = qeAddTimeOutHandler(&shape->node, nullptr, interval, QE_TIMEOUT_NATIVE,
                                       reinterpret_cast<const void *>(&qeTick3DMovie), nullptr,
                                       QE_TIMEOUT_PERIODIC);
    return movie->timer ? 0 : -1;
}

int qePause3DMovie(QeObj *shape) {
    QeTextureMovie *movie = qeGetObjTextureMovie(shape);
    if (!movie) return -1;
    movie->paused = 1;
    return stopTimer(movie) ? 0 : -1;
}

int qeTick3DMovie(QeNode *node, QeObjEvent *, const char *) {
    auto *shape = reinterpret_cast<QeObj *>(node);
    QeTextureMovie *movie = qeGetObjTextureMovie(shape);
    if (!movie) return 1;
    if (movie->speed >= 0)
        stepForward(shape, movie);
    else
        stepBack(shape, movie);
    // A movie that paused itself leaves its handler behind.
    return movie->timer ? 0 : 1;
}

int qeSet3DMovieNextFrame(QeObj *shape) {
    QeTextureMovie *movie = qeGetObjTextureMovie(shape);
    return movie ? stepForward(shape, movie) : -1;
}

int qeSet3DMoviePrevFrame(QeObj *shape) {
    QeTextureMovie *movie = qeGetObjTextureMovie(shape);
    return movie ? stepBack(shape, movie) : -1;
}

int qeSet3DMovieFrame(QeObj *shape, int frame) {
    QeTextureMovie *movie = qeGetObjTextureMovie(shape);
    if (!movie) return -1;
    if (frame > movie->frameCount - 1) frame = movie->frameCount - 1;
    if (frame < 0) frame = 0;
    movie->currentFrame = frame;
    return showFrame(shape, frame);
}

int qeGet3DMovieFrame(QeObj *shape) {
    const QeTextureMovie *movie = qeGetObjTextureMovie(shape);
    return movie ? movie->currentFrame : -1;
}

int qeGet3DMovieFrameNum(QeObj *shape) {
    const QeTextureMovie *movie = qeGetObjTextureMovie(shape);
    return movie ? movie->frameCount : -1;
}

int qeSet3DMovieSpeed(QeObj *shape, float speed) {
    QeTextureMovie *movie = qeGetObjTextureMovie(shape);
    if (!movie) return -1;
    movie->speed = speed;
    return movie->paused ? 0 : qePlay3DMovie(shape);
}

float qeGet3DMovieSpeed(QeObj *shape) {
    const QeTextureMovie *movie = qeGetObjTextureMovie(shape);
    return movie ? movie->speed : -1.0f;
}

int qeSet3DMovieLoop(QeObj *shape, int loop) {
    QeTextureMovie *movie = qeGetObjTextureMovie(shape);
    if (!movie) return -1;
    movie->loop = loop;
    return 0;
}

int qeGet3DMovieLoop(QeObj *shape) {
    const QeTextureMovie *movie = qeGetObjTextureMovie(shape);
    return movie ? movie->loop : 0;
}

void qeRegisterTextureMovies() {
    QeObjSeam seam = qeObjSeam();
    seam.pause3DMovie = [](QeObj *shape) { qePause3DMovie(shape); };
    seam.setObjTextureMovie = qeSetObjTextureMovie;
    qeSetObjSeam(&seam);
}
