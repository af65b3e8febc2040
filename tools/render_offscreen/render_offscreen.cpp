// render_offscreen.cpp: one rendering run: a front end that writes every log
// line and box to the output, the renderer opened offscreen, the world loaded
// as the plug-in's loader loads it, one frame drawn and written as a PPM.
#include "render_offscreen.h"

#include "idcounter.h"
#include "imageinit.h"
#include "instance.h"
#include "mwaucl.h"
#include "mwsund.h"
#include "nodename.h"
#include "pfclass.h"
#include "pfstandin.h"
#include "pftrav.h"
#include "qelocal.h"
#include "qepath.h"
#include "qewwwurl.h"
#include "navplace.h"
#include "person.h"
#include "rfbuild.h"
#include "rfcamera.h"
#include "rfframe.h"
#include "rftexture.h"
#include "rw.h"
#include "toolrun.h"
#include "urlhash.h"
#include "world.h"
#include "wwwanchor.h"
#include "worldload.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace {

const char *const kUsage =
    "usage: render_offscreen [--size WxH] WORLD OUT.ppm\n"
    "Loads the VRML world WORLD (plain or gzip-compressed) as the browser does,\n"
    "draws one frame from the user's eye and writes it to OUT.ppm as a\n"
    "binary PPM image (default size 320x240). Exit status: 0 written, 1 not\n"
    "loaded or not written, 2 usage error.\n";

// Largest image side accepted: a bigger one is a typing error, not a picture.
constexpr int kMaxSide = 4096;

// What one run is asked to do.
struct Request {
    int width = 320;   // image width, pixels
    int height = 240;  // image height, pixels
    std::string world; // the world file
    std::string image; // the PPM file to write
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

bool parseArgs(const std::vector<std::string> &args, Request *req) {
    size_t i = 0;
    if (args.size() == 4 && args[0] == "--size") {
        if (!parseSize(args[1], &req->width, &req->height)) return false;
        i = 2;
    }
    if (args.size() - i != 2) return false;
    for (size_t k = i; k < args.size(); ++k)
        if (args[k].empty() || args[k][0] == '-') return false;
    req->world = args[i];
    req->image = args[i + 1];
    return true;
}

void setUp(QeInstance *inst, std::string *out) {
    qeToolRunBegin(inst, out);
    qeInitImageConverters(); // JPEG and GIF textures, as the plug-in's start-up has them
    qeGFregisterSoundFieldAccess();
    qeGFregisterAudioClipFieldAccess();
    qePFregisterStandInClasses();
    // Inline and Anchor records go with their objects.
    qeRegisterWWWRecords();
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
    static const QePersonServices services = {qeRenderSetLightState, qeNavPlaceObject};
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

// Load, draw, write; the renderer is open around it.
int render(const Request &req, QeInstance *inst) {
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
        if (rgb.empty()) qeToolRunWrite("render_offscreen: cannot draw '" + req.world + "'");
    }
    qeSetCurrentWorld(nullptr);
    qeDeleteWorld(world);
    qeVFfreePendingTextures(inst);
    if (rgb.empty()) return 1;
    return writePpm(req.image, req.width, req.height, rgb) ? 0 : 1;
}

} // namespace

int renderOffscreenRun(const std::vector<std::string> &args, std::string *out) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        *out += kUsage;
        return 0;
    }
    Request req;
    if (!parseArgs(args, &req)) {
        *out += kUsage;
        return 2;
    }
    QeInstance instance{};
    setUp(&instance, out);
    int status = 1;
    if (qeRenderInitViewer() == 0) {
        status = render(req, &instance);
        qeRenderCloseViewer();
    } else {
        qeToolRunWrite("render_offscreen: cannot open the renderer");
    }
    tearDown(&instance);
    return status;
}
