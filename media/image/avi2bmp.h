// avi2bmp.h: the movie converter: a fetched AVI file becomes a movie strip,
// the texture form in which a MovieTexture's frames are shown.
//
// The strip is a 24-bit bottom-up BMP 128 pixels wide of square 128 x 128
// frames stacked from the top down, one frame for every 250 ms of the movie
// (4 frames a second, the rate at which movies are played at speed 1.0):
// each holds the picture shown at that moment, scaled to the square. A movie
// of one strip frame gets that frame twice, since a strip has at least two.
// At most 512 frames (128 s) are taken; a longer movie is cut there, with a
// log line. A file without a video stream that decodes fails like a broken
// image (-1, no BMP left behind), with a log line: the user sees why the
// shape shows no movie.
#pragma once

enum {
    QE_STRIP_SIDE = 128,       // frame width and height in pixels
    QE_STRIP_MS = 250,         // movie time per frame
    QE_STRIP_MAX_FRAMES = 512, // frames of the longest strip
};

// Writes the strip of the AVI file avi to bmp: 0, or -1 after a log line.
int qeConvertAvi2Bmp(const char *avi, const char *bmp);
