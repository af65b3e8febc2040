// jfscript.cpp: starting Java Script nodes, delivering their events and
// shutting them down.
#include "jfscript.h"

#include "frontend.h"
#include "instance.h"
#include "jfguard.h"
#include "jfnative.h"
#include "jfseam.h"
#include "message.h"
#include "mwscript.h"
#include "pref.h"
#include "qealloc.h"
#include "qejf.h"
#include "urlhash.h"

#include <cstring>
#include <string>

namespace {

const char *kLoaderClass = "dazu/diri/QeClassLoader";
const char *kLoaderSig = "(Ljava/lang/String;ZI)";

QeScriptInstance *recordOf(QeMwScript *script) {
    return script ? static_cast<QeScriptInstance *>(script->scriptObject) : nullptr;
}

jref newString(JRIEnv *env, const char *text) {
    return qeJFnewString(env, text, static_cast<int>(std::strlen(text)));
}

// A pending exception of a script's code is its own business: it is shown on
// the console and goes no further.
void clearPending(JRIEnv *env) {
    if (!jriCall<JRI_ExceptionOccurred>(env)) return;
    jriCall<JRI_ExceptionDescribe>(env);
    jriCall<JRI_ExceptionClear>(env);
}

int verbose() {
    int32_t on = 0;
    qeGetPreference(QE_PREF_VERBOSE, &on);
    return on != 0;
}

QeScriptInstance *refuse(const char *detail, const char *url) {
    qeLogWarning("Error in qeJFinstantiateClass:");
    qeLogVerbose(detail, url);
    return nullptr;
}

// The URL of the file holding the script's node (the world whose classes the
// script's are), else the script's own; null when neither is known.
const char *worldUrlOf(const QeMwScript *script) {
    QeUrlHash *entry = script->urlEntry;
    QeUrlHash *holder = entry ? qeGetParentOfUrlHash(entry) : nullptr;
    if (holder && holder != QE_URL_NO_BASE) entry = holder;
    return entry ? qeGetAbsUrlOfUrlHash(entry) : nullptr;
}

// The record's script runs no more: the threads its classes started end.
// Those that outlive the wait (blocked where no stop reaches) are told.
void endThreads(JRIEnv *env, QeScriptInstance *record, const char *url) {
    if (!env || !record->loader) return;
    const auto left = static_cast<int>(qeJFcallMethod0(env, record->loader, "endThreads", "()I"));
    if (left > 0)
        qeLogMessage("Script %s: %d of its threads did not end.", url ? url : "(no url)", left);
    jriCall<JRI_DeleteGlobalRef>(env, record->loader);
    record->loader = nullptr;
}

// Lets go of a stopped script's Java objects: the instance's peer drops them
// (and its loader's) from its pool, and the record its reference. The
// threads of its classes end.
void disable(JRIEnv *env, QeScriptInstance *record, const char *url) {
    record->disabled = 1;
    endThreads(env, record, url);
    if (!record->object) return;
    if (QeInstance *inst = qeGetCurrentInstance(); inst && inst->javaPeer)
        qeJFcallMethod1(env, static_cast<jref>(inst->javaPeer), "forget", "(Ljava/lang/Object;)V",
                        reinterpret_cast<JRIWord>(record->object));
    jriCall<JRI_DeleteGlobalRef>(env, record->object);
    record->object = nullptr;
}

// Ends a watched call of the script's code at url: what the code left
// pending is cleared (shown on the console, unless the call was stopped), a
// refusal of the confinement is told, and a call stopped or ended by the
// memory running out is told too. False when the script must run no more.
bool settle(JRIEnv *env, QeJFScriptCall &call, const char *url) {
    jref thrown = jriCall<JRI_ExceptionOccurred>(env);
    if (thrown) jriCall<JRI_ExceptionClear>(env);
    const int overrun = call.end();
    const int kind = qeJFthrownKind(env, thrown);
    const QeJFScriptBounds bounds = qeJFscriptBounds();
    if (overrun == QE_JF_PAST_TIME) {
        qeLogMessage("Script %s was stopped: it ran longer than %llu ms. It runs no more.", url,
                     static_cast<unsigned long long>(bounds.timeMs));
    } else if (overrun == QE_JF_STOPPED) {
        qeLogMessage("Script %s was stopped after %llu ms. It runs no more.", url,
                     static_cast<unsigned long long>(call.ranMs()));
    } else if (overrun == QE_JF_PAST_MEMORY) {
        qeLogMessage("Script %s was stopped: it took more than %llu MB. It runs no more.", url,
                     static_cast<unsigned long long>(bounds.memoryBytes >> 20));
    } else if (kind == QE_JF_THROWN_NO_MEMORY) {
        qeLogMessage("Script %s was stopped: the memory of Java ran out. It runs no more.", url);
    }
    if (overrun != QE_JF_WITHIN_BOUNDS || kind == QE_JF_THROWN_NO_MEMORY) return false;
    if (!thrown) return true;
    qeJFcallMethod0(env, thrown, "printStackTrace", "()V");
    if (kind == QE_JF_THROWN_REFUSAL) {
        auto message = reinterpret_cast<jref>(
            qeJFcallMethod0(env, thrown, "getMessage", "()Ljava/lang/String;"));
        char *text = message ? qeJFgetStringCopy(env, message) : nullptr;
        qeLogMessage("Script %s was refused: %s", url, text ? text : "(no reason)");
        qeFree(text);
    }
    return true;
}

// Calls method of the script's object under the watch, with no arguments or
// the three words given; false when the script was disabled for it.
bool runScript(JRIEnv *env, QeScriptInstance *record, const char *url, JRIMethodID method,
               const JRIWord *arguments = nullptr) {
    if (method <= 0) return true;
    QeJFScriptCall call(env, record->loader);
    if (arguments)
        jriCall<JRI_CallMethod>(env, record->object, method, arguments[0], arguments[1],
                                arguments[2]);
    else
        jriCall<JRI_CallMethod>(env, record->object, method);
    if (settle(env, call, url)) return true;
    disable(env, record, url);
    return false;
}

// 1 when the load of the calling thread's instance is being stopped (STOP,
// or the instance going): no script starts then.
bool loadStopped() {
    const QeInstance *inst = qeGetCurrentInstance();
    return inst && inst->stopLoading;
}

// "__add_evqueue" (the scripting interface's own code, which makes the event).
void queue(JRIEnv *env, QeMwScript *script, QeScriptInstance *record, const char *eventName,
           QeMwScriptField *eventIn, double timeStamp) {
    jriCall<JRI_CallMethod>(
        env, record->object, record->addEvQueue, newString(env, eventName ? eventName : ""),
        static_cast<JRIWord>(qeJFfieldHandle(eventIn, script)), jriWordOfDouble(timeStamp));
    clearPending(env);
}

// The seam's form of the three entries.
void *instantiate(const char *url, QeMwScript *script) {
    return qeJFinstantiateScriptClass(url, script);
}
int invoke(QeMwScript *script, const char *name, void *eventIn, double *time) {
    return qeJFinvokeScriptMethod(script, name, static_cast<QeMwScriptField *>(eventIn), time);
}

} // namespace

char *qeJFclassNameOfUrl(const char *url, char *out, int size) {
    if (size <= 0) return out;
    std::string name = url ? url : "";
    size_t start = 0;
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == '/') {
            start = i + 1;
            break;
        }
        if (name[i] == '.' && i > 0) name.resize(i);
    }
    std::string cut = start < name.size() ? name.substr(start) : std::string();
    std::strncpy(out, cut.c_str(), static_cast<size_t>(size) - 1);
    out[size - 1] = '\0';
    return out;
}

QeScriptInstance *qeJFinstantiateScriptClass(const char *url, QeMwScript *script) {
    if (!script) return nullptr;
    script->scriptObject = nullptr;
    if (!url || !*url) return nullptr;
    JRIEnv *env = qeJFgetEnv();
    if (!env) return nullptr;
    if (!qeJFsandboxHolds())
        return refuse("This Java runtime cannot confine a world's classes: %s is not run.", url);
    if (loadStopped()) {
        // Marked, so that a later read of the same world does not start it.
        auto *record = qeNew<QeScriptInstance>();
        if (record) record->disabled = 1;
        script->scriptObject = record;
        qeLogMessage("Script %s was not started: the load was stopped.", url);
        return record;
    }
    QeJFLocalFrame frame(env);
    const int32_t node = qeJFnodeHandle(&script->node);
    jref loader = qeJFnewObject3(env, kLoaderClass, nullptr, kLoaderSig,
                                 reinterpret_cast<JRIWord>(newString(env, "")), verbose(), node);
    if (!loader) return refuse("Internal error. Can't instantiate QeClassLoader.", url);
    qeJFsaveObjToPool(loader);
    if (const char *world = worldUrlOf(script))
        qeJFcallMethod1(env, loader, "setWorld", "(Ljava/lang/String;)V",
                        reinterpret_cast<JRIWord>(newString(env, world)));
    char name[1024];
    qeJFclassNameOfUrl(url, name, sizeof name);
    jref className = newString(env, name);
    qeJFsaveObjToPool(className);
    auto *record = qeNew<QeScriptInstance>();
    if (!record) return nullptr;
    record->loader = jriCall<JRI_NewGlobalRef>(env, loader);
    // Making the object runs the class's own code (its static part and its
    // constructor): watched like any call of it.
    QeJFScriptCall making(env, loader);
    auto object = reinterpret_cast<jref>(
        qeJFcallMethod1(env, loader, "instantiate", "(Ljava/lang/String;)Ljava/lang/Object;",
                        reinterpret_cast<JRIWord>(className)));
    if (!settle(env, making, url)) {
        // A disabled record: the node is not started again.
        disable(env, record, url);
        script->scriptObject = record;
        return record;
    }
    if (!object) {
        // Its class's static part may have started threads all the same.
        endThreads(env, record, url);
        qeFree(record);
        return refuse("Can't instantiate vrml.node.Script object from %s", url);
    }
    qeJFsaveObjToPool(object);
    record->object = jriCall<JRI_NewGlobalRef>(env, object);
    record->addEvQueue = qeJFgetMethodID(env, object, "__add_evqueue", "(Ljava/lang/String;ID)V");
    record->doEvProc = qeJFgetMethodID(env, object, "__do_ev_proc", "()V");
    // Set before the script runs: nodes it makes from VRML end with a pass
    // that starts every Script still without one, this one included.
    script->scriptObject = record;
    const JRIWord base[] = {node, 0, reinterpret_cast<JRIWord>(newString(env, "Script"))};
    if (runScript(
            env, record, url,
            qeJFgetMethodID(env, object, "initBaseNode", "(ILvrml/Browser;Ljava/lang/String;)V"),
            base))
        runScript(env, record, url, qeJFgetMethodID(env, object, "initialize", "()V"));
    return record;
}

int qeJFqueueEvent(QeMwScript *script, const char *eventName, QeMwScriptField *eventIn,
                   double timeStamp) {
    QeScriptInstance *record = recordOf(script);
    if (!record || record->disabled) return -1;
    JRIEnv *env = qeJFgetEnv();
    if (!record->object || !record->addEvQueue || !env) return 0;
    QeJFLocalFrame frame(env);
    queue(env, script, record, eventName, eventIn, timeStamp);
    return 0;
}

int qeJFprocessEvents(QeMwScript *script, double timeStamp) {
    QeScriptInstance *record = recordOf(script);
    if (!record || record->disabled) return -1;
    if (!record->object) {
        qeLogWarning("qeJFinvokeMethod: no script instance");
        return -1;
    }
    if (JRIEnv *env = qeJFgetEnv(); env && record->doEvProc) {
        QeJFLocalFrame frame(env);
        runScript(env, record, script->url, record->doEvProc);
    }
    record->timeStamp = timeStamp;
    return 0;
}

int qeJFinvokeScriptMethod(QeMwScript *script, const char *eventName, QeMwScriptField *eventIn,
                     double *timeStamp) {
    QeScriptInstance *record = recordOf(script);
    if (!record || record->disabled) return -1;
    if (!record->object) {
        qeLogWarning("qeJFinvokeMethod: no script instans");
        return -1;
    }
    JRIEnv *env = qeJFgetEnv();
    if (!env || !record->addEvQueue || !record->doEvProc) return -1;
    QeJFLocalFrame frame(env);
    queue(env, script, record, eventName, eventIn, timeStamp ? *timeStamp : 0.0);
    runScript(env, record, script->url, record->doEvProc);
    return 0;
}

int qeJFshutdownScriptObject(QeMwScript *script) {
    QeScriptInstance *record = recordOf(script);
    if (!record || (!record->object && !record->disabled)) return 0;
    if (JRIEnv *env = qeJFgetEnv(); env && record->object) {
        QeJFLocalFrame frame(env);
        runScript(env, record, script->url,
                  qeJFgetMethodID(env, record->object, "shutdown", "()V"));
        endThreads(env, record, script->url);
    }
    qeJFdeleteScriptInstance(record);
    script->scriptObject = nullptr;
    return 0;
}

void qeJFdeleteScriptInstance(QeScriptInstance *record) {
    if (!record) return;
    JRIEnv *env = qeJFgetEnv();
    if (env) {
        QeJFLocalFrame frame(env);
        endThreads(env, record, nullptr);
    }
    if (env && record->object) jriCall<JRI_DeleteGlobalRef>(env, record->object);
    qeFree(record);
}

int qeJFscriptThreadCount(QeMwScript *script) {
    QeScriptInstance *record = recordOf(script);
    JRIEnv *env = qeJFgetEnv();
    if (!record || !record->loader || !env) return 0;
    QeJFLocalFrame frame(env);
    return static_cast<int>(qeJFcallMethod0(env, record->loader, "threadCount", "()I"));
}

jref qeJFgetScriptObject(QeMwScript *script) {
    QeScriptInstance *record = recordOf(script);
    return record ? record->object : nullptr;
}

void qeJFsaveObjToPool(jref object) {
    QeInstance *inst = qeGetCurrentInstance();
    JRIEnv *env = qeJFgetEnv();
    if (!inst || !inst->javaPeer || !env || !object) return;
    qeJFcallMethod1(env, static_cast<jref>(inst->javaPeer), "saveObjToPool",
                    "(Ljava/lang/Object;)V", reinterpret_cast<JRIWord>(object));
}

void qeJFshowJavaConsole() {}
void qeJFhideJavaConsole() {}

void qeJFregisterScriptBinding() {
    const QeJavaBinding binding = {instantiate, invoke, qeJFshutdownScriptObject};
    qeJFsetBinding(&binding);
}

void qeJFunregisterScriptBinding() {
    qeJFsetBinding(nullptr);
    qeJFstopScriptWatch();
}
