// world.h: the world record: one loaded world with everything it owns.
//
// Each part of the system adds the fields it keeps per world here; the world
// runtime creates, runs and deletes it.
#pragma once

#include "mwworldrec.h"
#include "qehook.h"
#include "qelist.h"
#include "qeobj.h"

struct QeHash;
struct QeInstance;
struct QeUrlHash;
struct QeCameraTable;
struct qeRenderingStruct;

struct QeWorld {
    QeWorld *self;          // back-pointer to the world itself
    char *url;              // the world's URL, owned; null for an empty world
    QeHash *urlHash;        // URL-to-local-file cache, 203 buckets
    QeUrlHash *ownUrlHash;  // the world's own cache entry: the default base of relative URLs
    slist *settingQueue;    // deferred field settings (QeQueuedSettingInfo), under the queue lock
    // Scene objects.
    QeTopObjList *topObjHead; // first cell of the top-object list
    QeTopObjList *topObjTail; // last cell of the top-object list
    uint32_t topObjCount;     // top objects added
    QeHash *idHash;           // objects by id: QE_ID_HASH_SIZE buckets, qeHashQeId, 4-byte keys
    uint32_t objCount;        // objects created in the world and not yet freed
    QeMFObj lodObjs;          // LOD objects, whose level the renderer picks every frame
    QeMFObj handlerObjs[5];   // objects with handlers of each of qeWorldEventKinds (evhandler.h)
    QeWorldHookFn hooks[QE_MAX_HOOKS]; // clean-up functions run when the contents go
    uint16_t hookCount;                // hooks registered
    QeInstance *instance;   // the plug-in instance that shows the world, null for none
    slist *syncQueue;       // requests of foreign threads (QeSyncQueue), under the sync-queue lock
    int syncQueueClosed;    // 1 once the world is unloading: new requests are refused
    // Attribute-node records (mwattr.h), one list per kind; each list owns its records.
    slist *colorNodes;             // Color records
    slist *coordinateNodes;        // Coordinate records
    slist *imageTextureNodes;      // ImageTexture records
    slist *materialNodes;          // Material records
    slist *normalNodes;            // Normal records
    slist *pixelTextureNodes;      // PixelTexture records
    slist *textureCoordinateNodes; // TextureCoordinate records
    slist *textureTransformNodes;  // TextureTransform records
    slist *shapeNodes;             // Shape records (mwshap.h)
    // Script records (QeMwScript, mwscript.h), in the order read.
    slist *scriptNodes;
    slist *appearanceNodes;        // Appearance records (mwappear.h)
    slist *backgroundNodes;        // Background records (mwworldrec.h)
    // World-wide node settings (mwworldrec.h); the world's init and clear
    // init and clear them.
    QeDazuWorldInfo dazuWorldInfo;   // Dazu_WorldInfo settings
    QeNavigationInfo navigationInfo; // the bound NavigationInfo
    QeBackground background;         // the bound Background
    // Renderer side: the camera table, the rendering record and what a frame
    // or a snapshot reads of the world besides its objects.
    QeCameraTable *cameraTable;          // cameras, bind stack and default camera; owned
    qeRenderingStruct *renderingRecord;  // scene and drawing state of the renderer; owned
    QeRotateTrans initialViewRT;         // pose of the first camera bound, for the person's eye
    QeObj *personRoot;                   // root object of the user's person; null without one
    QeObj *avatarNode;                   // the person's avatar object; null without one
    int32_t rendererTeardowns;           // rendering records freed so far
    int32_t statPolygons;                // polygons of the scene at the last count
    int32_t statClumps;                  // clumps of the scene at the last count
    int32_t statTexturedPolygons;        // polygons of textured shapes at the last count
};

// The current world of the calling thread's instance; null without an
// instance or a world.
QeWorld *qeGetCurrentWorld();
