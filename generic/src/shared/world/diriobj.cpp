// diriobj.cpp: object moves that are told to the shared world.
#include "diriobj.h"

#include "objtrans.h"

namespace {
void (*sender)(QeObj *) = nullptr;
int (*guardLock)(QeObj *) = nullptr;
void (*guardUnlock)(QeObj *) = nullptr;

// The change inside the guard, then the sending (which takes its own lock).
template <class Change> int changeAndSend(QeObj *obj, Change change) {
    // A 0 here means this call took no lock: there is no guard, the object is null, or the guard
    // declined because the caller already holds the lock. Unlocking then would release a lock that
    // belongs to someone else.
    const int locked = guardLock && obj ? guardLock(obj) : 0;
    change();
    if (locked && guardUnlock) guardUnlock(obj);
    diriSendObjRotTrans(obj);
    // The 0 is fixed: neither the change nor the sending reports a result through it.
    return 0;
}
} // namespace

int diriRotateObjAndSend(QeObj *obj, const QeMat3 *r, int coordsys, int combine) {
    return changeAndSend(obj, [&] { qeObjectRotate(obj, r, coordsys, combine); });
}

int diriRotateTransObjAndSend(QeObj *obj, const QeRotateTrans *m, int coordsys, int combine) {
    return changeAndSend(obj, [&] { qeObjectRotateTrans(obj, m, coordsys, combine); });
}

int diriSetObjTranslationAndSend(QeObj *obj, const QeSFVec3f *v, int coordsys, int combine) {
    return changeAndSend(obj, [&] { qeObjectTranslate(obj, v, coordsys, combine); });
}

void diriSendObjRotTrans(QeObj *obj) {
    // Moves also go through here before a client has registered, so a missing sender or a null
    // object ends quietly.
    if (sender && obj) sender(obj);
}

void diriSetObjRotTransSender(void (*s)(QeObj *obj)) {
    sender = s;
}

void diriSetObjChangeGuard(int (*lock)(QeObj *obj), void (*unlock)(QeObj *obj)) {
    guardLock = lock;
    guardUnlock = unlock;
}
