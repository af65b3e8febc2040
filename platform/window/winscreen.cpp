// winscreen.cpp: the screen under the window layer, over SDL2 (and Xlib for
// the errors of windows taken away).
#include "winscreen.h"

#include "winbus.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

struct QeScreenWindow {
    SDL_Window *sdl;   // the SDL window
    unsigned long xid; // its X window, 0 on other drivers
    Display *xdisplay; // the X display it is on, null on other drivers
    bool lost;         // the display took it away: nothing is drawn to it any more
};

namespace {

// What the X error handler shares with the program's thread.
struct XState {
    std::mutex lock;                     // the handler may be entered from any Xlib call
    std::vector<QeScreenWindow *> shown; // windows made and not yet destroyed
    std::vector<unsigned long> madeIds;  // every X window made: errors about them are ours
    XErrorHandler previous = nullptr;    // the handler before ours (SDL's)
};
XState xstate;

std::string reason; // the last refusal, for *why

const char *refused(const char *what) {
    reason = std::string(what) + SDL_GetError();
    return reason.c_str();
}

// Marks the window with that X id lost; false when it is none of ours. (A
// window already destroyed on our side may still cause errors: its id
// stays known.)
bool markLost(unsigned long id) {
    std::lock_guard<std::mutex> hold(xstate.lock);
    for (QeScreenWindow *w : xstate.shown)
        if (w->xid == id) w->lost = true;
    return std::find(xstate.madeIds.begin(), xstate.madeIds.end(), id) != xstate.madeIds.end();
}

// Xlib's default handler ends the process on any error. An error about one
// of our windows that another client destroyed only loses that window.
// The handler before ours may hand errors back to us when SDL, started
// again, put its own in front of ours: the second entry ends the round.
int onXError(Display *display, XErrorEvent *error) {
    static thread_local bool inside = false;
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        markLost(error->resourceid))
        return 0;
    if (inside || !xstate.previous) return 0;
    inside = true;
    const int result = xstate.previous(display, error);
    inside = false;
    return result;
}

bool onX11() {
    const char *driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

// The major opcode of the X input extension on the display, -1 when it has none.
int inputExtensionOf(Display *display) {
    static Display *asked = nullptr;
    static int opcode = -1;
    if (display != asked) {
        int event = 0, error = 0;
        if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) opcode = -1;
        asked = display;
    }
    return opcode;
}

// Over a window that asked for them, SDL takes the pointer's moves from the
// X input extension, whose data lives only while SDL hands the event to its
// watchers: the system event of such a move becomes here the core move it
// stands for, which is what the event queue keeps. (The window layer reads
// the pointer from system events: see qeScreenPointerOf.)
int SDLCALL coreMoves(void *, SDL_Event *event) {
    if (event->type != SDL_SYSWMEVENT || !event->syswm.msg ||
        event->syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    XEvent &x = event->syswm.msg->msg.x11.event;
    const XGenericEventCookie &c = x.xcookie;
    if (c.type != GenericEvent || c.evtype != XI_Motion || !c.data ||
        c.extension != inputExtensionOf(c.display))
        return 0;
    const auto *e = static_cast<const XIDeviceEvent *>(c.data);
    if (e->flags & XIPointerEmulated) return 0; // a touch's, as SDL leaves it
    XMotionEvent m{};
    m.type = MotionNotify;
    m.serial = c.serial;
    m.send_event = c.send_event;
    m.display = c.display;
    m.window = e->event;
    m.root = e->root;
    m.subwindow = e->child;
    m.time = e->time;
    m.x = int(e->event_x);
    m.y = int(e->event_y);
    m.x_root = int(e->root_x);
    m.y_root = int(e->root_y);
    for (const auto &[button, mask] :
         {std::pair{1, Button1Mask}, {2, Button2Mask}, {3, Button3Mask}})
        if (button < e->buttons.mask_len * 8 && XIMaskIsSet(e->buttons.mask, button))
            m.state |= unsigned(mask);
    m.same_screen = True;
    x.xmotion = m;
    return 0;
}

// Notes the X window and display of an SDL window on X11.
void noteX11(QeScreenWindow *w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!onX11() || !SDL_GetWindowWMInfo(w->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return;
    w->xid = info.info.x11.window;
    w->xdisplay = info.info.x11.display;
}

// A window manager puts its frame (title bar and edges) around each window,
// and by X's default takes a place asked for as the frame's: the window
// itself would stand the title bar's height lower than asked, and SDL's
// correction of that knows the frame only once the window manager has told
// it, after the window's first move. Static gravity asks the window manager
// to put the window itself at the place asked for, whatever its frame, from
// the window's first showing on: set before the window is mapped, and moves
// are then asked of X as they are (see qeScreenSetPosition).
void placeWindowItself(QeScreenWindow *w) {
    XSizeHints *hints = XAllocSizeHints();
    if (!hints) return;
    long supplied = 0;
    XGetWMNormalHints(w->xdisplay, w->xid, hints, &supplied);
    hints->flags |= PWinGravity;
    hints->win_gravity = StaticGravity;
    XSetWMNormalHints(w->xdisplay, w->xid, hints);
    XFree(hints);
}

// Our 0x00BBGGRR pixels into rows of the screen's format. X11's usual
// 0x00RRGGBB only swaps two bytes, which a plain loop does faster than SDL's
// general conversion; other formats go through SDL.
void convertRows(const uint32_t *from, int width, int height, int fromStride, SDL_Surface *to) {
    const uint32_t format = to->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ABGR8888, from, fromStride * 4, format,
                          to->pixels, to->pitch);
        return;
    }
    for (int y = 0; y < height; ++y) {
        const uint32_t *src = from + size_t(y) * fromStride;
        auto *dst = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(to->pixels) +
                                                 size_t(y) * to->pitch);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = src[x];
            dst[x] = 0xFF000000u | (p & 0x0000FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
        }
    }
}

// A session bus not there: the bus library's connection fails at once.
const char *const noSessionBus = "unix:path=/nonexistent/no-session-bus";

// The video start on X11 waits for the session bus's first answers without
// a bound; a bus that takes the connection and never answers would hold it
// for ever. One that says nothing within this bound is left out, as if there
// were none.
enum { BUS_BOUND_MS = 2000 };

// Once a process, before the video start that would use the bus: without a
// session bus, the video start asks D-Bus to launch one, which forks this
// threaded process, and a child that then waits on a lock another thread
// held at the fork hangs the start for ever (seen now and then on a display
// with no desktop); a bus that does not answer holds the start as long. In
// either case no bus is used, and a silent one is told on standard error.
void leaveOutASilentBus() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char *driver = std::getenv("SDL_VIDEODRIVER");
        const char *display = std::getenv("DISPLAY");
        const bool x11 =
            (!driver || !*driver || std::strcmp(driver, "x11") == 0) && display && *display;
        std::string why;
        if (x11 && qeWinBusSilent(std::getenv("DBUS_SESSION_BUS_ADDRESS"), BUS_BOUND_MS, &why)) {
            setenv("DBUS_SESSION_BUS_ADDRESS", noSessionBus, 1);
            std::fprintf(stderr, "%s: the window goes on without it\n", why.c_str());
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", noSessionBus, 0);
    });
}

} // namespace

int qeScreenOpen(const char **why) {
    // The window's plain framebuffer, never a GL texture (see the header).
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11"); // SDL_VIDEODRIVER still chooses another
    // The program decides what SIGINT and SIGTERM do.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    leaveOutASilentBus();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = refused("");
        return -1;
    }
    if (onX11()) {
        // To hear of windows destroyed, and of the pointer as the server tells it.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_AddEventWatch(coreMoves, nullptr);
        // Ours stays for the life of the process: errors about a lost window
        // may come as late as the display's closing.
        std::lock_guard<std::mutex> hold(xstate.lock);
        XErrorHandler before = XSetErrorHandler(onXError);
        if (before != onXError) xstate.previous = before;
    }
    return 0;
}

void qeScreenClose() {
    SDL_DelEventWatch(coreMoves, nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

QeScreenWindow *qeScreenCreateWindow(const char *title, int x, int y, int width, int height,
                                     const char **why) {
    auto *w = new (std::nothrow) QeScreenWindow{};
    if (!w) return nullptr;
    const bool placed = x != 0 || y != 0;
    // Made hidden, so that the window manager hears how to place it before
    // it first shows it.
    w->sdl = SDL_CreateWindow(title ? title : "", placed ? x : int(SDL_WINDOWPOS_UNDEFINED),
                              placed ? y : int(SDL_WINDOWPOS_UNDEFINED), width, height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!w->sdl || !SDL_GetWindowSurface(w->sdl)) {
        if (why) *why = refused("cannot show a window: ");
        if (w->sdl) SDL_DestroyWindow(w->sdl);
        delete w;
        return nullptr;
    }
    noteX11(w);
    if (w->xdisplay) placeWindowItself(w);
    SDL_ShowWindow(w->sdl);
    std::lock_guard<std::mutex> hold(xstate.lock);
    xstate.shown.push_back(w);
    if (w->xid) xstate.madeIds.push_back(w->xid);
    return w;
}

void qeScreenDestroyWindow(QeScreenWindow *w) {
    if (!w) return;
    {
        std::lock_guard<std::mutex> hold(xstate.lock);
        std::erase(xstate.shown, w);
    }
    SDL_DestroyWindow(w->sdl);
    // The errors of destroying a window someone else destroyed come now,
    // while our handler is in place, not when SDL closes the display.
    if (w->xdisplay) XSync(w->xdisplay, False);
    delete w;
}

void qeScreenSetSize(QeScreenWindow *w, int width, int height) {
    if (w && !w->lost) SDL_SetWindowSize(w->sdl, width, height);
}

void qeScreenGetPosition(QeScreenWindow *w, int *x, int *y) {
    if (!w || w->lost) return;
    // X knows where the window stands; SDL knows where it was asked to stand
    // until the window manager's notice of the place comes.
    Window child = 0;
    if (!w->xdisplay || !XTranslateCoordinates(w->xdisplay, w->xid, DefaultRootWindow(w->xdisplay),
                                               0, 0, x, y, &child))
        SDL_GetWindowPosition(w->sdl, x, y);
}

void qeScreenSetPosition(QeScreenWindow *w, int x, int y) {
    if (!w || w->lost) return;
    if (!w->xdisplay) {
        SDL_SetWindowPosition(w->sdl, x, y);
        return;
    }
    // The window itself goes there (static gravity, see placeWindowItself):
    // SDL's move would take the frame it knows of off the place once more.
    // The notice of the new place tells SDL.
    XMoveWindow(w->xdisplay, w->xid, x, y);
    XFlush(w->xdisplay);
}

QeScreenFrame qeScreenFrameExtents(QeScreenWindow *w) {
    QeScreenFrame frame{};
    if (!w || w->lost || !w->xdisplay) return frame;
    const Atom extents = XInternAtom(w->xdisplay, "_NET_FRAME_EXTENTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(w->xdisplay, w->xid, extents, 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
        const auto *v = reinterpret_cast<const long *>(data); // 32-bit items come as longs
        frame = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    }
    if (data) XFree(data);
    return frame;
}

void qeScreenFocus(QeScreenWindow *w) {
    if (w && !w->lost) SDL_SetWindowInputFocus(w->sdl);
}

void qeScreenRaise(QeScreenWindow *w) {
    if (!w || w->lost) return;
    // SDL's raise asks the window manager to activate the window as well,
    // which takes the keys from the window the user works in: X's own raise
    // only restacks it.
    if (!w->xdisplay) {
        SDL_RaiseWindow(w->sdl);
        return;
    }
    XRaiseWindow(w->xdisplay, w->xid);
    XFlush(w->xdisplay);
}

void qeScreenSetTitle(QeScreenWindow *w, const char *title) {
    if (w && !w->lost) SDL_SetWindowTitle(w->sdl, title ? title : "");
}

int qeScreenPresent(QeScreenWindow *w, const uint32_t *pixels, int width, int height) {
    if (!w || w->lost || !pixels) return -1;
    SDL_Surface *surface = SDL_GetWindowSurface(w->sdl);
    if (!surface) return -1;
    const int cw = std::min(width, surface->w), ch = std::min(height, surface->h);
    if (cw > 0 && ch > 0) convertRows(pixels, cw, ch, width, surface);
    if (SDL_UpdateWindowSurface(w->sdl) != 0) return -1;
    return w->lost ? -1 : 0;
}

int qeScreenLost(QeScreenWindow *w) {
    return w && w->lost ? 1 : 0;
}

uint32_t qeScreenWindowId(const QeScreenWindow *w) {
    return w ? SDL_GetWindowID(w->sdl) : 0;
}

int qeScreenEventIsFor(const QeScreenWindow *w, const SDL_Event &event) {
    return w && event.type == SDL_WINDOWEVENT && SDL_GetWindowID(w->sdl) == event.window.windowID
               ? 1
               : 0;
}

void qeScreenNoteEvent(const SDL_Event &event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent &x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify) markLost(x.xdestroywindow.window);
}

int qeScreenReportsPointer() {
    return onX11() && SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) == SDL_ENABLE ? 1 : 0;
}

namespace {

unsigned heldOf(unsigned state) {
    return (state & Button1Mask ? QE_POINTER_LEFT : 0) |
           (state & Button3Mask ? QE_POINTER_RIGHT : 0);
}

} // namespace

int qeScreenPointerOf(const SDL_Event &event, QeScreenPointer *pointer) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11 || !pointer)
        return 0;
    const XEvent &x = event.syswm.msg->msg.x11.event;
    QeScreenPointer &p = *pointer;
    switch (x.type) {
    case MotionNotify:
        p = {QE_POINTER_MOVE, 0, x.xmotion.x, x.xmotion.y, 0, x.xmotion.window};
        p.held = heldOf(x.xmotion.state);
        return 1;
    case EnterNotify: // the pointer that comes over a window is where it came to
        if (x.xcrossing.mode != NotifyNormal) return 0;
        p = {QE_POINTER_MOVE, 0, x.xcrossing.x, x.xcrossing.y, 0, x.xcrossing.window};
        p.held = heldOf(x.xcrossing.state);
        return 1;
    case ButtonPress:
    case ButtonRelease: {
        const int button = x.xbutton.button == Button1   ? QE_POINTER_LEFT
                           : x.xbutton.button == Button3 ? QE_POINTER_RIGHT
                                                         : 0; // the middle one, the wheel
        if (!button) return 0;
        const int kind = x.type == ButtonPress ? QE_POINTER_PRESS : QE_POINTER_RELEASE;
        p = {kind, button, x.xbutton.x, x.xbutton.y, 0, x.xbutton.window};
        p.held = heldOf(x.xbutton.state);
        return 1;
    }
    default:
        return 0;
    }
}

int qeScreenPlacedOf(const SDL_Event &event, unsigned long *window, int *x, int *y) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    const XEvent &e = event.syswm.msg->msg.x11.event;
    if (e.type != ConfigureNotify) return 0;
    const XConfigureEvent &c = e.xconfigure;
    *window = c.window;
    // A window manager's own notice names the place on the screen; the
    // server's is within the parent, which a window manager's frame may be.
    if (c.send_event) {
        *x = c.x, *y = c.y;
        return 1;
    }
    // The window may be gone by the time its notice is read (a box answered
    // while a window manager places it): the server's refusal then only
    // means that it is placed nowhere, whichever handler is in force (the
    // other copy of this code made the window, and ours does not know it).
    Window child = 0;
    const XErrorHandler was = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const Bool placed = XTranslateCoordinates(c.display, c.window, DefaultRootWindow(c.display), 0,
                                              0, x, y, &child);
    XSetErrorHandler(was);
    return placed ? 1 : 0;
}

unsigned long qeScreenXWindow(const QeScreenWindow *w) {
    return w ? w->xid : 0;
}
