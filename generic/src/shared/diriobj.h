// diriobj.h: moving an object and telling the shared world: the change is
// applied to the object, then its world rotation and position go to the
// shared-world server through the sender slot. Until the shared-world
// client's sender is registered the slot sends nothing.
#pragma once

#include "qevec.h"

struct QeObj;

// qeObjectRotateTrans (obj, m, coordsys, combine), then diriSendObjRotTrans
// (obj); 0.
int diriRotateTransObjAndSend(QeObj *obj, const QeRotateTrans *m, int coordsys, int combine);
// qeObjectTranslate (obj, v, coordsys, combine), then diriSendObjRotTrans
// (obj); 0.
int diriSetObjTranslationAndSend(QeObj *obj, const QeSFVec3f *v, int coordsys, int combine);
// Hands the object to the registered sender (connected, with a shared id: an
// application message with its world rotation and position); nothing without one.
void diriSendObjRotTrans(QeObj *obj);
// Registers the sender; null for none.
void diriSetObjRotTransSender(void (*sender)(QeObj *obj));
