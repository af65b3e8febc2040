// jvm.h: the browser's Java virtual machine: finding libjvm, starting the VM
// once per process through JNI_CreateJavaVM, and the per-thread environment of
// jri.h for any thread that asks (a thread the VM does not know yet is
// attached as a daemon and detached again when it ends).
//
// The library is opened at run time, so a host without a Java runtime still
// runs; it then simply has no environment to hand out.
#pragma once

#include "jri.h"

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

// The environment of one thread: the table's word first, then what the table
// needs to do its work on that thread.
struct JriThreadEnv {
    JRIEnv head;      // what the plug-in sees: its first word is the table
    JNIEnv *jni;      // the thread's JNI environment
    std::string text; // the characters of the last string read on this thread
    bool attached;    // this module attached the thread, and detaches it at its end
};

// Where libjvm may lie, in the order tried: under javaHome (the JAVA_HOME of
// the environment, may be null or empty), the library the build found
// (builtIn, may be null or empty), and the system's default Java.
std::vector<std::string> jriLibjvmCandidates(const char *javaHome, const char *builtIn);

// The feature release of the runtime whose release file (JAVA_VERSION=...)
// is given: 17 for "17.0.15", 8 for "1.8.0_402"; 0 when the file or the
// line is missing.
int jriRuntimeRelease(const std::string &releaseFile);

// Starts the VM with classPath as its class path, once per process: later calls
// answer as the first did. 0, or -1 with *error set (no libjvm found, or the VM
// refused to start).
int jriStartJavaVM(const char *classPath, std::string *error);
// 1 once the VM runs.
int jriJavaVMStarted();
// The libjvm in use and how long the start took, for the report of the host.
std::string jriLibjvmPath();
uint64_t jriStartUpMs();

// The calling thread's environment, attaching the thread when needed; null
// without a VM or when the thread cannot be attached.
JRIEnv *jriCurrentEnv();
// The table every environment carries (jri.cpp).
const JRIInterface *jriInterface();
