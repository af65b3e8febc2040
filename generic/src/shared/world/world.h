// world.h: the world record: one loaded world with everything it owns, and
// its life: creation, clearing, deletion, the current world of an instance and
// the bounding box of its objects.
//
// Each part of the system adds the fields it keeps per world here; the world
// runtime creates, runs and deletes it. A world owns its top objects, node
// lists, URL cache, timers and rendering record.
#pragma once

#include "mwworldrec.h"
#include "qehook.h"
#include "qelist.h"
#include "qeobj.h"
#include "sensorstate.h"

struct QeActiveIndex;
struct QeCameraTable;
struct QeHash;
struct QeInstance;
struct QeNaviContext;
struct QeProto;
struct QeScriptStruct;
struct QeTimeOutHandlerList;
struct QeTopTree;
struct QeUrlHash;
struct qeRenderingStruct;

struct QeWorld {
    QeWorld *self;         // back-pointer to the world itself
    char *url;             // the world's URL, owned; null for an empty world
    QeHash *urlHash;       // URL-to-local-file cache, 203 buckets
    QeUrlHash *ownUrlHash; // the world's own cache entry: the default base of relative URLs
    slist *settingQueue;   // deferred field settings (QeQueuedSettingInfo), under the queue lock
    // Scene objects.
    QeTopObjList *topObjHead; // first cell of the top-object list
    QeTopObjList *topObjTail; // last cell of the top-object list
    uint32_t topObjCount;     // top objects added
    QeTopTree *topTree;       // the top objects by their boxes (toptree.h); owned, null until
                              // the first top object
    int32_t emptyFile;        // 1 when the world's file held no node: an empty world, no failure
    QeHash *idHash;           // objects by id: QE_ID_HASH_SIZE buckets, qeHashQeId, 4-byte keys
    uint32_t objCount;        // objects created in the world and not yet freed
    QeMFObj lodObjs;          // LOD objects, whose level the renderer picks every frame
    QeMFObj detachedObjs;     // children taken out by removeChildren, with their subtrees:
                              // owned, out of the tree, taken back by addChildren
    QeMFObj handlerObjs[5];   // objects with handlers of each of qeWorldEventKinds (evhandler.h)
    QeWorldHookFn hooks[QE_MAX_HOOKS]; // clean-up functions run when the contents go
    uint16_t hookCount;                // hooks registered
    QeInstance *instance;              // the plug-in instance that shows the world, null for none
    slist *syncQueue;    // requests of foreign threads (QeSyncQueue), under the sync-queue lock
    int syncQueueClosed; // 1 once the world is unloading: new requests are refused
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
    slist *appearanceNodes; // Appearance records (mwappear.h)
    slist *backgroundNodes; // Background records (mwworldrec.h)
    // FontStyle records (mwfont.h); the list owns them.
    slist *fontStyleNodes;
    // World-wide node settings (mwworldrec.h); the world's init and clear
    // init and clear them.
    QeDazuWorldInfo dazuWorldInfo;   // Dazu_WorldInfo settings
    QeNavigationInfo navigationInfo; // the bound NavigationInfo
    QeBackground background;         // the bound Background
    // World runtime (world.cpp): the world's life, its timers and time, the
    // people in it and the node lists it empties when its contents go.
    char *title;                           // the world's title, owned; null when it has none
    QeMFObj soundObjs;                     // objects carrying a sound leaf; auto-play walks them
    QeCameraTable *cameraTable;            // cameras, bind stack and default camera; owned
    qeRenderingStruct *renderingRecord;    // scene and drawing state of the renderer; owned
    QeTimeOutHandlerList *timeOutHandlers; // timers, earliest due first (timeout.h)
    uint32_t timeOutRemovals;              // counts handlers unlinked from the list by a call,
                                           // so a wake-up pass knows its place may be gone
    QeObj *personRoot;                     // root object of the user's person; null without one
    QeObj *headLight;                      // the person's head light object; null without one
    QeRotateTrans eyeRT;                   // the person's eye; (0, 0, 10) at init
    float boundingBox[6];                  // min x, y, z, max x, y, z of the top objects
    QeNaviContext *naviContext;            // navigation state; null until navigation makes it
    float navigationSpeed;                 // units per second the user moves; 1.0 at init
    uint32_t walkFlag;                     // 1 when the NavigationInfo type is "WALK"
    uint32_t masterFlag;                   // shared world: nonzero while this client is master
    QeTouchSensorState touchSensorState;   // the TouchSensor machine
    QePlaneSensorState planeSensorState;   // the PlaneSensor drag
    QeSphereSensorState sphereSensorState; // the SphereSensor drag
    QeProto *proto;                        // the PROTO whose body this world is, owned; or null
    slist *protoWorlds;                    // worlds of PROTO bodies, owned, newest first
    slist *proximitySensorObjs;            // objects with a ProximitySensor leaf, not owned
    slist *visibilitySensorObjs;           // objects with a VisibilitySensor leaf, not owned
    slist *timeSensorNodes;                // TimeSensor records (timesensor.h), owned
    slist *interpolatorNodes;              // interpolator records, owned
    slist *soundNodes;                     // Sound records, owned
    slist *audioClipNodes;                 // AudioClip records, owned
    slist *movieTextureNodes;              // MovieTexture records, owned
    slist *navigationInfoNodes;            // NavigationInfo records, owned
    uint32_t peopleCount;                  // shared world: people the server announced
    QeObj *avatarObj;                      // the user's own avatar in the shared world, or null
    // Script state, camera attributes and the server-managed objects
    // (qescript.h, objattr.h, activeobj.h).
    QeScriptStruct *scriptStruct; // the world's script state; null until qeScriptInit
    int32_t hasBackgroundColor;   // 1 while backgroundColor names the background colour
    float *backgroundColor;       // three floats of the background colour, not owned; or null
    QeSFVec3f cameraSlot;         // the renderer's camera value, copied in by camera attribute 6
    int32_t hasCameraSlot;        // 1 once cameraSlot was set
    slist *activeObjs;            // ids of the server-managed objects (owned QeId holders)
    QeActiveIndex *activeIndex;   // those holders by id, owned; null while the list is empty
    QeHash *sharedObjs;           // what the server's files built, by shared id: owned records
                                  // (activeobj.h); null until the first
    // What the renderer counts of the world.
    int32_t rendererTeardowns;    // rendering records freed so far
    int32_t statPolygons;         // polygons of the scene at the last count
    int32_t statClumps;           // clumps of the scene at the last count
    int32_t statTexturedPolygons; // polygons of textured shapes at the last count
    // What the browser frame keeps of the user's way through the world.
    int32_t navigationType;     // 0 WALK, 1 EXAMINE, 2 FLY, 3 NONE; -1 until entered
    QeRotateTrans examineSaved; // the person's world transform when EXAMINE was entered
    QeRotateTrans examineSavedEye; // the eye's (the active camera's) world transform then
};

// The current world of the calling thread's instance; null without an
// instance or a world.
QeWorld *qeGetCurrentWorld();
// Makes the world current for the calling thread's instance; nothing without
// an instance.
void qeSetCurrentWorld(QeWorld *world);

// A new initialised world with an id hash of QE_ID_HASH_SIZE buckets and a
// copy of url (null: none). Null after the fatal report "qeNewWorld() : can
// not allocate memory for QeWorld.", or when the initialisation fails.
QeWorld *qeNewWorld(const char *url);
// Sets up an empty or emptied record: hooks, URL copy, URL cache, id hash of
// idHashSize buckets, camera table, script state, default background and
// navigation info, sensor states, empty lists. -1 when the URL cannot be
// copied ("qeInitWorld : fail to copy URL.", the later steps not done), else
// 0; the id hash and the script state only log their failure.
int qeInitWorld(QeWorld *world, uint32_t idHashSize, const char *url);
// Frees everything the world holds, keeping the record. Every step runs even
// when an earlier one failed, so that nothing is left half-freed that could be
// freed; -1 when any failed (an object, the camera table, the rendering record
// or the script state could not go), else 0. Null gives 0.
int qeDeleteWorldContents(QeWorld *world);
// Contents, then the record; -1 with "qeDeleteWorld : fail to delete
// contents." keeping the record. Null gives 0.
int qeDeleteWorld(QeWorld *world);
// Contents, then initialised again with the URL "foo"; -1 with "qeClearWorld
// : fail to delete contents." (or when the initialisation fails). Null gives 0.
int qeClearWorld(QeWorld *world);

// The box of the top objects' outer boxes, the person left out (a group the
// person stands in counts by its other children), into world->boundingBox:
// unchanged without top objects, all 0 when none has a box.
void qeCalcWorldBoundingBox(QeWorld *world);
// The box recomputed, then its centre and the distance from it to the max
// corner.
void qeGetWorldCenterAndRadius(QeWorld *world, float center[3], float *radius);
