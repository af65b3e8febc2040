// objchoice.h: the shown child of a Switch or an LOD object: the choice word
// (object extension kind 4) and the child it names.
//
// Drawing, bounding boxes and the bound camera all read the choice the same
// way; a Switch whose traversal never registered the word counts as showing
// nothing rather than being read blindly.
#pragma once

struct QeObj;

enum {
    QE_CHOICE_NONE = -1,     // no child is shown
    QE_CHOICE_ALL_V1 = -3,   // every VRML 1.0 child of a VRML 1.0 Switch is shown
};

// The choice word of the object; QE_CHOICE_NONE when it has none (or for null).
int qeGetSwitchObjNo(const QeObj *obj);
// The child numbered n (from 0) of the object's children; null when n is
// negative or the children run out.
QeObj *qeGetSwitchObjByNo(const QeObj *obj, int n);
