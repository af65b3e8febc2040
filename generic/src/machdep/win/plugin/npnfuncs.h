// npnfuncs.h: the plug-in's calls into the browser, through the browser's
// function table kept from start-up to shutdown.
//
// Without a kept table (before start-up, after shutdown) the calls fail
// quietly: no memory, an error code, no Java environment.
#pragma once

#include "npapi.h"

// Keeps the browser's table (null forgets it); the table stays the browser's.
void qeNPNSetBrowserFuncs(NPNetscapeFuncs *funcs);
// The kept table, or null.
NPNetscapeFuncs *qeNPNBrowserFuncs();

// The plug-in's interface version (0, 9) and the browser's from its table.
void NPN_Version(int *pluginMajor, int *pluginMinor, int *browserMajor, int *browserMinor);
// Asks the browser for url: into the named frame, or (target null) back to
// this instance as a stream. The browser's answer, NPERR_INVALID_FUNCTABLE_ERROR
// without a table.
NPError NPN_GetURL(NPP instance, const char *url, const char *target);
// The other calls of the browser's table, nothing of the system calls them:
// each passes its arguments to its slot and returns the browser's answer;
// without a table or slot, NPERR_INVALID_FUNCTABLE_ERROR, -1 bytes written,
// a null text or peer, or nothing.
NPError NPN_PostURL(NPP instance, const char *url, const char *target, uint32_t len, const char *buf,
                    NPBool file);
NPError NPN_RequestRead(NPStream *stream, NPByteRange *rangeList);
NPError NPN_NewStream(NPP instance, NPMIMEType type, const char *target, NPStream **stream);
int32_t NPN_Write(NPP instance, NPStream *stream, int32_t len, void *buffer);
NPError NPN_DestroyStream(NPP instance, NPStream *stream, NPReason reason);
void NPN_Status(NPP instance, const char *message);
const char *NPN_UserAgent(NPP instance);
void NPN_ReloadPlugins(NPBool reloadPages);
void *NPN_GetJavaPeer(NPP instance);
// Memory from the browser's allocator; null without a table.
void *NPN_MemAlloc(uint32_t size);
void NPN_MemFree(void *ptr);
// The calling thread's Java environment, null when the browser has none.
JRIEnv *NPN_GetJavaEnv();
