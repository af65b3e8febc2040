// wrlcheck.cpp: one checking run: a world of its own made current through a
// front end that writes every log line and box to the output, loaded by the
// plug-in's own world load (without a renderer), then the summary.
#include "wrlcheck.h"

#include "camera.h"
#include "frontend.h"
#include "idcounter.h"
#include "instance.h"
#include "message.h"
#include "madefile.h"
#include "msgtable.h"
#include "mwappear.h"
#include "mwaucl.h"
#include "mwfont.h"
#include "mwintp.h"
#include "mwmaterial.h"
#include "mwmvtx.h"
#include "mwscript.h"
#include "mwshap.h"
#include "mwsund.h"
#include "mwtexture.h"
#include "mwtxtf.h"
#include "mwvertex.h"
#include "mwworldrec.h"
#include "nodename.h"
#include "pfclass.h"
#include "pfparse.h"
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
#include "worldload.h"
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
                           "routes, PROTOs and the load's status (0 built; the reader's\n"
                           "failure, or -1 for a world with no shape). Exit status: 0 read,\n"
                           "1 not read or no shape built, 2 usage error.\n";

// The counts of the summary line over a subtree.
struct Counts {
    long objects = 0; // objects reached
    long leaves = 0;  // leaves of their chains
    long routes = 0;  // routes leaving them
};

// The routes a record's node head holds: an event of any node, an object's
// or a record's, may send along a route, and the route is kept in the head
// of the node that sends.
template <class Record> long ownHeadRoutes(const void *record) {
    return static_cast<const Record *>(record)->node.routes.count;
}
template <class Record> long baseHeadRoutes(const void *record) {
    return static_cast<const Record *>(record)->base.node.routes.count;
}

// The world's lists of node records, each with where its records keep their
// head. The objects (and the sensors among them) are counted in the tree.
struct RecordList {
    slist *QeWorld::*list;            // the world's list
    long (*routes)(const void *item); // the routes of one record
};
constexpr RecordList kRouteSources[] = {
    {&QeWorld::scriptNodes, ownHeadRoutes<QeMwScript>},
    {&QeWorld::timeSensorNodes, ownHeadRoutes<QeTimeSensor>},
    {&QeWorld::interpolatorNodes, ownHeadRoutes<QeMwInterpolator>},
    {&QeWorld::navigationInfoNodes, ownHeadRoutes<QeNavigationInfo>},
    {&QeWorld::soundNodes, baseHeadRoutes<QeMwSound>},
    {&QeWorld::appearanceNodes, baseHeadRoutes<QeMwAppearance>},
    {&QeWorld::audioClipNodes, baseHeadRoutes<QeMwAudioClip>},
    {&QeWorld::coordinateNodes, baseHeadRoutes<QeMwCoordinate>},
    {&QeWorld::fontStyleNodes, baseHeadRoutes<QeMwFontStyle>},
    {&QeWorld::imageTextureNodes, baseHeadRoutes<QeMwImageTexture>},
    {&QeWorld::movieTextureNodes, baseHeadRoutes<QeMwMovieTexture>},
    {&QeWorld::normalNodes, baseHeadRoutes<QeMwNormal>},
    {&QeWorld::pixelTextureNodes, baseHeadRoutes<QeMwPixelTexture>},
    {&QeWorld::shapeNodes, baseHeadRoutes<QeMwShape>},
    {&QeWorld::textureCoordinateNodes, baseHeadRoutes<QeMwTextureCoordinate>},
    {&QeWorld::textureTransformNodes, baseHeadRoutes<QeMwTextureTransform>},
    {&QeWorld::backgroundNodes, baseHeadRoutes<QeBackground>},
    {&QeWorld::materialNodes, baseHeadRoutes<QeMwMaterial>},
    {&QeWorld::colorNodes, baseHeadRoutes<QeMwColor>},
};

long recordRoutes(const QeWorld &w) {
    long routes = 0;
    for (const RecordList &r : kRouteSources)
        for (slist *c = nullptr; (c = qeNextSlist(w.*r.list, c));)
            routes += r.routes(c->data);
    // The bound Background and NavigationInfo the world holds in itself.
    return routes + w.background.base.node.routes.count + w.navigationInfo.node.routes.count;
}

void count(const QeObj *obj, Counts *c) {
    for (const QeLeaf *l = obj->leaf; l; l = l->next)
        ++c->leaves;
    c->routes += obj->node.routes.count;
    for (QeObjCell *cell = obj->child.head; cell; cell = cell->next)
        count(cell->obj, c);
}

// The objects of the world's own, which no file built: its default camera,
// while it keeps one.
unsigned ownObjects(const QeWorld &w) {
    return w.cameraTable && w.cameraTable->pDefaultCamera ? 1 : 0;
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
                  w.objCount - ownObjects(w), c.leaves, c.routes, protos, status);
    return line;
}

// The file's "file:" URL and, as local file, the file as the plug-in
// prepares a file it is handed (a gzip file unpacked into the work folder:
// *made names that copy, which the caller deletes). False when the file
// cannot be named.
bool prepare(const std::string &file, std::string *url, std::string *local, std::string *made) {
    char cwd[PATH_MAX] = "/";
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '/', cwd[1] = 0;
    char abs[PATH_MAX];
    if (qePathAbsolute(file.c_str(), cwd, abs, sizeof abs) != 0) return false;
    const char *fileUrl = qePathToFileUrl(abs);
    if (!fileUrl) return false;
    *url = fileUrl;
    char prepared[PATH_MAX];
    if (qePreProcessFile(0, abs, prepared, sizeof prepared) != 0) return false;
    *local = prepared;
    if (*local != abs) *made = prepared;
    return true;
}

// What the run sets up besides its world: the tool's front end and the
// modules the plug-in's start-up registers for a load.
void setUp(QeInstance *inst, std::string *out) {
    qeToolRunBegin(inst, out);
    qeInitCameraModule(); // camera leaves are deleted through the camera module
    qeToolRunRegisterLoad();
}

void tearDown(QeInstance *inst) {
    while (inst->nameTables)
        qeGFpopNodeNameTable();
    qePFclearNodeClasses();
    qePFclearCurrentQeWorld();
    qeToolRunEnd();
}

// Loads the file into a world of its own as the plug-in loads the world it is
// handed: the world made, made current and loaded top object by top object,
// without a renderer; then the summary and the world deleted.
int checkFile(const std::string &file, std::string *out, std::string *err) {
    QeInstance inst{};
    setUp(&inst, out);
    std::string url, local, made;
    const bool named = prepare(file, &url, &local, &made);
    QeWorld *world = named ? qeNewWorld(url.c_str()) : nullptr;
    int status = -1;
    bool nothing = true;
    if (world) {
        world->instance = &inst;
        inst.currentWorld = world;
        qeResetIdCounter();
        world->ownUrlHash = qeNewUrlHashEntry(world->urlHash, url.c_str(), local.c_str(),
                                              QE_MIME_WRL, QE_URL_NO_BASE);
        if (world->ownUrlHash) status = qeConstructWorldIncremental(world->ownUrlHash, world);
        nothing = qeWorldBuiltNothing(world) != 0;
        // A world read whole that shows nothing fails as the exit says.
        *out += summary(*world, status == 0 && nothing ? -1 : status);
        inst.currentWorld = nullptr;
        qeDeleteWorld(world);
    } else {
        *out += summary(QeWorld{}, status);
    }
    tearDown(&inst);
    if (!made.empty()) qeDeleteMadeFile(made.c_str());
    if (status != 0)
        *err += "wrlcheck: '" + file + "' could not be read (status " + std::to_string(status) +
                ")\n";
    else if (nothing)
        *err += "wrlcheck: the world '" + file + "' has no shape that could be built\n";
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
