// vrhost: shows a VRML world through the plug-in library, playing the web
// browser for it: it loads the library that lies beside the program, creates
// one full-page instance with a window of the asked size, streams the world
// to it, runs its 20 ms ticks while serving the files it asks for, and then
// destroys everything. The window is one of our window layer: on the screen
// through SDL2, or headless (kept in memory only), from which a snapshot can
// be written. Unless told not to, it starts a Java virtual machine
// first, with the plug-in's jar (beside the library) on its class path; without
// one the plug-in runs its threads natively and has no Java.
//
// The window comes up at once, and the world comes to it as any URL does,
// downloaded in the background. The ticks are counted from the end of the
// world's load (its download, then the plug-in's load on threads of its own):
// the host ticks meanwhile, painting the window and serving the files the load
// asks for, until the load state says loaded or failed. A window on the screen
// then runs until the user closes it, a headless one for a fixed count. SIGINT,
// SIGTERM and SIGHUP end a run as a close does, a download under way too.
//
// Exit status: 0 when everything asked for was done, 1 when something failed
// (the reason is one line on standard error), 2 for a wrong command line. A
// world that failed to come is no failure of the run when the window showed
// another world in the end (the user typed one in the URL bar, say).
#include "browser.h"
#include "jvm.h"
#include "largepages.h"
#include "urlfetch.h"
#include "windialog.h"
#include "windriver.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Under the leak checker of a sanitized build: the software GL driver the
// plug-in draws with, and the session-bus library of the screen, keep
// allocations for the life of the process; the suppressions name only their
// libraries.
extern "C" const char *__lsan_default_options() {
    return "suppressions=" QE_SOURCE_DIR "/platform/rw/lsan.supp:print_suppressions=0";
}

namespace {

const char *const pluginName = "libnpvereze.so";
const char *const jarName = "vereze.jar";

const char *const usage =
    "usage: vrhost [options] FILE-or-URL\n"
    "Shows a VRML world (a local file, or a file: or http: URL) through the\n"
    "Vereze Rerudez plug-in.\n"
    "\n"
    "options:\n"
    "  --headless        run without a window on the screen\n"
    "  --size WxH        size of the world's window in pixels (default 640x480)\n"
    "  --ticks N         run N ticks of 20 ms once the world is loaded, then stop\n"
    "                    (default: until the window is closed; 50 when headless)\n"
    "  --snapshot FILE   save the window's picture after the last tick as a\n"
    "                    24-bit BMP file (a binary PPM when FILE ends in .ppm)\n"
    "  --no-java         run without a Java virtual machine (no Java in worlds)\n"
    "  --input FILE      play the input of FILE, one line an event at its tick:\n"
    "                      TICK down|move|up|rdown|rup X Y [shift] [control]\n"
    "                      TICK keydown|keyup VK\n"
    "                      TICK type TEXT      (\\n types Enter)\n"
    "                      TICK drop X Y FILE\n"
    "                      TICK pick LABEL[/LABEL...]  (the item of the open\n"
    "                                  popup menu, as clicked)\n"
    "                      TICK snapshot FILE  (after the tick)\n"
    "                      TICK screenshot FILE  (after the tick: the screen,\n"
    "                                  every window shown at its place)\n"
    "                    X Y in the window's pixels; blank lines and # comments\n"
    "                    are skipped\n"
    "  --help            show this help and exit\n"
    "\n"
    "environment:\n"
    "  QE_HOME           the installation folder (default: the plug-in's folder)\n"
    "  JAVA_HOME         the Java runtime to use (default: the system's)\n"
    "  QE_SCRIPT_TIME_MS the longest a call of a world's Java script may run\n"
    "                    (default 5000); one that runs longer is stopped\n"
    "  QE_SCRIPT_MEMORY_MB  the most a call of a world's Java script may\n"
    "                    allocate (default 128)\n"
    "  GLIBC_TUNABLES    for a world file of a megabyte or more, vrhost starts\n"
    "                    itself once more with glibc.malloc.hugetlb=1 added\n"
    "                    (large pages: large worlds load and draw sooner)\n"
    "                    unless it names that tunable already;\n"
    "                    glibc.malloc.hugetlb=0 keeps it off\n";

enum {
    EXIT_FAILED = 1,
    EXIT_USAGE = 2,
    MAX_SIDE = 16384,
    MAX_TICKS = 10000000,
    HEADLESS_TICKS = 50,    // a headless run without --ticks: one second
    UNTIL_CLOSED = -1,      // ticks: run until the window is closed
    LOAD_BOUND_MS = 300000, // the longest wait for a world's load
};

struct Options {
    bool help = false;     // --help
    bool headless = false; // --headless
    bool java = true;      // not --no-java
    uint32_t width = 640;  // --size
    uint32_t height = 480; // --size
    long ticks = -1;       // --ticks, -1 when not given
    std::string snapshot;  // --snapshot, empty when not asked for
    std::string input;     // --input, empty when not asked for
    std::string world;     // the file or URL
};

bool parseNumber(const char *s, long low, long high, long *out) {
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno || end == s || *end || v < low || v > high) return false;
    *out = v;
    return true;
}

bool parseSize(const std::string &s, Options *o) {
    size_t x = s.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !parseNumber(s.substr(0, x).c_str(), 1, MAX_SIDE, &w) ||
        !parseNumber(s.substr(x + 1).c_str(), 1, MAX_SIDE, &h))
        return false;
    o->width = static_cast<uint32_t>(w);
    o->height = static_cast<uint32_t>(h);
    return true;
}

// Reads the command line into *o; false with *error for a wrong one.
bool parseOptions(int argc, char **argv, Options *o, std::string *error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool takesValue = a == "--size" || a == "--ticks" || a == "--snapshot" || a == "--input";
        if (takesValue && i + 1 >= argc) {
            *error = a + " needs a value (see --help)";
            return false;
        }
        if (a == "--help") {
            o->help = true;
        } else if (a == "--headless") {
            o->headless = true;
        } else if (a == "--no-java") {
            o->java = false;
        } else if (a == "--size") {
            std::string v = argv[++i];
            if (!parseSize(v, o)) {
                *error = "bad --size '" + v + "': expected WxH such as 640x480";
                return false;
            }
        } else if (a == "--ticks") {
            std::string v = argv[++i];
            if (!parseNumber(v.c_str(), 0, MAX_TICKS, &o->ticks)) {
                *error = "bad --ticks '" + v + "': expected a count from 0 to " +
                         std::to_string(MAX_TICKS);
                return false;
            }
        } else if (a == "--snapshot") {
            o->snapshot = argv[++i];
        } else if (a == "--input") {
            o->input = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            *error = "unknown option '" + a + "' (see --help)";
            return false;
        } else if (!o->world.empty()) {
            *error = "more than one world given: '" + o->world + "' and '" + a + "'";
            return false;
        } else {
            o->world = a;
        }
    }
    if (!o->help && o->world.empty()) {
        *error = "no world given (see --help)";
        return false;
    }
    return true;
}

// ---- scripted input ----

enum InputKind { IN_MOUSE, IN_KEY, IN_TYPE, IN_DROP, IN_SNAPSHOT, IN_SCREENSHOT, IN_PICK };

// One line of the input file.
struct InputLine {
    long tick;         // the tick it acts at
    int line;          // its number in the file
    InputKind kind;    // what it does
    unsigned message;  // IN_MOUSE: the mouse message; IN_KEY: WM_KEYDOWN or WM_KEYUP
    int x = 0, y = 0;  // IN_MOUSE, IN_DROP: the point in the window
    unsigned keys = 0; // IN_MOUSE: MK_SHIFT, MK_CONTROL held
    int vk = 0;        // IN_KEY: the virtual key
    std::string text;  // IN_TYPE: the text; IN_DROP, IN_SNAPSHOT: the file
    std::vector<std::string> labels; // IN_PICK: the items, the popup's first
};

struct NamedMessage {
    const char *word; // as the file says it
    InputKind kind;   // what it does
    unsigned message; // the message it posts
};
const NamedMessage inputWords[] = {
    {"down", IN_MOUSE, WM_LBUTTONDOWN},
    {"move", IN_MOUSE, WM_MOUSEMOVE},
    {"up", IN_MOUSE, WM_LBUTTONUP},
    {"rdown", IN_MOUSE, WM_RBUTTONDOWN},
    {"rup", IN_MOUSE, WM_RBUTTONUP},
    {"keydown", IN_KEY, WM_KEYDOWN},
    {"keyup", IN_KEY, WM_KEYUP},
    {"type", IN_TYPE, 0},
    {"drop", IN_DROP, 0},
    {"snapshot", IN_SNAPSHOT, 0},
    {"screenshot", IN_SCREENSHOT, 0},
    {"pick", IN_PICK, 0},
};

// The rest of the line after the word's separating space; with escapes "\n"
// is read as a new line and "\\" as one backslash.
std::string restOf(std::istringstream &words, bool escapes) {
    std::string rest;
    std::getline(words, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (!escapes) return rest;
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size() && (rest[i + 1] == 'n' || rest[i + 1] == '\\')) {
            out.push_back(rest[++i] == 'n' ? '\n' : '\\');
            continue;
        }
        out.push_back(rest[i]);
    }
    return out;
}

// Reads one line (not blank, not a comment) into *in; false with *error.
bool parseInputLine(const std::string &line, InputLine *in, std::string *error) {
    std::istringstream words(line);
    std::string tick, word;
    words >> tick >> word;
    if (!parseNumber(tick.c_str(), 0, MAX_TICKS, &in->tick)) {
        *error = "'" + tick + "' is not a tick";
        return false;
    }
    const NamedMessage *named = nullptr;
    for (const NamedMessage &n : inputWords)
        if (word == n.word) named = &n;
    if (!named) {
        *error = "unknown event '" + word + "'";
        return false;
    }
    in->kind = named->kind;
    in->message = named->message;
    long x = 0, y = 0, vk = 0;
    std::string a, b;
    switch (in->kind) {
    case IN_MOUSE:
    case IN_DROP:
        words >> a >> b;
        if (!parseNumber(a.c_str(), -32768, 32767, &x) ||
            !parseNumber(b.c_str(), -32768, 32767, &y)) {
            *error = word + " needs X and Y";
            return false;
        }
        in->x = int(x);
        in->y = int(y);
        if (in->kind == IN_DROP) {
            in->text = restOf(words, false);
            if (in->text.empty()) *error = "drop needs a file";
            return !in->text.empty();
        }
        for (std::string k; words >> k;) {
            if (k == "shift") {
                in->keys |= MK_SHIFT;
            } else if (k == "control") {
                in->keys |= MK_CONTROL;
            } else {
                *error = "unknown key '" + k + "' (shift or control)";
                return false;
            }
        }
        return true;
    case IN_KEY:
        words >> a;
        if (!parseNumber(a.c_str(), 1, 255, &vk) || (words >> b)) {
            *error = word + " needs one virtual key from 1 to 255";
            return false;
        }
        in->vk = int(vk);
        return true;
    case IN_PICK: {
        std::string path = restOf(words, false);
        for (size_t from = 0; !path.empty();) {
            const size_t slash = path.find('/', from);
            in->labels.push_back(path.substr(from, slash - from));
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
        for (const std::string &l : in->labels)
            if (l.empty()) {
                *error = "pick needs LABEL[/LABEL...]";
                return false;
            }
        if (in->labels.empty()) *error = "pick needs LABEL[/LABEL...]";
        return !in->labels.empty();
    }
    case IN_TYPE:
    case IN_SNAPSHOT:
    case IN_SCREENSHOT:
        in->text = restOf(words, in->kind == IN_TYPE);
        if (in->text.empty()) *error = word + " needs " + (in->kind == IN_TYPE ? "text" : "a file");
        return !in->text.empty();
    }
    return false;
}

// The input file's lines in the order of their ticks; false with *error
// naming the file and the line.
bool readInput(const std::string &file, std::vector<InputLine> *lines, std::string *error) {
    std::ifstream in(file);
    if (!in) {
        *error = "cannot read the input file '" + file + "'";
        return false;
    }
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        InputLine l;
        l.line = number;
        std::string why;
        if (!parseInputLine(line.substr(first), &l, &why)) {
            *error = file + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        lines->push_back(l);
    }
    std::stable_sort(lines->begin(), lines->end(),
                     [](const InputLine &a, const InputLine &b) { return a.tick < b.tick; });
    return true;
}

// A file of the installation: beside this program.
std::string installed(const char *name) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return name;
    std::string s(exe, static_cast<size_t>(n));
    return s.substr(0, s.rfind('/') + 1) + name;
}

void say(const std::string &line) {
    std::printf("vrhost: %s\n", line.c_str());
}

int fail(HostBrowser *b, const std::string &error) {
    std::fflush(stdout);
    std::fprintf(stderr, "vrhost: %s\n", error.c_str());
    hostStop(b);
    hostFetchGlobalTerm();
    return EXIT_FAILED;
}

// Starts Java unless asked not to; its absence is told, not a failure.
void startJava(HostBrowser *b, const Options &o) {
    if (!o.java) {
        say("Java is off (--no-java)");
        return;
    }
    std::string error;
    if (hostStartJava(b, installed(jarName), &error) != 0) {
        say("Java is unavailable: " + error);
        return;
    }
    say("Java virtual machine " + jriLibjvmPath() + " started in " +
        std::to_string(jriStartUpMs()) + " ms");
}

// SIGINT, SIGTERM or SIGHUP asks the run to end as a closed window does; a
// second one while it ends ends the process at once, its temporary files
// (downloads under way too) removed first: the end's clean-up that would
// have removed them does not run.
volatile std::sig_atomic_t stopSignal = 0;
const int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Signals taken so far: counted at once, so that of two that two threads
// take at the same moment one is the second.
std::atomic<int> stopsAsked{0};
static_assert(std::atomic<int>::is_always_lock_free);

void onStopSignal(int sig) {
    if (stopsAsked.fetch_add(1) > 0) {
        hostRemoveTemporariesNow();
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    stopSignal = sig;
}

// Called again once Java and the screen are up: both may have put handlers
// of their own in place of ours.
void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : stopSignals)
        sigaction(sig, &action, nullptr);
}

const char *signalName(int sig) {
    return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
}

bool endAsked(HostInstance *inst) {
    return stopSignal || hostWindowClosed(inst);
}

// Real-time ticks: the plug-in's threads work meanwhile.
struct TickClock {
    std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now();
    void tick(HostBrowser *b) {
        next += std::chrono::milliseconds(HOST_TICK_MS);
        hostTick(b);
        // A host that fell behind starts afresh instead of firing the missed
        // ticks back to back: as a window's timer does, a tick is never
        // shorter than its 20 ms, so a held press lasts as long as it says.
        const auto now = std::chrono::steady_clock::now();
        if (now > next)
            next = now;
        else
            std::this_thread::sleep_until(next);
    }
};

enum class LoadEnd { LOADED, FAILED, STILL_LOADING, ENDED };

// The wait for the world's load, as a box raised meanwhile sees it.
struct LoadWait {
    HostBrowser *b;     // the browser
    HostInstance *inst; // its instance
    TickClock clock;    // real time
};

// A box raised while the world loads (an Inline that did not come) stands
// over the window while the load goes on: its rounds are the load's ticks,
// which serve the files the load asks for and draw what it built. Headless,
// with nobody to answer it, the window layer cancels it after one round; a
// stop signal or a close cancels it at once.
int loadingTick(QeWinDisplay *, HWND dialog, void *data) {
    auto *w = static_cast<LoadWait *>(data);
    if (endAsked(w->inst)) PostMessageA(dialog, WM_CLOSE, 0, 0);
    w->clock.tick(w->b);
    return 0;
}

// The load's ticks: how the load ended.
LoadEnd loadTicks(LoadWait *wait, long *waitedMs) {
    HostBrowser *b = wait->b;
    HostInstance *inst = wait->inst;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        *waitedMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count());
        const int state = hostLoadState(inst);
        if (state == 2 || state == 4) return LoadEnd::LOADED;
        if (state != 3 && !hostLoading(b, inst)) return LoadEnd::FAILED;
        if (endAsked(inst)) return LoadEnd::ENDED;
        if (*waitedMs > LOAD_BOUND_MS) return LoadEnd::STILL_LOADING;
        wait->clock.tick(b);
    }
}

// Ticks, uncounted, while the world downloads and loads, serving the files
// the load asks for, until its load state says loaded or failed, the bound
// passes or the run is asked to end.
LoadEnd waitForLoad(HostBrowser *b, HostInstance *inst, long *waitedMs) {
    LoadWait wait{b, inst, TickClock{}};
    qeWinSetModalHook(b->display, loadingTick, &wait);
    const LoadEnd end = loadTicks(&wait, waitedMs);
    qeWinSetModalHook(b->display, nullptr, nullptr);
    return end;
}

// Tells how the load ended; false when it failed.
bool tellLoad(HostBrowser *b, HostInstance *inst) {
    long waited = 0;
    switch (waitForLoad(b, inst, &waited)) {
    case LoadEnd::LOADED:
        say("world loaded in " + std::to_string(waited) + " ms");
        if (!hostLoadBuiltNothing(inst)) return true;
        std::fflush(stdout);
        std::fprintf(stderr, "vrhost: the world has no shape that could be built\n");
        return false;
    case LoadEnd::FAILED:
        // Why its download failed, when it did: the one line that says it.
        std::fflush(stdout);
        std::fprintf(stderr, "vrhost: %s\n",
                     b->lastFailure.empty() ? "the world could not be loaded"
                                            : b->lastFailure.c_str());
        return false;
    case LoadEnd::STILL_LOADING:
        std::fflush(stdout);
        std::fprintf(stderr, "vrhost: the world is still loading after %d s; the ticks start\n",
                     LOAD_BOUND_MS / 1000);
        return true;
    case LoadEnd::ENDED:
        return true;
    }
    return true;
}

// Hands the input of one tick to the window: before the tick's pump, which
// dispatches it, or (snapshots) after it. false with *error when a snapshot fails.
bool playInput(HostBrowser *b, HostInstance *inst, const std::vector<InputLine> &input,
               size_t *next, long tick, bool afterPump, std::string *error) {
    // A dialog opened by a tick's pump runs the next ticks inside it: the
    // lines of the ticks before stay behind this one's.
    for (size_t i = *next; i < input.size() && input[i].tick <= tick; ++i) {
        const InputLine &l = input[i];
        if (l.tick < tick || (l.kind == IN_SNAPSHOT || l.kind == IN_SCREENSHOT) != afterPump) continue;
        switch (l.kind) {
        case IN_MOUSE:
            qeWinDriverMouse(inst->hwnd, l.message, l.x, l.y, l.keys);
            break;
        case IN_KEY:
            qeWinDriverKey(b->display, l.message, l.vk);
            break;
        case IN_TYPE:
            qeWinDriverType(b->display, l.text.c_str());
            break;
        case IN_DROP:
            if (!qeWinDriverDrop(inst->hwnd, l.x, l.y, {l.text}))
                say("input line " + std::to_string(l.line) + ": no window there takes files");
            break;
        case IN_PICK: {
            std::string why;
            if (qeWinDriverPick(b->display, l.labels, &why) != 0)
                say("input line " + std::to_string(l.line) + ": " + why);
            break;
        }
        case IN_SNAPSHOT:
        case IN_SCREENSHOT:
            if (hostSnapshot(b, inst, l.text, error, l.kind == IN_SCREENSHOT) != 0) return false;
            say("snapshot written to " + l.text + " at tick " + std::to_string(tick));
            break;
        }
    }
    if (afterPump)
        while (*next < input.size() && input[*next].tick <= tick)
            ++*next;
    return true;
}

// The ticks of a run and where its input stands.
struct TickRun {
    HostBrowser *b;                       // the browser
    HostInstance *inst;                   // its instance
    long ticks;                           // ticks to run, UNTIL_CLOSED
    const std::vector<InputLine> *input;  // the input
    size_t line = 0;                      // the next line of it
    long done = 0;                        // ticks run
    bool failed = false;                  // a snapshot failed
    std::string *error;                   // why
    TickClock clock;                      // real time
};

bool ticksLeft(const TickRun *r) {
    return r->ticks == UNTIL_CLOSED || r->done < r->ticks;
}

// One tick with its input; false when a snapshot failed.
bool runTick(TickRun *r) {
    const long tick = ++r->done;
    if (!playInput(r->b, r->inst, *r->input, &r->line, tick, false, r->error)) return false;
    r->clock.tick(r->b);
    return playInput(r->b, r->inst, *r->input, &r->line, tick, true, r->error);
}

// A modal dialog runs inside a tick: its rounds are the run's next ticks, so
// the input answers it as it answers the window (its snapshots show the
// dialog over the window). Once the input has nothing left for it, or the
// ticks ran out, the window layer cancels it when headless; on the screen the
// ticks go on for the person. A stop signal, the window's close or a failed
// snapshot cancel it at once, as its own close button would: the run ends
// then, whatever box was up.
int modalTick(QeWinDisplay *, HWND dialog, void *data) {
    auto *r = static_cast<TickRun *>(data);
    const bool ending = r->failed || endAsked(r->inst);
    if (ending || !ticksLeft(r)) {
        if (ending) PostMessageA(dialog, WM_CLOSE, 0, 0);
        hostTick(r->b);
        return 0;
    }
    if (!runTick(r)) r->failed = true;
    return !r->failed && r->line < r->input->size() && ticksLeft(r) ? 1 : 0;
}

// Runs the ticks (UNTIL_CLOSED: until the window is closed), with the input
// of each; a close or a stop signal ends them early. The number run, -1 with
// *error when the input's snapshot failed.
long runTicks(HostBrowser *b, HostInstance *inst, long ticks, const std::vector<InputLine> &input,
              std::string *error) {
    TickRun r{b, inst, ticks, &input, 0, 0, false, error, TickClock{}};
    qeWinSetModalHook(b->display, modalTick, &r);
    while (ticksLeft(&r) && !endAsked(inst) && !r.failed)
        if (!runTick(&r)) r.failed = true;
    qeWinSetModalHook(b->display, nullptr, nullptr);
    return r.failed ? -1 : r.done;
}

// The instance's window: on the screen unless headless was asked for or the
// screen refused it, which is told on standard error. The ticks to run.
long ticksFor(HostBrowser *b, HostInstance *inst, const Options &o) {
    std::string why;
    const bool shown = hostOnScreen(b, inst, &why);
    if (!o.headless && !shown) {
        std::fflush(stdout);
        std::fprintf(stderr, "vrhost: no window on the screen (%s); running headless\n",
                     why.c_str());
    }
    say("instance created (full page), window " + std::to_string(o.width) + "x" +
        std::to_string(o.height) + (shown ? " on the screen" : " headless"));
    if (o.ticks >= 0) return o.ticks;
    return shown ? UNTIL_CLOSED : HEADLESS_TICKS;
}

// A world stands on view at the end, loaded and built.
bool worldOnView(HostInstance *inst) {
    const int state = hostLoadState(inst);
    return (state == 2 || state == 4) && !hostLoadBuiltNothing(inst);
}

// What the ticks ran, with the frames the view drew meanwhile (frames drawn
// before them, while the world loaded, not counted).
void tellEnd(HostInstance *inst, long ran, uint32_t framesBefore) {
    const uint32_t frames = hostFramesDrawn(inst) - framesBefore;
    say("ran " + std::to_string(ran) + " ticks of 20 ms, drawing " + std::to_string(frames) +
        (frames == 1 ? " frame" : " frames"));
    if (stopSignal)
        say(std::string("stopped by ") + signalName(stopSignal));
    else if (hostWindowClosed(inst))
        say("the window was closed");
}

int run(const Options &o, const std::vector<InputLine> &input) {
    catchStopSignals();
    hostFetchGlobalInit();
    HostBrowser b;
    b.report = say;
    std::string error;
    std::string url = hostUrlOfArgument(o.world, &error);
    if (url.empty()) return fail(&b, error);
    b.headless = o.headless;

    startJava(&b, o);
    std::string path = installed(pluginName);
    if (hostLoadPlugin(&b, path.c_str(), &error) != 0 || hostStartPlugin(&b, &error) != 0)
        return fail(&b, error);
    say("plug-in " + path);
    HostInstance *inst = hostNewInstance(&b, NP_FULL, o.width, o.height, &error);
    if (!inst) return fail(&b, error);
    catchStopSignals();
    const long ticks = ticksFor(&b, inst, o);
    hostOpenUrl(&b, inst, url);

    const bool loaded = tellLoad(&b, inst);
    const uint32_t framesBefore = hostFramesDrawn(inst);
    const long ran = runTicks(&b, inst, ticks, input, &error);
    if (ran < 0) return fail(&b, error);
    tellEnd(inst, ran, framesBefore);
    if (!o.snapshot.empty()) {
        if (hostSnapshot(&b, inst, o.snapshot, &error) != 0) return fail(&b, error);
        say("snapshot written to " + o.snapshot);
    }
    const bool shown = loaded || worldOnView(inst);
    hostStop(&b);
    hostFetchGlobalTerm();
    say("instance destroyed, plug-in unloaded");
    return shown ? 0 : EXIT_FAILED;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: the leak check at the process's end walks the dynamic
// thread-local storage the sanitizer recorded for each thread, and its record
// of the plug-in's storage went stale now and then under load, crashing the
// check and failing a clean run. Without that record the check still scans
// the threads' stacks and static storage.
extern "C" const char *__asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char **argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each line as it happens, into a file or pipe too
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, &o, &error)) {
        std::fprintf(stderr, "vrhost: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    if (o.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    qeStartWithLargePages(o.world.c_str());
    std::vector<InputLine> input;
    if (!o.input.empty() && !readInput(o.input, &input, &error)) {
        std::fprintf(stderr, "vrhost: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    return run(o, input);
}
