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
#include "bookmark.h"
#include "boundcube.h"
#include "browser.h"
#include "camera.h"
#include "intersectshape.h"
#include "rfframe.h"
#include "rftransfer.h"
#include "texmovie.h"
#include "npentry.h"
#include "qemain.h"
#include "urlfetch.h"

#include "coreseam.h"
#include "dispatch.h"
#include "fieldseam.h"
#include "frameseam.h"
#include "frontend.h"
#include "imgconv.h"
#include "jfbrowser.h"
#include "jfdiri.h"
#include "jfnative.h"
#include "jfseam.h"
#include "localfile.h"
#include "message.h"
#include "msgtable.h"
#include "mwfont.h"
#include "moddriver.h"
#include "mwshap.h"
#include "navctx.h"
#include "node.h"
#include "nodefield.h"
#include "objattr.h"
#include "objseam.h"
#include "person.h"
#include "pfclass.h"
#include "pfloop.h"
#include "pfnodelist.h"
#include "pfnodesvc.h"
#include "pfparse.h"
#include "pfproto.h"
#include "pfread.h"
#include "qediri.h"
#include "qedirichat.h"
#include "qedirisend.h"
#include "qejf.h"
#include "qesock.h"
#include "qediriupcall.h"
#include "qeinput.h"
#include "qeleaf.h"
#include "qemaindlg.h"
#include "qemainsvc.h"
#include "qemuwin.h"
#include "qeproto.h"
#include "qewt3d.h"
#include "qewtcomp.h"
#include "qewtradar.h"
#include "qesyncqueue.h"
#include "qetask.h"
#include "soundseam.h"
#include "tzmodplayer.h"
#include "tzsoundkinds.h"
#include "worldseam.h"
#include "worldsvc.h"
#include "vrml.h"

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
    // LeakSanitizer looks this hook up by its C name when the process starts, hence the extern
    // "C". Options in the string are separated by colons. QE_SOURCE_DIR has to be a string
    // literal, since it is joined to its neighbours at compile time. With print_suppressions=0 the
    // matched suppressions are not listed in the test's output.
    return "suppressions=" QE_SOURCE_DIR "/platform/rw/lsan.supp:print_suppressions=0";
}

namespace {

// One slot of a table: its name and where it lies in the record.
struct Slot {
    // Made from the member's own spelling by QE_SLOT. Joined to the table's name it gives the key
    // that kBuiltIn and kUnfilled are searched by, so renaming a member means renaming its entry
    // there too.
    const char *name; // the member's name
    // In bytes from the start of the record. slotValue applies it to a byte copy of the record, so
    // it must come from the same type that the table's read function copies.
    size_t offset;    // its offset in the record
};

// One table: its slots and how to read the record in force.
struct Table {
    // The first half of a slot's full name. For a few rows it is a label that differs from the C++
    // type, as with "VpValueOps[MFNode]" or "QeLeafCopier", whose record is LeafCopiers.
    const char *name;                                 // the record's type
    // Taken from sizeof, not from the slot list, so that the two can be held against each other: a
    // list that is too short shows up as a difference in size.
    size_t size;                                      // its size in bytes
    // Because each member is one function pointer, the number of slots times the size of a pointer
    // must equal the record's size. A member of another kind would break that sum.
    std::vector<Slot> slots;                          // every member, all of them functions
    // Called afresh for each look at the table: once before the plug-in starts and once after the
    // world has run. The bytes it returns are a copy and do not follow later registrations.
    std::function<std::vector<unsigned char>()> read; // the record in force, as bytes
};

// Builds a Table from a record type named by the caller and a getter whose type is deduced, so a
// plain function and a lambda both fit. Turning the record into bytes removes its type, which lets
// records of many different types stand in one array and be checked by one loop.
template <class T, class Get>
Table table(const char *name, Get get, std::initializer_list<Slot> slots) {
    // The getter is captured by value because the returned Table outlives this call. The slots are
    // copied into the vector for the same reason: the initializer list's own storage ends with the
    // expression that made it.
    return {name, sizeof(T), slots, [get] {
                // The getter runs here, when read is called, and not while kTables is being built.
                // Calling it during construction would freeze the contents of the table before
                // main.
                const T inForce = get();
                // Sized for the whole record, so that every offset made by offsetof for T lies
                // inside it.
                std::vector<unsigned char> bytes(sizeof(T));
                // A byte copy is valid only while T is a plain record of pointers. Any padding it
                // held would do no harm, since the bytes are later compared slot by slot and never
                // as a whole.
                std::memcpy(bytes.data(), &inForce, sizeof(T));
                return bytes;
            }};
}

// Gets one function pointer out of a record's bytes as an untyped address, which is enough to test
// it for null and to compare it with an earlier reading. It relies on function and object pointers
// having the same size, as they do on POSIX systems. The slot must belong to the record that the
// bytes were copied from.
const void *slotValue(const std::vector<unsigned char> &bytes, const Slot &slot) {
    // Overwritten in full by the copy below; an empty slot therefore comes back as null.
    const void *value = nullptr;
    // The address is copied out instead of read through a cast pointer, because a byte vector does
    // not hold an object of pointer type at that offset.
    std::memcpy(&value, bytes.data() + slot.offset, sizeof value);
    return value;
}

// Registration points of a single function, each read as a record of one slot.
struct VerboseSource {
    // offsetof needs a member to name, so the bare pointer is wrapped in a struct. The member's
    // name ends up in the report: this one appears as VerboseSource.isVerbose.
    QeVerboseSource isVerbose; // whether the "Verbose" preference is on
};
// Filled by a lambda in kTables that calls the getter and puts its result in the only member; the
// size check then expects exactly one pointer.
struct UrlFetcher {
    QeUrlFetcher fetch; // brings a URL to a local file
};
struct PickBoxTest {
    // The table built from this record is labelled QePickBoxTest, so the slot is reported as
    // QePickBoxTest.takes and not under the struct's name.
    QePickBoxTest takes; // the objects a pick meets by their whole box
};
// Registration points that hold single functions, as records.
struct RadarPeopleSlot {
    // Reported as QeWTRadarPeople.people: the label in kTables is the name of the function type,
    // not of this wrapper.
    QeWTRadarPeople people; // the people the radar marks
};
struct RouteReaderSlot {
    // Reported as VpRouteReader.read, again under the label given in kTables.
    VpRouteReader read; // the ROUTE statement's reader
};
// Two registrations of the same getter, told apart by leaf type, are put side by side as one
// record. The lambda that fills it lists them in the order of these members; changing one order
// without the other would report a gap under the wrong name.
struct LeafCopiers {
    QeLeafCopier touchSensor; // type 29
    // A further leaf type with a copier needs three changes together: a member here, a value in
    // the lambda and a QE_SLOT in the row. The size check notices when only the last is left out.
    QeLeafCopier sound;       // type 37
};
// Where the Java binding finds the Java runtime: the browser's, once the
// plug-in's entry points have run.
struct JavaEnvSource {
    // Read by the same two-pass rule as the other records, so it counts as filled only if the
    // function in force after the start differs from the one before it.
    QeJFEnvSource env; // the calling thread's Java environment
};
// The shared-world client's message handlers, one slot per packet kind.
struct DiriUpcalls {
    // The array grows with DIRI_UPCALL_COUNT, and so does the record's size. A new packet kind
    // without its QE_UPCALL line therefore fails the size check instead of going unexamined.
    DiriUpcall slot[DIRI_UPCALL_COUNT]; // by DiriUpcallSlot
};
// The handlers can only be asked for one at a time, so this gathers them into one record that the
// general table code can read like any other.
DiriUpcalls diriUpcallsInForce() {
    // Zeroed first, so that an element not written by the loop would read as an empty slot and not
    // as a chance value.
    DiriUpcalls u{};
    // Walks the slot numbers as plain integers and casts each to the enumeration, which relies on
    // the slots being numbered from 0 up to DIRI_UPCALL_COUNT - 1 without holes.
    for (int s = 0; s < DIRI_UPCALL_COUNT; ++s)
        u.slot[s] = diriGetUpcall(DiriUpcallSlot(s));
    return u;
}

// The tables, each with its getter and every slot it has.
#define QE_SLOT(T, m)                                                                              \
    Slot {                                                                                         \
#m, offsetof(T, m)                                                                         \
    }
// The counterpart of QE_SLOT for an array element, which has no member name of its own. The offset
// is the start of the array plus s elements: with 8-byte pointers, slot number 2 lies at 16. The
// enumerator's spelling becomes the slot's name, as in DiriUpcalls.DIRI_UPCALL_ECHO.
#define QE_UPCALL(s)                                                                               \
    Slot {                                                                                         \
#s, offsetof(DiriUpcalls, slot) + (s) * sizeof(DiriUpcall)                                 \
    }
// Only names, offsets and getters are stored when this array is built; no table is read until a
// test calls read. The order of the rows has no meaning of its own, but it must stay fixed during
// a run, since the readings taken before the start are matched to the rows by index.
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
         QE_SLOT(QeWorldSeam, showOverlays),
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
                             QE_SLOT(QePersonServices, placeObject),
                             QE_SLOT(QePersonServices, walkingFrame)}),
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
    table<RouteReaderSlot>("VpRouteReader", [] { return RouteReaderSlot{qePFgetRouteReader()}; },
                           {QE_SLOT(RouteReaderSlot, read)}),
    table<VpValueOps>("VpValueOps[MFNode]",
                      [] {
                          // This getter returns a pointer to the entry for one field type, not a
                          // record, so it needs a lambda to turn it into the value that table
                          // expects.
                          const VpValueOps *ops = qePFgetValueOps(qeGEmfNode);
                          // A type without an entry becomes a zeroed record. Both its slots then
                          // read as null and are reported by name, where following the null
                          // pointer would end the test program.
                          return ops ? *ops : VpValueOps{};
                      },
                      {QE_SLOT(VpValueOps, copy), QE_SLOT(VpValueOps, free)}),
    table<QeFontKeywordConverters>("QeFontKeywordConverters", qeGFfontKeywordConverters,
                                   {QE_SLOT(QeFontKeywordConverters, family),
                                    QE_SLOT(QeFontKeywordConverters, style),
                                    QE_SLOT(QeFontKeywordConverters, pickFamily)}),
    table<LeafCopiers>("QeLeafCopier",
                       [] {
                           // The values are in the order of the members of LeafCopiers. Both come
                           // from one registry, asked once for each leaf type.
                           return LeafCopiers{qeGFleafCopier(QE_LEAF_TOUCH_SENSOR),
                                              qeGFleafCopier(QE_LEAF_SOUND)};
                       },
                       {QE_SLOT(LeafCopiers, touchSensor), QE_SLOT(LeafCopiers, sound)}),
    table<QeFrameServices>(
        "QeFrameServices",
        qeFrame,
        {QE_SLOT(QeFrameServices, globalInit), QE_SLOT(QeFrameServices, globalTerm),
         QE_SLOT(QeFrameServices, initInstance), QE_SLOT(QeFrameServices, termInstance),
         QE_SLOT(QeFrameServices, buildFrame), QE_SLOT(QeFrameServices, moveFrame),
         QE_SLOT(QeFrameServices, closeFrame), QE_SLOT(QeFrameServices, startLoader),
         QE_SLOT(QeFrameServices, tick), QE_SLOT(QeFrameServices, downloadStarted),
         QE_SLOT(QeFrameServices, downloadEnded), QE_SLOT(QeFrameServices, worldMissed)}),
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
                           QE_SLOT(QeMainServices, startPrivateChat),
                           QE_SLOT(QeMainServices, askPrivateChat),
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
                           QE_SLOT(QeMainServices, navGetCollisionAndWalk),
                           QE_SLOT(QeMainServices, hideMultiUserWindow)}),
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
         QE_SLOT(QeWT3DServices, soundSetWorld), QE_SLOT(QeWT3DServices, overlayMoving),
         QE_SLOT(QeWT3DServices, paintOver)}),
    table<RadarPeopleSlot>("QeWTRadarPeople", [] { return RadarPeopleSlot{qeUFradarPeopleWT()}; },
                           {QE_SLOT(RadarPeopleSlot, people)}),
    table<QeMessageLine>("QeMessageLine", qeMessageLineInForce,
                         {QE_SLOT(QeMessageLine, show), QE_SLOT(QeMessageLine, clear)}),
    table<QeImageConverters>("QeImageConverters", qeImageConvertersInForce,
                             {QE_SLOT(QeImageConverters, jpg), QE_SLOT(QeImageConverters, gif),
                              QE_SLOT(QeImageConverters, avi)}),
    table<VerboseSource>("VerboseSource", [] { return VerboseSource{qeVerboseSourceInForce()}; },
                         {QE_SLOT(VerboseSource, isVerbose)}),
    table<UrlFetcher>("UrlFetcher", [] { return UrlFetcher{qeUrlFetcherInForce()}; },
                      {QE_SLOT(UrlFetcher, fetch)}),
    table<PickBoxTest>("QePickBoxTest", [] { return PickBoxTest{qeRenderPickBoxTestInForce()}; },
                       {QE_SLOT(PickBoxTest, takes)}),
    table<QeJavaBinding>("QeJavaBinding", qeJFbindingInForce,
                         {QE_SLOT(QeJavaBinding, instantiateClass),
                          QE_SLOT(QeJavaBinding, invokeMethod),
                          QE_SLOT(QeJavaBinding, shutdownScript)}),
    table<QeTaskWork>("QeTaskWork", qeTaskWorkInForce,
                      {QE_SLOT(QeTaskWork, worldEvent), QE_SLOT(QeTaskWork, inputEvent),
                       QE_SLOT(QeTaskWork, wakeUp), QE_SLOT(QeTaskWork, sockProc),
                       QE_SLOT(QeTaskWork, touchSensor), QE_SLOT(QeTaskWork, planeSensor),
                       QE_SLOT(QeTaskWork, sphereSensor), QE_SLOT(QeTaskWork, fieldSettings),
                       QE_SLOT(QeTaskWork, navStep), QE_SLOT(QeTaskWork, syncQueue),
                       QE_SLOT(QeTaskWork, stringRequest)}),
    table<QeDiriHost>("QeDiriHost", qeDIRIhost,
                      {QE_SLOT(QeDiriHost, userName), QE_SLOT(QeDiriHost, currentAvatar),
                       QE_SLOT(QeDiriHost, requestLoadURL), QE_SLOT(QeDiriHost, showConnected),
                       QE_SLOT(QeDiriHost, turnOffObj)}),
    table<DiriSendHost>("DiriSendHost", diriGetSendHost,
                        {QE_SLOT(DiriSendHost, isSleepOn),
                         QE_SLOT(DiriSendHost, currentAvatarColour)}),
    table<DiriUpcallHost>("DiriUpcallHost", diriGetUpcallHost,
                          {QE_SLOT(DiriUpcallHost, chatAddText),
                           QE_SLOT(DiriUpcallHost, updatePeopleCount)}),
    table<DiriUpcalls>("DiriUpcalls", diriUpcallsInForce,
                       {QE_UPCALL(DIRI_UPCALL_SYS1), QE_UPCALL(DIRI_UPCALL_SYS2),
                        QE_UPCALL(DIRI_UPCALL_CHANNEL_ID), QE_UPCALL(DIRI_UPCALL_ADD_OBJECTS),
                        QE_UPCALL(DIRI_UPCALL_REMOVE_OBJECT), QE_UPCALL(DIRI_UPCALL_MYSELF),
                        QE_UPCALL(DIRI_UPCALL_CONTROL_CODE), QE_UPCALL(DIRI_UPCALL_MASTER),
                        QE_UPCALL(DIRI_UPCALL_REDIRECT), QE_UPCALL(DIRI_UPCALL_STATUS_LIST),
                        QE_UPCALL(DIRI_UPCALL_ECHO), QE_UPCALL(DIRI_UPCALL_ROT_TRANS),
                        QE_UPCALL(DIRI_UPCALL_SEND_TEXT), QE_UPCALL(DIRI_UPCALL_APPL_SPECIFIC),
                        QE_UPCALL(DIRI_UPCALL_AVATAR_ATTRIBUTE), QE_UPCALL(DIRI_UPCALL_APPL_NAME),
                        QE_UPCALL(DIRI_UPCALL_APPL_CHANGE_URL),
                        QE_UPCALL(DIRI_UPCALL_PRIVATE_CHAT)}),
    table<QeChatWindowHost>(
        "QeChatWindowHost",
        qeUFchatWindowHost,
        {QE_SLOT(QeChatWindowHost, isActive), QE_SLOT(QeChatWindowHost, answerRequest),
         QE_SLOT(QeChatWindowHost, addText), QE_SLOT(QeChatWindowHost, addMessage),
         QE_SLOT(QeChatWindowHost, setStates), QE_SLOT(QeChatWindowHost, setTitle)}),
    table<QeSoundSourceKinds>(
        "QeSoundSourceKinds",
        qeSoundSourceKinds,
        {QE_SLOT(QeSoundSourceKinds, newWaveFile), QE_SLOT(QeSoundSourceKinds, newWaveStream),
         QE_SLOT(QeSoundSourceKinds, newModFile), QE_SLOT(QeSoundSourceKinds, modInit),
         QE_SLOT(QeSoundSourceKinds, modTerm)}),
    table<QeModPlayer>(
        "QeModPlayer",
        qeModPlayer,
        {QE_SLOT(QeModPlayer, load), QE_SLOT(QeModPlayer, free), QE_SLOT(QeModPlayer, start),
         QE_SLOT(QeModPlayer, stop), QE_SLOT(QeModPlayer, seek), QE_SLOT(QeModPlayer, setVolume),
         QE_SLOT(QeModPlayer, setPan), QE_SLOT(QeModPlayer, setSpeed), QE_SLOT(QeModPlayer, state),
         QE_SLOT(QeModPlayer, length), QE_SLOT(QeModPlayer, advance)}),
    table<JavaEnvSource>("JavaEnvSource", [] { return JavaEnvSource{qeJFenvSourceInForce()}; },
                         {QE_SLOT(JavaEnvSource, env)}),
    table<QeWinsockTable>(
        "QeWinsockTable", qeWinsock,
        {QE_SLOT(QeWinsockTable, asyncSelect), QE_SLOT(QeWinsockTable, cancelBlockingCall),
         QE_SLOT(QeWinsockTable, cleanup), QE_SLOT(QeWinsockTable, getLastError),
         QE_SLOT(QeWinsockTable, isBlocking), QE_SLOT(QeWinsockTable, startup),
         QE_SLOT(QeWinsockTable, closeSocket), QE_SLOT(QeWinsockTable, connect),
         QE_SLOT(QeWinsockTable, getHostByName), QE_SLOT(QeWinsockTable, getHostName),
         QE_SLOT(QeWinsockTable, hToNl), QE_SLOT(QeWinsockTable, hToNs),
         QE_SLOT(QeWinsockTable, inetAddr), QE_SLOT(QeWinsockTable, inetNtoa),
         QE_SLOT(QeWinsockTable, ioctlSocket), QE_SLOT(QeWinsockTable, nToHl),
         QE_SLOT(QeWinsockTable, nToHs), QE_SLOT(QeWinsockTable, recv),
         QE_SLOT(QeWinsockTable, send), QE_SLOT(QeWinsockTable, recvFrom),
         QE_SLOT(QeWinsockTable, sendTo), QE_SLOT(QeWinsockTable, bind),
         QE_SLOT(QeWinsockTable, setSockOpt), QE_SLOT(QeWinsockTable, socket)}),
    // The frame's dialogs, the kit's window-message slots and the speech labels.
    table<QeMainDialogs>("QeMainDialogs", qeMainDialogs,
                         {QE_SLOT(QeMainDialogs, viewAvatar), QE_SLOT(QeMainDialogs, openColorRoom),
                          QE_SLOT(QeMainDialogs, viewBookmark), QE_SLOT(QeMainDialogs, setScouter),
                          QE_SLOT(QeMainDialogs, preference),
                          QE_SLOT(QeMainDialogs, saveBookmarkImage)}),
    table<QeWTMessageSlots>("QeWTMessageSlots", qeUFmessageSlotsWT,
                            {QE_SLOT(QeWTMessageSlots, setFocus), QE_SLOT(QeWTMessageSlots, menuItem),
                             QE_SLOT(QeWTMessageSlots, key), QE_SLOT(QeWTMessageSlots, startBlink),
                             QE_SLOT(QeWTMessageSlots, waveOut)}),
    table<QeSpeechLabelHost>("QeSpeechLabelHost", qeUFspeechLabelHost,
                             {QE_SLOT(QeSpeechLabelHost, find), QE_SLOT(QeSpeechLabelHost, retext),
                              QE_SLOT(QeSpeechLabelHost, create)}),
    table<QeModDriver>("QeModDriver", qeModDriver,
                       {QE_SLOT(QeModDriver, create), QE_SLOT(QeModDriver, free),
                        QE_SLOT(QeModDriver, selectSample), QE_SLOT(QeModDriver, noteOn),
                        QE_SLOT(QeModDriver, noteOff), QE_SLOT(QeModDriver, setFrequency),
                        QE_SLOT(QeModDriver, setVolume), QE_SLOT(QeModDriver, setPan)}),
    // The world runtime's and the renderer's registration points.
    table<QeCameraRenderer>(
        "QeCameraRenderer", qeCameraRendererInForce,
        {QE_SLOT(QeCameraRenderer, setViewport), QE_SLOT(QeCameraRenderer, getViewport),
         QE_SLOT(QeCameraRenderer, getCameraViewWindow),
         QE_SLOT(QeCameraRenderer, getActiveCameraViewWindow),
         QE_SLOT(QeCameraRenderer, getCameraNearClipping),
         QE_SLOT(QeCameraRenderer, getActiveCameraNearClipping),
         QE_SLOT(QeCameraRenderer, getCameraFarClipping),
         QE_SLOT(QeCameraRenderer, getActiveCameraFarClipping),
         QE_SLOT(QeCameraRenderer, setViewParam), QE_SLOT(QeCameraRenderer, setObjShapeState)}),
    table<QeMovieRenderer>("QeMovieRenderer", qeMovieRendererInForce,
                           {QE_SLOT(QeMovieRenderer, movieFormat),
                            QE_SLOT(QeMovieRenderer, showFrame)}),
    table<QeShapeTriangles>("QeShapeTriangles", qeExtrusionTrianglesInForce,
                            {QE_SLOT(QeShapeTriangles, polygonCount),
                             QE_SLOT(QeShapeTriangles, triangleCorners)}),
    table<QeTextMetrics>("QeTextMetrics", qeTextMetricsInForce,
                         {QE_SLOT(QeTextMetrics, textHeight), QE_SLOT(QeTextMetrics, lineWidth)}),
    table<QeBookmarkHost>("QeBookmarkHost", qeBookmarkHostInForce,
                          {QE_SLOT(QeBookmarkHost, setAutoMove), QE_SLOT(QeBookmarkHost, exitWorld),
                           QE_SLOT(QeBookmarkHost, requestLoadURL)}),
    table<QeOverlayPainters>("QeOverlayPainters", qeRenderOverlayPaintersInForce,
                             {QE_SLOT(QeOverlayPainters, labels),
                              QE_SLOT(QeOverlayPainters, dragFeedback),
                              QE_SLOT(QeOverlayPainters, panel)}),
};
#undef QE_SLOT
#undef QE_UPCALL

// Tables with a row per node type (or per kind), each row's functions
// registered by the module of that type: the names of the slots of the rows
// that are empty in force, as "<row>.<slot>".
struct RowTable {
    // Put in front of "<row>.<slot>", so a full name from such a table has three parts where one
    // from kTables has two.
    const char *name;                                // the table
    // Called only after the world has loaded and ticked. These rows are judged by null alone:
    // nothing is recorded for them before the start, so there is no earlier value to compare with.
    std::function<std::vector<std::string>()> empty; // its empty slots
};

// The field setter and getter of every node type that has field access.
std::vector<std::string> emptyFieldAccess() {
    // Gathers all the gaps in one pass instead of stopping at the first, so that one run of the
    // test names them all.
    std::vector<std::string> empty;
    // qeGEvrmlMax is itself a node type, hence the <=. Types are tried by number, so a type added
    // within the range is covered without any change here.
    for (int type = 0; type <= qeGEvrmlMax; ++type) {
        // Cleared for each type. Declared outside the loop, they could carry the functions of the
        // previous type into one that has none and hide its gap.
        const void *set = nullptr, *get = nullptr;
        // A false result means that the type has no field access at all; such a type is passed
        // over and adds no names. A true result may still leave either pointer null, which is what
        // the tests below look for.
        if (!qeGFnodeFieldAccessInForce(type, &set, &get)) continue;
        // May be null for a number that has no type name, which the next step allows for.
        const char *name = qeGFgetVrmlTypeName(type);
        // Falls back to the number, so that a gap can still be traced to its type: a nameless type
        // 39 would give "39.set". Building a std::string from a null pointer would be undefined.
        const std::string row = name ? name : std::to_string(type);
        // Setter and getter are tested apart, so a type that lacks both gives two entries.
        if (!set) empty.push_back(row + ".set");
        if (!get) empty.push_back(row + ".get");
    }
    return empty;
}

// Each row brings its own function that knows how to walk that table. A further table of this
// shape needs only such a function and a line here; the test applies the same exceptions to the
// names it returns.
const RowTable kRowTables[] = {
    {"QeNodeFieldAccess", emptyFieldAccess},
};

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
    {"QeTaskWork.fieldSettings", "the task queue applies the delayed field settings itself"},
    {"QeTaskWork.syncQueue", "the task queue serves the sync queue itself"},
    {"QeDiriHost.userName", "the user's nick name is the preference's"},
    {"QeDiriHost.turnOffObj", "a shared object's switch-off is the client's own"},
};

// Slots that the running program leaves empty by design, and why.
const std::map<std::string, const char *> kUnfilled = {
    {"QeNavServices.castRay",
     "a ray of a test's own; when empty, navigation casts through the scene's leaves"},
};

// Slots still waiting for the running program to register them. Each is a
// gap being mended; the list is to end empty.
const std::map<std::string, const char *> kNotYetWired = {
};

// Looks for the exact full name, such as QeNavServices.castRay. It is asked only about slots that
// have already failed the check, so an entry for a slot that is in fact filled has no effect.
bool allowed(const std::string &name) {
    // The reasons in the maps are for the reader of this file and are not printed; only the
    // presence of the key counts. An empty map simply matches nothing.
    return kBuiltIn.count(name) || kUnfilled.count(name) || kNotYetWired.count(name);
}

// A world file of the fixtures, as the host would stream it.
std::string fixture(const char *name) {
    // WIRING_FIXTURES is a string set by the build, without a closing slash, since one is added
    // here. The conversion to std::string is needed before the first +, because two character
    // pointers cannot be added.
    return std::string(WIRING_FIXTURES) + "/" + name;
}

// ---- per-type tables: a row per node type, leaf type or field type ----

// The reader's node-class table: the node types whose rows have the slots
// marked 'x' (0 new, 1 delete, 2 setField, 3 srhField, 4 traverse, 5 newLeaf,
// 6 setObjectMatrix, 7 trvRest, 8 getFieldTable) filled by the node modules.
// The types not listed (24 KinJoint, 39, 85 Dazu_WorldInfo and 87
// Dazu_NavigationInfo) have no class: the last two are read as instances.
struct ClassRows {
    // One character for each slot, kClassSlots of them, with the position as the slot number.
    // Anything but 'x' means that the slot is not looked at, not that it must be empty. In
    // "xx..x...." only slots 0, 1 and 4 are required.
    const char *slots;      // 'x': filled
    // The ids index the reader's class table directly and also appear in the report, next to the
    // type's name where it has one.
    std::vector<int> types; // node type ids
};
// Types are grouped by the pattern of slots they fill, to keep the list short. Only ids written
// here are examined, so a new node type has to be added to the row with its pattern, or to a new
// row. A type that gains a function moves to another row.
const ClassRows kNodeClassRows[] = {
    {"xxxxx...x", {0,  3,  4,  6,  7,  8,  9,  10, 11, 13, 15, 16, 17, 18, 19, 20,
                   21, 22, 23, 26, 27, 31, 32, 34, 35, 43, 45, 49, 50, 51, 52, 53,
                   54, 55, 59, 61, 62, 63, 70, 71, 72, 77, 78, 79, 80, 81, 82, 84}},
    {"xxxxxx.xx", {1, 5, 29, 33, 36, 37, 40, 41, 46, 47, 56, 58, 60, 64, 65, 66, 69, 73, 76}},
    {"xxxxx..xx", {25, 28, 30, 44, 48, 68, 74}},
    {"xxxxxxxxx", {12, 14, 75, 86}},
    {"xxxxxxx.x", {38, 57, 67}},
    {"xxxxxx..x", {2, 42}},
    {"xx..x....", {83}},
};
// Used in three places that must agree: the size of the local array in perTypeGaps, the bound of
// its loop, and the length of each pattern in kNodeClassRows.
constexpr int kClassSlots = 9;
// perTypeGaps copies a whole VpNodeClass into an array of kClassSlots pointers, so a difference in
// size would overrun the array or leave part of it unset. With 8-byte pointers the record must be
// 72 bytes. A member added to the class stops the build here until the count and the patterns are
// brought up to date.
static_assert(sizeof(VpNodeClass) == kClassSlots * sizeof(void *));

// The leaf types whose records other modules build and free, and those
// whose deleters arrive with their first record.
const int kRegisteredLeafTypes[] = {12, 13, 19, 22, 23, 27, 28, 29, 32, 33, 36, 37};
// Consulted only for a type that is listed above and has no deleter in force. The world of this
// test need not contain these nodes, so the lack of a deleter is not counted as a gap. The text
// gives the reason to the reader and is not printed.
const std::map<int, const char *> kLeavesOfFirstRecord = {
    {QE_LEAF_ELEVATION_GRID, "an ElevationGrid's record registers its deleter as it is made"},
    {QE_LEAF_EXTRUSION, "an Extrusion's record registers its deleter as it is made"},
    {QE_LEAF_SOUND_SOURCE, "an AmbientSound's leaf registers its deleter as it is made"},
};

// Makes a name that may be null fit for joining to a message. The id or slot number printed beside
// it still tells where the gap is when the name is empty.
std::string nameOr(const char *name) {
    return name ? name : "";
}

// The rows of the per-type tables that the running program leaves empty.
std::string perTypeGaps() {
    // An empty result means no gaps. Every entry begins with a line break and two spaces, the form
    // the test uses for its own list, so the result can be appended to it as it stands. Names
    // found here are not passed through allowed; the only exceptions are those in
    // kLeavesOfFirstRecord.
    std::string gaps;
    // Goes by the expected patterns and not by the class table, since an empty slot in the table
    // does not show by itself whether the type was meant to have that function.
    for (const ClassRows &rows : kNodeClassRows) {
        for (int type : rows.types) {
            // Taken as a copy of the row in force for this type, so the nine slots examined below
            // belong to one reading.
            const VpNodeClass row = qePFgetNodeClass(type);
            // Untyped, because the members of the class have different function types and are only
            // tested for null here.
            void *slots[kClassSlots];
            // Fills the array exactly, which the assertion on the size of VpNodeClass guarantees.
            // The array index then equals the slot number used in the patterns.
            std::memcpy(slots, &row, sizeof slots);
            // For type 83 with "xx..x....", i = 0, 1 and 4 are tested and the rest are skipped
            // whatever they hold. If slot 4 were null, the entry would name type 83 and slot 4.
            for (int i = 0; i < kClassSlots; ++i)
                if (rows.slots[i] == 'x' && !slots[i])
                    gaps += "\n  VpNodeClass[" + std::to_string(type) + " " +
                            nameOr(qeGFgetVrmlTypeName(type)) + "] slot " + std::to_string(i);
        }
    }
    // A type is reported only when both tests agree: no deleter is in force, and the type is not
    // one whose deleter comes with its first record.
    for (int type : kRegisteredLeafTypes)
        if (!qeLeafDeletable(type) && !kLeavesOfFirstRecord.count(type))
            gaps += "\n  leaf deleter of type " + std::to_string(type);
    // Both ends are included. The loop counts through the integers between the two constants and
    // takes each as a field type, so a value in that range without copy and free functions is
    // reported.
    for (int type = qeGEsfBool; type <= qeGEsfBitMask; ++type) {
        // Null when the type has no entry at all, so it has to be tested before its members.
        const VpValueOps *ops = qePFgetValueOps(type);
        // The tests run from left to right and stop at the first that holds, so a null entry is
        // never followed. A type gives one line whether one function is lacking or the whole
        // entry.
        if (!ops || !ops->copy || !ops->free)
            gaps += "\n  VpValueOps[" + nameOr(qeGFgetDataTypeName(type)) + "]";
    }
    return gaps;
}

// Guards the other test: a member that is not listed in kTables would never be looked at there.
// QeCoreSeam lists 4 slots, so with 8-byte pointers its record must be 32 bytes; a fifth function
// would make it 40 and fail. It compares sizes only and needs no running plug-in.
TEST(Wiring, EveryTableListsEverySlotItHas) {
    // The check inside is an EXPECT, so the loop goes on after a mismatch and every table that is
    // out of step is named in one run.
    for (const Table &t : kTables)
        EXPECT_EQ(t.slots.size() * sizeof(void *), t.size)
            << t.name << " has members this check does not list";
}

// Reads all the tables, starts the plug-in and lets it load a world, then reads the tables again.
// A slot passes if it is no longer what it was and not null, or if it is named in one of the lists
// of exceptions. The gaps are gathered into one text and judged after the plug-in has been
// stopped.
TEST(Wiring, TheRunningPluginFillsEverySlot) {
    // What each table holds before anything registered: its stand-ins.
    std::vector<std::vector<unsigned char>> standIns;
    // This has to come before anything is registered. The tables belong to the process, so if an
    // earlier test in the same process had started the plug-in, its functions would be recorded
    // here as the starting values, and slots that are properly filled would then look unchanged.
    // The readings are stored in the order of kTables.
    for (const Table &t : kTables)
        standIns.push_back(t.read());

    // Placed after the first reading, so that whatever it registers counts as a change, and before
    // the entry points are called.
    qeMainRegisterFrame(); // what loading the plug-in library does
    // Paired with hostFetchGlobalTerm, which is called at the end, after the host has stopped the
    // plug-in.
    hostFetchGlobalInit();
    // Holds the host's side of the session; every later call that starts, ticks or stops the
    // plug-in is given this same object, so it has to live to the end of the test.
    HostBrowser b;
    // Reports from the host are dropped to keep the test's output to its own findings. Failures
    // are still seen, through the results of the calls and the error text.
    b.report = [](const std::string &) {};
    // The entry points are linked into this program and handed over by address, so no plug-in
    // library is looked up or loaded by name.
    b.entry = {NP_GetEntryPoints, NP_Initialize, NP_Shutdown};
    // Shared by the three calls below, each of which gets its address; the assertion after a call
    // prints it when that call fails.
    std::string error;
    // Zero is success here and for hostStreamFile, while hostNewInstance tells of failure by a
    // null pointer. These are ASSERTs because each step needs the one before it: without a started
    // plug-in there is no instance to make.
    ASSERT_EQ(hostStartPlugin(&b, &error), 0) << error;
    // NP_FULL is the browser plug-in interface's mode for a plug-in that has the whole page, as
    // opposed to one embedded in a page.
    HostInstance *inst = hostNewInstance(&b, NP_FULL, 320, 240, &error);
    ASSERT_NE(inst, nullptr) << error;
    // Kept in a variable because the same path is needed twice: as part of the URL and as the file
    // to stream.
    const std::string world = fixture("wiring.wrl");
    ASSERT_EQ(hostStreamFile(&b, inst, "file://" + world, world, &error), 0) << error;

    // The plug-in's own threads load the world while the browser ticks.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    // State 2 is the one the test takes as loaded; any other state keeps the loop going until the
    // time limit. The limit is on the steady clock, so a change of the system time neither
    // shortens nor extends the wait.
    while (hostLoadState(inst) != 2 && std::chrono::steady_clock::now() < bound) {
        // The test plays the part of the browser's event loop: without these calls the host's side
        // would stand still while the load is waited for.
        hostTick(&b);
        // Keeps the host's usual interval between ticks and leaves the processor to the loading
        // threads in the meantime.
        std::this_thread::sleep_for(std::chrono::milliseconds(HOST_TICK_MS));
    }
    // The loop can end in two ways, by loading or by running out of time, and this tells them
    // apart. Going on without a loaded world would report slots as empty merely because their
    // subsystem had not been reached.
    ASSERT_EQ(hostLoadState(inst), 2) << "the world did not load";
    // Lets the loaded world run for a few ticks before the tables are read, so that they are seen
    // in the state of normal running and not at the moment loading ends.
    for (int i = 0; i < 10; ++i)
        hostTick(&b);

    // All three kinds of check add to this one text, so a single failure shows the complete list.
    std::string empty;
    // Counts by index and not by a range loop, because i also picks the matching first reading
    // from standIns.
    for (size_t i = 0; i < std::size(kTables); ++i) {
        const Table &t = kTables[i];
        // One reading serves all the slots of the table. It is taken while the plug-in is still
        // running, before hostStop can change what is registered.
        const std::vector<unsigned char> inForce = t.read();
        // Goes through the listed slots only; that the list is complete is what the size test
        // checks.
        for (const Slot &s : t.slots) {
            // Built in the form the exception lists use, for example QeObjSeam.newQeId. The
            // record's label and the member's name must both match for an entry there to apply.
            const std::string name = std::string(t.name) + "." + s.name;
            const void *now = slotValue(inForce, s);
            // Being non-null is not enough: the address must also differ from the first reading. A
            // slot that began as null and now holds a function passes; one that still holds the
            // function it began with does not, even if that function is the real one. That last
            // case is what kBuiltIn is for.
            const bool filled = now && now != slotValue(standIns[i], s);
            // If QeObjSeam.newQeId is unchanged, filled is false, but kBuiltIn has the name and
            // nothing is added. A slot that is unchanged and in none of the lists is added on a
            // line of its own.
            if (!filled && !allowed(name)) empty += "\n  " + name;
        }
    }
    // These functions return only slots that are null, so there is no comparison with a first
    // reading as there is above.
    for (const RowTable &t : kRowTables)
        for (const std::string &slot : t.empty()) {
            // Gives the table, the row and the slot, as in QeNodeFieldAccess, the type's name and
            // then set. An exception for one row would have to be written with all three parts.
            const std::string name = std::string(t.name) + "." + slot;
            if (!allowed(name)) empty += "\n  " + name;
        }
    // Also read before the plug-in is stopped, since it asks the registries as they are at this
    // moment.
    empty += perTypeGaps();
    // The tables have all been read by now, so nothing below depends on the plug-in still running.
    // It is stopped before the fetching it was started on top of is ended, the reverse of the
    // order at the start.
    hostStop(&b);
    hostFetchGlobalTerm();
    // Comes last so that a list of gaps does not keep the plug-in from being shut down first. Each
    // entry starts with its own line break, so the text can follow the colon directly and prints
    // one slot to a line.
    EXPECT_TRUE(empty.empty()) << "slots that nothing in the running program registers:" << empty;
}

} // namespace
