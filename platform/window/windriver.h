// windriver.h: the test driver of the window layer: input at a point of a
// window as a person would give it, the pump run until nothing is left to do,
// windows found by class and text, pixels read, and pictures written. The
// input takes the path of the screen's own events (window.h qeWinInput*), so
// what a test drives is what a person does. The host's scripted input
// (vrhost --input) comes through here too.
#pragma once

#include "window.h"

#include <cstdint>
#include <string>
#include <vector>

// A mouse message at (x, y) of the window's client area, given as a person
// would: the point goes to the screen and from there to whatever window lies
// topmost under it (or has the capture). keys: MK_SHIFT and MK_CONTROL held
// for it (they stay as given). The window it went to, null when none.
HWND qeWinDriverMouse(HWND window, unsigned message, int x, int y, unsigned keys = 0);
// A press and a release of the left button at (x, y) of the window.
HWND qeWinDriverClick(HWND window, int x, int y, unsigned keys = 0);
// WM_KEYDOWN or WM_KEYUP of virtual key vk.
HWND qeWinDriverKey(QeWinDisplay *display, unsigned message, int vk);
// Types text, one WM_CHAR a byte; "\n" types Enter (13).
int qeWinDriverType(QeWinDisplay *display, const char *text);
// Drops the files at (x, y) of the window's client area.
HWND qeWinDriverDrop(HWND window, int x, int y, const std::vector<std::string> &files);

// Picks the item of the open popup menu named by labels, as a person clicks
// it: each label but the last opens the popup item of that label in the
// popup opened last, the last is pressed and released there (its command is
// posted to the menu's owner). A label matches an item as written or as shown
// (without its '&' marks). 0, or -1 with *error when no popup is open or a
// label names no item.
int qeWinDriverPick(QeWinDisplay *display, const std::vector<std::string> &labels,
                    std::string *error);

// Pumps at nowMs until a round dispatches nothing (at most maxRounds rounds);
// the rounds run.
int qeWinDriverPumpIdle(QeWinDisplay *display, uint64_t nowMs, int maxRounds = 100);

// The index-th live window (counted in creation order) of the class, and of
// the text when text is not null, inside under (null: anywhere on the display).
HWND qeWinDriverFind(QeWinDisplay *display, HWND under, const char *className,
                     const char *text = nullptr, int index = 0);
// The colour at (x, y) of the window's client area as last painted (0x00BBGGRR),
// or 0xFFFFFFFF outside of it.
COLORREF qeWinDriverPixel(HWND window, int x, int y);

// The size of a headless display's screen from now on (1024 x 768 at its
// opening), for windows placed within it; a display on a screen keeps the
// screen's.
void qeWinDriverSetScreenSize(QeWinDisplay *display, int width, int height);

// The period of the window's timer id in milliseconds, 0 when it has none.
unsigned qeWinDriverTimerPeriod(HWND window, uintptr_t id);

// A picture as a 24-bit BMP (rows bottom up, each padded to 4 bytes) or a
// binary PPM.
std::string qeWinPictureBmp(const uint32_t *pixels, int width, int height);
std::string qeWinPicturePpm(const uint32_t *pixels, int width, int height);
// The picture of the screen around the top-level window: every visible
// top-level window of its display at its place, bottom of the z-order first,
// on black, from the screen's top left to the right and bottom edges of the
// window and of those that reach further. Null when the window has no picture.
std::vector<uint32_t> qeWinDriverScreenPicture(HWND topLevel, int *width, int *height);
// Writes it as qeWinDriverWritePicture writes a window's: 0, or -1.
int qeWinDriverWriteScreen(HWND topLevel, const std::string &path, std::string *error);
// The top-level window's picture as a person sees it: with the running
// dialogs it owns drawn over it at their places. Empty when it has none.
std::vector<uint32_t> qeWinDriverPictureWithDialogs(HWND topLevel, int *width, int *height);
// Writes that picture to path: a PPM when the name ends in ".ppm", else a
// BMP. 0, or -1 with *error set.
int qeWinDriverWritePicture(HWND topLevel, const std::string &path, std::string *error);

// Takes a face away (as if it were not installed) or gives it back; the name
// in UTF-8 as the face table has it.
void qeWinDriverHideFace(const char *face, int hidden);
// The code page of the "A" calls from now on (932 or 1252; 0: the user's
// language decides again).
void qeWinDriverSetCodePage(unsigned codePage);
