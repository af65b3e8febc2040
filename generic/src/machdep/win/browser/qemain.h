// qemain.h: the browser frame: the per-instance controller between the
// plug-in layer and the world runtime. It runs the program-wide start-up and
// shutdown, sets up and tears down each instance, builds the frame in the
// browser's window, loads a delivered world on a loader thread, enters and
// leaves worlds and moves through the history.
//
// The load state crosses threads (the loader sets it, the browser thread's
// tick and paint read and change it) and is atomic in the instance record.
#pragma once

#include "instance.h"
#include "qevec.h"

#include <cstdint>

struct QeInstance;
struct QeWorld;

// Program-wide start-up, step by step in a fixed order; a step that fails
// (the core's start-up or the socket library) ends it with -1 and no later
// step runs. 0 when all ran.
int qeMainGlobalInit();
// Undoes the steps that ran, in the shutdown's order, and forgets them, so a
// second call does nothing.
void qeMainGlobalTerm();
// Tells observer the name of each step just before it runs (start-up steps by
// their function's name, shutdown steps prefixed with "~"); null: nobody.
void qeMainSetStepObserver(void (*observer)(const char *step));

// Registers the instance and sets its fields to their starting values; 0, or
// -1 for null.
int qeMainInitInstance(QeInstance *inst);
// Tears down what the init set up and unregisters the instance.
void qeMainTermInstance(QeInstance *inst);
// Builds the frame with the 3-D view in the instance's browser window; 0 or -1.
int qeMainBuildFrame(QeInstance *inst);
// Load state 3 and a loader thread for the world named in the record; 0 or -1.
int qeMainStartLoader(QeInstance *inst);
// The loader thread.
void qeMainLoaderProc(QeInstance *inst);

// Makes the instance's history entry and its world current and sets the
// world up for the user; the viewpoint menu's status, -1 when the person
// cannot be added.
int qeMainEnterWorld(QeInstance *inst);
// Leaves the current world (person updates, shared world, sensors, shared
// objects); 0, or -1 when the shared objects cannot be forgotten.
int qeMainExitWorld(QeInstance *inst);
// One step back (negative) or forward in the history; ignored while the
// critical-section count is raised or at the end of the history.
void qeMainMoveHistory(QeInstance *inst, int direction);
// Drops the current world and asks the frame to load its URL again; -1
// without a world.
int qeMainUnloadWorld(QeInstance *inst);
// Opens url (at most 255 characters are kept); once it is entered the camera
// takes view (copied; null: the world's own start). 0, or the failure of the
// open.
int qeMainOpenAnchor(const char *url, const QeRotateTrans *view);
// Stops a load: the stop flag raised while the instance is marked stopping,
// and every download of the instance ended.
void qeMainStopLoading(QeInstance *inst);
// A world's download began: load state 3, "Loading" and its URL in the
// message line, STOP lit; the world on view, if any, stays meanwhile.
void qeMainDownloadStarted(QeInstance *inst, const char *url);
// The download ended without a world to load (it failed or was stopped): the
// world on view is the user's again (load state 2, navigation as before), or
// there is none (load state 1). A loader that runs keeps the state its own.
void qeMainDownloadEnded(QeInstance *inst);
// A world asked for did not come (the message line says why): with no world
// on view, it becomes the instance's world URL, which the URL bar shows as
// it shows a URL typed there.
void qeMainWorldMissed(QeInstance *inst, const char *url);
// The view's size of the current instance, 0 and 0 without one.
void qeMainGetViewSize(int *width, int *height);
// Has the frame load url (the camera taking view once entered; null: the
// world's own start): posts WM_USER+3 to the frame with a copy of both, which
// the frame's event frees. 0, or -1 without a frame or memory.
int qeWFrequestLoadURL(QeInstance *inst, const char *url, const QeRotateTrans *view);

// A request to load a URL posted to the frame (WM_USER+3).
struct QeLoadRequest {
    char url[QE_URL_SIZE]; // the URL
    QeRotateTrans view;    // the camera's place once entered, when hasView
    int hasView;           // 1 when view is to be taken
};
// When argument is a load request posted for inst and not yet taken: copies
// it to *out, frees it and answers true; else false (nothing is read).
bool qeMainTakeLoadRequest(QeInstance *inst, intptr_t argument, QeLoadRequest *out);

// Installs this frame as the plug-in layer's browser frame.
void qeMainRegisterFrame();
