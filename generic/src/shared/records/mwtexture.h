// mwtexture.h: the records of the still-image texture nodes: ImageTexture,
// which names its picture by URLs registered in the world's URL cache, and
// PixelTexture, which holds its picture inline. Both follow the
// attribute-node frame (mwattr.h).
//
// When the URL list changes, every owner's leaves get the first URL's cache
// entry as their picture, and the owners are mapped again only when the
// picture changed (another count of URLs, or another first URL). A new image
// re-maps every owner with the image's second word as the mappers' mode.
// repeatS and repeatT are no event fields: set and get refuse them.
#pragma once

#include "funsf.h"
#include "mwattr.h"
#include "urlhash.h"

struct QeMwImageTexture {
    QeMwAttrNode base;    // attribute-node base, node type 45
    MFUrlHash url;        // field 141 ("url"), an MFString as a field; entries the cache's; empty
    int32_t repeatS;      // repeat in s; 0 after init
    int32_t repeatT;      // repeat in t; 0 after init
    QeUrlHash *baseEntry; // entry the relative URLs resolve against; null after init; not owned
};

struct QeMwPixelTexture {
    QeMwAttrNode base; // attribute-node base, node type 55
    QeSFImage image;   // field 62 ("image"), SFImage, owned; empty (flag word 1) after init
    int32_t repeatS;   // repeat in s; 0 after init
    int32_t repeatT;   // repeat in t; 0 after init
};

// New (null after "%s : can not allocate memory.") and init (0 or -1).
QeMwImageTexture *qeGFnewQeMwImageTexture();
int qeGFinitQeMwImageTexture(QeMwImageTexture *node);
QeMwPixelTexture *qeGFnewQeMwPixelTexture();
int qeGFinitQeMwPixelTexture(QeMwPixelTexture *node);

// The common operations (mwattr.h); a field the kind lacks: "%s : invalid
// field kind. '%s'". The setters give the last owner's re-mapping status, 0
// when nothing was re-mapped.
QE_ATTR_DECLARE_OPS(ImageTexture)
QE_ATTR_DECLARE_OPS(PixelTexture)

// Replaces the URL list by the texts of value (an MFString; a null text
// counts as ""): an entry of the old list with the same URL is reused, any
// other URL is registered with qeWwwLoadFile against the base entry. 0; -5
// when the new list cannot be made; -1 with "qeGFsetImageTextureUrl:
// qeWwwLoadFile( ) failed." when a URL cannot be registered (the list is
// then unchanged); -1 for a data type other than MFString.
int qeGFsetImageTextureUrl(QeMwImageTexture *node, int dataType, const void *value);

// What the URL setters of the texture records share. urls replaces the list
// as above, each URL registered against base; failed is the whole message
// logged when one cannot be registered.
int qeGFreplaceUrlList(MFUrlHash *url, QeUrlHash *base, const QeMFString *urls, const char *failed);
// Whether urls names the picture of the list: the same count and, for a
// count of 1 or more, the same first URL (the later URLs are only fallbacks).
bool qeGFsamePicture(const MFUrlHash &old, const QeMFString &urls);
