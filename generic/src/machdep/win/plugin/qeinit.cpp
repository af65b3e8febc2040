// qeinit.cpp: the core's start-up and shutdown.
#include "qeinit.h"

#include "camera.h"
#include "coreseam.h"
#include "imageinit.h"
#include "kinload.h"
#include "message.h"
#include "msgtable.h"
#include "mwaucl.h"
#include "mwfont.h"
#include "mwintp.h"
#include "mwkinds.h"
#include "mwsund.h"
#include "objfield.h"
#include "pfontstyle.h"
#include "pfparse.h"
#include "pfstandin.h"
#include "pref.h"
#include "proxsensor.h"
#include "qedict.h"
#include "qeextractlha.h"
#include "qeflags.h"
#include "qehook.h"
#include "qescript.h"
#include "qethread.h"
#include "timesensor.h"
#include "touchsensor.h"
#include "vissensor.h"
#include "worldload.h"
#include "wwwanchor.h"

namespace {

// A hook must be a plain function; the bookmarks' saver is looked up when it runs.
void saveBookmarks() {
    qeCoreSeam().saveBookmark();
}

// The modules' links to each other, all harmless to make again.
void registerModules() {
    qeRegisterVerbosePreference();
    qeGFregisterAttrNodeFieldAccess();
    qeGFregisterInterpolatorFieldAccess();
    qeGFregisterAudioClipFieldAccess();
    qeGFregisterSoundFieldAccess();
    qeGFregisterTimeSensorFieldAccess();
    qeGFregisterTouchSensorFieldAccess();
    qeGFregisterProximitySensorFieldAccess();
    qeGFregisterVisibilitySensorFieldAccess();
    qeGFregisterObjectFieldAccess();
    qeInitCameraModule();
    qeRegisterObjectQueries();
    // The core keeps font codes; the words that name them are the reader's.
    qePFregisterFontKeywords();
    qeInitImageConverters();
    qeScriptRegisterGlue();
    qeRegisterWWWRecords();
    qePFregisterKinematics();
    // A worker reads a world file while no other loader runs.
    VpParseSeams parse = qePFgetParseSeams();
    parse.beginExclusive = qeThreadBeginReadExclusive;
    parse.endExclusive = qeThreadEndReadExclusive;
    qePFsetParseSeams(&parse);
    // The reader's node classes: the node modules and the classes that stand
    // in for the node types not built yet.
    qePFregisterStandInClasses();
    qeRegisterExtractLha();
}

} // namespace

int qeOpenViewer() {
    return qeCoreSeam().renderInitViewer() == 0 ? 0 : -1;
}

int qeInit() {
    qeInitHooks();
    registerModules();
    if (qeOpenViewer() != 0) {
        qeFatalError("qeInit() : fails to initialize viewer.");
        return -1;
    }
    qeCoreSeam().readBookmark();
    qeAddHook(saveBookmarks);
    if (qeInitWordDictionary() != 0) {
        qeFatalError("qeInit : fail to initialize the global word dictionary.");
        return -1;
    }
    // Without the file the numbered messages show without their texts; a
    // fatal report here would close an instance's window for a missing text
    // file, so the failure is an error line and start-up goes on.
    if (qeGFinitMessageTable() != 0 && qeGetFlagById(QE_FLAG_ERROR) == 1)
        qeLogMessage("qeInit : fail to initialize the bilingual message table.");
    return 0;
}

int qeTerm() {
    qeCallHooks();
    qeCoreSeam().deleteAllBookmarks();
    qeGFfreeMessageTable();
    qeTermWordDictionary();
    return 0;
}

void qeShowAboutMessage() {
    qeGFmessageBox(__LINE__, __FILE__, 1, 99);
}
