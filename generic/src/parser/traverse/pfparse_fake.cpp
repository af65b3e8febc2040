// pfparse_fake.cpp: the world of the parse-road tests.
#include "pfparse_fake.h"

#include "camera.h"
#include "msgtable.h"
#include "nodename.h"
#include "pfclass.h"
#include "pfmessage.h"
#include "pfstandin.h"
#include "pftrav.h"
#include "pfurl.h"
#include "qeflags.h"
#include "qealloc.h"
#include "qehash.h"
#include "qelocal.h"
#include "urlhash.h"
#include "worldnodes.h"
#include "wwwanchor.h"

#include <fstream>

namespace {
// The seam's function pointer carries no user data, so the loader finds its world here. Only one
// ParseWorld can be served at a time: a second one would take over the answers.
ParseWorld *active = nullptr; // the world whose body loader answers

int kinNew(QeWorld *world, const char *body, const char *, QeObj **obj) {
    // Recorded before the status is looked at, so a refused body counts as asked for too; a null
    // name is kept as an empty string.
    active->kinBodies.push_back(body ? body : "");
    if (active->kinStatus != 0) return active->kinStatus;
    return qeNewQeObj(world, obj, 0);
}
} // namespace

ParseWorld::ParseWorld() {
    active = this;
    qeResetFlags();
    qeSetFlagById(QE_FLAG_WARNING);
    qeGFinitMessageTable();
    qeNewHash(QE_ID_HASH_SIZE, &world.idHash, qeHashQeId);
    qeNewUrlHash(QE_URL_HASH_SIZE, &world.urlHash);
    world.self = &world;
    instance.currentWorld = &world;
    fe.instance = &instance;
    qePFregisterStandInClasses();
    qeRegisterWWWRecords();
    // The exclusive-state members stay null, which counts as always granted. The seams are copied
    // on installing, so this local may go out of scope.
    VpParseSeams seams{};
    seams.kinNew = kinNew;
    qePFsetParseSeams(&seams);
}

ParseWorld::~ParseWorld() {
    // Takes the head afresh each round, since a deleted object's cell is gone from the list. A
    // refused deletion leaves the head in place, so the loop must end there or spin forever.
    for (QeTopObjList *c = world.topObjHead; c; c = world.topObjHead)
        if (qeDeleteQeObj(c->obj) != 0) break;
    // Records a file read into an object brought stay the world's until it goes.
    qeEmptyWorldNodeLists(&world, QeNodeListPhase::Records);
    qeDeleteWorldCameraTable(&world); // made when a file's camera registered
    while (instance.nameTables)
        qeGFpopNodeNameTable();
    qePFfreeStackVpElement();
    qePFfreeQeUrlHashStack();
    qePFfreeFileNames();
    qeDeleteHash(world.idHash);
    // The settings the world keywords gave.
    qeGFclearQeDazuWorldInfo(&world.dazuWorldInfo);
    qeFree(world.title);
    world.title = nullptr;
    qeDeleteWorldUrlHash(&world);
    qePFclearNodeClasses();
    // Must come before active is cleared, as kinNew dereferences it unchecked.
    qePFsetParseSeams(nullptr);
    qePFclearCurrentQeWorld();
    qeGFfreeMessageTable();
    qeResetFlags();
    active = nullptr;
}

std::string ParseWorld::write(const std::string &name, const std::string &text) {
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
    // closed before a reader opens the path.
    std::ofstream(dir.file(name), std::ios::binary) << text;
    return dir.file(name);
}

QeUrlHash *ParseWorld::entry(const std::string &name) {
    std::string path = dir.file(name);
    return qeNewUrlHashEntry(world.urlHash, qePathToFileUrl(path.c_str()), path.c_str(), 4,
                             QE_URL_NO_BASE);
}

bool ParseWorld::logged(const std::string &text) const {
    for (const std::string &l : fe.log)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::vector<QeObj *> ParseWorld::tops() const {
    std::vector<QeObj *> out;
    for (QeTopObjList *c = world.topObjHead; c; c = c->next)
        out.push_back(c->obj);
    return out;
}

bool ParseWorld::stacksEmpty() const {
    return !qePFgetQeUrlHash() && *qePFgetCurrentFileName() == 0 &&
           qePFgetStackVpElementDepth() == 0 && !instance.nameTables;
}
