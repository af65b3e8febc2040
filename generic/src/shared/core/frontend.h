// frontend.h: what the core services need of the window front end.
//
// The core reports through message boxes, the log window and the debugger
// trace, asks for the current instance and closes its frame on a fatal error.
// The front end registers its functions here; until it does (and in most
// tests) harmless defaults stand in: no instance, no window, boxes answered
// IDOK and traces written to standard error.
#pragma once

struct QeInstance;

typedef void *QeHwnd; // a window handle of the window layer

// Message-box styles and answers the system uses.
enum {
    QE_MB_OK = 0x0,
    QE_MB_OKCANCEL = 0x1,
    QE_MB_YESNO = 0x4,
    QE_MB_ICONHAND = 0x10,
    QE_MB_ICONQUESTION = 0x20,
    QE_MB_ICONEXCLAMATION = 0x30,
    QE_MB_ICONASTERISK = 0x40,
    QE_IDOK = 1,
    QE_IDCANCEL = 2,
    QE_IDYES = 6,
    QE_IDNO = 7,
};

// Window messages the core posts.
enum { QE_WM_CLOSE = 0x0010, QE_WM_USER = 0x0400 };

// The front end's functions; a null member keeps the default.
struct QeFrontEnd {
    QeInstance *(*currentInstance)();                 // instance of the calling thread
    QeHwnd (*frameHwnd)();                            // frame window of the current instance
    int (*threadKind)();                              // scheduler kind of the calling thread, 0 none
    void (*selectInstance)(QeInstance *);             // instance of the browser thread
    void (*postCloseFrame)();                         // posts 0x406 then WM_CLOSE to the frame
    int (*logWinAppendText)(const char *);            // appends to the log window, -1 without one
    int (*messageBox)(QeHwnd, const char *, const char *, unsigned); // modal box, its answer
    void (*debugOutput)(const char *);                // the debugger's output
    void (*get3DWindowSize)(int *, int *);            // size of the 3-D view, 0 x 0 without one
};

// Installs the front end's functions (null members keep the defaults); null restores
// every default.
void qeSetFrontEnd(const QeFrontEnd *fe);
// The functions in force (to change one of them and install the rest again).
QeFrontEnd qeFrontEndInForce();

QeInstance *qeGetCurrentInstance();
QeHwnd qeGetFrameHwnd();
int qeThreadGetKind();
void qeSelectInstance(QeInstance *inst);
void qeWFpostCloseFrame();
int qeLogWinAppendText(const char *text);
int qeSysMessageBox(QeHwnd owner, const char *text, const char *caption, unsigned style);
void qeSysDebugOutput(const char *text);
// The size of the current instance's 3-D view in pixels (0, 0 without one).
void qeMainGet3DWindowSize(int *width, int *height);

// Raises (non-zero) or lowers (0) the current instance's busy counter under the
// critical-section count lock. The counter never goes below 0: a lowering without a raise is
// traced ("qeSetCriticalSection: busy counter is already 0\n") and ignored, so
// one unmatched call cannot leave the instance busy for good.
void qeSetCriticalSection(int raise);
// 1 while the current instance's busy counter is not 0; 0 when it is, and
// without an instance (traced "qeGetCriticalSection: non instance\n").
int qeGetCriticalSection();
// The critical-section count lock, the one lock of every busy counter: a
// reader of another instance's counter holds it (not recursive: the two calls
// above take it themselves).
void qeLockCriticalSectionCount();
void qeUnlockCriticalSectionCount();
