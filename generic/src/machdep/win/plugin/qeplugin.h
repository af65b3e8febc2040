// qeplugin.h: the instance layer between the plug-in functions and the browser
// frame: program-wide start-up and shutdown, creating and destroying
// instances, attaching them to the browser's window, receiving downloaded
// files, opening URLs and local files, and downloading the files a world names
// through the browser for the URL cache (localfile.h), which prepares them.
//
// Every name that comes from the browser or a world is copied into the
// instance record with a bound; one that does not fit is refused with a log
// line, never cut short or written past its field.
#pragma once

#include <cstddef>
#include <string>

struct NPStream;
struct NPWindow;
struct QeInstance;

// Program-wide start-up: the front end's instance services, an empty URL queue,
// the numbered messages, qePluginFetchUrl as the URL cache's fetcher, the
// frame's start-up. 0, or -1 when the frame's start-up failed.
int qePluginGlobalInit();
// Program-wide shutdown: removes the fetcher, forgets every URL request, frees
// the numbered messages and stops the frame.
void qePluginGlobalTerm();

// The current instance's frame window and its 3-D view's size (0, 0
// without one), for the core's front end.
void *qePluginFrameHwnd();
void qePluginViewSize(int *width, int *height);
// A fatal error ends the current instance's frame: a notice (0x406), then
// WM_CLOSE, both posted.
void qePluginPostCloseFrame();

// Sets up a zeroed record for the browser: 0, or -1 for null or a failed set-up.
int qePluginInitInstance(QeInstance *inst);
// Ends and joins the instance's threads, drops its requests, closes its frame
// and tears it down, forgetting its result texts (insttext.h): 0, the record
// may be freed; -1 when a thread of it still runs (or for null): the record
// must be kept.
int qePluginDestroyInstance(QeInstance *inst);
// Builds the frame in the instance's window (inst->window) on the first call and
// follows later moves and resizes; 0, or -1 for a window without a handle or a
// frame that could not be built.
int qePluginSetWindow(QeInstance *inst, NPWindow *window);

// The browser delivered url as the local file fname (escaped; null when it has
// no file): the file goes to the worker thread waiting for url, or else becomes
// the instance's world. 0, -1 when nothing could be done with it, or -2 for a
// world file that holds no world to read (a gzip file cut short): its
// download's end and why are told in the window.
int qeStreamAsFile(QeInstance *inst, const char *url, const char *fname);
// The browser opened a stream for the instance. One that no fetch waits for
// brings a world: its download shows as the instance's load (loading state,
// "Loading" and STOP), and a world still coming is stopped for it.
void qePluginStreamOpened(QeInstance *inst, NPStream *stream);
// The browser delivered the stream's file: as qeStreamAsFile, 0 or -1.
int qePluginStreamAsFile(QeInstance *inst, NPStream *stream, const char *fname);
// The browser continues the stream of url.
void qePluginStreamStarted(QeInstance *inst, const char *url);
// The browser ended the stream (reason NPRES_*; the stream's headers carry the
// browser's own words for a failure, or are null): a request for its URL that
// got no file by now has failed, and its waiting thread hears so; a world
// whose file never reached the loader leaves the instance as it was, and one
// asked to be opened that did not come is told in the message line.
void qePluginStreamEnded(QeInstance *inst, NPStream *stream, int reason);
// The user stopped the instance's load: the browser is asked to end every
// stream of the instance (NPN_DestroyStream), which stops their downloads.
void qePluginStopStreams(QeInstance *inst);

// Opens url in a browser frame; params "TARGET = name" names the frame. 0, -1
// when the URL can't be resolved or queued, -5 without an instance or memory.
int qePluginLoadURL(const char *url, const char *params);
// Opens url (cut at its "#") in the current browser frame; 0 or -1.
int qePluginOpenURL(const char *url);
// Opens a local file (relative to the current folder) in the browser; 0 or -1.
int qePluginOpenLocalFile(const char *path);
// The URL cache's fetcher (QeUrlFetcher): asks the browser for absUrl on
// behalf of the current instance and makes the calling worker thread wait for
// the delivered file, whose local path goes to *localFile as delivered: the
// cache prepares it. 0, or -1 (localFile empty) without an instance, when the
// request can't be queued, when the browser delivers no file, or (told in the
// log, nothing asked) when the calling thread holds the render lock, which the
// browser thread needs to deliver.
int qePluginFetchUrl(const char *absUrl, std::string *localFile);

// Decodes a browser file name into out (size bytes): each "%" followed by two
// hex digits becomes that byte ("|" then ":"), except "%00"; anything else is
// copied. Null gives "". 0, or -1 (out empty) when it does not fit.
int qeUnescapeFileName(const char *in, char *out, size_t size);
// 1 when the instance is embedded in a page, else 0.
int qeIsEmbedded(const QeInstance *inst);
