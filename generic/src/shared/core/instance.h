// instance.h: the plug-in instance record, one per world shown in a page.
//
// The front end owns and grows this record; the core services read only
// fatalShown and busy. It lives from the browser's "new instance" call to its
// "destroy", in memory of the browser's allocator.
#pragma once

#include "frontend.h"
#include "funsf.h"
#include "qeftime.h"
#include "qepath.h"
#include "ring.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct NPP_t;
struct NPWindow;
struct QeSemaphore;
struct QeTaskRequest;
struct QeThread;
struct QeWorld;
struct QeObj;
struct QeNameTable;
struct QeHistory;
struct QeWTComponent;
struct QeMainPanel;
struct QeTimeOutHandlerList;
struct QeRotateTrans;
struct QeChatReqRecord;
struct QeChatObjInfo;
struct QePrivateChat;
struct QeLabel;
struct QeTextStyle;
struct QeMultiUser;

enum { QE_URL_SIZE = 256 }; // room for a URL with its terminator in the record

enum { QE_ID_COUNTER_SLOTS = 5 }; // object id counters an instance stacks

// What the next tick does with the pending private chat partner.
enum { QE_CHAT_OPEN = 1, QE_CHAT_ASK = 2 };

// One object id counter (idcounter.h): the range it hands ids out of.
struct QeIdCounterSlot {
    int32_t mode;  // nonzero: an id is handed out only when asked for by force
    int32_t start; // first id of the range
    int32_t end;   // last id of the range
    int32_t next;  // the id handed out next; the null id (0) when none is left
    int32_t fixed; // nonzero: ordinary requests get the null id, ids come only as fixed ids
};

// The place and size of the browser's window as the frame last applied them.
struct QeWindowCopy {
    void *handle;    // the browser's window handle
    int32_t x;       // left edge in the page
    int32_t y;       // top edge in the page
    uint32_t width;  // pixels
    uint32_t height; // pixels
};

// A window the instance built inside the browser's window.
struct QeWindowRecord {
    QeHwnd hwnd; // its handle
};

struct QeMouseState;

struct QeInstance {
    QeInstance *next;                   // link of the registered-instance list
    NPWindow *window;                   // the browser's window of the last set-window call
    int mode;                           // 1 embedded, 2 full page
    NPP_t *npp;                         // the browser's handle of this instance
    QeWindowCopy *windowCopy;           // place and size last applied, null before a window
    QeWindowRecord *frameWindow;        // the frame's window, built by the first set-window
    QeWindowRecord *viewWindow;         // the 3-D view's window, built with the frame
    QeWorld *currentWorld;              // the world shown, null when none
    std::atomic<int> loadState;         // 0 before the first load, 1 no world, 2 loaded,
                                        // 3 loading, 4 inside the per-tick world work; the
                                        // loader thread and the browser thread both change it
    std::atomic<int> loadBuiltNothing;  // 1 when the last load left no shape of its world drawn
    std::atomic<uint32_t> framesDrawn;  // frames the 3-D view drew of the instance's worlds;
                                        // the host reads it to tell what a run cost
    char worldUrl[QE_URL_SIZE];         // URL of the world being shown
    char browserFile[QE_MAX_PATH];      // local file of the world as the browser delivered it
    char preparedFile[QE_MAX_PATH];     // that file once unpacked or converted
    void *pendingCallback;              // place to go to once the next world is entered, or null
    char workFile[QE_MAX_PATH];         // local file of the last URL fetched for a world part
    char preparedWorkFile[QE_MAX_PATH]; // that file once unpacked or converted
    int fatalShown;                     // 1 once the instance has shown its "Fatal Error" box
    char *target;                       // browser frame for the next opened URL (own copy), or null
    int busy;                           // busy counter, changed only through qeSetCriticalSection;
                                        // read under qeLockCriticalSectionCount
    QeNameTable *nameTables;            // top of the DEF-name-table stack, null when empty
    int mainThreadId;                   // the thread that made the instance (qeWFsetMainThread)
    uintptr_t mainThreadHandle;         // its handle (pthread_self), 0 until set
    QeThread *loaderThread;             // thread record of the loader, null when none runs
    QeThread *taskThread;               // thread record of the task thread, null when none runs
    QeTaskRequest *taskHead;            // oldest request for the task thread (thread-list lock)
    QeTaskRequest *taskTail;            // newest request for the task thread
    QeSemaphore *objectSemaphore;       // the world's objects: task thread against the 3-D view
    int threadsKilled;                  // 1 once its threads were killed: no new ones start
    void *javaPeer;                     // its Java peer (a global reference), made on first need
    // World runtime: object ids and the loading progress the loader keeps and
    // the panels show.
    QeIdCounterSlot idCounters[QE_ID_COUNTER_SLOTS]; // id counters; the current one hands out ids
    int idCounterSlot;                               // number of the current counter, 0-4
    int32_t loadTotal;                               // objects the load builds
    int32_t loadPendingTextures;                     // textures still to load
    int32_t loadProgress;                            // steps done of the current phase
    int32_t loadPhase;                               // 0 none, 1 objects, 2 textures, 3 done
    std::atomic<int> stopLoading; // 1 once Stop was chosen or the page was left; read by the
                                  // loader's reader between nodes, raised by the browser thread
    // Textures of the world being loaded: while it is built, shapes are
    // queued here and their images are read once it stands.
    int32_t textureMode = 1;     // 0 map at once, 1 queue (a world loads), 2 loading the queue
    QeObj **pendingTextures;     // queued shapes in order, repeats kept; owned array
    int32_t pendingTextureCount; // entries queued
    int32_t pendingTextureRoom;  // entries the array has room for
    // The 3-D view's drawing rectangle, set after every resize and for the
    // length of a snapshot; the renderer's camera draws into it.
    int32_t viewportX;      // left edge, pixels
    int32_t viewportY;      // top edge, pixels
    int32_t viewportWidth;  // pixels
    int32_t viewportHeight; // pixels
    float viewParam;        // view parameter of the person's body display; 1.0 at start
    // The browser frame: its widgets, history place, switches and the state
    // its events keep.
    QeWTComponent *frame;        // the frame widget in the browser's window, null before it
    QeMainPanel *mainPanel;      // the main panel with the 3-D view, null before the frame
    QeHistory *historyEntry;     // history entry of the current world, null when none
    char urlToOpen[QE_URL_SIZE]; // last URL an anchor or the URL bar asked for
    int autoMoveShown;           // automatic-move status last shown by the Float item
    int multiUserShown;          // the multi-user window is shown
    int avatarChooserOn;         // the avatar chooser (the object scouter) is on (1 at start)
    int radarShown;              // the radar is shown
    int javaConsoleShown;        // the Java console is shown
    int eastPanel;               // the East (tool bar) panel is shown
    int southPanel;              // the South (navigation bar) panel is shown
    int northPanel;              // the North panel is shown
    int historyMove;             // 1 while a world is reloaded from the history: the loader
                                 // keeps the current history entry
    uint8_t keyState[256];       // per virtual key: bit 7 held, bit 0 flipped at each press
    QeMouseState *mouseState;    // the 3-D view's mouse and gesture state, made on first need
    int turnSteps;               // turn preset: step count
    float turnAngle;             // turn preset: degrees a step
    int multiUserPending;        // 1: show the multi-user window at the next tick
    int chatPartnerPending;      // the private chat at the next tick: QE_CHAT_OPEN (agreed
                                 // to) or QE_CHAT_ASK (the user chose an avatar); 0 none
    int32_t chatPartnerId;       // object id of that chat partner
    int stopping;                // 1 while a stop of loading is carried out: URL events and
                                 // menu items are refused meanwhile
    // The ray tests leave here the plane normal of the face they last hit when
    // asked for a hit point; navigation clears it before its ground ray and
    // reads it after. A copy: the face may go with an unloaded world.
    QeSFVec3f lastHitFaceNormal; // in the face's object frame, unnormalised
    int lastHitFaceNormalSet;    // 1 while lastHitFaceNormal holds one
    // Navigation: whom it moves and the walk drag under way (navctx.h). The
    // mouse writes the drag on the user-interface thread and the step reads it
    // on the task thread, both under the world's navigation context lock.
    int freeNavigation = 1; // 1: navigation moves the active camera; 0: the person
    QeFtime dragClock;      // when the walk drag began, moved on while it slows
    int dragStarted;        // 1 once the walk drag has moved
    float lastDragDy;       // the drag's vertical distance at its last move, pixels
    // The shared-world connection. diriLock guards the socket and the state
    // where the task thread (reading) and the connecting or leaving thread meet.
    std::mutex diriLock;                // held around reads and the socket's closing
    int diriSocket = -1;                // the connection's socket; only valid in states 2 and 3
    std::atomic<int> diriState;         // 0 idle, 1 connecting, 2 connected, 3 closing
    std::atomic<int> diriBlockingConnect; // 1 while a connect waits
    std::atomic<int> diriReading;       // 1 while the socket procedure runs (no re-entry)
    uint32_t diriClientId;              // from the server hello: the sender id of our packets
    uint32_t diriHandshakeId;           // from the server hello: the login's channel id
    uint32_t diriChannelId;             // the channel of our class-0 packets: the handshake id
                                        // until the server's type 1 delivers another
    DiriBuffer diriBuffer;              // bytes read and not yet dispatched
    std::atomic<int> diriBroken;        // 1 once a send failed: the task thread leaves
    // The person's updates while connected: two periodic timers of the person
    // and the world transform last sent with the position packet.
    QeTimeOutHandlerList *personRotTransTimer; // every 5,000 ms: rotation and translation
    QeTimeOutHandlerList *personPositionTimer; // every 1,000 ms: the position when it moved
    QeObj *personTimerOwner;                   // the person both timers belong to
    QeRotateTrans *personLastSent;             // owned 48-byte block; null while stopped
    // Private chat: the pending requests, the partner, the frame, and the
    // table of shared objects handed to the panels.
    QeChatReqRecord *chatRequests; // pending requests, newest first, at most 3
    QeChatReqRecord *chatAsked;    // the request whose box is up (the asking code owns
                                   // it), null when none
    QeChatObjInfo *chatPartner;    // the partner record (owned), null before the parts
    QePrivateChat *privateChat;    // the private chat frame (owned), null until first used
    QeMultiUser *multiUser;        // the multi-user window (owned), null before the parts
    QeObj **activeObjTable;        // the shared objects of the world as last listed (owned)
    int activeObjTableRoom;        // entries the table has room for
    // Object labels over the 3-D view (qelabelwin.h) and the scouter's.
    QeLabel *labels;            // the labels, newest first (owned)
    int labelsShown;            // 1: labels are drawn (1 at start)
    QeTextStyle *scouterStyle;  // the scouter labels' style (owned), null before the parts
    QeLabel *scouterLabel;      // the scouter's label of the moment, or null
};
