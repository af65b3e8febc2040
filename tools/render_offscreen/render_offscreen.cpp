// render_offscreen.cpp: one rendering run: a front end that writes every log
// line and box to the output, the renderer opened offscreen, the world loaded
// as the plug-in's loader loads it, one frame drawn and written as a PPM.
#include "render_offscreen.h"

#include "idcounter.h"
#include "imageinit.h"
#include "instance.h"
#include "raypick.h"
#include "screenpt.h"
#include "nodename.h"
#include "pfclass.h"
#include "pftrav.h"
#include "qeobj.h"
#include "qelocal.h"
#include "qepath.h"
#include "qewwwurl.h"
#include "navplace.h"
#include "navstep.h"
#include "person.h"
#include "rfbuild.h"
#include "rfcamera.h"
#include "rfframe.h"
#include "rftexture.h"
#include "rw.h"
#include "toolrun.h"
#include "urlhash.h"
#include "world.h"
#include "worldload.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace {

const char *const kUsage =
    "usage: render_offscreen [--size WxH] [--ray X0,Y0,Z0,X1,Y1,Z1] [--pick X,Y] WORLD OUT.ppm\n"
    "Loads the VRML world WORLD (plain or gzip-compressed) as the browser does,\n"
    "draws one frame from the user's eye and writes it to OUT.ppm as a\n"
    "binary PPM image (default size 320x240). With --ray it then prints the\n"
    "nearest object the ray from (X0,Y0,Z0) through (X1,Y1,Z1) hits:\n"
    "\"ray: NAME leaf TYPE t=T at (X, Y, Z)\", NAME the nearest DEF name above\n"
    "it, TYPE its leaf type (- when its box was hit), or \"ray: nothing\".\n"
    "With --pick it prints what the eye sees through the pixel (X,Y), counted\n"
    "from the top left: \"pick: NAME leaf TYPE at (X, Y, Z)\" or \"pick: nothing\".\n"
    "These answers go to standard output, the reader's notes and failures to\n"
    "standard error. Exit status: 0 written, 1 not loaded or not written,\n"
    "2 usage error.\n";

// Largest image side accepted: a bigger one is a typing error, not a picture.
constexpr int kMaxSide = 4096;

// What one run is asked to do.
struct Request {
    int width = 320;   // image width, pixels
    int height = 240;  // image height, pixels
    std::string world; // the world file
    std::string image; // the PPM file to write
    bool ray = false;  // a ray to cast after the frame
    QeSFVec3f rayFrom; // its start
    QeSFVec3f rayTo;   // a second point on it
    bool pick = false; // a pixel to pick through after the frame
    int pickX = 0;     // its column, from the left
    int pickY = 0;     // its row, from the top
};

// "WxH" with both sides in 1..kMaxSide.
bool parseSize(const std::string &text, int *width, int *height) {
    unsigned w = 0, h = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%ux%u%c", &w, &h, &end) != 2) return false;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// "X0,Y0,Z0,X1,Y1,Z1": six finite numbers.
bool parseRay(const std::string &text, QeSFVec3f *from, QeSFVec3f *to) {
    float v[6];
    char end = 0;
    if (std::sscanf(text.c_str(), "%f,%f,%f,%f,%f,%f%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &end) != 6)
        return false;
    for (float f : v)
        if (!std::isfinite(f)) return false;
    *from = {v[0], v[1], v[2]};
    *to = {v[3], v[4], v[5]};
    return true;
}

// "X,Y": a pixel of the image.
bool parsePixel(const std::string &text, const Request &req, int *x, int *y) {
    int px = -1, py = -1;
    char end = 0;
    if (std::sscanf(text.c_str(), "%d,%d%c", &px, &py, &end) != 2) return false;
    if (px < 0 || py < 0 || px >= req.width || py >= req.height) return false;
    *x = px;
    *y = py;
    return true;
}

bool parseArgs(const std::vector<std::string> &args, Request *req) {
    std::vector<std::string> files;
    std::string pickText; // read once the size is known
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--size" && hasValue) {
            if (!parseSize(args[++i], &req->width, &req->height)) return false;
        } else if (args[i] == "--ray" && hasValue) {
            if (!parseRay(args[++i], &req->rayFrom, &req->rayTo)) return false;
            req->ray = true;
        } else if (args[i] == "--pick" && hasValue) {
            pickText = args[++i];
            req->pick = true;
        } else if (args[i].empty() || args[i][0] == '-') {
            return false;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return false;
    if (req->pick && !parsePixel(pickText, *req, &req->pickX, &req->pickY)) return false;
    req->world = files[0];
    req->image = files[1];
    return true;
}

void setUp(QeInstance *inst, std::string *out) {
    qeToolRunBegin(inst, out);
    qeInitImageConverters(); // JPEG and GIF textures, as the plug-in's start-up has them
    qeToolRunRegisterLoad();
}

void tearDown(QeInstance *inst) {
    while (inst->nameTables)
        qeGFpopNodeNameTable();
    qePFclearNodeClasses();
    qePFclearCurrentQeWorld();
    qeToolRunEnd();
}

// The world file as the browser would deliver it: its "file:" URL, and the
// file to read (a gzip file unpacked). False with a message when it is not
// there or cannot be prepared.
bool deliver(const std::string &file, std::string *url, std::string *local) {
    char cwd[PATH_MAX] = "/";
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '/', cwd[1] = 0;
    char abs[PATH_MAX];
    if (qePathAbsolute(file.c_str(), cwd, abs, sizeof abs) != 0 || access(abs, R_OK) != 0) {
        qeToolRunWrite("render_offscreen: cannot read '" + file + "'");
        return false;
    }
    const char *fileUrl = qePathToFileUrl(abs);
    char prepared[QE_MAX_PATH];
    if (!fileUrl || qePreProcessFile(0, abs, prepared, sizeof prepared) != 0) {
        qeToolRunWrite("render_offscreen: cannot prepare '" + file + "'");
        return false;
    }
    *url = fileUrl;
    *local = prepared;
    return true;
}

// The loader's steps from the world made current to the built world. False
// with a message on failure.
bool load(QeWorld *world, const Request &req, const std::string &url, const std::string &local) {
    QeUrlHash *entry =
        qeNewUrlHashEntry(world->urlHash, url.c_str(), local.c_str(), QE_MIME_WRL, QE_URL_NO_BASE);
    if (!entry) {
        qeToolRunWrite("render_offscreen: cannot enter '" + url + "' in the URL cache");
        return false;
    }
    world->ownUrlHash = entry;
    qeSetCurrentWorldUrl(url.c_str());
    qeRwSetViewport(0, 0, req.width, req.height);
    qeVFclearPendingTextures(); // shapes queue their textures until the world stands
    if (qeConstructWorldIncremental(entry, world) != 0) {
        qeToolRunWrite("render_offscreen: cannot load '" + req.world + "'");
        return false;
    }
    qeCalcWorldBoundingBox(world);
    // The user's person, placed and lit as the loader does it.
    if (qeAddPersonToWorld(world) != 0) {
        qeToolRunWrite("render_offscreen: cannot add the person to '" + req.world + "'");
        return false;
    }
    static const QePersonServices services = {qeRenderSetLightState, qeNavPlaceObject,
                                              qeNavGetFrame};
    qeSetPersonServices(&services);
    qePersonRegister();
    qeSetupPerson(world->personRoot);
    return true;
}

// The drawn frame's pixels as RGB bytes, top row first; empty on failure.
std::string framePixels(QeWorld *world, const Request &req) {
    std::string rgb;
    RwCamera *camera = qeRwGetCamera(world);
    RwRaster *raster = camera ? RwCreateRaster(req.width, req.height) : nullptr;
    if (!raster) return rgb;
    if (RwCopyCameraImage(camera, raster)) {
        const std::uint32_t *pixels = RwGetRasterPixels(raster);
        const size_t count = size_t(req.width) * size_t(req.height);
        rgb.resize(count * 3);
        for (size_t i = 0; i < count; ++i) {
            rgb[i * 3] = char(pixels[i] & 0xff);
            rgb[i * 3 + 1] = char(pixels[i] >> 8 & 0xff);
            rgb[i * 3 + 2] = char(pixels[i] >> 16 & 0xff);
        }
    }
    RwDestroyRaster(raster);
    return rgb;
}

// Writes the binary PPM; a file that cannot be written whole is removed.
bool writePpm(const std::string &path, int width, int height, const std::string &rgb) {
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "P6\n" << width << ' ' << height << "\n255\n";
        file.write(rgb.data(), std::streamsize(rgb.size()));
        file.close();
        if (file) return true;
    }
    std::remove(path.c_str());
    qeToolRunWrite("render_offscreen: cannot write '" + path + "'");
    return false;
}

// The DEF name of the object (or of the Shape node that made it) or of its
// nearest named ancestor; "-" for none.
const char *defNameAbove(const QeObj *obj) {
    for (; obj; obj = obj->parent) {
        const QeNode *shape = obj->attrNodes[QE_SLOT_SHAPE];
        for (const QeNode *node : {&obj->node, shape})
            if (const char *name = node ? node->comment[1] : nullptr; name && *name) return name;
    }
    return "-";
}

// The nearest object along the ray from p0 through p1, as navigation finds
// it; one line "WHAT: NAME leaf TYPE[ t=T] at (X, Y, Z)" or "WHAT: nothing"
// into out, the run's answers, which the reader's notes never join.
void reportHit(QeWorld *world, const char *what, const QeSFVec3f &p0, const QeSFVec3f &p1,
               bool withParameter, std::string *out) {
    float best = -1.0f;
    QeLeaf *leaf = nullptr;
    int index = 0;
    QeSFVec3f point{};
    QeObj *obj = qeIntersectLineAndTopObjs(world, &p0, &p1, &best, &leaf, &index, &point);
    if (!obj) {
        *out += std::string(what) + ": nothing\n";
        return;
    }
    char type[16] = "-";
    if (leaf) std::snprintf(type, sizeof type, "%d", leaf->type);
    char parameter[32] = "";
    if (withParameter) std::snprintf(parameter, sizeof parameter, " t=%g", best);
    char line[512];
    std::snprintf(line, sizeof line, "%s: %s leaf %s%s at (%g, %g, %g)\n", what,
                  defNameAbove(obj), type, parameter, point.x, point.y, point.z);
    *out += line;
}

// The eye's ray through the asked pixel.
void reportPick(QeWorld *world, const Request &req, std::string *out) {
    QeSFVec3f eye, point;
    if (qeScreenPointToWorld(req.pickX, req.pickY, &eye, &point) != 0) {
        qeToolRunWrite("render_offscreen: cannot make a ray through the pixel");
        return;
    }
    reportHit(world, "pick", eye, point, false, out);
}

// Load, draw, write; the renderer is open around it. The answers to --ray
// and --pick go to out.
int render(const Request &req, QeInstance *inst, std::string *out) {
    std::string url, local;
    if (!deliver(req.world, &url, &local)) return 1;
    QeWorld *world = qeNewWorld(url.c_str());
    if (!world) return 1;
    world->instance = inst;
    qeResetIdCounter();
    qeSetCurrentWorld(world);
    std::string rgb;
    if (load(world, req, url, local)) {
        if (qeShowWorld(world) == 0) rgb = framePixels(world, req);
        if (rgb.empty())
            qeToolRunWrite("render_offscreen: cannot draw '" + req.world + "'");
        else {
            if (req.ray) reportHit(world, "ray", req.rayFrom, req.rayTo, true, out);
            if (req.pick) reportPick(world, req, out);
        }
    }
    qeSetCurrentWorld(nullptr);
    qeDeleteWorld(world);
    qeVFfreePendingTextures(inst);
    if (rgb.empty()) return 1;
    return writePpm(req.image, req.width, req.height, rgb) ? 0 : 1;
}

} // namespace

int renderOffscreenRun(const std::vector<std::string> &args, std::string *out,
                       std::string *err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        *out += kUsage;
        return 0;
    }
    std::string *notes = err ? err : out;
    Request req;
    if (!parseArgs(args, &req)) {
        *notes += kUsage;
        return 2;
    }
    QeInstance instance{};
    setUp(&instance, notes);
    int status = 1;
    if (qeRenderInitViewer() == 0) {
        status = render(req, &instance, out);
        qeRenderCloseViewer();
    } else {
        qeToolRunWrite("render_offscreen: cannot open the renderer");
    }
    tearDown(&instance);
    return status;
}
