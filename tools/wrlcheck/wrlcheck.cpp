// wrlcheck.cpp: one checking run: a world of its own made current through a
// front end that writes every log line and box to the output, the file's
// cache entry, the world road of the reader, then the summary.
#include "wrlcheck.h"

#include "camera.h"
#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "madefile.h"
#include "msgtable.h"
#include "mwaucl.h"
#include "mwintp.h"
#include "mwkinds.h"
#include "mwsund.h"
#include "mwworldrec.h"
#include "nodename.h"
#include "objfield.h"
#include "pfclass.h"
#include "pfparse.h"
#include "pfstandin.h"
#include "pftrav.h"
#include "qeflags.h"
#include "qehash.h"
#include "qealloc.h"
#include "qeproto.h"
#include "qeleaf.h"
#include "qelocal.h"
#include "qepath.h"
#include "qewwwurl.h"
#include "route.h"
#include "timesensor.h"
#include "toolrun.h"
#include "urlhash.h"
#include "world.h"
#include "worldnodes.h"
#include "wwwanchor.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

const char *const kUsage = "usage: wrlcheck FILE\n"
                           "Reads the VRML world FILE as the browser does and prints the\n"
                           "reader's messages, then one line: top objects, objects, leaves,\n"
                           "routes, PROTOs and the reader's status. Exit status: 0 read,\n"
                           "1 not read or nothing built, 2 usage error.\n";

// The run's world and its instance.
struct CheckRun {
    QeInstance instance{}; // the instance whose current world is world
    QeWorld world{};       // the world read into
};

// The counts of the summary line over a subtree.
struct Counts {
    long objects = 0; // objects reached
    long leaves = 0;  // leaves of their chains
    long routes = 0;  // routes leaving them
};

// The world's lists of records that begin with their node head: the routes
// leaving a clock, an interpolator or a Script are theirs.
constexpr slist *QeWorld::*kRouteSources[] = {&QeWorld::timeSensorNodes,
                                              &QeWorld::interpolatorNodes, &QeWorld::scriptNodes};

long recordRoutes(const QeWorld &w) {
    long routes = 0;
    for (slist *QeWorld::*list : kRouteSources)
        for (slist *c = nullptr; (c = qeNextSlist(w.*list, c));)
            routes += static_cast<const QeNode *>(c->data)->routes.count;
    return routes;
}

void count(const QeObj *obj, Counts *c) {
    for (const QeLeaf *l = obj->leaf; l; l = l->next)
        ++c->leaves;
    c->routes += obj->node.routes.count;
    for (QeObjCell *cell = obj->child.head; cell; cell = cell->next)
        count(cell->obj, c);
}

std::string summary(const QeWorld &w, int status) {
    Counts c;
    long top = 0;
    for (const QeTopObjList *t = w.topObjHead; t; t = t->next, ++top)
        count(t->obj, &c);
    c.routes += recordRoutes(w);
    long protos = 0;
    for (slist *cell = nullptr; (cell = qeNextSlist(w.protoWorlds, cell));)
        ++protos;
    char line[200];
    std::snprintf(line, sizeof line,
                  "top=%ld objects=%u leaves=%ld routes=%ld protos=%ld status=%d\n", top,
                  w.objCount, c.leaves, c.routes, protos, status);
    return line;
}

// The file's cache entry: its "file:" URL, and as local file the file as the
// plug-in prepares a file it is handed (a gzip file unpacked into the work
// folder: *made names that copy, which the caller deletes).
QeUrlHash *fileEntry(QeWorld *w, const std::string &file, std::string *made) {
    char cwd[PATH_MAX] = "/";
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '/', cwd[1] = 0;
    char abs[PATH_MAX];
    if (qePathAbsolute(file.c_str(), cwd, abs, sizeof abs) != 0) return nullptr;
    const char *url = qePathToFileUrl(abs);
    if (!url) return nullptr;
    const std::string fileUrl = url;
    char prepared[PATH_MAX];
    if (qePreProcessFile(0, abs, prepared, sizeof prepared) != 0) return nullptr;
    if (std::string(prepared) != abs) *made = prepared;
    return qeNewUrlHashEntry(w->urlHash, fileUrl.c_str(), prepared, 4, QE_URL_NO_BASE);
}

void setUp(CheckRun *r, std::string *out) {
    qeToolRunBegin(&r->instance, out);
    qeNewHash(QE_ID_HASH_SIZE, &r->world.idHash, qeHashQeId);
    qeNewUrlHash(QE_URL_HASH_SIZE, &r->world.urlHash);
    r->world.self = &r->world;
    r->world.instance = &r->instance;
    r->instance.currentWorld = &r->world;
    qeGFdefaultQeDazuWorldInfo(&r->world.dazuWorldInfo); // no settings until the file gives some
    qeInitCameraModule(); // camera leaves are deleted through the camera module
    // The node records and objects take and answer field values (IS values,
    // routes) as the plug-in's start-up has them.
    qeGFregisterAttrNodeFieldAccess();
    qeGFregisterInterpolatorFieldAccess();
    qeGFregisterSoundFieldAccess();
    qeGFregisterAudioClipFieldAccess();
    qeGFregisterTimeSensorFieldAccess();
    qeGFregisterObjectFieldAccess();
    qePFregisterStandInClasses();
    // Inline and Anchor records go with their objects.
    qeRegisterWWWRecords();
}

void tearDown(CheckRun *r) {
    for (QeTopObjList *c = r->world.topObjHead; c; c = r->world.topObjHead)
        if (qeDeleteQeObj(c->obj) != 0) break;
    while (r->instance.nameTables)
        qeGFpopNodeNameTable();
    // The records the node modules handed to the world, in the world's order.
    for (QeNodeListPhase phase : {QeNodeListPhase::Behaviour, QeNodeListPhase::Interpolators})
        qeEmptyWorldNodeLists(&r->world, phase);
    qeGFdeleteProtoWorlds(&r->world);
    qeEmptyWorldNodeLists(&r->world, QeNodeListPhase::Records);
    qeGFclearQeBackground(&r->world.background);
    qeGFclearQeDazuWorldInfo(&r->world.dazuWorldInfo);
    qeFree(r->world.title);
    qeGFclearQeNavigationInfo(&r->world.navigationInfo);
    qeDeleteWorldCameraTable(&r->world);
    qeDeleteHash(r->world.idHash);
    qeDeleteWorldUrlHash(&r->world);
    qeClearQeMFObj(&r->world.lodObjs);
    for (QeMFObj &list : r->world.handlerObjs)
        qeClearQeMFObj(&list);
    qePFclearNodeClasses();
    qePFclearCurrentQeWorld();
    qeToolRunEnd();
}

int checkFile(const std::string &file, std::string *out, std::string *err) {
    CheckRun r{};
    setUp(&r, out);
    std::string made;
    QeUrlHash *entry = fileEntry(&r.world, file, &made);
    int status = entry ? qePFinWorldVRML(entry, &r.world, 0) : -1;
    *out += summary(r.world, status);
    const bool nothing = qeWorldBuiltNothing(&r.world) != 0;
    tearDown(&r);
    if (!made.empty()) qeDeleteMadeFile(made.c_str());
    if (status != 0)
        *err += "wrlcheck: '" + file + "' could not be read (status " + std::to_string(status) +
                ")\n";
    else if (nothing)
        *err += "wrlcheck: nothing of the world '" + file + "' could be built\n";
    return status == 0 && !nothing ? 0 : 1;
}

} // namespace

int wrlCheckRun(const std::vector<std::string> &args, std::string *out, std::string *err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        *out += kUsage;
        return 0;
    }
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        *out += kUsage;
        return 2;
    }
    return checkFile(args[0], out, err ? err : out);
}
