// pfparse.cpp: the parse entry points, the kinematic-body road, the bound on
// chains of files read one inside another, and the loading of put-off Inlines.
#include "pfparse.h"

#include "pbackground.h"
#include "pnavinfo.h"

#include "funmf.h"
#include "instance.h"
#include "jfseam.h"
#include "mwscript.h"
#include "nodename.h"
#include "objtrans.h"
#include "pfclass.h"
#include "pffields.h"
#include "pfkin.h"
#include "pflex.h"
#include "pfloop.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfroute.h"
#include "pftrav.h"
#include "pfunnode.h"
#include "pfurl.h"
#include "pinline.h"
#include "qealloc.h"
#include "qelocal.h"
#include "qeobj.h"
#include "urlhash.h"
#include "pdazuapp.h"
#include "pdazubind.h"
#include "pdazuvp.h"
#include "vrml.h"
#include "world.h"

#include <strings.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct ParseState {
    VpNodeList *head = nullptr;     // saved head of the last parse
    VpNodeList *tail = nullptr;     // saved tail of the last parse
    QeObj *kinObject = nullptr;     // body object of the last kinematic parse
    int kinDepth = 0;               // body loads under way (a skin being read)
    VpParseSeams seams{};           // registered neighbours
    std::vector<std::string> chain; // files leading to the file being parsed
};
ParseState ps;

const char *absUrlOf(const QeUrlHash *entry) {
    const char *u = qeGetAbsUrlOfUrlHash(entry);
    return u ? u : "";
}

// Pushes the parse context; on failure what was pushed is popped again, so a
// refused prepare leaves every stack as it was.
int pushContext(QeUrlHash *entry, const char *fileName, QeWorld *world) {
    int status = qePFaddQeUrlHash(entry);
    if (status != 0) return status;
    status = qePFaddFileName(fileName);
    if (status == 0) {
        status = qePFpushStackVpElement(1);
        if (status == 0) {
            qePFsetCurrentQeWorld(world);
            qePFsetCurrentQeWorld2(world);
            qePFyyreset();
            status = qeGFpushNodeNameTable();
            if (status == 0) return 0;
            qePFpopStackVpElement();
        }
        qePFpopFileName();
    }
    qePFpopQeUrlHash();
    return status;
}

int withExclusive(int (*road)(void *), void *arg, int refused) {
    int kind = 0, state = 0;
    if (ps.seams.beginExclusive && ps.seams.beginExclusive(&kind, &state) != 0) return refused;
    int status = road(arg);
    if (ps.seams.endExclusive) ps.seams.endExclusive(kind, state);
    return status;
}

} // namespace

// The entry's local file; one that cannot be had is reported as a file that
// does not open, so that a road never fails without saying which file.
const char *qePFlocalFileOf(QeUrlHash *entry) {
    const char *local = entry ? qeGetLocalFile(entry) : nullptr;
    if (!local) {
        const char *name = qeGetLocalFilenameOfUrlHash(entry);
        if (!name) name = entry ? qeGetUrlOfUrlHash(entry) : "";
        qePFprintNumberedMessage("qePFparseVRML", 12, name ? name : "");
    }
    return local;
}

bool VpTopWalk::revisits(const VpNodeList *node) {
    if (seen.insert(node).second) return false;
    qePFprintError2("qePFtraverseVRML",
                    "Line %lu: the file's nodes lead back to one built already; the rest is not built.",
                    static_cast<unsigned long>(node->line));
    return true;
}

void qePFsetParseSeams(const VpParseSeams *seams) {
    ps.seams = seams ? *seams : VpParseSeams{};
}

const VpParseSeams &qePFgetParseSeams() {
    return ps.seams;
}

// ---- phases ----

namespace {

// Local files the messages name otherwise (qePFnameFileInMessages).
std::mutex namedLock;
std::map<std::string, std::string> namedFiles;

// The name the reader's messages give the file: one given for it, the URL
// the user knows for a file that came from the network (its local file is a
// download of a temporary name), else its local file.
std::string shownName(const QeUrlHash *entry, const char *local) {
    {
        std::lock_guard<std::mutex> hold(namedLock);
        const auto named = namedFiles.find(local);
        if (named != namedFiles.end()) return named->second;
    }
    const std::string url = absUrlOf(entry);
    const bool network =
        url.find("://") != std::string::npos && strncasecmp(url.c_str(), "file:", 5) != 0;
    return network ? url : local;
}

} // namespace

void qePFnameFileInMessages(const char *localFile, const char *name) {
    if (!localFile) return;
    std::lock_guard<std::mutex> hold(namedLock);
    if (name)
        namedFiles[localFile] = name;
    else
        namedFiles.erase(localFile);
}

int qePFinitVRML(QeUrlHash *urlhash, QeWorld *world) {
    const char *local = urlhash ? qeGetLocalFile(urlhash) : nullptr;
    if (!local) return -1;
    return pushContext(urlhash, shownName(urlhash, local).c_str(), world);
}

int qePFparseVRML(const char *filename, QeWorld *world) {
    if (qePFyyopen(filename) != 0) {
        qePFprintNumberedMessage("qePFparseVRML", 12, filename);
        // A failed parse finishes itself, this one too: the context its
        // caller pushed would be left behind.
        qePFfinishVRML(nullptr);
        return -1;
    }
    qePFresetVRMLVersionType();
    qePFsetNodeFlag(0);
    qePFregisterReaderLoop();
    qePFregisterTraversal();
    qePFregisterRoutes();
    qePFregisterDazu_AppearanceClass();
    qePFregisterDazuViewpointClass();
    qePFregisterDazu_BindSharedNodeClass();
    int status = qePFreadLoop(qePEloopFile);
    // A file without nodes is an empty world, with or without a header; one
    // without a header whose bytes no token takes (NULs, control bytes) is
    // no VRML text at all.
    if (status == 0 && !qePFgetHeadVpNodeList() &&
        qePFgetVRMLVersionType(nullptr) == qePEversionNone && qePFyystrayBytes() > 0) {
        qePFprintNumberedMessage("qePFparseVRML", 231, "\nVrmlHeader: #VRML V2.0 utf8");
        status = -1;
    }
    qePFyyclose();
    ps.head = qePFgetHeadVpNodeList();
    ps.tail = qePFgetTailVpNodeList();
    qePFresetVpNodeList();
    if (status == -11) {
        // The re-read needs the context the finish below pops: keep what it was.
        QeUrlHash *entry = qePFgetQeUrlHash();
        const std::string file = filename;
        qePFfinishVRML(ps.tail);
        if (parseKinVRML(entry, file.c_str(), world) != 0) {
            qePFinitWWWInlineList();
            status = pushContext(entry, file.c_str(), world);
            // With the kinematic mark set the info node reads as an ordinary
            // one this time (a skin read meanwhile cleared it). A failed
            // re-read finishes itself.
            qePFsetKinFlag(2);
            if (status == 0) status = qePFparseVRML(file.c_str(), world);
        }
    } else if (status != 0) {
        qePFfinishVRML(ps.tail);
    }
    qePFresetKinFile();
    return status;
}

namespace {
// The walk of trvWorldVRML and trvQeObjVRML: each top-level node traversed
// and its object handed to place.
template <class Place> int walkTop(VpNodeList *head, Place place) {
    VpNodeList *n = head;
    int level = 1;
    if (qePFisRootSeparator(n)) {
        n = n->next;
        level = 2;
    }
    int status = 0;
    VpTopWalk walk;
    while (n && n->depth >= 1) {
        // A node inside a value whose holder has no traversal of its own
        // is not a top-level node.
        if (n->depth > level) {
            n = n->next;
            continue;
        }
        if (walk.revisits(n)) break;
        status = qePFtraverseNode(n);
        // What a failed traversal built stays too: it goes to its place.
        if (n->qeObj) {
            int placed = place(n->qeObj);
            if (placed != 0) qeFreeQeObjTree(n->qeObj);
            if (status == 0) status = placed;
        }
        if (status != 0) break;
        n = n->nextTraverse;
    }
    return status;
}
} // namespace

int trvWorldVRML(VpNodeList *head, const char *filename) {
    return walkTop(head, [filename](QeObj *obj) {
        int s = qeAddTopObject(obj, filename);
        if (s != 0) qePFprintError2("trvWorldVRML", "qeMakeItTopObj( ) failed.");
        return s;
    });
}

int trvQeObjVRML(VpNodeList *head, QeObj *parent) {
    return walkTop(head, [parent](QeObj *obj) {
        int s = qeAddChild(parent, obj);
        if (s != 0) qePFprintError2("trvQeObjVRML", "qeAddChild( ) failed.");
        return s;
    });
}

int qePFtraverseVRML(VpNodeList **head, const char *filename) {
    if (!head || !filename) {
        qePFprintError2("qePFtraverseVRML", "Invalid argument.");
        return 0;
    }
    VpNodeList *n = *head;
    if (!n || n->depth < 1) return 0;
    int status = qePFtraverseNode(n);
    if (status == 0 && n->qeObj) {
        status = qeAddTopObject(n->qeObj, filename);
        if (status != 0) {
            qePFprintError2("qePFtraverseVRML", "qeMakeItTopObj( ) failed.");
            // An object that is no top object would belong to nobody.
            qeFreeQeObjTree(n->qeObj);
            n->qeObj = nullptr;
        }
    }
    return status;
}

void qePFfinishVRML(VpNodeList *tail) {
    qePFfreeVpNodeList(tail);
    qePFclearFieldsXF1();
    if (qePFpopStackVpElement() != 0)
        qePFprintError2("qePFfinishVRML", "qePFpopStackVpElement( ) failed.");
    if (qePFpopFileName() != 0) qePFprintError2("qePFfinishVRML", "qePFpopFileName( ) failed.");
    if (qePFpopQeUrlHash() != 0) qePFprintError2("qePFfinishVRML", "qePFpopQeUrlHash( ) failed.");
    ps.head = ps.tail = nullptr;
    if (QeWorld *world = qeGetCurrentWorld()) {
        for (slist *c = nullptr; (c = qeNextSlist(world->scriptNodes, c));) {
            auto *script = static_cast<QeMwScript *>(c->data);
            if (script && !script->scriptObject)
                script->scriptObject = qeJFinstantiateClass(script->url, script);
        }
    }
    qeGFpopNodeNameTable();
}

VpNodeList *qePFgetTopVpNodeList() {
    VpNodeList *h = ps.head;
    ps.head = nullptr;
    return h;
}

VpNodeList *qePFgetLastVpNodeList() {
    VpNodeList *t = ps.tail;
    ps.tail = nullptr;
    return t;
}

// ---- put-off Inlines ----

namespace {

// One pass over the put-off Inlines, in order, until one fails; *found
// whether there were any. Inlines put off while loading form the next pass.
int loadPass(bool *found) {
    VpNodeList *head = qePFgetWWWInlineListHead();
    VpNodeList *tail = qePFgetWWWInlineListTail();
    *found = head != nullptr;
    if (!head) return 0;
    qePFclearWWWInlineList();
    int status = 0;
    for (VpNodeList *n = head; n && status == 0; n = n->next)
        status = qePFparserWWWInline(n);
    qePFfreeWWWInlineList(tail);
    return status;
}

int loadPutOffInlines() {
    bool found = true;
    int status = 0;
    while (status == 0 && found)
        status = loadPass(&found);
    return status;
}

// The file of entry joins the chain of files being read for as long as it
// lives; a file already in the chain, or one past the depth bound, is
// refused with a parser error naming it, since reading it would never end.
class ChainLink {
  public:
    explicit ChainLink(const QeUrlHash *entry) : url_(absUrlOf(entry)) {
        // The world being loaded object by object is on the url-hash stack only.
        if (std::find(ps.chain.begin(), ps.chain.end(), url_) != ps.chain.end() ||
            qePFisFileParsed(entry)) {
            qePFprintError2("qePFinQeObjVRML", "'%s' includes itself; not loaded.", url_.c_str());
            return;
        }
        if (static_cast<int>(ps.chain.size()) >= qePFmaxInlineDepth) {
            qePFprintError2("qePFinQeObjVRML", "'%s' is nested deeper than %d files; not loaded.",
                            url_.c_str(), qePFmaxInlineDepth);
            return;
        }
        ps.chain.push_back(url_);
        linked_ = true;
    }
    ~ChainLink() {
        if (linked_) ps.chain.pop_back();
    }
    ChainLink(const ChainLink &) = delete;
    ChainLink &operator=(const ChainLink &) = delete;
    bool linked() const { return linked_; }

  private:
    std::string url_;     // the file's absolute URL
    bool linked_ = false; // whether it was let in
};

} // namespace

// ---- whole roads ----

namespace {

// The world road once the file's context is pushed.
int worldRoad(QeWorld *world, int withDefaults, const std::string &local) {
    int status = qePFparseVRML(local.c_str(), world);
    const bool parsed = status == 0;
    if (parsed && withDefaults == 1) status = qePFsetDefaultWorld(world);
    VpNodeList *head = qePFgetTopVpNodeList();
    VpNodeList *tail = qePFgetLastVpNodeList();
    if (status == -11) return qePFmakeItTopObjForKinVRML(local.c_str());
    if (status != 0) {
        if (parsed) qePFfinishVRML(tail);
        return status;
    }
    int traversed = trvWorldVRML(head, local.c_str());
    if (traversed == 0 && withDefaults == 1) qePFsetDefaultWorldNavi(world);
    qePFfinishVRML(tail);
    // A failed traversal is the road's failure, even when the Inlines load.
    int inlines = loadPutOffInlines();
    return traversed != 0 ? traversed : inlines;
}

} // namespace

int qePFinWorldVRML(QeUrlHash *urlhash, QeWorld *world, int withDefaults) {
    qePFinitWWWInlineList();
    qePFresetKinFile();
    const char *found = qePFlocalFileOf(urlhash);
    if (!found) return -1;
    const std::string local = found;
    int status = qePFinitVRML(urlhash, world);
    if (status != 0) return status;
    // A world read while another file is being read starts a chain of its own.
    std::vector<std::string> outer = std::move(ps.chain);
    if (outer.empty())
        qePFstartInstanceBudget(local.c_str());
    else
        qePFaddInstanceBudget(local.c_str());
    ps.chain = {absUrlOf(urlhash)};
    status = worldRoad(world, withDefaults, local);
    ps.chain = std::move(outer);
    return status;
}

int qePFinQeObjVRML(QeUrlHash *urlhash, QeObj *parent) {
    qePFresetKinFile();
    if (!parent || !parent->node.world) return -1;
    // The local file first: the link knows the file by it as well as by URL.
    const char *found = qePFlocalFileOf(urlhash);
    if (!found) return -1;
    ChainLink link(urlhash);
    if (!link.linked()) return -1;
    const std::string local = found;
    qePFaddInstanceBudget(local.c_str());
    int status = qePFinitVRML(urlhash, parent->node.world);
    if (status != 0) return status;
    status = qePFparseVRML(local.c_str(), parent->node.world);
    VpNodeList *head = qePFgetTopVpNodeList();
    VpNodeList *tail = qePFgetLastVpNodeList();
    if (status == -11) return qePFaddChildForKinVRML(parent);
    if (status != 0) return status;
    status = trvQeObjVRML(head, parent);
    qePFfinishVRML(tail);
    // The file's objects were placed in a frame of their own: their world
    // transforms follow the parent's from now on.
    if (status == 0 && invalidateChildWRT(parent) != 0)
        qePFprintError2("qePFinQeObjVRML", "invalidateChildWRT( ) failed.");
    return status;
}

namespace {

QeObj *findCamera(QeObj *obj) {
    const int t = obj->node.vrmlType;
    if (t == qeGEvrmlSwitch || t == qeGEvrmlOrthographicCamera || t == qeGEvrmlPerspectiveCamera)
        return obj;
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (QeObj *found = findCamera(child)) return found;
    return nullptr;
}

struct CameraRoad {
    QeWorld *world;      // the world read into
    QeUrlHash *urlhash;  // the file
    QeObj **camera;      // out: the first camera found
    QeTopObjList *first; // out: the first cell added
};

int cameraRoad(void *arg) {
    auto *r = static_cast<CameraRoad *>(arg);
    QeTopObjList *last = r->world->topObjTail;
    int status = qePFinWorldVRML(r->urlhash, r->world, 0);
    if (status != 0) return status;
    QeTopObjList *first = last ? last->next : r->world->topObjHead;
    if (!first) {
        qePFprintError2("qePFinCameraVRML", "The next pointer to pTopObjList is null.");
        return -1;
    }
    r->first = first;
    for (QeTopObjList *c = first; c && !*r->camera; c = c->next)
        *r->camera = findCamera(c->obj);
    return 0;
}

} // namespace

QeTopObjList *qePFinCameraVRML(QeWorld *world, QeUrlHash *urlhash, QeObj **camera) {
    *camera = nullptr;
    if (!world) return nullptr;
    CameraRoad road{world, urlhash, camera, nullptr};
    withExclusive(cameraRoad, &road, -1);
    return road.first;
}

namespace {

struct AddRoad {
    QeUrlHash *urlhash; // the file
    QeObj *parent;      // null: the current world's top list
    QeObj **obj;        // out: the first object added
};

int addToWorldRoad(void *arg) {
    auto *r = static_cast<AddRoad *>(arg);
    QeWorld *world = qeGetCurrentWorld();
    if (!world) {
        qePFprintError2("qePFaddToWorldVRML", "%s:qeGetCurrentWorld( ) failed.",
                        "qePFaddToWorldVRML");
        return -1;
    }
    QeTopObjList *last = world->topObjTail;
    int status = qePFinWorldVRML(r->urlhash, world, 0);
    QeTopObjList *first = last ? last->next : world->topObjHead;
    *r->obj = first ? first->obj : nullptr;
    return status;
}

int addToObjRoad(void *arg) {
    auto *r = static_cast<AddRoad *>(arg);
    QeObjCell *last = r->parent->child.tail;
    int status = qePFinQeObjVRML(r->urlhash, r->parent);
    QeObjCell *first = last ? last->next : r->parent->child.head;
    *r->obj = first ? first->obj : nullptr;
    return status;
}

} // namespace

int qePFaddToWorldVRML(QeUrlHash *urlhash, QeObj **obj) {
    *obj = nullptr;
    AddRoad road{urlhash, nullptr, obj};
    return withExclusive(addToWorldRoad, &road, -1);
}

int qePFaddToQeObjVRML(QeUrlHash *urlhash, QeObj *parent, QeObj **obj) {
    *obj = nullptr;
    if (!parent || !parent->node.world) {
        qePFprintError2("qePFaddToQeObjVRML", "%s:QeWorld pointer of the parent is null.",
                        "qePFaddToQeObjVRML");
        return -1;
    }
    AddRoad road{urlhash, parent, obj};
    return withExclusive(addToObjRoad, &road, -1);
}

QeMFNode *qePFcreateVrmlFromUrl(QeWorld *world, const char *localFile, QeUrlHash *base) {
    if (!world || !localFile) return nullptr;
    const char *url = nullptr;
    if (qePFabs2UrlFileName(&url, localFile) != 0) return nullptr;
    const std::string fileUrl = url;
    QeTopObjList *last = world->topObjTail;
    // An entry the world had already stays; only one made here goes again.
    const bool known = qeFindUrlHashEntry(world->urlHash, fileUrl.c_str()) != nullptr;
    QeUrlHash *entry =
        qeNewUrlHashEntry(world->urlHash, fileUrl.c_str(), localFile, 4, QE_URL_NO_BASE);
    if (!entry) return nullptr;
    if (base) qePFlockQeUrlHash(base);
    QeObj *first = nullptr;
    int status = qePFaddToWorldVRML(entry, &first);
    if (!known) qeDeleteUrlHashEntry(world->urlHash, fileUrl.c_str());
    if (base) qePFlockQeUrlHash(nullptr);
    if (status != 0) return nullptr;
    QeTopObjList *from = last ? last->next : world->topObjHead;
    int n = 0;
    for (QeTopObjList *c = from; c; c = c->next)
        ++n;
    if (n == 0) return nullptr;
    QeMFNode *mf = qeGFnewMFNode(n);
    if (!mf) return nullptr;
    for (int i = 0; i < n; ++i) {
        QeTopObjList *c = last ? last->next : world->topObjHead;
        mf->values[i] = c->obj;
        qeRemoveQeObj(c->obj);
    }
    return mf;
}

QeTopObjList *qePFsrhQeTopObjList(QeTopObjList *list, QeObj *obj) {
    for (QeTopObjList *c = list; c; c = c->next)
        if (c->obj == obj) return c;
    qePFprintError2("qePFsrhQeTopObjList", "cannot found '%p' pointer to QeObj from QeWorld.",
                    static_cast<void *>(obj));
    return nullptr;
}

int qePFsetDefaultWorld(QeWorld *world) {
    if (!world) return -1;
    world->self = world;
    qePFsetGravityGiven(0);
    if (qeGFdefaultQeDazuWorldInfo(&world->dazuWorldInfo) != 0) return -1;
    return qePFsetDefaultBackground(world);
}

int qePFsetDefaultWorldNavi(QeWorld *world) {
    return qePFsetDefaultNavigationInfo(world);
}

// ---- kinematic body ----

int parseKinVRML(QeUrlHash *entry, const char *filename, QeWorld *world) {
    ps.kinObject = nullptr;
    if (ps.kinDepth > 0 || !ps.seams.kinNew) return -1; // read as an ordinary file
    // The skin is this file again, named by its own URL: the cache holds its
    // file under that URL, and a file: URL of the download would be a local
    // file asked for by a world from the network, which is refused.
    const char *url = entry ? qeGetAbsUrlOfUrlHash(entry) : nullptr;
    if (!url && qePFabs2UrlFileName(&url, filename) != 0) {
        qePFprintError2("parseKinVRML", "%s:qePFabs2UrlFileName( ) failed.", "parseKinVRML");
        return -1;
    }
    char *urlCopy = qeStrdup(url);
    if (!urlCopy) {
        qePFprintError2("parseKinVRML", "cannot allocate memory for filename.");
        return -5;
    }
    char *body = qePFgetKinFile();
    QeObj *obj = nullptr;
    // The body's skin is this very file, read again: the chain must let it
    // in, and the file naming the body there reads as an ordinary one.
    std::vector<std::string> chain = ps.chain;
    if (!ps.chain.empty()) ps.chain.pop_back();
    ++ps.kinDepth;
    int status = ps.seams.kinNew ? ps.seams.kinNew(world, body, urlCopy, &obj) : -1;
    --ps.kinDepth;
    ps.chain = std::move(chain);
    qeFree(body);
    qeFree(urlCopy);
    if (status != 0) {
        qePFprintError2("parseKinVRML", "%s:qeKinNew( ) failed.", "parseKinVRML");
        return status;
    }
    ps.kinObject = obj;
    return 0;
}

namespace {
void dropKinObject() {
    // The body object is in no list yet: it goes as a free subtree.
    if (qeFreeQeObjTree(ps.kinObject) != 0)
        qePFprintError2("qePFmakeItTopObjForKinVRML", "qeDeleteQeObj( ) failed.");
    ps.kinObject = nullptr;
}
} // namespace

int qePFmakeItTopObjForKinVRML(const char *filename) {
    if (!ps.kinObject) return -1;
    int status = qeAddTopObject(ps.kinObject, filename);
    if (status != 0) {
        qePFprintError2("qePFmakeItTopObjForKinVRML", "qeMakeItTopObj( ) failed.");
        dropKinObject();
    }
    return status;
}

int qePFaddChildForKinVRML(QeObj *parent) {
    if (!ps.kinObject) return -1;
    int status = qeAddChild(parent, ps.kinObject);
    if (status != 0) {
        qePFprintError2("qePFaddChildForKinVRML", "qeAddChild( ) failed.");
        dropKinObject();
        return status;
    }
    if (invalidateChildWRT(parent) != 0)
        qePFprintError2("qePFaddChildForKinVRML", "invalidateChildWRT( ) failed.");
    return 0;
}
