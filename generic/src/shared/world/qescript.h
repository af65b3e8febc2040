// qescript.h: the script state of a world and the script-language entry points
// through which event handlers and behaviour script files reach a language.
//
// Only the Java binding runs scripts; it keeps its objects in the world's
// script state, which this module creates, frees and reads the browser object
// of. The former Tcl language (code 1) is answered by entries that run
// nothing, so that worlds naming it still load.
#pragma once

#include "qelist.h"

#include <cstdint>

struct QeObj;
struct QeObjEvent;
struct QeUrlHash;
struct QeWorld;

// Script language codes; event handler script types 0-2 are these codes.
enum : int {
    QE_SCRIPT_TCL = 1,            // the former Tcl language: nothing runs
    QE_SCRIPT_WORLD_LANGUAGE = 2, // the language a world's initialisation asks for
};

// The script state of a world, zeroed on creation. The Java binding fills and
// empties the lists and the browser object.
struct QeScriptStruct {
    slist *firstList;  // the Java binding's
    int32_t word;      // the Java binding's
    slist *secondList; // the Java binding's
    void *javaBrowser; // the world's Java vrml.Browser object, or null
    slist *thirdList;  // the Java binding's
};

// Creates the world's script state when it has none ("qeScriptNewStruct:
// qeMalloc fail." and -1 when memory runs out). -1 for a null world or a
// language other than 0, 1 or 2 (the state is made all the same), else 0.
int qeScriptInit(QeWorld *world, int language);
// Language 1: 0, nothing done. A world without script state: -1. Frees the
// state and clears the world's link when its three lists are empty; else the
// state stays. 0.
int qeScriptTerm(QeWorld *world, int language);
// Language 1 logs "This version no longer supports the TCL language." as a
// verbose line and gives 0; any other language -1 (no file is run).
int qeScriptEvalFile(QeWorld *world, int language, const char *file, const char **result);
// 0 for language 1 (nothing runs), -1 for any other.
int qeScriptEvalStr(void *interp, int language, const char *text, const char **result);
int qeScriptCallHandler(QeWorld *world, int language, int kind, const char *function, QeObj *obj,
                        QeObjEvent *event, const char *text, const char *userData,
                        const char **result);
// A process-wide placeholder handle for language 1; null for the others.
void *qeScriptGetInterp(QeWorld *world, int language);
// The Java browser object of the current world's script state; null without
// a current world or script state.
void *qeScriptGetJavaBrowser();
// Does nothing. 0.
int qeScriptUpdate();

// ---- behaviour script files ----

// The cache entry of a script file. A file already in the world's URL cache is
// returned as it is, without being run again. A null URL names the world's own
// file. A new non-empty URL is fetched and run in the language: no local file
// logs "Can not read script file. Maybe network is slow %s" and still gives
// the entry; a failed run logs "Script file has error: %s" and gives null. A
// new empty URL gets an entry with empty URL and no local file, kind 14. Null
// for a null world or a world without cache.
QeUrlHash *qeLoadScriptFile(QeWorld *world, const char *url, int language);
// The cache entry qeLoadScriptFile would return at once, or null.
QeUrlHash *qeFindScriptFile(QeWorld *world, const char *url);

// Puts qeLoadScriptFile, qeFindScriptFile and qeScriptCallHandler behind the
// object services (objseam.h), keeping every other service registered.
void qeScriptRegisterGlue();
