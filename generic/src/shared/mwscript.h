// mwscript.h: the Script node record, as the reader and the Java binding meet
// it: where the script code came from and the Java object running it. The
// entries of the Script's interface and their operations come with the Script
// node model.
#pragma once

#include "node.h"
#include "qelist.h"

struct QeMwScript {
    QeNode node;        // head: type 62, dialect 1
    char *url;          // URL text the code was loaded from, owned; null when none
    char *localFile;    // local file of the loaded code, set by the traversal
    int scriptType;     // script-language code (2 Java byte code)
    int mustEvaluate;   // the SFBool field
    int directOutput;   // the SFBool field
    slist *fields;      // QeMwScriptField entries
    slist *eventIns;    // QeMwScriptField entries
    slist *eventOuts;   // QeMwScriptField entries
    void *scriptObject; // the Java runtime's object, null until the script started
};
