// jvm.cpp: finding, loading and starting the Java virtual machine, and the
// per-thread environments.
#include "jvm.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>

#ifndef QE_BUILTIN_LIBJVM
#define QE_BUILTIN_LIBJVM ""
#endif

namespace {

typedef jint (*CreateJavaVMProc)(JavaVM **vm, void **env, void *args);

const char *const defaultJavaHome = "/usr/lib/jvm/default-java";

// The options every start uses: no signal handlers of the VM's own for the
// host's signals, one small collector, the quick compiler only (a browser's VM
// runs small scripts and must start fast), and threads with the stack a
// native thread has: the world loader runs in one and reads and builds deeply
// nested worlds recursively. The heap is bounded: a world's script that
// hoards memory runs out of it long before the machine does.
const char *const vmOptions[] = {"-Xrs", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-Xss8m",
                                 "-Xmx512m"};
// The option that lets the plug-in confine a world's classes with a security
// manager: known from release 12, the default's opposite from 18, and fatal
// to the start from 24, which has no security manager at all.
const char *const securityManagerOption = "-Djava.security.manager=allow";
enum { FIRST_ALLOWING_RELEASE = 12, FIRST_WITHOUT_MANAGER = 24 };

std::mutex startLock;              // one start at a time
bool tried = false;                // a start was attempted: the VM can't be made twice
std::string startError;            // why the attempt failed
std::string libjvmPath;            // the library in use
uint64_t startUpMs = 0;            // how long JNI_CreateJavaVM took
std::atomic<JavaVM *> vm{nullptr}; // set once, then read by any thread

// Detaches a thread this module attached when the thread ends.
struct EnvHolder {
    std::unique_ptr<JriThreadEnv> env; // the thread's environment, null before the first ask
    ~EnvHolder() {
        JavaVM *v = vm.load();
        if (env && env->attached && v) v->DetachCurrentThread();
    }
};
thread_local EnvHolder holder;

std::string libjvmUnder(const std::string &home) {
    return home + "/lib/server/libjvm.so";
}

// The runtime's release file: JAVA_VERSION="17.0.15" in the folder two
// above lib/server/libjvm.so.
std::string releaseFileOf(const std::string &libjvm) {
    std::string home = libjvm;
    for (int up = 0; up < 3; ++up) {
        size_t slash = home.rfind('/');
        if (slash == std::string::npos) return "release";
        home.resize(slash);
    }
    return home + "/release";
}

int tryStart(const std::string &library, const char *classPath, std::string *error) {
    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        *error = dlerror();
        return -1;
    }
    auto create = reinterpret_cast<CreateJavaVMProc>(dlsym(handle, "JNI_CreateJavaVM"));
    if (!create) {
        *error = library + " has no JNI_CreateJavaVM";
        return -1;
    }
    std::string classPathOption = std::string("-Djava.class.path=") + (classPath ? classPath : "");
    std::vector<JavaVMOption> options;
    options.push_back({classPathOption.data(), nullptr});
    for (const char *o : vmOptions)
        options.push_back({const_cast<char *>(o), nullptr});
    const int release = jriRuntimeRelease(releaseFileOf(library));
    if (release >= FIRST_ALLOWING_RELEASE && release < FIRST_WITHOUT_MANAGER)
        options.push_back({const_cast<char *>(securityManagerOption), nullptr});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM *made = nullptr;
    void *env = nullptr;
    auto t0 = std::chrono::steady_clock::now();
    jint rc = create(&made, &env, &args);
    auto t1 = std::chrono::steady_clock::now();
    if (rc != JNI_OK || !made) {
        *error = library + " refused to start (JNI code " + std::to_string(rc) + ")";
        return -1;
    }
    startUpMs = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count());
    libjvmPath = library;
    vm = made;
    return 0;
}

} // namespace

std::vector<std::string> jriLibjvmCandidates(const char *javaHome, const char *builtIn) {
    std::vector<std::string> list;
    auto add = [&list](const std::string &path) {
        for (const std::string &p : list)
            if (p == path) return;
        list.push_back(path);
    };
    if (javaHome && *javaHome) add(libjvmUnder(javaHome));
    if (builtIn && *builtIn) add(builtIn);
    add(libjvmUnder(defaultJavaHome));
    return list;
}

int jriRuntimeRelease(const std::string &releaseFile) {
    std::ifstream in(releaseFile);
    const std::string key = "JAVA_VERSION=\"";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) != 0) continue;
        std::string version = line.substr(key.size());
        // "1.8.0_402" is release 8; "17.0.15", "21" are what they say.
        if (version.rfind("1.", 0) == 0) version = version.substr(2);
        return std::atoi(version.c_str());
    }
    return 0;
}

int jriStartJavaVM(const char *classPath, std::string *error) {
    std::lock_guard<std::mutex> hold(startLock);
    if (!tried) {
        tried = true;
        std::string why;
        for (const std::string &lib :
             jriLibjvmCandidates(std::getenv("JAVA_HOME"), QE_BUILTIN_LIBJVM)) {
            std::string e;
            if (tryStart(lib, classPath, &e) == 0) break;
            why += (why.empty() ? "" : "; ") + e;
        }
        if (!vm) startError = "no Java runtime: " + why;
    }
    if (vm) return 0;
    if (error) *error = startError;
    return -1;
}

int jriJavaVMStarted() {
    return vm ? 1 : 0;
}

std::string jriLibjvmPath() {
    std::lock_guard<std::mutex> hold(startLock);
    return libjvmPath;
}

uint64_t jriStartUpMs() {
    std::lock_guard<std::mutex> hold(startLock);
    return startUpMs;
}

JRIEnv *jriCurrentEnv() {
    JavaVM *v = vm.load();
    if (!v) return nullptr;
    if (holder.env) return &holder.env->head;
    auto env = std::make_unique<JriThreadEnv>();
    env->head.functions = jriInterface();
    void *jni = nullptr;
    jint rc = v->GetEnv(&jni, JNI_VERSION_1_8);
    if (rc == JNI_EDETACHED) {
        if (v->AttachCurrentThreadAsDaemon(&jni, nullptr) != JNI_OK) return nullptr;
        env->attached = true;
    } else if (rc != JNI_OK) {
        return nullptr;
    }
    env->jni = static_cast<JNIEnv *>(jni);
    holder.env = std::move(env);
    return &holder.env->head;
}
