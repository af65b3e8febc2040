// qemain.cpp: the browser frame: start-up, instances, the loader, entering
// and leaving worlds, and the history.
#include "qemain.h"

#include "camera.h"
#include "coreseam.h"
#include "frameseam.h"
#include "frontend.h"
#include "history.h"
#include "jfbrowser.h"
#include "jfguard.h"
#include "jfscript.h"
#include "idcounter.h"
#include "message.h"
#include "msgtable.h"
#include "bookmark.h"
#include "navctx.h"
#include "navplace.h"
#include "navstep.h"
#include "objtrans.h"
#include "person.h"
#include "pref.h"
#include "proxsensor.h"
#include "qealloc.h"
#include "diriobj.h"
#include "evhandler.h"
#include "qediri.h"
#include "qedirichat.h"
#include "qedirisend.h"
#include "qediriupcall.h"
#include "dispatch.h"
#include "qelabelwin.h"
#include "qemainchat.h"
#include "qewfavatar.h"
#include "qewfbookmark.h"
#include "qewfpref.h"
#include "qeflags.h"
#include "qeinit.h"
#include "qealert.h"
#include "qecursor.h"
#include "qeinput.h"
#include "qemainev.h"
#include "qemainmenu.h"
#include "qemainpanel.h"
#include "qelogwin.h"
#include "qemaincmd.h"
#include "qemainsvc.h"
#include "qeplugin.h"
#include "qesyncqueue.h"
#include "qetask.h"
#include "qethread.h"
#include "qewt3d.h"
#include "qewtcomp.h"
#include "qewwwurl.h"
#include "rfbuild.h"
#include "rfcamera.h"
#include "rfframe.h"
#include "rftexture.h"
#include "rftransfer.h"
#include "sensormachine.h"
#include "timeout.h"
#include "trackball.h"
#include "urlhash.h"
#include "winsound.h"
#include "mwmvtx.h"
#include "mwscript.h"
#include "snd3d.h"
#include "soundleaf.h"
#include "soundobj.h"
#include "winsys.h"
#include "world.h"
#include "worldnodes.h"
#include "worldload.h"
#include "worldtab.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <string>

namespace {

// ---- program-wide start-up ----

// The view the camera takes once the next world is entered (an anchor's or a
// bookmark's), an own copy kept in the instance; null when none.
const QeRotateTrans *pendingView(const QeInstance *inst) {
    return static_cast<const QeRotateTrans *>(inst->pendingCallback);
}

void setPendingView(QeInstance *inst, const QeRotateTrans *view) {
    QeRotateTrans *copy = view ? qeNew<QeRotateTrans>() : nullptr;
    if (copy) *copy = *view;
    qeFree(inst->pendingCallback);
    inst->pendingCallback = copy;
}

void (*stepObserver)(const char *) = nullptr;
int stepsEntered = 0;    // start-up steps begun (the last may have failed)
bool viewerOpen = false; // the renderer was opened by the core's start-up

void tell(const char *step) {
    if (stepObserver) stepObserver(step);
}

int openViewer() {
    const int status = qeMainSvc().renderInitViewer();
    viewerOpen = status == 0;
    return status;
}

// While "NickName" still holds its default, the login name becomes it.
int initNickName() {
    char nick[64] = "";
    if (qeGetPreference(QE_PREF_NICKNAME, nick) != 0) return 0;
    const char *fallback = static_cast<const char *>(qeGetPreferenceDefault(QE_PREF_NICKNAME));
    if (!fallback || std::strcmp(nick, fallback) != 0) return 0;
    char user[33];
    unsigned long size = sizeof user;
    if (WNetGetUserA(nullptr, user, &size) == NO_ERROR && user[0])
        qeSetPreference(QE_PREF_NICKNAME, user); // the store keeps at most 32 characters
    return 0;
}

QeCoreSeam savedCoreSeam{}; // the core's services before its start-up

// The core's start-up, opening the renderer through the frame's services.
int coreInit() {
    savedCoreSeam = qeCoreSeam();
    qeRegisterBookmarks();
    QeCoreSeam seam = qeCoreSeam();
    seam.renderInitViewer = openViewer;
    qeSetCoreSeam(&seam);
    return qeInit() == 0 ? 0 : -1;
}

void coreTerm() {
    qeTerm();
    qeSetCoreSeam(&savedCoreSeam);
}

int soundInit() {
    const QeMainServices &svc = qeMainSvc();
    svc.soundInit();
    int32_t on = 0;
    if (qeGetPreference(QE_PREF_SOUND, &on) == 0) svc.soundSetOn(on);
    if (qeGetPreference(QE_PREF_LOAD_SOUND, &on) == 0) svc.soundSetLoad(on);
    return 0;
}

void runWakeUp(QeInstance *inst);
void runWorldEvent(QeInstance *inst, const intptr_t *event);

int registerTaskWork() {
    QeTaskWork work{};
    work.worldEvent = runWorldEvent;
    work.wakeUp = runWakeUp;
    work.sockProc = qeSockProc;
    work.navStep = qeNavStepOf;
    // The pointing-device sensors: the codes tell the three machines apart.
    work.touchSensor = qeInputSensorWork;
    work.planeSensor = qeInputSensorWork;
    work.sphereSensor = qeInputSensorWork;
    // The drags of objects with drag handlers reach them here, and a string
    // request is an avatar chosen for the world in some instance. (Installing
    // the work replaces all of it: the frame's registrations before the
    // start-up would be lost.)
    work.inputEvent = qeInputEventWork;
    work.stringRequest = [](QeInstance *inst, const char *path) { qeWFavatarView(inst, path); };
    qeSetTaskWork(&work);
    return 0;
}

QeInstance *instanceOf(QeObj *obj) {
    return obj->node.world ? obj->node.world->instance : nullptr;
}

// Takes the object's instance's lock unless this thread holds it: 1 taken.
int lockObjectsOf(QeObj *obj) {
    QeInstance *inst = instanceOf(obj);
    if (!inst || qeHoldsInstanceObjects(inst)) return 0;
    qeLockInstanceObjects(inst);
    return 1;
}

// The shared-world client: the socket library, connecting on entering a
// world that names a server, leaving, and a world a location server names.
void registerSharedWorld() {
    QeMainServices svc{};
    svc.loadWinsock = qeLoadWinsock;
    svc.closeWinsock = [] { qeCloseWinsock(); };
    svc.connect = [](QeInstance *inst) {
        if (qeDIRIConnect() != 0 || !inst->currentWorld) return;
        // A new connection hears the position at once, whatever an earlier one was told.
        diriStopPersonUpdate(nullptr, inst);
        diriStartPersonUpdate(inst->currentWorld->personRoot, inst);
    };
    svc.stopPersonUpdate = [](QeInstance *inst) { diriStopPersonUpdate(nullptr, inst); };
    svc.exitSharedWorld = [](QeInstance *) { qeDIRIExit(); };
    svc.isMultiUserWorld = [](QeWorld *world) { return diriIsMultiUserWorld(world); };
    qeSetMainServices(&svc);
    QeDiriHost host{};
    host.requestLoadURL = [](QeInstance *inst, const char *url) {
        return qeWFrequestLoadURL(inst, url, nullptr);
    };
    host.currentAvatar = qeGetCurrentAvatar;
    qeDIRIsetHost(&host);
    // Objects that panels, the mouse and Java move are told to the server;
    // the change itself is made under the instance's object lock.
    diriSetObjRotTransSender([](QeObj *obj) { diriSendObjRotTransPacket(obj); });
    diriSetObjChangeGuard(lockObjectsOf, [](QeObj *obj) { qeUnlockInstanceObjects(instanceOf(obj)); });
    // Every message of the server reaches its handler.
    diriRegisterUpcalls();
    // Java applets and scripts use the shared world through this client.
    diriRegisterJavaServices();
    qeUFregisterPrivateChat();
    // A Shift-click on another user's avatar asks for a private chat.
    QeInputServices input{};
    input.sharedRootOf = diriGetSharedRootObj;
    qeInputSetServices(&input);
}

struct Step {
    const char *name; // the step's function, for the observer
    int (*run)();     // 0, or -1 to end the start-up
};

enum {
    STEP_FLAGS,
    STEP_NICK,
    STEP_INPUT,
    STEP_THREADS,
    STEP_QUEUE_LOCKS,
    STEP_CORE,
    STEP_WORLD_TABLE,
    STEP_HISTORY,
    STEP_LOG_CLASSES,
    STEP_SOUND,
    STEP_RANDOM,
    STEP_WINSOCK,
    STEP_KIT,
    STEPS
};

const Step steps[STEPS] = {
    {"qeClearFlagById", [] { return qeClearFlagById(QE_FLAG_WARNING), 0; }},
    {"qeInitNickName", initNickName},
    {"qeWFinitInput", [] { return qeMainSvc().initInput(), 0; }},
    {"qeThreadGlobalInit", [] { return qeThreadGlobalInit(), registerTaskWork(); }},
    {"qeCreateQueueLocks", [] { return qeCreateQueueLocks(), 0; }},
    {"qeInit", coreInit},
    {"qeInitWorldTable", [] { return qeInitWorldTable(), 0; }},
    {"qeInitHistory", [] { return qeInitHistory(), qeSetCurrentWorld(nullptr), 0; }},
    {"qeInitLogClasses", [] { return qeMainSvc().initLogClasses(), 0; }},
    {"qeWinSoundInit", soundInit},
    {"srand", [] { return std::srand(GetTickCount()), 0; }},
    {"qeLoadWinsock", [] { return qeMainSvc().loadWinsock() == 0 ? 0 : -1; }},
    {"qeUFinitWT", [] { return qeUFinitWT() == 0 ? (qeUFregisterMainSlotsWT(), 0) : -1; }},
};

// A shutdown step and the start-up step it undoes.
struct Undo {
    const char *name;  // "~" and the function, for the observer
    int step;          // runs only when this start-up step was begun
    void (*run)();     // the undoing
    bool (*applies)(); // and, when not null, only when this says so
};

const Undo undos[] = {
    {"~qeCloseWinsock", STEP_WINSOCK, [] { qeMainSvc().closeWinsock(); }, nullptr},
    {"~qeWinSoundTerm", STEP_SOUND, [] { qeMainSvc().soundTerm(); }, nullptr},
    {"~qeWFtermInput", STEP_INPUT, [] { qeMainSvc().termInput(); }, nullptr},
    {"~qeExitWorldTable", STEP_WORLD_TABLE, [] { qeExitWorldTable(); }, nullptr},
    {"~qeClearHistory", STEP_HISTORY, [] { qeClearHistory(); }, nullptr},
    {"~qeTerm", STEP_CORE, coreTerm, nullptr},
    {"~qeRenderCloseViewer", STEP_CORE,
     [] {
         qeMainSvc().renderCloseViewer();
         viewerOpen = false;
     },
     [] { return viewerOpen; }},
    {"~qeTermLogClasses", STEP_LOG_CLASSES, [] { qeMainSvc().termLogClasses(); }, nullptr},
    {"~qeThreadGlobalTerm", STEP_THREADS, [] { qeThreadGlobalTerm(); }, nullptr},
    {"~qeDeleteQueueLocks", STEP_QUEUE_LOCKS, [] { qeDeleteQueueLocks(); }, nullptr},
    {"~qeUFtermWT", STEP_KIT, [] { qeUFtermWT(); }, nullptr},
};

// ---- load requests posted to the frame ----

struct PostedRequest {
    QeInstance *instance;   // the instance whose frame it was posted to
    QeLoadRequest *request; // the copy, owned
};
std::mutex postedLock;
std::list<PostedRequest> posted;

void dropPostedRequests(QeInstance *inst) {
    std::lock_guard<std::mutex> hold(postedLock);
    for (auto it = posted.begin(); it != posted.end();) {
        if (it->instance != inst) {
            ++it;
            continue;
        }
        qeFree(it->request);
        it = posted.erase(it);
    }
}

// ---- the loader ----

int viewWidth(const QeInstance *inst) {
    return inst->mainPanel && inst->mainPanel->view ? inst->mainPanel->view->head.width : 0;
}
int viewHeight(const QeInstance *inst) {
    return inst->mainPanel && inst->mainPanel->view ? inst->mainPanel->view->head.height : 0;
}

// A load that cannot finish leaves no half-made world behind: no current
// world, load state 1, the critical-section count lowered when it was
// raised. A world already in the table leaves it (its history entry stays,
// unloaded, so that going there loads it again).
void backOut(QeInstance *inst, QeWorld *world, bool inTable, bool countRaised) {
    qeLockInstanceObjects(inst);
    qeSetCurrentWorld(nullptr);
    if (world) inTable ? qeDeleteTableWorld(world) : qeDeleteWorld(world);
    qeUnlockInstanceObjects(inst);
    if (inTable && inst->historyEntry) qeSetHistoryValue(inst->historyEntry, 0);
    qeUFclear3DMessage(nullptr);
    inst->loadState = 1;
    qeUFlayoutPanels(inst);
    if (countRaised) qeSetCriticalSection(0);
}

// The newest worlds the table keeps for going back; older ones are loaded
// again when the history reaches them.
constexpr int kTableWorlds = 16;

// Puts the new world in the table. An older copy of its URL is deleted (it
// could never be shown again), and past the table's size the oldest worlds
// go, so that browsing for long does not keep every world ever seen.
void enterTable(QeInstance *inst, QeWorld *world) {
    qeLockInstanceObjects(inst); // the task thread may still be in the old world
    QeWorld *old = qeGetWorldFromTable(world->url);
    if (old && old != world && old->instance == inst) qeDeleteWorldFromTable(old);
    qeAddWorldToTable(world);
    while (qeGetWorldTableCount() > kTableWorlds && qeDropOldestWorld() == 0) {
    }
    qeUnlockInstanceObjects(inst);
}

void enterHistory(QeInstance *inst) {
    QeHistory *entry = nullptr;
    if (inst->historyMove) {
        entry = qeGetCurrentHistory();
        inst->historyMove = 0;
    } else {
        entry = qeAddHistory(inst->worldUrl);
        qeSetCurrentHistory(entry);
    }
    inst->historyEntry = entry;
    qeSetHistoryValue(entry, 1);
}

// A script's call that holds the load (its initialize, looping or waiting
// for a server) is stopped now, not at its time bound; those of the world on
// view, on the task thread, go on.
void stopLoadersScript(const QeInstance *inst) {
    qeLockThreadList(); // the loader's record goes with its thread
    const int loader = inst->loaderThread ? inst->loaderThread->nativeId : 0;
    qeUnlockThreadList();
    qeJFstopScriptCallsOn(loader);
}

// 1 once the instance's threads are being ended (the browser goes away).
bool instanceEnding(const QeInstance *inst) {
    qeLockThreadList();
    const bool ending = inst->threadsKilled != 0;
    qeUnlockThreadList();
    return ending;
}

// Whether a thread that one of the world's scripts started still runs.
bool scriptsRunThreads(const QeWorld *world) {
    for (slist *c = nullptr; (c = qeNextSlist(world->scriptNodes, c));)
        if (qeJFscriptThreadCount(static_cast<QeMwScript *>(c->data)) > 0) return true;
    return false;
}

// A world left for another stays in the table for going back, unless its
// scripts started threads of their own: those would run on unseen (one that
// spins takes a core for as long as the browser runs), and ended alone they
// would leave its scripts broken for the return. Such a world goes, its
// scripts and their threads with it, and going back loads it again. The
// table may have dropped the world meanwhile: it is looked up by its URL.
void dropLeftWorld(QeInstance *inst, const QeWorld *left, const std::string &url) {
    if (!left) return;
    qeLockInstanceObjects(inst); // the task thread may still be in its timers
    QeWorld *kept = qeGetWorldFromTable(url.c_str());
    if (kept == left && kept != inst->currentWorld && kept->instance == inst &&
        scriptsRunThreads(kept))
        qeDeleteTableWorld(kept);
    qeUnlockInstanceObjects(inst);
}

// Loads the record's world; false when it had to back out.
bool load(QeInstance *inst) {
    if (qeThreadWaitExclusive() != 0) {
        backOut(inst, nullptr, false, false);
        return false;
    }
    qeStartTaskThread(inst);
    const QeWorld *left = inst->currentWorld; // on view until this world replaces it
    const std::string leftUrl = left && left->url ? left->url : "";
    QeWorld *world = qeNewWorld(inst->worldUrl);
    if (!world) {
        backOut(inst, nullptr, false, false);
        return false;
    }
    world->instance = inst;
    qeResetIdCounter();
    qeSetCurrentWorld(world);
    QeUrlHash *entry = qeNewUrlHashEntry(world->urlHash, inst->worldUrl, inst->preparedFile,
                                         QE_MIME_WRL, QE_URL_NO_BASE);
    world->ownUrlHash = entry;
    qeSetCurrentWorldUrl(inst->worldUrl);
    qeRwSetViewport(0, 0, viewWidth(inst), viewHeight(inst));
    qeVFclearPendingTextures(); // the new world's shapes queue their textures afresh
    char text[QE_URL_SIZE + 16];
    std::snprintf(text, sizeof text, "Loading %s", inst->worldUrl);
    qeUFshowStatusMessage(text, "Center");
    // A broken file is told, by the URL the user knows, and the part read is shown.
    if (qeConstructWorldIncremental(entry, world) != 0)
        qeGFmessageBox(__LINE__, __FILE__, 1, 1, inst->worldUrl);
    // Before the person joins, whose figure is no shape of the world.
    inst->loadBuiltNothing = qeWorldBuiltNothing(world);
    inst->stopLoading = 0;
    qeSetCriticalSection(1);
    enterTable(inst, world);
    dropLeftWorld(inst, left, leftUrl);
    enterHistory(inst);
    const QeMainServices &svc = qeMainSvc();
    svc.soundAutoPlay(world);
    qeCalcWorldBoundingBox(world);
    if (!svc.isMultiUserWorld(world)) {
        if (qeAddPersonToWorld(world) != 0) {
            // A browser that goes away ends its threads' reads: no fault to tell.
            if (!instanceEnding(inst)) qeLogMessage("qeAddPersonToWorld() failed.");
            backOut(inst, world, true, true);
            return false;
        }
        svc.setupPerson(qeGetActiveCamera(world), 1);
    }
    qeUFclear3DMessage(nullptr);
    qeMainEnterWorld(inst);
    svc.navSetPersonMode(1);
    svc.navSetCollisionAndWalk(1, world->walkFlag ? 1 : 0);
    inst->loadState = 2;
    qeUFlayoutPanels(inst);
    qeSetCriticalSection(0);
    return true;
}

// The wake-up of the task thread: the current world's timers and
// TimeSensors, while the 3-D view does not draw the same objects.
void runWakeUp(QeInstance *inst) {
    qeLockInstanceObjects(inst);
    if (QeWorld *world = inst->currentWorld) {
        qeWakeUpTask(world);
        // A press finds what the timers moved where they moved it, drawn yet
        // or not.
        qeRenderTransferObjListNow(world);
    }
    qeUnlockInstanceObjects(inst);
}

// An event posted for the world goes to every object of the world that has a
// handler of its kind.
void runWorldEvent(QeInstance *inst, const intptr_t *words) {
    static_assert(int(QE_OBJ_EVENT_WORDS) == int(QE_TASK_EVENT_WORDS),
                  "an event fills its request");
    QeObjEvent event{};
    qeObjEventFromWords(words, &event);
    qeLockInstanceObjects(inst);
    if (inst->currentWorld) qeCallWorldEventHandlers(inst->currentWorld, &event);
    qeUnlockInstanceObjects(inst);
}

const char *const navigationTypes[] = {"WALK", "EXAMINE", "FLY", "NONE"};

// The first known type of the world's NavigationInfo; 0 (WALK) when none is.
int navigationTypeOf(const QeWorld *world) {
    const QeMFString &types = world->navigationInfo.type;
    for (int32_t i = 0; i < types.count; ++i)
        for (int t = 0; t < 4; ++t)
            if (types.values[i] && std::strcmp(types.values[i], navigationTypes[t]) == 0) return t;
    return 0;
}

// Reloads the current URL: the loader keeps the current history entry.
void requestReload(QeInstance *inst) {
    inst->loadState = 1;
    inst->historyMove = 1;
    qeMainSvc().navSetPersonMode(0);
    qeWFrequestLoadURL(inst, inst->worldUrl, pendingView(inst));
}

// ---- the frame services of the plug-in layer ----

void moveFrame(QeInstance *inst, uint32_t width, uint32_t height) {
    if (inst->frame && inst->frame->window)
        MoveWindow(inst->frame->window, 0, 0, int(width), int(height), 1);
}

void closeFrame(QeInstance *inst) {
    if (inst->frame && inst->frame->window) SendMessageA(inst->frame->window, WM_CLOSE, 0, 0);
    // A frame whose window went first (with the browser's) goes here.
    if (inst->frame) qeUFdeleteComponentWT(inst->frame);
}

} // namespace

int qeMainGlobalInit() {
    const QeJFBrowserServices java = {nullptr, qeMainDoMenuCommand, nullptr, nullptr};
    qeJFsetBrowserServices(&java);
    for (stepsEntered = 0; stepsEntered < STEPS;) {
        const Step &step = steps[stepsEntered++];
        tell(step.name);
        if (step.run() != 0) {
            qeLogMessage("qeMainGlobalInit() : %s failed; the start-up ends here.", step.name);
            return -1;
        }
    }
    return 0;
}

void qeMainGlobalTerm() {
    for (const Undo &undo : undos)
        if (undo.step < stepsEntered && (!undo.applies || undo.applies())) {
            tell(undo.name);
            undo.run();
        }
    stepsEntered = 0;
}

void qeMainSetStepObserver(void (*observer)(const char *)) {
    stepObserver = observer;
}

int qeMainInitInstance(QeInstance *inst) {
    if (!inst) return -1;
    if (qeRegisterInstance(inst) != 0) return -1;
    inst->avatarChooserOn = 1;
    inst->freeNavigation = 1;
    int32_t on = 0;
    inst->northPanel = qeGetPreference(QE_PREF_SHOW_URL_BAR, &on) == 0 ? on : 0;
    inst->southPanel = qeGetPreference(QE_PREF_SHOW_NAVI_BAR, &on) == 0 ? on : 0;
    inst->eastPanel = qeGetPreference(QE_PREF_SHOW_TOOL_BAR, &on) == 0 ? on : 0;
    inst->fatalShown = 0;
    qeWFsetMainThread(inst);
    qeMainSvc().initInstanceParts(inst);
    return 0;
}

void qeMainTermInstance(QeInstance *inst) {
    if (!inst) return;
    qeMainSvc().termInstanceParts(inst);
    dropPostedRequests(inst);
    setPendingView(inst, nullptr);
    // Its worlds would point at a record about to be freed.
    qeSelectInstance(inst);
    // A shared world is left with a goodbye, its socket closed.
    qeMainSvc().stopPersonUpdate(inst);
    qeMainSvc().exitSharedWorld(inst);
    qeDeleteInstanceWorlds(inst);
    qeVFfreePendingTextures(inst);
    // The mouse input and the object drag keep state per instance.
    qeDropMouseState(inst);
    qeTrackballDropInstance(inst);
    qeUnregisterInstance(inst);
}

int qeMainBuildFrame(QeInstance *inst) {
    if (!inst) return -1;
    inst->frameWindow = qeNew<QeWindowRecord>();
    inst->viewWindow = qeNew<QeWindowRecord>();
    if (!inst->frameWindow || !inst->viewWindow) return -1;
    int32_t on = 0;
    const bool embedded = qeIsEmbedded(inst) == 1;
    inst->eastPanel = !embedded && qeGetPreference(QE_PREF_SHOW_TOOL_BAR, &on) == 0 ? on : 0;
    inst->southPanel = !embedded && qeGetPreference(QE_PREF_SHOW_NAVI_BAR, &on) == 0 ? on : 0;
    if (!qeUFcreateMainFrame(inst)) return -1;
    qeUFlayoutPanels(inst);
    qeMainSvc().buildFrameParts(inst);
    qeUFshowComponentWT(inst->frame);
    return 0;
}

int qeMainStartLoader(QeInstance *inst) {
    if (!inst) return -1;
    // The world on view is left for the one that came, whichever way it was
    // asked for (the URL bar, an anchor, the colour room): a shared world
    // says goodbye and its connection ends, so that the server and the
    // others no longer count the user, and coming back to it connects anew.
    if (inst->currentWorld) qeMainExitWorld(inst);
    inst->loadState = 3;
    inst->stopLoading = 0;
    qeUFlayoutPanels(inst);
    // The scheduler records the loader in the instance itself: the thread
    // may be done before this call returns.
    if (qeCreateThread(qeMainLoaderProc, inst, QE_THREAD_LOADER)) return 0;
    // No loader: the instance shows no world rather than "loading" for ever.
    inst->loadState = 1;
    return -1;
}

void qeMainLoaderProc(QeInstance *inst) {
    qeSetThreadPriority(1);
    load(inst);
    qeThreadDoneExclusive(1);
    qeThreadExit();
}

int qeMainEnterWorld(QeInstance *inst) {
    if (!inst) return -1;
    const QeMainServices &svc = qeMainSvc();
    qeSetCurrentHistory(inst->historyEntry);
    QeWorld *world = qeGetWorldFromTable(inst->worldUrl);
    qeSetCurrentWorld(world);
    if (!world) return -1;
    if (!world->personRoot) {
        qeSetCriticalSection(1);
        const int status = qeAddPersonToWorld(world);
        qeSetCriticalSection(0);
        if (status != 0) return -1;
        svc.setupPerson(world->personRoot, 0);
    }
    qeSetViewportRect(world, 0, 0, viewWidth(inst), viewHeight(inst));
    svc.navInit();
    // An anchor's or bookmark's view: the camera starts there.
    if (const QeRotateTrans *view = pendingView(inst)) {
        if (world->personRoot) qeNavPlaceObject(world->personRoot, view);
        setPendingView(inst, nullptr);
    }
    qeResetTimeOutHandlers(world);
    svc.soundSetWorld(world);
    svc.refreshAvatarChooser(inst);
    svc.connect(inst);
    if (world->navigationType < 0) {
        world->navigationType = navigationTypeOf(world);
        if (world->navigationType == 1) qeMainSaveExamineView(world);
    }
    svc.showNavigationType(inst, world->navigationType);
    qeUFlayoutPanels(inst);
    return svc.createViewpointMenu(inst);
}

int qeMainExitWorld(QeInstance *inst) {
    if (!inst) return -1;
    const QeMainServices &svc = qeMainSvc();
    svc.hidePrivateChat(inst);
    svc.stopPersonUpdate(inst);
    svc.exitSharedWorld(inst);
    QeWorld *world = inst->currentWorld;
    if (world) {
        svc.exitProximitySensors(world);
        if (svc.clearActiveObjList(world) != 0) {
            qeLogMessage("%s : fail to clear the active object table.", "qeMainExitWorld");
            return -1;
        }
    }
    qeWFleaveAvatarWorld(inst);
    qeUFclear3DMessage(nullptr);
    return 0;
}

void qeMainMoveHistory(QeInstance *inst, int direction) {
    if (!inst || qeGetCriticalSection()) return;
    QeHistory *current = qeGetCurrentHistory();
    QeHistory *entry = direction < 0 ? qeGetPrevHistory(current) : qeGetNextHistory(current);
    if (!entry || !entry->url) return;
    if (std::strlen(entry->url) >= sizeof inst->worldUrl) return; // never made by the loader
    const QeWorld *left = inst->currentWorld;
    const std::string leftUrl = left && left->url ? left->url : "";
    if (qeMainExitWorld(inst) != 0) return;
    qeSetCurrentHistory(entry);
    inst->historyEntry = entry;
    std::snprintf(inst->worldUrl, sizeof inst->worldUrl, "%s", entry->url);
    inst->preparedFile[0] = '\0';
    QeWorld *world = qeGetWorldFromTable(inst->worldUrl);
    qeSetCurrentWorld(world);
    dropLeftWorld(inst, left, leftUrl);
    if (!qeGetHistoryValue(entry) || !world) {
        // Not loaded (or no longer in the table): loaded again into this entry.
        if (qeMainUnloadWorld(inst) != 0) requestReload(inst);
        return;
    }
    qeMainEnterWorld(inst);
    inst->loadState = 2;
}

int qeMainUnloadWorld(QeInstance *inst) {
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!world) return -1;
    const QeMainServices &svc = qeMainSvc();
    svc.stopPersonUpdate(inst);
    svc.exitSharedWorld(inst);
    // The task thread may be in the world's timers: it goes between two of them.
    qeLockInstanceObjects(inst);
    qeSetCurrentWorld(nullptr);
    qeDeleteTableWorld(world);
    qeUnlockInstanceObjects(inst);
    requestReload(inst);
    return 0;
}

int qeMainOpenAnchor(const char *url, const QeRotateTrans *view) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst || !url) return -1;
    std::snprintf(inst->urlToOpen, sizeof inst->urlToOpen, "%s", url);
    setPendingView(inst, view);
    const int status = qePluginOpenURL(inst->urlToOpen);
    if (status != 0) setPendingView(inst, nullptr);
    return status;
}

void qeMainStopLoading(QeInstance *inst) {
    if (!inst) return;
    // The URL bar shows the world on view again, not the URL that was
    // stopped (it is given the world's URL afresh at the next refresh).
    if (inst->mainPanel) inst->mainPanel->urlShown[0] = '\0';
    inst->stopping = 1;
    qeUFlayoutPanels(inst);
    inst->stopLoading = 1;
    qePluginStopStreams(inst);
    stopLoadersScript(inst);
    inst->stopping = 0;
    qeUFlayoutPanels(inst);
}

void qeMainDownloadStarted(QeInstance *inst, const char *url) {
    if (!inst || !url) return;
    inst->loadState = 3;
    char text[QE_URL_SIZE + 16];
    std::snprintf(text, sizeof text, "Loading %s", url);
    qeUFshowStatusMessage(text, "Center");
    qeUFlayoutPanels(inst);
}

void qeMainDownloadEnded(QeInstance *inst) {
    if (!inst || inst->loaderThread) return;
    qeUFclear3DMessage(nullptr);
    QeWorld *world = inst->currentWorld;
    if (world) {
        // The view moved freely while the download went on (a load's rule).
        const QeMainServices &svc = qeMainSvc();
        svc.navSetPersonMode(1);
        svc.navSetCollisionAndWalk(1, world->walkFlag ? 1 : 0);
    }
    inst->loadState = world ? 2 : 1;
    qeUFlayoutPanels(inst);
}

void qeMainWorldMissed(QeInstance *inst, const char *url) {
    if (!inst || !url || inst->currentWorld) return;
    std::snprintf(inst->worldUrl, sizeof inst->worldUrl, "%s", url);
    qeUFlayoutPanels(inst);
}

void qeMainGetViewSize(int *width, int *height) {
    QeInstance *inst = qeGetCurrentInstance();
    if (width) *width = inst ? viewWidth(inst) : 0;
    if (height) *height = inst ? viewHeight(inst) : 0;
}

int qeWFrequestLoadURL(QeInstance *inst, const char *url, const QeRotateTrans *view) {
    if (!inst || !url || !inst->frame || !inst->frame->window) return -1;
    // A URL cut to the request's size would load another one.
    if (std::strlen(url) >= sizeof(QeLoadRequest::url)) {
        qeLogMessage("qeWFrequestLoadURL: the URL is longer than %d characters: %.60s...",
                     int(sizeof(QeLoadRequest::url)) - 1, url);
        return -1;
    }
    auto *request = qeNew<QeLoadRequest>();
    if (!request) return -1;
    std::snprintf(request->url, sizeof request->url, "%s", url);
    request->hasView = view ? 1 : 0;
    if (view) request->view = *view;
    {
        std::lock_guard<std::mutex> hold(postedLock);
        posted.push_back({inst, request});
    }
    if (!PostMessageA(inst->frame->window, WM_USER + 3, 0, reinterpret_cast<LPARAM>(request))) {
        QeLoadRequest dropped;
        qeMainTakeLoadRequest(inst, reinterpret_cast<intptr_t>(request), &dropped);
        return -1;
    }
    return 0;
}

bool qeMainTakeLoadRequest(QeInstance *inst, intptr_t argument, QeLoadRequest *out) {
    std::lock_guard<std::mutex> hold(postedLock);
    for (auto it = posted.begin(); it != posted.end(); ++it)
        if (it->instance == inst && reinterpret_cast<intptr_t>(it->request) == argument) {
            *out = *it->request;
            qeFree(it->request);
            posted.erase(it);
            return true;
        }
    return false;
}

// The sound engine starts and stops with the plug-in and serves the scene
// model's sound calls.
static void registerSound() {
    QeMainServices sound{};
    sound.soundInit = qeWinSoundInit;
    sound.soundTerm = [] { qeWinSoundTerm(); };
    sound.soundSetOn = [](int on) { qeWinSoundSetSoundOn(on); };
    sound.soundSetLoad = [](int load) { qeWinSoundSetLoadSound(load); };
    sound.soundSetWorld = [](QeWorld *world) { qeSoundSetWorld(world); };
    sound.soundAutoPlay = qeSoundAutoPlay;
    // Each instance's tick reaches here; only the world of sound is updated.
    sound.soundUpdate = [](QeWorld *world) {
        if (world && world == qeSF3dSoundGetWorld()) qeSF3dSoundUpdate(world);
    };
    sound.tickMovieTextures = [](QeWorld *world) {
        if (world) qeSFtickMovieTextures(world->movieTextureNodes);
    };
    qeSetMainServices(&sound);
    qeWinSoundRegister();
}

// Navigation: the frame switches it on entering and loading worlds, the
// navigation panel levels the eye and turns walking on.
static void registerNavigation() {
    QeMainServices nav{};
    nav.navSetPersonMode = qeNavSetPersonMode;
    nav.navSetCollisionAndWalk = qeNavSetCollisionAndWalk;
    nav.navInit = qeNavInit;
    nav.navSetWalk = qeNavSetWalk;
    nav.resetEyeTilt = qeGFresetPersonEyeTilt;
    // The Float item and the fit button follow the automatic motion.
    nav.navGetMoveStatus = [] {
        int moving = 0, gliding = 0;
        qeNavGetMoveStatus(&moving, &gliding);
        return moving;
    };
    // Leaving a world ends the ProximitySensors the user is in.
    nav.exitProximitySensors = [](QeWorld *world) { qeGFexitProximitySensors(world); };
    nav.navGetCollisionAndWalk = qeNavGetCollisionAndWalk;
    qeSetMainServices(&nav);
    QeNavServices steps{};
    steps.getKeyStateArray = qeGetKeyStateArray;
    // The collision and walk items follow every change of the switches.
    steps.updateNavSwitchMenu = [] { qeUFupdateNavSwitchMenu(qeGetCurrentInstance()); };
    qeNavSetServices(&steps);
    QeWT3DServices view{};
    // While a world loads the camera moves freely, through walls.
    view.navWhileLoading = [] {
        qeNavSetCollisionAndWalk(0, 0);
        qeNavSetPersonMode(0);
    };
    // The gestures and sensors see a mouse message before navigation, the
    // object drag after.
    view.mouseGesture = qeWFmouseEventAt;
    view.pointerOver = qeWFpointerOver;
    view.showCursor = qeWFshowCursor;
    view.trackballMouse = qeTrackballMouseProc;
    qeUFset3DServicesWT(&view);
    QeNavServices turn{};
    turn.applyVirtualTrackball = qeApplyVirtualTrackball;
    qeNavSetServices(&turn);
    qeSetSensorForgetHook([](QeObj *obj) {
        qeTrackballForgetObj(obj);
        qeInputForgetObj(obj);
    });
}

// Going to a bookmark glides within the world shown or loads another one at
// the bookmark's view, in the current instance.
static void registerBookmarks() {
    QeBookmarkHost host{};
    host.setAutoMove = qeNavSetAutoMove;
    host.exitWorld = [] { return qeMainExitWorld(qeGetCurrentInstance()); };
    host.requestLoadURL = [](const char *url, const QeRotateTrans *view) {
        return qeWFrequestLoadURL(qeGetCurrentInstance(), url, view);
    };
    qeSetBookmarkHost(&host);
}

// Painting over the 3-D view: the drag's line and cross.
static void paintDragFeedback(RwDrawSurface *surface) {
    if (!surface || !surface->pixels) return;
    QeDC *dc = qeWinCreatePixelDC(surface->pixels, surface->width, surface->height,
                                  surface->stride);
    if (!dc) return;
    qeWFdrawDragFeedback(dc);
    qeWinDeletePixelDC(dc);
}

// The mouse and keys on the 3-D view, the cursors, and the collision feedback.
static void registerInput() {
    QeMainServices svc{};
    svc.initInput = [] {
        qeWFcreateDragPens();
        qeWFinitCursors();
    };
    svc.termInput = qeWFdeleteDragPens;
    svc.animateCursor = [](QeInstance *) { qeWFanimateCursor(); };
    svc.releaseAlert = [](QeInstance *) { qeWFreleaseAlert(); };
    qeSetMainServices(&svc);
    // The keys' slot is filled with the kit's other slots (qeUFregisterMainSlotsWT).
    QeNavServices nav{};
    nav.alertCollision = qeWFalertCollision;
    qeNavSetServices(&nav);
    QeOverlayPainters painters{};
    painters.dragFeedback = paintDragFeedback;
    qeRenderSetOverlayPainters(&painters);
    // A click between the letters of a text lands on it where a click on its
    // strokes would do something.
    qeRenderSetPickBoxTest(qeInputClickReaches);
}

void qeMainRegisterFrame() {
    registerSound();
    registerNavigation();
    registerInput();
    registerBookmarks();
    qeMainRegisterCommands();
    qeLogWinRegister();
    const QeFrameServices frame = {qeMainGlobalInit,   qeMainGlobalTerm,
                                   qeMainInitInstance, qeMainTermInstance,
                                   qeMainBuildFrame,   moveFrame,
                                   closeFrame,         qeMainStartLoader,
                                   qeMainTick,         qeMainDownloadStarted,
                                   qeMainDownloadEnded, qeMainWorldMissed};
    qeSetFrameServices(&frame);
    registerSharedWorld();
    qeLabelWinRegister();
    qeLabelWinRegisterSpeech(); // others' chat lines over their avatars
    qeWFregisterPreferenceDialog();
    qeWFregisterBookmarkImages();
    qeWFregisterAvatars();
}
