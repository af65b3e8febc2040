// qemainfile.h: the main menu's commands that ask the user through dialogs:
// opening a URL or a local file, saving the view as a picture or the world
// as its file, and the About box. Each takes the instance whose menu was
// used and answers 0, or -1 when cancelled or failed.
#pragma once

#include <string>

struct QeInstance;

// The "OPENURL" dialog showing the world's URL; OK opens what it holds
// (unless it names a place in the world, "#..."): 1, Cancel 0, -1 failed.
int qeMainOpenUrl(QeInstance *inst);
int qeMainOpenFile(QeInstance *inst);
int qeMainSaveAsImage(QeInstance *inst);
int qeMainSaveAsVrml(QeInstance *inst);
// Registers the dialog templates (at start-up).
void qeMainRegisterDialogs();
// The About box; with Shift held, numbered message 99 instead.
void qeMainAboutBox();

// The About box's text: the product name and version centred by blanks in 52
// characters, the legal notice and the JPEG library's acknowledgement, one a
// line; from the version record of file.
std::string qeMainAboutText(const char *file);
// The last part of a URL or path: after its last '/', '\', ':' or '|' (a
// two-byte character is never cut).
std::string qeMainUrlLastPart(const char *url);
// The name Save As VRML proposes for url, and Save As Image for a world of
// that URL (null: none): in the snapshot folder.
std::string qeMainVrmlSaveName(const char *url);
std::string qeMainImageSaveName(const char *url);
// Copies the file from to to in blocks of 4,096 bytes: 0, or -1 after numbered
// message 62 (to cannot be opened; from neither) or 63 (a write or the closing
// flush failed).
int qeMainCopyWorldFile(const char *from, const char *to);
// The 3-D view's picture of the instance as a 24-bit BMP file: 0 or -1.
int qeMainWriteViewImage(QeInstance *inst, const char *path);
