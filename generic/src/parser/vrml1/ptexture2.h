// ptexture2.h: the VRML 1.0 texture node modules Texture2 (an image file),
// TransparentTexture2 (an image file with a mask file) and Movie2 (a movie
// file played as a texture, with options for its rate, size and sound), and
// the texture part every VRML 1.0 leaf takes from them. Like the other VRML
// 1.0 property nodes each becomes the current element of its kind and stays
// current for the later shapes of its scope; a node reached through USE
// stands for the node it names.
#pragma once

#include "funmf.h"
#include "funsf.h"
#include "pfclass.h"

#include <cstdint>

struct QeMwPixelTexture;
struct QeTexture;

struct VpTexture2 {
    QeMFString filename;     // only the first name is used; empty
    QeSFImage image;         // shown when no file is named; empty, pixels owned
    uint32_t wrapS;          // wrap code: 0 REPEAT, 1 CLAMP; 0
    uint32_t wrapT;          // wrap code; 0
    QeMwPixelTexture *shown; // the image as a record of the world, made for the first
                             // shape that shows it and owned by the world; null
};

struct VpTransparentTexture2 {
    char *filename;      // the image file, owned; null
    char *maskFilename;  // the mask file, owned; null
    QeSFImage image;     // read and kept, never shown; empty, pixels owned
    QeSFImage maskImage; // read and kept, never shown; empty, pixels owned
    uint32_t wrapS;      // wrap code; 0
    uint32_t wrapT;      // wrap code; 0
};

struct VpMovie2 {
    char *filename;     // the movie file, owned; null
    uint32_t autoPlay;  // SFBool: plays once set up; 1
    float framesPerSec; // 4.0
    int32_t width;      // frame width in pixels; 128
    int32_t height;     // frame height in pixels; 128
    char *sound;        // the sound file played with the movie, owned; null
};

extern const VpNodeClass qePFnodeClassTexture2;
extern const VpNodeClass qePFnodeClassTransparentTexture2;
extern const VpNodeClass qePFnodeClassMovie2;

// The parts of the VRML 1.0 texture of a leaf (qePFsetQeTexture, pnode.h).
// All of it but the coordinates, for a leaf whose builder gives them.
int qePFsetQePicture(QeTexture *texture);
// The movie of the current Movie2: 0 with the movie in the part, -1 when
// there is none to show, -5 out of memory.
int qePFsetQeTextureMovie(QeTexture *texture);
// The image and mask of the current TransparentTexture2; 0 (a file that
// cannot be had is reported and leaves the part without it).
int qePFsetQeTransparentTexture(QeTexture *texture);
// 1 when a TransparentTexture2 is current, else 0.
int qePFexistTransparentTexture2();
