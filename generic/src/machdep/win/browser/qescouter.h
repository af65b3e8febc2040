// qescouter.h: the object scouter: while its switch is on, the comment of
// the object under the pointer floats over that object as a label for three
// seconds after the pointer last moved over it.
#pragma once

#include "window.h"

struct QeInstance;
struct QeObj;

enum { QE_SCOUTER_KIND = 1, QE_SCOUTER_MS = 3000 };
// The scouter's style (the Japanese proportional Gothic face, else "ARIAL
// Italic"; 16 pixels, white on grey, shadowed); its deletion.
void qeScouterInitInstance(QeInstance *inst);
void qeScouterTermInstance(QeInstance *inst);
// Switch the scouter of the current instance; the switch before.
int qeScouterOn();
int qeScouterOff();
// A pointer move over the 3-D view (position word: x low, y high).
void qeScouterMouseMoved(HWND hwnd, unsigned message, WPARAM buttons, LPARAM position);
// The object's, or its nearest ancestor's, comment or name; null when none.
const char *qeGetObjComment(QeObj *object);
const char *qeGetObjName(QeObj *object);
