// objchoice.h: what an object shows: its shown and solid flags, and the
// shown child of a Switch or an LOD object (the choice word, object extension
// kind 4, and the child it names).
//
// Drawing, bounding boxes, picking and the bound camera all read the choice
// through these. A Switch whose traversal never registered the word counts as
// showing nothing (QE_CHOICE_NONE) rather than its first child, which nobody
// chose.
#pragma once

struct QeObj;

enum {
    QE_CHOICE_NONE = -1,   // no child is shown
    QE_CHOICE_ALL_V1 = -3, // every VRML 1.0 child of a VRML 1.0 Switch is shown
};

// The shown flag of a Switch, an LOD or a shape object; an object without a
// leaf answers for its first child. 0 with "qeIsVisible: no object", "...: not
// a shape object" (another leaf) or "...: not a leaf object" (no child).
int qeIsVisible(QeObj *obj);
// The solid flag of a shape object, or of the first child of one without a
// leaf; 0 with "qeIsSolid: not a shape object" or "...: not a leaf object".
int qeIsSolid(QeObj *obj);
// The number of children of a Switch or LOD; 0 with "qeGetSwitchObjNum : not
// a switch object" or "qeGetSwitchObjNum : no child object".
int qeGetSwitchObjNum(QeObj *obj);
// The choice word of a Switch or LOD. 0 with "qeGetSwitchObjNo : not a switch
// object" or "...: no child object"; QE_CHOICE_NONE with "...: no active
// object number" when the word was never registered.
int qeGetSwitchObjNo(QeObj *obj);
// The child numbered n (from 0) of a Switch or LOD; null with
// "qeGetSwitchObjByNo : not a switch object", "...: no child object" or
// "...: not such a object" (n out of the children).
QeObj *qeGetSwitchObjByNo(QeObj *obj, int n);
