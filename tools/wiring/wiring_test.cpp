// wiring_test.cpp: every function table through which one subsystem calls
// another is filled by the running program.
//
// The plug-in is started as the host starts it (the browser frame registered,
// the entry points called, an instance made and a world streamed to it), with
// the registrations of the running program and no fakes. Once the world has
// loaded and ticked, every slot of every table must hold a function that some
// subsystem registered: a slot still holding its stand-in (or null) is a
// feature that only a test could reach. Slots whose stand-in is the system's
// own function, and the few left empty by design, are listed with their reasons.
#include "browser.h"
#include "npentry.h"
#include "qemain.h"
#include "urlfetch.h"

#include "coreseam.h"
#include "fieldseam.h"
#include "frameseam.h"
#include "frontend.h"
#include "jfbrowser.h"
#include "jfdiri.h"
#include "jfnative.h"
#include "navctx.h"
#include "node.h"
#include "objattr.h"
#include "objseam.h"
#include "person.h"
#include "pfclass.h"
#include "pfnodelist.h"
#include "pfnodesvc.h"
#include "pfparse.h"
#include "pfproto.h"
#include "pfread.h"
#include "qeinput.h"
#include "qemainsvc.h"
#include "qeproto.h"
#include "qewt3d.h"
#include "qesyncqueue.h"
#include "soundseam.h"
#include "worldseam.h"
#include "worldsvc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// The software GL driver keeps allocations for the life of the process; the
// suppressions name only its libraries.
extern "C" const char *__lsan_default_options() {
    return "suppressions=" QE_SOURCE_DIR "/platform/rw/lsan.supp:print_suppressions=0";
}

namespace {

// One slot of a table: its name and where it lies in the record.
struct Slot {
    const char *name; // the member's name
    size_t offset;    // its offset in the record
};

// One table: its slots and how to read the record in force.
struct Table {
    const char *name;                                 // the record's type
    size_t size;                                      // its size in bytes
    std::vector<Slot> slots;                          // every member, all of them functions
    std::function<std::vector<unsigned char>()> read; // the record in force, as bytes
};

template <class T, class Get>
Table table(const char *name, Get get, std::initializer_list<Slot> slots) {
    return {name, sizeof(T), slots, [get] {
                const T inForce = get();
                std::vector<unsigned char> bytes(sizeof(T));
                std::memcpy(bytes.data(), &inForce, sizeof(T));
                return bytes;
            }};
}

const void *slotValue(const std::vector<unsigned char> &bytes, const Slot &slot) {
    const void *value = nullptr;
    std::memcpy(&value, bytes.data() + slot.offset, sizeof value);
    return value;
}

// The tables, each with its getter and every slot it has.
#define QE_SLOT(T, m)                                                                              \
    Slot {                                                                                         \
#m, offsetof(T, m)                                                                         \
    }
const Table kTables[] = {
    table<QeFrontEnd>("QeFrontEnd", qeFrontEndInForce,
                      {QE_SLOT(QeFrontEnd, currentInstance), QE_SLOT(QeFrontEnd, frameHwnd),
                       QE_SLOT(QeFrontEnd, threadKind), QE_SLOT(QeFrontEnd, selectInstance),
                       QE_SLOT(QeFrontEnd, postCloseFrame), QE_SLOT(QeFrontEnd, logWinAppendText),
                       QE_SLOT(QeFrontEnd, messageBox), QE_SLOT(QeFrontEnd, debugOutput),
                       QE_SLOT(QeFrontEnd, get3DWindowSize)}),
    table<QeCoreSeam>("QeCoreSeam", qeCoreSeam,
                      {QE_SLOT(QeCoreSeam, renderInitViewer), QE_SLOT(QeCoreSeam, readBookmark),
                       QE_SLOT(QeCoreSeam, saveBookmark), QE_SLOT(QeCoreSeam, deleteAllBookmarks)}),
    table<QeWorldSeam>(
        "QeWorldSeam", qeWorldSeam,
        {QE_SLOT(QeWorldSeam, setCameraTable), QE_SLOT(QeWorldSeam, deleteCameraTable),
         QE_SLOT(QeWorldSeam, freeRenderingRecord), QE_SLOT(QeWorldSeam, lockRender),
         QE_SLOT(QeWorldSeam, unlockRender), QE_SLOT(QeWorldSeam, beforeIncrementalLoading),
         QE_SLOT(QeWorldSeam, beginConstruction), QE_SLOT(QeWorldSeam, endConstruction),
         QE_SLOT(QeWorldSeam, reinitWorld), QE_SLOT(QeWorldSeam, showWorld),
         QE_SLOT(QeWorldSeam, setWorldBackground), QE_SLOT(QeWorldSeam, startTimeLimit),
         QE_SLOT(QeWorldSeam, stopTimeLimit), QE_SLOT(QeWorldSeam, setObjState),
         QE_SLOT(QeWorldSeam, setObjShapeState), QE_SLOT(QeWorldSeam, pendingTextureCount),
         QE_SLOT(QeWorldSeam, loadAllPendingTextures), QE_SLOT(QeWorldSeam, projectPoint),
         QE_SLOT(QeWorldSeam, videoNextFrame), QE_SLOT(QeWorldSeam, videoSetFrame),
         QE_SLOT(QeWorldSeam, setObjTexture), QE_SLOT(QeWorldSeam, setLeafTexture),
         QE_SLOT(QeWorldSeam, setBoundingBox), QE_SLOT(QeWorldSeam, deleteBoundingBox),
         QE_SLOT(QeWorldSeam, setLeafDrawMode), QE_SLOT(QeWorldSeam, setObjDrawMode),
         QE_SLOT(QeWorldSeam, worldCountRatio), QE_SLOT(QeWorldSeam, closeViewer),
         QE_SLOT(QeWorldSeam, movieFormat)}),
    table<QeObjSeam>("QeObjSeam", qeObjSeam,
                     {QE_SLOT(QeObjSeam, removeObjFromViewer),
                      QE_SLOT(QeObjSeam, addObjToTransferedObjList),
                      QE_SLOT(QeObjSeam, removeObjFromTransferedObjList),
                      QE_SLOT(QeObjSeam, deleteBoundingBoxInViewer),
                      QE_SLOT(QeObjSeam, clearParentBoundingCube),
                      QE_SLOT(QeObjSeam, getBoundingCube),
                      QE_SLOT(QeObjSeam, renderSetMaterial),
                      QE_SLOT(QeObjSeam, newQeId),
                      QE_SLOT(QeObjSeam, removeTimeOutHandlersOfObj),
                      QE_SLOT(QeObjSeam, visitTimeOutHandlersOfObj),
                      QE_SLOT(QeObjSeam, unregisterFromCameraTable),
                      QE_SLOT(QeObjSeam, pause3DMovie),
                      QE_SLOT(QeObjSeam, setObjTextureMovie),
                      QE_SLOT(QeObjSeam, deleteTextureMovie),
                      QE_SLOT(QeObjSeam, kinDelete),
                      QE_SLOT(QeObjSeam, deleteWWWInline),
                      QE_SLOT(QeObjSeam, deleteWWWAnchor),
                      QE_SLOT(QeObjSeam, labelWinDeleteObjLabels),
                      QE_SLOT(QeObjSeam, deleteCustomActionPanelList),
                      QE_SLOT(QeObjSeam, createCustomActionPanelList),
                      QE_SLOT(QeObjSeam, deleteAllLeaf),
                      QE_SLOT(QeObjSeam, deleteLeavesByType),
                      QE_SLOT(QeObjSeam, copyLeaves),
                      QE_SLOT(QeObjSeam, dumpLeaves),
                      QE_SLOT(QeObjSeam, detachAttrNode),
                      QE_SLOT(QeObjSeam, deleteMwColor),
                      QE_SLOT(QeObjSeam, loadScriptFile),
                      QE_SLOT(QeObjSeam, findScriptFile),
                      QE_SLOT(QeObjSeam, scriptCallHandler),
                      QE_SLOT(QeObjSeam, clearBoundingCube),
                      QE_SLOT(QeObjSeam, setCoordIFS),
                      QE_SLOT(QeObjSeam, setCoordILS),
                      QE_SLOT(QeObjSeam, setPScoord),
                      QE_SLOT(QeObjSeam, setObjTextureMap),
                      QE_SLOT(QeObjSeam, setObjTextureMapEx),
                      QE_SLOT(QeObjSeam, setObjTextureCoord),
                      QE_SLOT(QeObjSeam, renderDestructPartInViewer),
                      QE_SLOT(QeObjSeam, renderConstructPartInViewer),
                      QE_SLOT(QeObjSeam, rwSetAsciiText),
                      QE_SLOT(QeObjSeam, copyQeMwMovieTexture)}),
    table<QeFieldSeam>(
        "QeFieldSeam", qeFieldSeam,
        {QE_SLOT(QeFieldSeam, takeSnapshot), QE_SLOT(QeFieldSeam, destroyWorldBgTexture),
         QE_SLOT(QeFieldSeam, attachPersonToBoundCamera),
         QE_SLOT(QeFieldSeam, adjustPersonToBoundCamera), QE_SLOT(QeFieldSeam, setHeadLight),
         QE_SLOT(QeFieldSeam, updateHeadlightMenu)}),
    table<QeAttrSeam>(
        "QeAttrSeam", qeAttrSeam,
        {QE_SLOT(QeAttrSeam, isVisible), QE_SLOT(QeAttrSeam, isSolid),
         QE_SLOT(QeAttrSeam, renderSetObjState), QE_SLOT(QeAttrSeam, renderSetObjDrawMode),
         QE_SLOT(QeAttrSeam, renderSetLightAttribute),
         QE_SLOT(QeAttrSeam, renderSetCameraAttribute), QE_SLOT(QeAttrSeam, getCameraPosition),
         QE_SLOT(QeAttrSeam, getCameraLookAt), QE_SLOT(QeAttrSeam, setCameraLookAt)}),
    table<QeSoundSeam>("QeSoundSeam", qeSoundSeam,
                       {QE_SLOT(QeSoundSeam, newSource), QE_SLOT(QeSoundSeam, deleteSource),
                        QE_SLOT(QeSoundSeam, preloadSound), QE_SLOT(QeSoundSeam, setMediaType),
                        QE_SLOT(QeSoundSeam, setUrl), QE_SLOT(QeSoundSeam, getLoadSound),
                        QE_SLOT(QeSoundSeam, readMovie), QE_SLOT(QeSoundSeam, setMovieState),
                        QE_SLOT(QeSoundSeam, ambientSoundPlay),
                        QE_SLOT(QeSoundSeam, ambientSoundStop)}),
    table<QeWorldServices>(
        "QeWorldServices", qeWorldServices,
        {QE_SLOT(QeWorldServices, scriptInit), QE_SLOT(QeWorldServices, scriptTerm),
         QE_SLOT(QeWorldServices, navFreeContext), QE_SLOT(QeWorldServices, soundSetWorld),
         QE_SLOT(QeWorldServices, clearActiveObjList), QE_SLOT(QeWorldServices, removeAllSyncQueue),
         QE_SLOT(QeWorldServices, navInit), QE_SLOT(QeWorldServices, navTune)}),
    table<QeProtoInstanceOps>(
        "QeProtoInstanceOps", qeGFprotoInstanceOps,
        {QE_SLOT(QeProtoInstanceOps, remove), QE_SLOT(QeProtoInstanceOps, newCopy)}),
    table<QeProtoWorldOps>("QeProtoWorldOps", qeProtoWorldOps,
                           {QE_SLOT(QeProtoWorldOps, freeBody)}),
    table<QePersonServices>("QePersonServices", qePersonServices,
                            {QE_SLOT(QePersonServices, setLightState),
                             QE_SLOT(QePersonServices, placeObject)}),
    table<VpReaderSeams>("VpReaderSeams", qePFgetReaderSeams,
                         {QE_SLOT(VpReaderSeams, readLoop), QE_SLOT(VpReaderSeams, getNodeFlag),
                          QE_SLOT(VpReaderSeams, setNodeFlag), QE_SLOT(VpReaderSeams, readMFNode),
                          QE_SLOT(VpReaderSeams, copyMFNode), QE_SLOT(VpReaderSeams, freeMFNode)}),
    table<VpParseSeams>("VpParseSeams", qePFgetParseSeams,
                        {QE_SLOT(VpParseSeams, kinNew), QE_SLOT(VpParseSeams, beginExclusive),
                         QE_SLOT(VpParseSeams, endExclusive)}),
    table<VpProtoSeams>(
        "VpProtoSeams",
        qePFprotoSeams,
        {QE_SLOT(VpProtoSeams, worldInfoForProto), QE_SLOT(VpProtoSeams, worldInfoForInstance),
         QE_SLOT(VpProtoSeams, navigationInfoForProto),
         QE_SLOT(VpProtoSeams, navigationInfoForInstance), QE_SLOT(VpProtoSeams, deleteQeMwNode),
         QE_SLOT(VpProtoSeams, setQeMwNodeQe2Vp), QE_SLOT(VpProtoSeams, getCurrentElementOfType)}),
    table<VpClassSeams>("VpClassSeams", qePFclassSeams,
                        {QE_SLOT(VpClassSeams, swapUse), QE_SLOT(VpClassSeams, restoreUse),
                         QE_SLOT(VpClassSeams, callEventHandler),
                         QE_SLOT(VpClassSeams, addMappingForProto)}),
    table<VpNodeClassHooks>("VpNodeClassHooks", qePFnodeClassHooks,
                            {QE_SLOT(VpNodeClassHooks, newNode),
                             QE_SLOT(VpNodeClassHooks, deleteNode)}),
    table<VpNodeServices>("VpNodeServices", qePFnodeServices,
                          {QE_SLOT(VpNodeServices, createQeMwNode),
                           QE_SLOT(VpNodeServices, attachMaterialToShape),
                           QE_SLOT(VpNodeServices, attachImageTextureToShape),
                           QE_SLOT(VpNodeServices, attachMovieTextureToShape),
                           QE_SLOT(VpNodeServices, attachPixelTextureToShape),
                           QE_SLOT(VpNodeServices, attachTextureTransformToShape)}),
    table<QeFrameServices>(
        "QeFrameServices",
        qeFrame,
        {QE_SLOT(QeFrameServices, globalInit), QE_SLOT(QeFrameServices, globalTerm),
         QE_SLOT(QeFrameServices, initInstance), QE_SLOT(QeFrameServices, termInstance),
         QE_SLOT(QeFrameServices, buildFrame), QE_SLOT(QeFrameServices, moveFrame),
         QE_SLOT(QeFrameServices, closeFrame), QE_SLOT(QeFrameServices, startLoader),
         QE_SLOT(QeFrameServices, tick)}),
    table<QeMainServices>("QeMainServices", qeMainSvc,
                          {QE_SLOT(QeMainServices, renderInitViewer),
                           QE_SLOT(QeMainServices, renderCloseViewer),
                           QE_SLOT(QeMainServices, initInput),
                           QE_SLOT(QeMainServices, termInput),
                           QE_SLOT(QeMainServices, initLogClasses),
                           QE_SLOT(QeMainServices, termLogClasses),
                           QE_SLOT(QeMainServices, soundInit),
                           QE_SLOT(QeMainServices, soundTerm),
                           QE_SLOT(QeMainServices, soundSetOn),
                           QE_SLOT(QeMainServices, soundSetLoad),
                           QE_SLOT(QeMainServices, loadWinsock),
                           QE_SLOT(QeMainServices, closeWinsock),
                           QE_SLOT(QeMainServices, initInstanceParts),
                           QE_SLOT(QeMainServices, termInstanceParts),
                           QE_SLOT(QeMainServices, buildFrameParts),
                           QE_SLOT(QeMainServices, layoutPanels),
                           QE_SLOT(QeMainServices, soundAutoPlay),
                           QE_SLOT(QeMainServices, isMultiUserWorld),
                           QE_SLOT(QeMainServices, setupPerson),
                           QE_SLOT(QeMainServices, navSetPersonMode),
                           QE_SLOT(QeMainServices, navSetCollisionAndWalk),
                           QE_SLOT(QeMainServices, navInit),
                           QE_SLOT(QeMainServices, soundSetWorld),
                           QE_SLOT(QeMainServices, refreshAvatarChooser),
                           QE_SLOT(QeMainServices, connect),
                           QE_SLOT(QeMainServices, stopPersonUpdate),
                           QE_SLOT(QeMainServices, exitSharedWorld),
                           QE_SLOT(QeMainServices, hidePrivateChat),
                           QE_SLOT(QeMainServices, exitProximitySensors),
                           QE_SLOT(QeMainServices, clearActiveObjList),
                           QE_SLOT(QeMainServices, showNavigationType),
                           QE_SLOT(QeMainServices, createViewpointMenu),
                           QE_SLOT(QeMainServices, showMultiUserWindow),
                           QE_SLOT(QeMainServices, openPrivateChat),
                           QE_SLOT(QeMainServices, logWindowUpdate),
                           QE_SLOT(QeMainServices, animateCursor),
                           QE_SLOT(QeMainServices, refreshPanels),
                           QE_SLOT(QeMainServices, soundUpdate),
                           QE_SLOT(QeMainServices, tickMovieTextures),
                           QE_SLOT(QeMainServices, tickPrivateChat),
                           QE_SLOT(QeMainServices, releaseAlert),
                           QE_SLOT(QeMainServices, menuCommand),
                           QE_SLOT(QeMainServices, popupMainMenu),
                           QE_SLOT(QeMainServices, resetEyeTilt),
                           QE_SLOT(QeMainServices, navSetWalk),
                           QE_SLOT(QeMainServices, toolCommand),
                           QE_SLOT(QeMainServices, navGetMoveStatus),
                           QE_SLOT(QeMainServices, navGetCollisionAndWalk)}),
    table<QeInputServices>("QeInputServices", qeInputServices,
                           {QE_SLOT(QeInputServices, sharedRootOf)}),
    table<QeSyncQueueServices>("QeSyncQueueServices", qeSyncQueueServices,
                               {QE_SLOT(QeSyncQueueServices, loadFileWithWorld),
                                QE_SLOT(QeSyncQueueServices, localFileOf),
                                QE_SLOT(QeSyncQueueServices, createVrmlFromUrl)}),
    table<QeNavServices>("QeNavServices", qeNavServices,
                         {QE_SLOT(QeNavServices, applyVirtualTrackball),
                          QE_SLOT(QeNavServices, updateNavSwitchMenu),
                          QE_SLOT(QeNavServices, getKeyStateArray),
                          QE_SLOT(QeNavServices, alertCollision), QE_SLOT(QeNavServices, castRay)}),
    table<QeJFThreadServices>("QeJFThreadServices", qeJFthreadServices,
                              {QE_SLOT(QeJFThreadServices, isMainThread),
                               QE_SLOT(QeJFThreadServices, lockObjects),
                               QE_SLOT(QeJFThreadServices, unlockObjects)}),
    table<QeJFBrowserServices>("QeJFBrowserServices", qeJFbrowserServices,
                               {QE_SLOT(QeJFBrowserServices, loadURL),
                                QE_SLOT(QeJFBrowserServices, menuCommand),
                                QE_SLOT(QeJFBrowserServices, requestLocalFile),
                                QE_SLOT(QeJFBrowserServices, requestNodes)}),
    table<QeJFSharedWorldServices>("QeJFSharedWorldServices", qeJFsharedWorldServices,
                                   {QE_SLOT(QeJFSharedWorldServices, amIMaster),
                                    QE_SLOT(QeJFSharedWorldServices, sockState),
                                    QE_SLOT(QeJFSharedWorldServices, sendControlCode),
                                    QE_SLOT(QeJFSharedWorldServices, sendApplSpecificMsg),
                                    QE_SLOT(QeJFSharedWorldServices, sendApplSpecificMsgWithDist),
                                    QE_SLOT(QeJFSharedWorldServices, sendSetAttribute)}),
    table<QeJFAvatarRoomServices>("QeJFAvatarRoomServices", qeJFavatarRoomServices,
                                  {QE_SLOT(QeJFAvatarRoomServices, getColor),
                                   QE_SLOT(QeJFAvatarRoomServices, setColor),
                                   QE_SLOT(QeJFAvatarRoomServices, getURL)}),
    table<QeWT3DServices>(
        "QeWT3DServices",
        qeUF3DServicesWT,
        {QE_SLOT(QeWT3DServices, retimeTick), QE_SLOT(QeWT3DServices, updateLabels),
         QE_SLOT(QeWT3DServices, navWhileLoading), QE_SLOT(QeWT3DServices, mouseGesture),
         QE_SLOT(QeWT3DServices, trackballMouse), QE_SLOT(QeWT3DServices, pointerOver),
         QE_SLOT(QeWT3DServices, pointerMoved), QE_SLOT(QeWT3DServices, showCursor),
         QE_SLOT(QeWT3DServices, soundSetWorld), QE_SLOT(QeWT3DServices, overlayMoving)}),
};
#undef QE_SLOT

// Slots whose stand-in is the system's own function: the table lies in the
// same library as what it calls, so that function is in force from the start.
const std::map<std::string, const char *> kBuiltIn = {
    {"QeFrontEnd.debugOutput", "the debugger's output is standard error"},
    {"QeObjSeam.newQeId", "the id counters are the core's"},
    {"QeObjSeam.removeTimeOutHandlersOfObj", "the timers are the core's"},
    {"QeObjSeam.visitTimeOutHandlersOfObj", "the timers are the core's"},
    {"QeObjSeam.deleteTextureMovie", "texture movies are records of the scene model"},
    {"QeObjSeam.copyQeMwMovieTexture", "MovieTexture records are the scene model's"},
    {"QeObjSeam.deleteAllLeaf", "leaves are records of the scene model"},
    {"QeObjSeam.deleteLeavesByType", "leaves are records of the scene model"},
    {"QeObjSeam.copyLeaves", "leaves are records of the scene model"},
    {"QeObjSeam.dumpLeaves", "leaves are records of the scene model"},
    {"QeObjSeam.detachAttrNode", "attribute nodes are records of the scene model"},
    {"QeObjSeam.deleteMwColor", "Color records are the scene model's"},
    {"QeAttrSeam.isVisible", "an object's shown flag is its own"},
    {"QeAttrSeam.isSolid", "an object's solid flag is its own"},
    {"QeSoundSeam.readMovie", "a MovieTexture's sound is read from its record"},
    {"QeSoundSeam.setMovieState", "a MovieTexture's state is its record's"},
    {"QeWorldServices.scriptInit", "the script-language record is the world's"},
    {"QeWorldServices.scriptTerm", "the script-language record is the world's"},
    {"QeWorldServices.clearActiveObjList", "the active objects are the world's"},
    {"VpNodeServices.createQeMwNode", "the reader's own conversion of nodes"},
    {"VpNodeServices.attachMaterialToShape", "the reader's own attachment"},
    {"VpNodeServices.attachImageTextureToShape", "the reader's own attachment"},
    {"VpNodeServices.attachMovieTextureToShape", "the reader's own attachment"},
    {"VpNodeServices.attachPixelTextureToShape", "the reader's own attachment"},
    {"VpNodeServices.attachTextureTransformToShape", "the reader's own attachment"},
    {"QeMainServices.renderInitViewer", "the frame opens the renderer itself"},
    {"QeMainServices.renderCloseViewer", "the frame closes the renderer itself"},
    {"QeMainServices.setupPerson", "the frame sets the person up itself"},
    {"QeMainServices.clearActiveObjList", "the active objects are the world's"},
};

// Slots that the running program leaves empty by design, and why.
const std::map<std::string, const char *> kUnfilled = {
    {"QeNavServices.castRay",
     "a ray of a test's own; when empty, navigation casts through the scene's leaves"},
};

// Slots still waiting for the running program to register them. Each is a
// gap being mended; the list is to end empty.
const std::map<std::string, const char *> kNotYetWired = {
    {"QeAttrSeam.setCameraLookAt", "a camera's look-at point"},
    {"VpParseSeams.beginExclusive", "one reader at a time across threads"},
    {"VpParseSeams.endExclusive", "one reader at a time across threads"},
};

bool allowed(const std::string &name) {
    return kBuiltIn.count(name) || kUnfilled.count(name) || kNotYetWired.count(name);
}

// A world file of the fixtures, as the host would stream it.
std::string fixture(const char *name) {
    return std::string(WIRING_FIXTURES) + "/" + name;
}

TEST(Wiring, EveryTableListsEverySlotItHas) {
    for (const Table &t : kTables)
        EXPECT_EQ(t.slots.size() * sizeof(void *), t.size)
            << t.name << " has members this check does not list";
}

TEST(Wiring, TheRunningPluginFillsEverySlot) {
    // What each table holds before anything registered: its stand-ins.
    std::vector<std::vector<unsigned char>> standIns;
    for (const Table &t : kTables)
        standIns.push_back(t.read());

    qeMainRegisterFrame(); // what loading the plug-in library does
    hostFetchGlobalInit();
    HostBrowser b;
    b.report = [](const std::string &) {};
    b.entry = {NP_GetEntryPoints, NP_Initialize, NP_Shutdown};
    std::string error;
    ASSERT_EQ(hostStartPlugin(&b, &error), 0) << error;
    HostInstance *inst = hostNewInstance(&b, NP_FULL, 320, 240, &error);
    ASSERT_NE(inst, nullptr) << error;
    const std::string world = fixture("wiring.wrl");
    ASSERT_EQ(hostStreamFile(&b, inst, "file://" + world, world, &error), 0) << error;

    // The plug-in's own threads load the world while the browser ticks.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (hostLoadState(inst) != 2 && std::chrono::steady_clock::now() < bound) {
        hostTick(&b);
        std::this_thread::sleep_for(std::chrono::milliseconds(HOST_TICK_MS));
    }
    ASSERT_EQ(hostLoadState(inst), 2) << "the world did not load";
    for (int i = 0; i < 10; ++i)
        hostTick(&b);

    std::string empty;
    for (size_t i = 0; i < std::size(kTables); ++i) {
        const Table &t = kTables[i];
        const std::vector<unsigned char> inForce = t.read();
        for (const Slot &s : t.slots) {
            const std::string name = std::string(t.name) + "." + s.name;
            const void *now = slotValue(inForce, s);
            const bool filled = now && now != slotValue(standIns[i], s);
            if (!filled && !allowed(name)) empty += "\n  " + name;
        }
    }
    hostStop(&b);
    hostFetchGlobalTerm();
    EXPECT_TRUE(empty.empty()) << "slots that nothing in the running program registers:" << empty;
}

} // namespace
