// An X server of a test's own: the tests that drive windows as a person does
// (xdotool on a screen) start Xvfb on a free display and run the programs
// around it quietly.
#pragma once

#include <sys/types.h>

#include <iosfwd>
#include <string>
#include <vector>

struct _XDisplay;

// True when Xvfb and xdotool are both on the PATH.
bool qeXvfbUsable();
// Starts a program of the PATH in the environment envp, its output dropped
// and the descriptor unused (when not -1) closed in it; its process, 0 when
// none started.
pid_t qeXvfbSpawnQuietly(std::vector<std::string> args, char **envp, int unused = -1);
// Starts Xvfb (a screen of that size, 24 bits, no TCP) on a display it
// chooses itself; its process, with ":N" in *display; 0 when it did not
// start within 10 s.
pid_t qeXvfbStart(std::string *display, const char *screen = "1024x768");
// Ends an Xvfb that qeXvfbStart started (0 is none).
void qeXvfbStop(pid_t server);
// Starts a window manager (openbox) on the display DISPLAY names and waits
// until it puts the windows shown in frames of its own; its process, 0 when
// openbox is not on the PATH or did not take a window within 10 s. End it
// with qeXvfbStop.
pid_t qeXvfbStartWindowManager();
// A rectangle of the screen, right and bottom edges outside.
struct QeXvfbRect {
    int left, top, right, bottom;
};
// The window's frame as the screen shows it: the root's child that holds
// it (the window manager's frame, else the window itself), its X border
// included; all zero when it cannot be read.
QeXvfbRect qeXvfbFrameOf(_XDisplay *display, unsigned long window);
// "left,top to right,bottom", for a test's message.
std::ostream &operator<<(std::ostream &out, const QeXvfbRect &r);
