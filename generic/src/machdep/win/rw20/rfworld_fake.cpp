// rfworld_fake.cpp: the renderer test world.
#include "rfworld_fake.h"

#include "camera.h"
#include "objseam.h"
#include "qeleaf.h"
#include "rfbuild.h"
#include "rfcamera.h"
#include "rfframe.h"
#include "rfrecord.h"
#include "rftexture.h"
#include "vrml.h"
#include "worldseam.h"

// Builds a small world that tests can draw and pick in, and takes it down again. The constructor
// opens the renderer, then makes the record before the scene that goes into it. Squares from
// quad() go straight into that scene, and pixel() reads back the image in the world's camera.
FakeRenderWorld::FakeRenderWorld() {
    qeSetObjSeam(nullptr); // real leaves; the renderer registers itself on open
    qeSetWorldSeam(nullptr);
    qeRenderInitViewer();
    qeRwInitRWStruct(&w.world);
    qeRwCreateScene(&w.world);
    qeSetCameraTableToWorld(&w.world);
    qeRwSetViewport(0, 0, 64, 64);
    w.instance.textureMode = 0; // as after a load: textures map at once
}

// Pending textures go first and the renderer closes last, after the record and camera table are
// freed.
FakeRenderWorld::~FakeRenderWorld() {
    qeVFfreePendingTextures(&w.instance);
    qeRwFreeRWStruct(&w.world);
    qeDeleteWorldCameraTable(&w.world);
    qeRenderCloseViewer();
}

QeObj *FakeRenderWorld::quad(float r, float g, float b, float side, float z, QeObj *parent) {
    QeObj *obj = w.add(qeGEvrmlShape, parent);
    QeLeaf *leaf = qeNewShape(QE_LEAF_SPHERE);
    qeAddLeaf(obj, 0, leaf);
    const float h = side / 2;
    RwClump *clump = RwCreateClump(4, 1);
    RwAddVertexToClump(clump, -h, -h, z);
    RwAddVertexToClump(clump, h, -h, z);
    RwAddVertexToClump(clump, h, h, z);
    RwAddVertexToClump(clump, -h, h, z);
    // RenderWare numbers vertices from 1. The order runs counterclockwise seen from +z, which
    // makes the square face that way.
    const int corners[] = {1, 2, 3, 4};
    RwPolygon *polygon = RwAddPolygonToClump(clump, 4, corners);
    RwSetPolygonSurface(polygon, 1, 0, 0);
    RwSetPolygonColor(polygon, r, g, b);
    // Picking finds the owning object through this pointer.
    RwSetClumpData(clump, obj);
    leaf->rendering = clump;
    RwAddClumpToScene(w.world.renderingRecord->scene, clump);
    return obj;
}

void FakeRenderWorld::pixel(int x, int y, int rgb[3]) {
    RwRaster *raster = RwCreateRaster(64, 64);
    RwCamera *camera = qeRwGetCamera(&w.world);
    RwCopyCameraImage(camera, raster);
    // Rows are 64 pixels long, so (3, 2) is at index 131.
    const std::uint32_t p = RwGetRasterPixels(raster)[y * 64 + x];
    rgb[0] = int(p & 0xff);
    rgb[1] = int(p >> 8 & 0xff);
    rgb[2] = int(p >> 16 & 0xff);
    RwDestroyRaster(raster);
}
