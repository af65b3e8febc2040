// jfclasses.cpp: the glue of the three classes, driven by tables of their
// members and natives.
#include "jfclasses.h"

#include "jfbrowser.h"
#include "jfdiri.h"
#include "jfguard.h"
#include "jfnative.h"
#include "jfshape.h"
#include "jfthread.h"
#include "message.h"
#include "qejf.h"

#include <iterator>
#include <mutex>
#include <span>
#include <vector>

namespace {

// One method the binding uses.
struct MethodRow {
    const char *name; // its name
    const char *sig;  // its signature
    JRIMethodID *id;  // where its identifier is kept
};

// One field the binding uses.
struct FieldRow {
    const char *name; // its name
    const char *sig;  // its type
    JRIFieldID *id;   // where its identifier is kept
};

// What use_ keeps of one class.
struct ClassGlue {
    const char *name; // "dazu/diri/Npqetz"
    jref clazz;       // global reference once found, else null
};

// A family of natives of one class: its table and the table's length.
typedef const JRINativeMethod *(*NativeFamily)(int *count);

std::mutex glueLock; // the browser thread and creators of threads use the glue at once

QeJFNpqetzIds peerIds;
QeJFNpqetzThreadIds threadIds;

ClassGlue peerGlue = {"dazu/diri/Npqetz", nullptr};
ClassGlue threadGlue = {"dazu/diri/NpqetzThread", nullptr};
ClassGlue apiGlue = {"dazu/diri/QeApi", nullptr};

const MethodRow peerMethods[] = {
    {"<init>", "()V", &peerIds.init},
    {"newThread", "(III)Ldazu/diri/NpqetzThread;", &peerIds.newThread},
    {"getThreadHandle", "(I)I", &peerIds.getThreadHandle},
    {"getThreadId", "(I)I", &peerIds.getThreadId},
    {"saveObjToPool", "(Ljava/lang/Object;)V", &peerIds.saveObjToPool},
};
const FieldRow peerFields[] = {
    {"ct", "[Ldazu/diri/NpqetzThread;", &peerIds.ct},
    {"objectPool", "[Ljava/lang/Object;", &peerIds.objectPool},
};

const MethodRow threadMethods[] = {
    {"<init>", "()V", &threadIds.init},
    {"<init>", "(II)V", &threadIds.initWith},
    {"run", "()V", &threadIds.run},
    {"getThreadHandle", "()I", &threadIds.getThreadHandle},
    {"getThreadId", "()I", &threadIds.getThreadId},
    {"start", "()V", &threadIds.start},
    {"suspend", "()V", &threadIds.suspend},
    {"resume", "()V", &threadIds.resume},
    {"join", "()V", &threadIds.join},
};
const FieldRow threadFields[] = {
    {"nativeHandle", "I", &threadIds.nativeHandle},
    {"nativeId", "I", &threadIds.nativeId},
    {"func", "I", &threadIds.func},
    {"arg", "I", &threadIds.arg},
    {"ct", "Ljava/lang/Thread;", &threadIds.ct},
};

// The JNI-side entry of nativeProc: the virtual machine calls it with its own
// environment; the binding works with the browser's environment of the thread.
extern "C" void Java_dazu_diri_NpqetzThread_nativeProc_stub(void *, jref self) {
    JRIEnv *env = qeJFgetEnv();
    if (env) native_dazu_diri_NpqetzThread_nativeProc(env, self);
}

const JRINativeMethod threadNatives[] = {
    {"nativeProc", "()V", reinterpret_cast<void *>(Java_dazu_diri_NpqetzThread_nativeProc_stub)},
};

jref use(JRIEnv *env, ClassGlue *glue, std::span<const MethodRow> methods,
         std::span<const FieldRow> fields) {
    std::lock_guard<std::mutex> hold(glueLock);
    if (glue->clazz) return glue->clazz;
    if (!env) return nullptr;
    QeJFLocalFrame frame(env);
    jref local = jriCall<JRI_FindClass>(env, glue->name);
    if (!local) {
        qeLogMessage("%s : the Java class %s is missing.", "qeJFregisterClasses()", glue->name);
        return nullptr;
    }
    for (const MethodRow &m : methods) {
        *m.id = jriCall<JRI_GetMethodID>(env, local, m.name, m.sig);
        if (*m.id != -1) continue;
        qeLogMessage("%s : %s has no method %s %s.", "qeJFregisterClasses()", glue->name, m.name,
                     m.sig);
        return nullptr;
    }
    for (const FieldRow &f : fields) {
        *f.id = jriCall<JRI_GetFieldID>(env, local, f.name, f.sig);
        if (*f.id != -1) continue;
        qeLogMessage("%s : %s has no field %s %s.", "qeJFregisterClasses()", glue->name, f.name,
                     f.sig);
        return nullptr;
    }
    glue->clazz = jriCall<JRI_NewGlobalRef>(env, local);
    return glue->clazz;
}

int registerNatives(JRIEnv *env, jref clazz, const JRINativeMethod *natives, int count) {
    if (!env || !clazz) return -1;
    return jriCall<JRI_RegisterNatives>(env, clazz, natives, count);
}

} // namespace

jref use_dazu_diri_Npqetz(JRIEnv *env) {
    return use(env, &peerGlue, peerMethods, peerFields);
}

jref use_dazu_diri_NpqetzThread(JRIEnv *env) {
    return use(env, &threadGlue, threadMethods, threadFields);
}

jref use_dazu_diri_QeApi(JRIEnv *env) {
    return use(env, &apiGlue, {}, {});
}

const QeJFNpqetzIds &qeJFnpqetzIds() {
    return peerIds;
}

const QeJFNpqetzThreadIds &qeJFnpqetzThreadIds() {
    return threadIds;
}

int register_dazu_diri_Npqetz(JRIEnv *env) {
    return registerNatives(env, use_dazu_diri_Npqetz(env), nullptr, 0);
}

int register_dazu_diri_NpqetzThread(JRIEnv *env) {
    return registerNatives(env, use_dazu_diri_NpqetzThread(env), threadNatives,
                           static_cast<int>(std::size(threadNatives)));
}

int register_dazu_diri_QeApi(JRIEnv *env) {
    // The interface's natives, family by family.
    static const NativeFamily families[] = {qeJFfieldNatives, qeJFbrowserNatives, qeJFshapeNatives,
                                            qeJFdiriNatives};
    std::vector<JRINativeMethod> natives;
    for (NativeFamily family : families) {
        int count = 0;
        const JRINativeMethod *rows = family(&count);
        natives.insert(natives.end(), rows, rows + count);
    }
    return registerNatives(env, use_dazu_diri_QeApi(env), natives.data(),
                           static_cast<int>(natives.size()));
}

void *qeJFregisterClasses(JRIEnv *env) {
    jref peer = use_dazu_diri_Npqetz(env);
    if (!peer || register_dazu_diri_Npqetz(env) != 0) return nullptr;
    if (!use_dazu_diri_NpqetzThread(env) || register_dazu_diri_NpqetzThread(env) != 0)
        return nullptr;
    if (!use_dazu_diri_QeApi(env) || register_dazu_diri_QeApi(env) != 0) return nullptr;
    // A world's classes run confined or not at all.
    if (qeJFinstallSandbox(env) != 0)
        qeLogMessage("%s : this Java runtime cannot confine the classes of a world; Java Script "
                     "nodes will not run.",
                     "qeJFregisterClasses()");
    return peer;
}
