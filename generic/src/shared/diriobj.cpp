// diriobj.cpp: object moves that are told to the shared world.
#include "diriobj.h"

#include "objtrans.h"

namespace {
// One slot serves all objects; registering a sender replaces the one before.
void (*sender)(QeObj *) = nullptr;
} // namespace

int diriRotateTransObjAndSend(QeObj *obj, const QeRotateTrans *m, int coordsys, int combine) {
    // The move comes first: the sender is handed only the object, so it must find the new
    // placement there.
    qeObjectRotateTrans(obj, m, coordsys, combine);
    diriSendObjRotTrans(obj);
    return 0;
}

int diriSetObjTranslationAndSend(QeObj *obj, const QeSFVec3f *v, int coordsys, int combine) {
    qeObjectTranslate(obj, v, coordsys, combine);
    diriSendObjRotTrans(obj);
    return 0;
}

void diriSendObjRotTrans(QeObj *obj) {
    if (sender && obj) sender(obj);
}

void diriSetObjRotTransSender(void (*s)(QeObj *obj)) {
    sender = s;
}
