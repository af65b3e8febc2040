// jfscript.cpp: starting Java Script nodes, delivering their events and
// shutting them down.
#include "jfscript.h"

#include "frontend.h"
#include "instance.h"
#include "jfnative.h"
#include "jfseam.h"
#include "message.h"
#include "mwscript.h"
#include "pref.h"
#include "qealloc.h"
#include "qejf.h"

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
    QeJFLocalFrame frame(env);
    const int32_t node = qeJFnodeHandle(&script->node);
    jref loader = qeJFnewObject3(env, kLoaderClass, nullptr, kLoaderSig,
                                 reinterpret_cast<JRIWord>(newString(env, "")), verbose(), node);
    if (!loader) return refuse("Internal error. Can't instantiate QeClassLoader.", url);
    qeJFsaveObjToPool(loader);
    char name[1024];
    qeJFclassNameOfUrl(url, name, sizeof name);
    jref className = newString(env, name);
    qeJFsaveObjToPool(className);
    auto object = reinterpret_cast<jref>(
        qeJFcallMethod1(env, loader, "instantiate", "(Ljava/lang/String;)Ljava/lang/Object;",
                        reinterpret_cast<JRIWord>(className)));
    if (!object) return refuse("Can't instantiate vrml.node.Script object from %s", url);
    qeJFsaveObjToPool(object);
    auto *record = qeNew<QeScriptInstance>();
    if (!record) return nullptr;
    record->object = jriCall<JRI_NewGlobalRef>(env, object);
    record->addEvQueue = qeJFgetMethodID(env, object, "__add_evqueue", "(Ljava/lang/String;ID)V");
    record->doEvProc = qeJFgetMethodID(env, object, "__do_ev_proc", "()V");
    // Set before the script runs: nodes it makes from VRML end with a pass
    // that starts every Script still without one, this one included.
    script->scriptObject = record;
    qeJFcallMethod3(env, object, "initBaseNode", "(ILvrml/Browser;Ljava/lang/String;)V", node, 0,
                    reinterpret_cast<JRIWord>(newString(env, "Script")));
    qeJFcallMethod0(env, object, "initialize", "()V");
    clearPending(env);
    return record;
}

int qeJFqueueEvent(QeMwScript *script, const char *eventName, QeMwScriptField *eventIn,
                   double timeStamp) {
    QeScriptInstance *record = recordOf(script);
    if (!record) return -1;
    JRIEnv *env = qeJFgetEnv();
    if (!record->object || !record->addEvQueue || !env) return 0;
    QeJFLocalFrame frame(env);
    jriCall<JRI_CallMethod>(env, record->object, record->addEvQueue,
                            newString(env, eventName ? eventName : ""),
                            static_cast<JRIWord>(qeJFfieldHandle(eventIn, script)),
                            jriWordOfDouble(timeStamp));
    clearPending(env);
    return 0;
}

int qeJFprocessEvents(QeMwScript *script, double timeStamp) {
    QeScriptInstance *record = recordOf(script);
    if (!record) return -1;
    if (!record->object) {
        qeLogWarning("qeJFinvokeMethod: no script instance");
        return -1;
    }
    if (JRIEnv *env = qeJFgetEnv(); env && record->doEvProc) {
        QeJFLocalFrame frame(env);
        jriCall<JRI_CallMethod>(env, record->object, record->doEvProc);
        clearPending(env);
    }
    record->timeStamp = timeStamp;
    return 0;
}

int qeJFinvokeScriptMethod(QeMwScript *script, const char *eventName, QeMwScriptField *eventIn,
                     double *timeStamp) {
    QeScriptInstance *record = recordOf(script);
    if (!record) return -1;
    if (!record->object) {
        qeLogWarning("qeJFinvokeMethod: no script instans");
        return -1;
    }
    JRIEnv *env = qeJFgetEnv();
    if (!env || !record->addEvQueue || !record->doEvProc) return -1;
    QeJFLocalFrame frame(env);
    jriCall<JRI_CallMethod>(env, record->object, record->addEvQueue,
                            newString(env, eventName ? eventName : ""),
                            static_cast<JRIWord>(qeJFfieldHandle(eventIn, script)),
                            jriWordOfDouble(timeStamp ? *timeStamp : 0.0));
    clearPending(env);
    jriCall<JRI_CallMethod>(env, record->object, record->doEvProc);
    clearPending(env);
    return 0;
}

int qeJFshutdownScriptObject(QeMwScript *script) {
    QeScriptInstance *record = recordOf(script);
    if (!record || !record->object) return 0;
    if (JRIEnv *env = qeJFgetEnv()) {
        QeJFLocalFrame frame(env);
        qeJFcallMethod0(env, record->object, "shutdown", "()V");
        clearPending(env);
    }
    qeJFdeleteScriptInstance(record);
    script->scriptObject = nullptr;
    return 0;
}

void qeJFdeleteScriptInstance(QeScriptInstance *record) {
    if (!record) return;
    JRIEnv *env = qeJFgetEnv();
    if (env && record->object) jriCall<JRI_DeleteGlobalRef>(env, record->object);
    qeFree(record);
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
}
