// qeobj.h: the scene object QeObj and the object operations the reader and
// the world runtime use: ids and the world's id hash, the child list with its
// pointing-device sensors in front, the world's top-object list, creation,
// deletion, cutting and clearing, and the counted object arrays (QeMFObj).
//
// A world owns its top objects; an object owns its children, leaves,
// extensions and event handlers. An object with a valid id is entered in its
// world's id hash; an entry is only ever removed by the object it names, so a
// copy that carries another object's id cannot take that object's entry away.
#pragma once

#include "node.h"
#include "qevec.h"

#include <cstdint>

struct QeWorld;
struct QeLeaf;
struct QeEventHandler;
struct QeObjExtension;
struct QeObj;

// An object id; 0 (the null id) means none.
typedef int32_t QeId;

enum { QE_ID_HASH_SIZE = 499 }; // buckets of a world's id hash

// One cell of a child list.
struct QeObjCell {
    QeObjCell *next; // following cell, null at the end
    QeObj *obj;      // the child, owned by the parent
};

// The child list of an object; the list owns its cells.
struct QeObjCellList {
    QeObjCell *head; // first cell, null when empty
    QeObjCell *tail; // last cell, null when empty
};

// A counted array of objects (the world's LOD objects, the objects with
// handlers of one event kind); the objects are not owned.
struct QeMFObj {
    int32_t count; // objects in the array
    QeObj **objs;  // count pointers; null when empty
};

// One cell of a world's top-object list.
struct QeTopObjList {
    QeTopObjList *next; // following cell, null at the end
    QeTopObjList *prev; // cell before, null at the start: a cell leaves in one step
    QeObj *obj;         // the top object, owned by the world
    char *fileName;     // owned copy of the file the object was read from, or null
    // Its place among the world's top objects by their boxes (toptree.h).
    uint32_t order;       // the list's order: cells added later have larger numbers
    int32_t treeEntry;    // its entry in the tree of boxes; -1 when it has none
    int32_t staleSlot;    // its place among those whose box is to be taken anew; -1 none
    int32_t anywhereSlot; // its place among those no box bounds; -1 none
};

// The object's bounding cube; its validity lives in obj_flags.
struct QeBoundingCube {
    QeSFVec3f local_min;   // smallest corner in object coordinates
    QeSFVec3f local_max;   // largest corner in object coordinates
    QeSFVec3f p_local_min; // smallest corner in the parent's coordinates
    QeSFVec3f p_local_max; // largest corner in the parent's coordinates
};

// The bits of obj_flags.
enum : uint32_t {
    QE_OBJ_UNIFORM_SCALE = 0x8,      // this object and all its ancestors scale uniformly
    QE_OBJ_SPRITE = 0x10,            // sprite (VRML 1.0 Attributes)
    QE_OBJ_HAS_SENSOR = 0x20,        // has a TouchSensor, PlaneSensor or SphereSensor child
    QE_OBJ_RENDERED = 0x40,          // renderer state, owned by the renderer
    QE_OBJ_MOBILE = 0x80,            // mobile (Attributes)
    QE_OBJ_COLLISION = 0x100,        // takes part in collision (Attributes)
    QE_OBJ_SOLID = 0x200,            // drawn solid (Attributes, renderer draw mode)
    QE_OBJ_GRASP = 0x400,            // grasp (Attributes)
    QE_OBJ_VISIBLE = 0x800,          // shown (Attributes, renderer show and hide)
    QE_OBJ_WRT_VALID = 0x1000,       // the cached world transform is current
    QE_OBJ_WORLD_BOX_VALID = 0x2000, // the world-space bounding cube is current
    QE_OBJ_LOCAL_BOX_VALID = 0x4000, // the local bounding cube is current
    QE_OBJ_HAS_BOX = 0x8000,         // the object has a bounding cube
    QE_OBJ_SHARED_SHOWN = 0x10000,   // a shared-world object the server has shown
    QE_OBJ_LEFT_OUT = 0x20000,       // the renderer could not build its shape: not drawn
    // What a new object starts with.
    QE_OBJ_INITIAL_FLAGS = QE_OBJ_UNIFORM_SCALE | QE_OBJ_RENDERED | QE_OBJ_COLLISION |
                           QE_OBJ_SOLID | QE_OBJ_GRASP | QE_OBJ_VISIBLE,
};

// The attribute-node slots, in the order they are detached.
enum QeObjAttrSlot : int {
    QE_SLOT_SHAPE,
    QE_SLOT_APPEARANCE,
    QE_SLOT_COLOR,
    QE_SLOT_COORDINATE,
    QE_SLOT_FONT_STYLE,
    QE_SLOT_IMAGE_TEXTURE,
    QE_SLOT_MATERIAL,
    QE_SLOT_MOVIE_TEXTURE,
    QE_SLOT_NORMAL,
    QE_SLOT_PIXEL_TEXTURE,
    QE_SLOT_TEXTURE_COORDINATE,
    QE_SLOT_TEXTURE_TRANSFORM,
    QE_OBJ_ATTR_SLOTS
};

struct QeObj {
    QeNode node;           // head: type, world, routes, comments (the second is the DEF name)
    QeId id;               // object id; the null id while the object has none
    QeObj *parent;         // null for a top object
    QeObjCellList child;   // children, sensors first
    QeSFVec3f translation; // Transform translation, as last set
    QeSFRotation rotation; // Transform rotation; unit axis once set
    QeSFVec3f scale;       // Transform scale
    QeSFRotation scaleOrientation;        // Transform scaleOrientation, not normalised
    QeSFVec3f center;                     // Transform center
    QeRotateTrans worldRT;                // cached object-to-world transform (QE_OBJ_WRT_VALID)
    QeRotateTrans localRT;                // object-to-parent transform
    int32_t carriedWord;                  // carried by copy; 0 at creation
    QeEventHandler *qeEventHandlerList;   // event handlers, newest first, owned
    uint32_t eventHandlerMask;            // OR of the handlers' kind masks
    int32_t carriedMinusOne;              // carried by copy; -1 at creation, 0 after clear
    QeLeaf *leaf;                         // first leaf of the chain, owned
    QeLeaf *lastLeaf;                     // last leaf of the chain
    QeBoundingCube boundingCube;          // bounding cube
    QeObjExtension *extensions;           // typed extension records, owned
    QeNode *attrNodes[QE_OBJ_ATTR_SLOTS]; // attribute-node records used, not owned
    void *sharedBinding;                  // shared-node binding of the shared world, not owned
    uint32_t obj_flags;                   // QE_OBJ_* bits
    void *rendering;                      // the renderer's handle; null until drawn
    QeObj *frameHost; // a PROTO body's later object: the instance's representative, whose
                      // place in the scene it follows (it is no child there); not owned
    uint32_t line;    // line of its file where the node that made it stands; 0 when not known
    QeTopObjList *topCell; // its cell in the world's top-object list while it has one; else null
};

// ---- ids ----

// The null object id (0).
QeId qeGetNullQeId();
// 1 unless *id is the null id.
int qeIsValidQeId(const QeId *id);
// The bucket function of the id hash: the square of the id (32-bit signed,
// wrapping) modulo 499, signed; the table takes it modulo its size as an
// unsigned number. The key is the 4 bytes of the id.
uint32_t qeHashQeId(const void *key);
// The object of the world holding *id, or null.
QeObj *qeLookupQeObjById(QeWorld *world, const QeId *id);
// Removes obj's entry from its world's id hash (only an entry naming obj) and
// leaves obj without id.
void qeForgetQeObjId(QeObj *obj);
// Gives obj the id, taking it away from any other object of the world that
// holds it; the null id leaves obj without id. 0, or -1 after a fatal report:
// "qeObjAssignId: world or object structure is wrong." (no world or no id
// hash), "qeObjAssignId: qeNewHashEntry failed.".
int qeObjAssignId(QeObj *obj, const QeId *id);

// ---- objects ----

// A new object of the world with its id from the id counters (force: take one
// even in on-request mode). 0; -5 after the fatal report "qeNewQeObj: qeMalloc
// failed" or "qeNewQeObj: qeNewHashEntry failed"; -6 when the id range is
// exhausted (nothing is made).
int qeNewQeObj(QeWorld *world, QeObj **obj, int force);
QeObj *qeGetParentQeObj(const QeObj *obj);
// Appends child to parent's children; a TouchSensor, PlaneSensor or
// SphereSensor goes in front instead and sets parent's QE_OBJ_HAS_SENSOR. 0, or
// -5 after the fatal report "qeAddChild: qeMalloc failed\n".
int qeAddChild(QeObj *parent, QeObj *child);
// Takes the object out of the viewer and of its parent (or the world's top
// list) and frees it with its subtree. Null gives 0. -1 with "qeDeleteQeObj:
// fail to delete RW structure." or, when the parent does not list the object,
// the fatal report "qeDeleteQeObj: inconsistent object hierarchy.\n"; a
// refused deletion leaves the object in place.
int qeDeleteQeObj(QeObj *obj);
// Frees the subtree of an object already out of any list: children first,
// then the object's contents and record. A child whose contents cannot be
// cleared stays (its status is returned).
int qeFreeQeObjTree(QeObj *obj);
// Takes the object out of the viewer ("qeCutQeObj: fail to delete RW
// structure.", -1) and out of its parent or the top list, keeping it.
int qeCutQeObj(QeObj *obj);
// Takes the object out of its parent (the parent becomes null) or the top list
// without touching the viewer; -1 when the parent does not list it.
int qeRemoveQeObj(QeObj *obj);
// Takes the object out of the viewer ("qeClearQeObjContents: fail to delete RW
// structure.", -1) and frees everything it holds, keeping the record.
int qeClearQeObjContents(QeObj *obj);
// Frees what the object holds (id entry, timeouts, handlers, comments, leaves,
// extensions, attribute-node links, labels, queued transform, head); the
// record, its place in the tree and its children stay. 0 or -1.
int qeClearQeObjContentsOnly(QeObj *obj);
// The object of the cell under *cursor, moving the cursor on; null at the end:
//   for (QeObjCell *c = parent->child.head; QeObj *o = qeNextQeObjInList(&c);) ...
QeObj *qeNextQeObjInList(QeObjCell **cursor);
// 1 when the mobile bit is set.
int qeIsQeObjFlag80(const QeObj *obj);

// ---- the world's top objects ----

// Makes the object top-level (no parent) and appends it to its world's top
// list with a copy of the file name (null: none). 0, or -5 after the fatal
// report "qeAddTopObject: can't allocate qeTopObjList" / "qeAddTopObject:
// can't allocate file name"; -1 when the object has no world.
int qeAddTopObject(QeObj *obj, const char *fileName);
// The object of the cell under *cursor, moving the cursor on; null at the end.
QeObj *qeGetNextTopObject(QeTopObjList **cursor);

// ---- counted object arrays ----

// Appends obj (the array grows by one); 0, or -1 with "qeAddQeObjToQeMFObj:
// can not allocate memory for sound node".
int qeAddQeObjToQeMFObj(QeMFObj *mf, QeObj *obj);
// Drops every occurrence of obj, keeping the order of the others; an empty
// array has no storage. Done in place, so it cannot fail; 0.
int qeRemoveQeObjFromQeMFObj(QeMFObj *mf, QeObj *obj);
// 1 when obj stands in the array.
int qeIsQeObjInQeMFObj(const QeMFObj *mf, const QeObj *obj);
// Frees the storage; the count becomes 0.
void qeClearQeMFObj(QeMFObj *mf);
