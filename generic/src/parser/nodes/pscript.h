// pscript.h: the Script node module, in both dialects.
//
// VRML 2.0: a Script names its code by url and declares its own fields,
// eventIns and eventOuts. Its traverse chooses the first url that names a Java
// class file that can be fetched, makes the world's Script record with every
// declaration (those given through IS inside a PROTO body too, with the
// instance's values), converting texts from UTF-8 to Shift-JIS, and hands it
// to the world; the script's Java object is asked for once the file is read.
// A USE names the one record that routes reach and makes no second one.
//
// VRML 1.0: a Script is an element of the traversal state, and the next node
// that makes an object evaluates its procedure in its script language.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"

#include <cstdint>

// Element kind of a VRML 1.0 Script.
enum : int { qePEelementScript = 17 };

struct VpScript {
    char *procedure;         // VRML 1.0 script text, owned; null
    char *scriptType;        // VRML 1.0 script-type keyword, owned; null
    QeMFString url;          // the code's urls, in preference order; empty
    uint32_t directOutput;   // SFBool; 0
    uint32_t mustEvaluate;   // SFBool; 0
    VpMFEvent eventIns;      // eventIn declarations, file order
    VpMFEvent eventOuts;     // eventOut declarations
    VpMFField fields;        // field declarations with their values
    VpMFField exposedFields; // exposedField declarations with their values
    VpMFIS isEventIns;       // IS statements of eventIns (copies of isList entries)
    VpMFIS isEventOuts;      // IS statements of eventOuts
    VpMFIS isFields;         // IS statements of fields
    VpMFIS isExposedFields;  // IS statements of exposedFields
    VpMFIS isList;           // every IS statement, in file order
};

extern const VpNodeClass qePFnodeClassScript;

// The VRML 1.0 step of a node whose object was just made: every pending
// Script of the current scope, newest first, is evaluated in its script
// language and consumed. A Script that cannot be evaluated (no
// record, no procedure, a script type or language that fails) is reported
// once and consumed too, so that it neither repeats on every later object
// nor holds back the Scripts after it; an evaluation failure ends the step
// with its status. -1 without world or object.
int qePFsetQeScript(VpNodeList *node);

// PROTO instance builds delete the records a body makes besides its
// representative through a seam of the reader; a Script among them leaves
// its name and goes, any other record as before. May be called again.
void qePFregisterScriptProtoSeam();
