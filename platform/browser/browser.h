// browser.h: the browser the host program plays for a plug-in library.
//
// It loads the library and starts it through its entry points, fills the
// browser's function table, creates instances and gives each a top-level
// window of the window layer (window.h), streams files to them the way a
// browser does (as a file, after the data), pumps their windows every 20 ms
// tick, takes snapshots of them and serves the
// URL requests they make: local files and "file:" URLs where they lie, http
// through libcurl into temporary files. A download runs in the background
// while the windows go on: its stream opens at once, its data reaches the
// plug-in as it comes, tick by tick, then its file; the plug-in may end it
// (NPN_DestroyStream), and the browser's stop ends every one. As a browser
// does, it refuses a "file:" URL asked for by an instance whose document came
// from the network. A request that can't be served is reported to its
// instance by ending the stream with a network error, so no instance waits
// for it. What happens is told through the report function.
//
// Its Java runtime is a Java virtual machine started once per process; while
// the browser has Java on, every thread that asks gets its environment of the
// runtime interface (jri.h), else none.
#pragma once

#include "npapi.h"
#include "window.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One instance of the plug-in and what the browser keeps for it.
struct HostInstance {
    NPP_t npp{};         // the handle the plug-in knows it by
    HWND hwnd = nullptr; // its window, a top-level window of the browser's display
    NPWindow window{};   // the window record handed to the plug-in
    std::string baseUrl; // URL of the document it shows (the world, or the last URL opened
                         // in its frame), for relative requests and the file policy
};

// One NPN_GetURL call waiting to be served.
struct HostRequest {
    NPP npp;               // the instance that asked
    std::string url;       // what it asked for
    bool hasTarget;        // it named a target frame
    std::string target;    // that frame
    bool fromUser = false; // the user's own (hostOpenUrl): it may name a local file
};

struct HostDownload;

// A stream to an instance that a download in the background feeds.
struct HostStream {
    NPP npp;                          // the instance it goes to
    std::string url;                  // its URL; the plug-in's record points at it
    bool document = false;            // it becomes the instance's document (a frame was named)
    NPStream stream{};                // the plug-in's record of it
    uint16_t stype = NP_NORMAL;       // how the plug-in takes it
    int32_t offset = 0;               // bytes handed to the plug-in so far
    std::string waiting;              // bytes the plug-in was not ready for yet
    HostDownload *download = nullptr; // the transfer, freed with the stream
    bool ended = false;               // the plug-in heard of its end
};

// The plug-in library's entry points.
struct HostEntryPoints {
    NP_GetEntryPointsFunc getEntryPoints; // fills the plug-in's table
    NP_InitializeFunc initialize;         // starts the plug-in with our table
    NP_ShutdownFunc shutdown;             // stops it
};

struct HostBrowser {
    std::function<void(const std::string &)> report;      // one line per event worth telling
    void *library = nullptr;                              // dlopen handle, null for linked code
    HostEntryPoints entry{};                              // the plug-in's entry points
    NPPluginFuncs plugin{};                               // the table the plug-in filled
    NPNetscapeFuncs funcs{};                              // our table for the plug-in
    bool started = false;                                 // NP_Initialize succeeded
    bool java = false;                                    // Java environments are handed out
    std::vector<std::unique_ptr<HostInstance>> instances; // live instances
    std::mutex requestsLock;                              // NPN_GetURL may come from any thread
    std::deque<HostRequest> requests;                     // waiting to be served
    std::vector<std::unique_ptr<HostStream>> streams;     // downloads going on
    std::string lastFailure; // the last request that could not be served, one line
    std::vector<std::string> tempFiles;                   // downloads to remove at the end
    uint64_t nowMs = 0;                                   // the browser's time, 20 ms a tick
    bool headless = true;                                 // windows stay off the screen
    QeWinDisplay *display = nullptr; // the windows, opened with the first instance
};

enum { HOST_TICK_MS = 20 };

// Starts the Java virtual machine (once per process) with classPath and turns
// Java on for this browser; 0, or -1 with *error set (Java stays off).
int hostStartJava(HostBrowser *b, const std::string &classPath, std::string *error);

// Loads the plug-in library at path and finds its entry points; 0, or -1 with
// *error set.
int hostLoadPlugin(HostBrowser *b, const char *path, std::string *error);
// Starts the plug-in whose entry points are in b->entry and makes b the browser
// serving its calls (one at a time); 0, or -1 with *error set.
int hostStartPlugin(HostBrowser *b, std::string *error);
// A new full-page or embedded instance with a window of that size; null, with
// *error set, when the plug-in refuses it.
HostInstance *hostNewInstance(HostBrowser *b, uint16_t mode, uint32_t width, uint32_t height,
                              std::string *error);
// Streams a fetched file to the instance as the data of url (which becomes the
// instance's base URL); 0, or -1 with *error set when the plug-in refuses it.
int hostStreamFile(HostBrowser *b, HostInstance *inst, const std::string &url,
                   const std::string &file, std::string *error);
// Opens url in the instance's window as the user asked for it (a world of the
// command line, which may be a local file): served at the next tick, its
// download going on in the background.
void hostOpenUrl(HostBrowser *b, HostInstance *inst, const std::string &url);
// 1 while a request of the instance waits to be served or a download for it
// goes on.
int hostLoading(HostBrowser *b, HostInstance *inst);
// One 20 ms tick: pumps the windows (due timers, queued messages, paints,
// the pictures shown on the screen; an instance whose window the user sized
// gets NPP_SetWindow with the new size and is painted at it), then serves the
// requests made so far (those made while serving wait for the next tick),
// then hands each stream the data that arrived, and its file at its end.
void hostTick(HostBrowser *b);
// Pumps the windows once more without advancing the time.
void hostPump(HostBrowser *b);
// Repaints the instance's window and writes its picture to path: a binary PPM
// when the name ends in ".ppm", else a 24-bit BMP; with screen, the picture of
// the screen around it (every visible top-level window: the plug-in's own
// windows, message boxes and dialogs too). 0, or -1 with *error set.
int hostSnapshot(HostBrowser *b, HostInstance *inst, const std::string &path, std::string *error,
                 bool screen = false);
// 1 once the user asked to close the instance's window on the screen.
int hostWindowClosed(HostInstance *inst);
// 1 when the instance's window is shown on a screen; else 0, with *why (when
// not null) saying why not when a screen was asked for (empty otherwise).
int hostOnScreen(HostBrowser *b, HostInstance *inst, std::string *why);
// The instance's load state as its plug-in keeps it: 0 before the first
// load, 1 no world (a load failed), 2 loaded, 3 loading, 4 inside the tick's
// world work. The host is built with the plug-in, so it reads the record the
// plug-in keeps behind the instance handle.
int hostLoadState(HostInstance *inst);
// 1 when the instance's last load built nothing of its world.
int hostLoadBuiltNothing(HostInstance *inst);
// The frames the instance's 3-D view drew so far.
uint32_t hostFramesDrawn(HostInstance *inst);
// Stops every download (their streams end as stopped by the user), destroys
// every instance, stops the plug-in, unloads it and removes the downloads.
// Safe to call more than once.
void hostStop(HostBrowser *b);
// Keeps a downloaded file for removal at the end.
void hostKeepTemporary(HostBrowser *b, const std::string &file);
