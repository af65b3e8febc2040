// threadseam.h: the least of the worker-thread services the instance layer
// needs, until the thread scheduler exists: which instances are registered,
// which instance the calling thread works for, and the wait of a worker thread
// for a file the browser downloads.
//
// Workers here are plain threads that run truly in parallel, so every list is
// guarded by one lock. Waiting for a file has two steps, so that no delivery
// can slip between asking for a URL and starting to wait: a worker first
// expects the URL, then queues its request, then waits. The thread scheduler
// replaces this module; it keeps these functions and their meaning.
#pragma once

struct QeInstance;

// Registered instances (the live ones). Register: 0, or -1 for null or an
// instance already registered; unregister: 0, or -1 when it isn't registered.
int qeRegisterInstance(QeInstance *inst);
int qeUnregisterInstance(QeInstance *inst);
int qeIsRegisteredInstance(const QeInstance *inst);
int qeInstanceCount();

// The browser thread selects the instance it is serving; a worker thread is
// bound to its instance for its whole life (kind 1 loader, 2 task thread).
void qeThreadSelectInstance(QeInstance *inst);
void qeThreadBindInstance(QeInstance *inst, int kind);
// The calling thread's instance: its binding, else the selected instance.
QeInstance *qeThreadCurrentInstance();
// The calling thread's kind: 0 for the browser thread and unbound threads.
int qeThreadKind();

// The calling thread will wait for the file of url; 0, or -1 for a null url, a
// thread without a registered instance or an instance whose threads were killed.
int qeThreadExpectUrlFile(const char *url);
// Waits until the expected file of url is posted and returns its name (from
// qeMalloc, the caller frees it), or null when nothing was delivered, the
// instance's threads were killed or the thread expected nothing for url.
char *qeThreadWaitUrlFile(const char *url);
// The calling thread no longer expects a file (its request could not be queued).
void qeThreadForgetUrlFile();
// Hands file (null: failure) to the first thread expecting url; 0, or -1 when no
// thread expects it.
int qeThreadPostUrlFile(const char *url, const char *file);
// Ends every wait of the instance's threads with failure and refuses their
// further waits until the instance is unregistered.
void qeKillInstanceThreads(QeInstance *inst);
