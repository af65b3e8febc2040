// pfparse.h: the outside face of the reader: the roads on which a world file,
// an Inline-like file under an object, or an already fetched file becomes
// scene objects. Every road has the same phases: prepare (push the parse
// context: url-hash entry, file name, element frame, DEF-name table), parse
// (read the file into parse nodes), traverse (build objects through the
// node-class table) and finish (free the parse nodes, pop the context). Every
// road leaves the context stacks as it found them, whatever happens.
//
// A file read under an object (an Inline's, an EXTERNPROTO's) joins the chain
// of files being read one inside another: a file already in the chain, or one
// more than qePFmaxInlineDepth files deep, is refused with a parser error
// naming its URL, since reading it would never end. What was built before
// stays. The world road loads the Inlines put off (pinline.h) after its
// traverse, pass after pass.
//
// Statuses: 0; -1 failure (a file that does not open too); -5 out of memory;
// -11 (between qePFparseVRML and its callers only) a kinematic-body world.
#pragma once

#include <cstdint>
#include <unordered_set>

struct QeMFNode;
struct QeObj;
struct QeTopObjList;
struct QeUrlHash;
struct QeWorld;
struct VpNodeList;

// Files an Inline chain may hold, the world file included.
inline constexpr int qePFmaxInlineDepth = 16;

// What the roads need of the world runtime and the thread scheduler until
// they register themselves; a null member is an absent neighbour.
struct VpParseSeams {
    // The kinematic body loader: 0 with *obj the body object, or a failure
    // status. Absent: -1, no body is loaded.
    int (*kinNew)(QeWorld *world, const char *bodyFile, const char *url, QeObj **obj);
    // Exclusive thread state for a worker's whole read: 0 granted (with what
    // to restore), else refused. Absent: always granted.
    int (*beginExclusive)(int *oldKind, int *oldState);
    void (*endExclusive)(int oldKind, int oldState);
};
// Installs the seams (copied); null removes them all.
void qePFsetParseSeams(const VpParseSeams *seams);
// The seams in force.
const VpParseSeams &qePFgetParseSeams();

// ---- phases ----
// The nodes a top-level walk has traversed: a broken file can lead the walk
// back to one of them, which it would build again without end.
struct VpTopWalk {
    std::unordered_set<const VpNodeList *> seen; // traversed so far
    // True (after a message naming the node's line) when node was traversed
    // already: the walk ends there.
    bool revisits(const VpNodeList *node);
};
// The entry's local file; null after message 12 naming the file when it cannot
// be had, so that no load fails without saying which file.
const char *qePFlocalFileOf(QeUrlHash *entry);
int qePFinitVRML(QeUrlHash *urlhash, QeWorld *world);
int qePFparseVRML(const char *filename, QeWorld *world);
int qePFtraverseVRML(VpNodeList **head, const char *filename);
int trvWorldVRML(VpNodeList *head, const char *filename);
int trvQeObjVRML(VpNodeList *head, QeObj *parent);
void qePFfinishVRML(VpNodeList *tail);
// The saved head / tail of the last completed parse; each read clears it.
VpNodeList *qePFgetTopVpNodeList();
VpNodeList *qePFgetLastVpNodeList();

// ---- whole roads ----
int qePFinWorldVRML(QeUrlHash *urlhash, QeWorld *world, int withDefaults);
int qePFinQeObjVRML(QeUrlHash *urlhash, QeObj *parent);
QeTopObjList *qePFinCameraVRML(QeWorld *world, QeUrlHash *urlhash, QeObj **camera);
int qePFaddToWorldVRML(QeUrlHash *urlhash, QeObj **obj);
int qePFaddToQeObjVRML(QeUrlHash *urlhash, QeObj *parent, QeObj **obj);
QeMFNode *qePFcreateVrmlFromUrl(QeWorld *world, const char *localFile, QeUrlHash *base);
// The reader's messages name the local file so while it is read (a file of
// text a script gave, named for the world whose script gave it); a null name
// forgets the file. Any thread may name one.
void qePFnameFileInMessages(const char *localFile, const char *name);
QeTopObjList *qePFsrhQeTopObjList(QeTopObjList *list, QeObj *obj);
int qePFsetDefaultWorld(QeWorld *world);
int qePFsetDefaultWorldNavi(QeWorld *world);

// ---- kinematic body ----
// The body the file being read names, built with the file (local file
// filename, cache entry entry, may be null) as its skin.
int parseKinVRML(QeUrlHash *entry, const char *filename, QeWorld *world);
int qePFmakeItTopObjForKinVRML(const char *filename);
int qePFaddChildForKinVRML(QeObj *parent);
