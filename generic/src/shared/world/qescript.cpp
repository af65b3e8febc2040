// qescript.cpp: the script state of a world, the script-language entry points
// and the loading of behaviour script files.
#include "qescript.h"

#include "message.h"
#include "objseam.h"
#include "qealloc.h"
#include "urlhash.h"
#include "world.h"

namespace {

enum { MIME_UNKNOWN = 14 }; // the cache's kind of a file not yet recognised

bool knownLanguage(int language) {
    return language >= 0 && language <= QE_SCRIPT_WORLD_LANGUAGE;
}

// What relative URLs of the world are resolved against: its own entry.
QeUrlHash *baseOf(QeWorld *world) {
    return world->ownUrlHash ? world->ownUrlHash : QE_URL_NO_BASE;
}

// The placeholder that stands for the former language's interpreter.
int tclPlaceholder;

} // namespace

int qeScriptInit(QeWorld *world, int language) {
    if (!world) return -1;
    if (!world->scriptStruct) {
        world->scriptStruct = qeNew<QeScriptStruct>();
        if (!world->scriptStruct) {
            qeLogWarning("qeScriptNewStruct: qeMalloc fail.");
            return -1;
        }
    }
    return knownLanguage(language) ? 0 : -1;
}

int qeScriptTerm(QeWorld *world, int language) {
    if (language == QE_SCRIPT_TCL) return 0;
    if (!world || !world->scriptStruct) return -1;
    QeScriptStruct *s = world->scriptStruct;
    // The Java binding still holds objects in the lists: they keep the state.
    if (qeIsEmptySlist(s->firstList) && qeIsEmptySlist(s->secondList) &&
        qeIsEmptySlist(s->thirdList)) {
        qeFree(s);
        world->scriptStruct = nullptr;
    }
    return 0;
}

int qeScriptEvalFile(QeWorld *, int language, const char *, const char **) {
    if (language != QE_SCRIPT_TCL) return -1;
    qeLogVerbose("This version no longer supports the TCL language.");
    return 0;
}

int qeScriptEvalStr(void *, int language, const char *, const char **) {
    return language == QE_SCRIPT_TCL ? 0 : -1;
}

int qeScriptCallHandler(QeWorld *, int language, int, const char *, QeObj *, QeObjEvent *,
                        const char *, const char *, const char **) {
    return language == QE_SCRIPT_TCL ? 0 : -1;
}

void *qeScriptGetInterp(QeWorld *, int language) {
    return language == QE_SCRIPT_TCL ? &tclPlaceholder : nullptr;
}

void *qeScriptGetJavaBrowser() {
    QeWorld *world = qeGetCurrentWorld();
    return world && world->scriptStruct ? world->scriptStruct->javaBrowser : nullptr;
}

int qeScriptUpdate() {
    return 0;
}

QeUrlHash *qeFindScriptFile(QeWorld *world, const char *url) {
    if (!world || !world->urlHash) return nullptr;
    if (!url) return qeFindUrlHashEntryOf(world->urlHash, "", baseOf(world));
    // Named as the cache names it first, then as the world resolves it: a
    // relative URL run before is found under its absolute form.
    if (QeUrlHash *e = qeFindUrlHashEntry(world->urlHash, url)) return e;
    return *url ? qeFindUrlHashEntryOf(world->urlHash, url, baseOf(world)) : nullptr;
}

QeUrlHash *qeLoadScriptFile(QeWorld *world, const char *url, int language) {
    if (!world || !world->urlHash) return nullptr;
    if (QeUrlHash *cached = qeFindScriptFile(world, url)) return cached;
    if (!url || !*url)
        return qeNewUrlHashEntry(world->urlHash, "", nullptr, MIME_UNKNOWN, QE_URL_NO_BASE);
    QeUrlHash *entry = qeNewUrlHashEntry(world->urlHash, url, nullptr, MIME_UNKNOWN, baseOf(world));
    if (!entry) return nullptr;
    const char *local = qeGetLocalFile(entry);
    if (!local) {
        qeLogWarning("Can not read script file. Maybe network is slow %s", entry->url);
        return entry;
    }
    if (qeScriptEvalFile(world, language, local, nullptr) == 0) return entry;
    qeReleaseUrlHashEntry(entry);
    qeLogWarning("Script file has error: %s", url);
    return nullptr;
}

void qeScriptRegisterGlue() {
    QeObjSeam seam = qeObjSeam();
    seam.loadScriptFile = qeLoadScriptFile;
    seam.findScriptFile = qeFindScriptFile;
    seam.scriptCallHandler = qeScriptCallHandler;
    qeSetObjSeam(&seam);
}
