// texmovie.cpp: the texture movie of a geometry leaf.
#include "texmovie.h"

#include "message.h"
#include "mwmvtx.h"
#include "qealloc.h"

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
    // The record must not go on naming a movie that is gone.
    if (movie->movieTexture) qeGFforgetTextureMovie(movie->movieTexture, movie);
    qeFree(movie->sound);
    qeFree(movie->frames);
    qeFree(movie);
}
