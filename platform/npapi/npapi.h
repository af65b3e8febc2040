// npapi.h: the browser plug-in interface (table version 0.9) as this system and
// its host speak it: the handles, the window, stream and print records, the two
// function tables with their 16-bit size and version heads, and the codes.
//
// The layout is the natural one of this machine (64-bit pointers); a table's
// size field tells the other side how many of its slots exist, so both sides
// compare sizes against offsets in this layout, never against fixed numbers.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int16_t NPError;      // a result code, NPERR_*
typedef int16_t NPReason;     // why a stream ended, NPRES_*
typedef unsigned char NPBool; // 0 false, 1 true
typedef char *NPMIMEType;     // a MIME type such as "x-world/x-vrml"

// Result codes.
enum : NPError {
    NPERR_NO_ERROR = 0,
    NPERR_GENERIC_ERROR = 1,
    NPERR_INVALID_INSTANCE_ERROR = 2,
    NPERR_INVALID_FUNCTABLE_ERROR = 3,
    NPERR_MODULE_LOAD_FAILED_ERROR = 4,
    NPERR_OUT_OF_MEMORY_ERROR = 5,
    NPERR_INCOMPATIBLE_VERSION_ERROR = 8,
    NPERR_INVALID_PARAM = 9,
    NPERR_INVALID_URL = 10,
    NPERR_FILE_NOT_FOUND = 11,
};

// Why a stream ended.
enum : NPReason { NPRES_DONE = 0, NPRES_NETWORK_ERR = 1, NPRES_USER_BREAK = 2 };

// How the plug-in wants a stream delivered.
enum : uint16_t { NP_NORMAL = 1, NP_SEEK = 2, NP_ASFILE = 3, NP_ASFILEONLY = 4 };

// How an instance is shown.
enum : uint16_t { NP_EMBED = 1, NP_FULL = 2 };

// The interface version this system implements: major 0, minor 9.
enum : uint16_t { NP_VERSION_MAJOR = 0, NP_VERSION_MINOR = 9 };

struct JRIEnv; // the Java runtime's per-thread environment, opaque here

// One plug-in instance as the browser knows it.
struct NPP_t {
    void *pdata; // the plug-in's own record of the instance
    void *ndata; // the browser's own record of the instance
};
typedef NPP_t *NPP;

// The area of the page given to an instance.
struct NPWindow {
    void *window;    // the platform's window handle (our offscreen surface)
    int32_t x;       // left edge in the page
    int32_t y;       // top edge in the page
    uint32_t width;  // width in pixels
    uint32_t height; // height in pixels
};

// One download the browser hands to an instance.
struct NPStream {
    void *pdata;           // the plug-in's own record of the stream
    void *ndata;           // the browser's own record of the stream
    const char *url;       // the URL being delivered
    uint32_t end;          // its length in bytes, 0 when unknown
    uint32_t lastmodified; // its modification time, 0 when unknown
    void *notifyData;      // the value given with a notify request
    const char *headers;   // the answer's header lines, or null; a stream that
                           // ends in failure: our host's one line saying why
};

// Data an instance leaves behind for its successor on the same page.
struct NPSavedData {
    int32_t len; // length of buf
    void *buf;   // the data, from the browser's allocator
};

// A print of a full-page instance.
struct NPFullPrint {
    NPBool pluginPrinted; // set false to let the browser print the page itself
    NPBool printOne;      // the user asked for one copy without a dialog
    void *platformPrint;  // the platform's print record
};

// A print of an embedded instance.
struct NPEmbedPrint {
    NPWindow window;     // where on the printed page the embed goes
    void *platformPrint; // the printer's drawing context
};

struct NPPrint {
    uint16_t mode; // NP_FULL or NP_EMBED
    union {
        NPFullPrint fullPrint;   // for NP_FULL
        NPEmbedPrint embedPrint; // for NP_EMBED
    } print;
};

// A byte range of a seekable stream.
struct NPByteRange {
    int32_t offset;    // start, from the end when negative
    uint32_t length;   // bytes wanted
    NPByteRange *next; // further ranges
};

// The plug-in's functions, called by the browser.
typedef NPError (*NPP_NewProc)(NPMIMEType type, NPP instance, uint16_t mode, int16_t argc,
                               char *argn[], char *argv[], NPSavedData *saved);
typedef NPError (*NPP_DestroyProc)(NPP instance, NPSavedData **save);
typedef NPError (*NPP_SetWindowProc)(NPP instance, NPWindow *window);
typedef NPError (*NPP_NewStreamProc)(NPP instance, NPMIMEType type, NPStream *stream,
                                     NPBool seekable, uint16_t *stype);
typedef NPError (*NPP_DestroyStreamProc)(NPP instance, NPStream *stream, NPReason reason);
typedef void (*NPP_StreamAsFileProc)(NPP instance, NPStream *stream, const char *fname);
typedef int32_t (*NPP_WriteReadyProc)(NPP instance, NPStream *stream);
typedef int32_t (*NPP_WriteProc)(NPP instance, NPStream *stream, int32_t offset, int32_t len,
                                 void *buffer);
typedef void (*NPP_PrintProc)(NPP instance, NPPrint *platformPrint);
typedef int16_t (*NPP_HandleEventProc)(NPP instance, void *event);
typedef void (*NPP_URLNotifyProc)(NPP instance, const char *url, NPReason reason, void *notifyData);

// The table the plug-in fills for the browser.
struct NPPluginFuncs {
    uint16_t size;                       // bytes of this table the browser provides
    uint16_t version;                    // major << 8 | minor, set by the plug-in
    NPP_NewProc newp;                    // creates an instance
    NPP_DestroyProc destroy;             // destroys an instance
    NPP_SetWindowProc setwindow;         // gives an instance its window
    NPP_NewStreamProc newstream;         // announces a stream
    NPP_DestroyStreamProc destroystream; // ends a stream
    NPP_StreamAsFileProc asfile;         // delivers a stream as a local file
    NPP_WriteReadyProc writeready;       // how many bytes the plug-in takes now
    NPP_WriteProc write;                 // hands over stream data
    NPP_PrintProc print;                 // prints an instance
    NPP_HandleEventProc event;           // platform events (unused on this platform)
    NPP_URLNotifyProc urlnotify;         // end of a notify request
    void *javaClass;                     // the plug-in's Java peer class, a global reference
};

// The browser's functions, called by the plug-in.
typedef NPError (*NPN_GetURLProc)(NPP instance, const char *url, const char *target);
typedef NPError (*NPN_PostURLProc)(NPP instance, const char *url, const char *target, uint32_t len,
                                   const char *buf, NPBool file);
typedef NPError (*NPN_RequestReadProc)(NPStream *stream, NPByteRange *rangeList);
typedef NPError (*NPN_NewStreamProc)(NPP instance, NPMIMEType type, const char *target,
                                     NPStream **stream);
typedef int32_t (*NPN_WriteProc)(NPP instance, NPStream *stream, int32_t len, void *buffer);
typedef NPError (*NPN_DestroyStreamProc)(NPP instance, NPStream *stream, NPReason reason);
typedef void (*NPN_StatusProc)(NPP instance, const char *message);
typedef const char *(*NPN_UserAgentProc)(NPP instance);
typedef void *(*NPN_MemAllocProc)(uint32_t size);
typedef void (*NPN_MemFreeProc)(void *ptr);
typedef uint32_t (*NPN_MemFlushProc)(uint32_t size);
typedef void (*NPN_ReloadPluginsProc)(NPBool reloadPages);
typedef JRIEnv *(*NPN_GetJavaEnvProc)();
typedef void *(*NPN_GetJavaPeerProc)(NPP instance);
typedef NPError (*NPN_GetURLNotifyProc)(NPP instance, const char *url, const char *target,
                                        void *notifyData);
typedef NPError (*NPN_PostURLNotifyProc)(NPP instance, const char *url, const char *target,
                                         uint32_t len, const char *buf, NPBool file,
                                         void *notifyData);

// The table the browser fills for the plug-in.
struct NPNetscapeFuncs {
    uint16_t size;                       // bytes of this table the browser fills
    uint16_t version;                    // browser's major << 8 | minor
    NPN_GetURLProc geturl;               // fetches a URL into a target or to the instance
    NPN_PostURLProc posturl;             // posts data to a URL
    NPN_RequestReadProc requestread;     // reads ranges of a seekable stream
    NPN_NewStreamProc newstream;         // opens a stream from the plug-in
    NPN_WriteProc write;                 // writes to such a stream
    NPN_DestroyStreamProc destroystream; // ends such a stream
    NPN_StatusProc status;               // shows a status line
    NPN_UserAgentProc uagent;            // the browser's user-agent text
    NPN_MemAllocProc memalloc;           // the browser's allocator
    NPN_MemFreeProc memfree;             // frees what memalloc gave
    NPN_MemFlushProc memflush;           // asks the browser to free memory
    NPN_ReloadPluginsProc reloadplugins; // rescans the plug-in folder
    NPN_GetJavaEnvProc getJavaEnv;       // the calling thread's Java environment
    NPN_GetJavaPeerProc getJavaPeer;     // the Java peer of an instance
    NPN_GetURLNotifyProc geturlnotify;   // geturl with an end notification
    NPN_PostURLNotifyProc posturlnotify; // posturl with an end notification
};

// The entry points a plug-in library exports.
extern "C" {
typedef NPError (*NP_GetEntryPointsFunc)(NPPluginFuncs *pluginFuncs);
typedef NPError (*NP_InitializeFunc)(NPNetscapeFuncs *browserFuncs);
typedef NPError (*NP_ShutdownFunc)();
}

// A short name for a result code ("NPERR_GENERIC_ERROR"), "unknown error" for others.
const char *npErrorName(NPError err);
