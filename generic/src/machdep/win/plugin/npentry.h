// npentry.h: the plug-in as the browser sees it: the three exported entry
// points and the plug-in functions the browser calls through the table that
// NP_GetEntryPoints fills.
//
// Each plug-in function checks the browser's instance handle first and answers
// with the interface's codes; the work is the instance layer's (qeplugin.h).
#pragma once

#include "npapi.h"

#define QE_EXPORT extern "C" __attribute__((visibility("default")))

// The least table sizes this plug-in works with: its own table through the
// javaClass slot, the browser's through the geturlnotify and posturlnotify slots.
constexpr uint16_t QE_PLUGIN_FUNCS_MIN_SIZE = offsetof(NPPluginFuncs, javaClass) + sizeof(void *);
constexpr uint16_t QE_BROWSER_FUNCS_MIN_SIZE =
    offsetof(NPNetscapeFuncs, posturlnotify) + sizeof(void *);

QE_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs *pluginFuncs);
QE_EXPORT NPError NP_Initialize(NPNetscapeFuncs *browserFuncs);
QE_EXPORT NPError NP_Shutdown();

NPError NPP_Initialize();
void NPP_Shutdown();
void *NPP_GetJavaClass();
NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char *argn[],
                char *argv[], NPSavedData *saved);
NPError NPP_Destroy(NPP instance, NPSavedData **save);
NPError NPP_SetWindow(NPP instance, NPWindow *window);
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream *stream, NPBool seekable,
                      uint16_t *stype);
NPError NPP_DestroyStream(NPP instance, NPStream *stream, NPReason reason);
void NPP_StreamAsFile(NPP instance, NPStream *stream, const char *fname);
int32_t NPP_WriteReady(NPP instance, NPStream *stream);
int32_t NPP_Write(NPP instance, NPStream *stream, int32_t offset, int32_t len, void *buffer);
void NPP_Print(NPP instance, NPPrint *platformPrint);

// Where the plug-in's Java peer class comes from: registerClasses(env) registers
// the plug-in's Java classes and returns the peer class as a global reference
// (null: none). Null restores the Java binding's qeJFregisterClasses. Without
// a Java environment from the browser there is no class.
void qeSetJavaClassSource(void *(*registerClasses)(JRIEnv *env));
