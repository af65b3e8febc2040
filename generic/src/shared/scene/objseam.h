// objseam.h: what scene objects need of the parts built over them: the
// renderer, the world runtime (id counters, timers, cameras, movies, kinematic
// bodies, Inline and Anchor records), the front end (labels, action panels),
// the leaves, the attribute-node records and the script-language glue.
//
// Those parts register their functions here; until they do, harmless defaults
// stand in: nothing is drawn, queued or labelled, and script handlers do not
// run. Script files are then taken from the world's URL cache as they are
// named, without being evaluated. The leaves of this library (qeleaf.h) are
// deleted and dumped, and copied and deleted by type (mwshap.h), by their own
// functions from the start, and so are the attribute-node records (mwattr.h)
// detached and point-set Colors deleted, and the id counters (idcounter.h)
// and timers (timeout.h) of the world runtime used.
#pragma once

#include "qeobj.h"

#include <string>

struct QeLeaf;
struct QeMFString;
struct QeMwColor;
struct QeMwMovieTexture;
struct QeObjEvent;
struct QeTextureMovie;
struct QeUrlHash;

// What the debug dump shows of a timeout handler of an object.
struct QeTimeOutView {
    int scriptType;       // 0-2 script language, 4 native function
    const char *function; // script function name, or null
    const char *userData; // user data text, or null
    int expireSeconds;    // due time
    int expireMillis;     // due time, milliseconds part
    int cycle;            // interval in milliseconds
    int mode;             // 0 once, 1 periodic
};

// The registered functions; a null member keeps its default (in brackets).
struct QeObjSeam {
    // Renderer.
    int (*removeObjFromViewer)(QeObj *obj);            // drop the object's drawing [0]
    int (*addObjToTransferedObjList)(QeObj *obj);      // queue a changed transform [0]
    int (*removeObjFromTransferedObjList)(QeObj *obj); // unqueue it [0]
    int (*deleteBoundingBoxInViewer)(QeObj *obj);      // drop the kind-3 box clump [0]
    void (*clearParentBoundingCube)(QeObj *obj);       // mark the boxes up the tree stale [none]
    const float *(*getBoundingCube)(QeObj *obj);       // 12 floats, or null [null]
    int (*renderSetMaterial)(QeLeaf *leaf);            // apply a leaf's material block [0]
    // World runtime.
    int (*newQeId)(QeId *id, int force);            // next id of the id counters [qeNewQeId]
    void (*removeTimeOutHandlersOfObj)(QeObj *obj); // drop the object's timers
                                                    // [qeRemoveTimeOutHandlersOfObj]
    // Calls visit for each timer of the object [qeVisitTimeOutHandlersOfObj].
    void (*visitTimeOutHandlersOfObj)(QeObj *obj, void (*visit)(const QeTimeOutView *, void *),
                                      void *arg);
    void (*unregisterFromCameraTable)(QeObj *obj);     // drop a camera [none]
    void (*pause3DMovie)(QeObj *obj);                  // stop a shape's movie [none]
    void (*setObjTextureMovie)(QeObj *obj);            // restart it [none]
    void (*deleteTextureMovie)(QeTextureMovie *movie); // free a texture's movie
                                                       // [qeDeleteTextureMovie]
    int (*kinDelete)(QeObj *obj);                      // free kinds 0 and 2 data (null: shared) [0]
    void (*deleteWWWInline)(void *record);             // free an Inline record [none]
    void (*deleteWWWAnchor)(void *record);             // free an Anchor record [none]
    // Front end.
    void (*labelWinDeleteObjLabels)(QeObj *obj);     // drop the object's labels [none]
    void (*deleteCustomActionPanelList)(void *list); // free an action-panel list [none]
    // Reads "DazuActionPanel:" action strings into a new action-panel list
    // (*list null when there is nothing to show): 0 or a failure status
    // [0, no list: without the front end no panel is shown].
    int (*createCustomActionPanelList)(void **list, const QeMFString *action, QeUrlHash *entry,
                                       uint32_t line);
    // Leaves.
    int (*deleteAllLeaf)(QeObj *obj);                // free the chain; 0 [qeDeleteAllLeaf]
    int (*deleteLeavesByType)(QeObj *obj);           // the same by leaf type; 0 or -1 [qeGFdeleteLeavesByType]
    int (*copyLeaves)(QeObj *dst, const QeObj *src); // append copies; 0 or -1 [qeGFcopyLeaves]
    void (*dumpLeaves)(const QeObj *obj, std::string *out); // debug text [qeDumpLeaves]
    // Attribute-node records: drop the object from the slot's record's owners.
    void (*detachAttrNode)(QeObj *obj, int slot); // [qeGFdetachAttrNodeInSlot]
    void (*deleteMwColor)(QeMwColor *color);      // free a point set's Color record
                                                  // [qeGFdeleteQeMwColor]
    // Script glue.
    QeUrlHash *(*loadScriptFile)(QeWorld *world, const char *url, int language); // [cache entry]
    QeUrlHash *(*findScriptFile)(QeWorld *world, const char *url);               // [cache lookup]
    int (*scriptCallHandler)(QeWorld *world, int language, int kind, const char *function,
                             QeObj *obj, QeObjEvent *event, const char *text, const char *userData,
                             const char **result); // [0 for 1, else -1]
    // Renderer updates after an attribute-node record changed its owners' leaves.
    void (*clearBoundingCube)(QeObj *obj);           // mark the object's boxes stale [none]
    int (*setCoordIFS)(QeObj *obj);                  // face-set vertices to the clump [0]
    int (*setCoordILS)(QeObj *obj);                  // line-set vertices [0]
    int (*setPScoord)(QeObj *obj);                   // point-set vertices [0]
    int (*setObjTextureMap)(QeObj *obj);             // map the texture again [0]
    int (*setObjTextureMapEx)(QeObj *obj, int mode); // the same with a mode for the mappers [0]
    int (*setObjTextureCoord)(QeObj *obj);           // re-send the texture coordinates [0]
    // Renderer parts of a Text object rebuilt after its font or strings changed.
    int (*renderDestructPartInViewer)(QeObj *obj);  // drop the object's renderer part [0]
    int (*renderConstructPartInViewer)(QeObj *obj); // build it again [0]
    int (*rwSetAsciiText)(QeObj *obj);              // build the text's part from its leaf [0]
    // Media: the MovieTexture record's fields copied into another one (an
    // Appearance setting its texture). [qeGFcopyQeMwMovieTexture]
    int (*copyQeMwMovieTexture)(QeMwMovieTexture *dst, const QeMwMovieTexture *src);
};

// Installs the functions (null members keep the defaults); null restores every
// default.
void qeSetObjSeam(const QeObjSeam *seam);
// The functions in force.
const QeObjSeam &qeObjSeam();
