// readerstubs.cpp: what the body-file and bookmark readers use of the world,
// for the standalone fuzz program, which links the readers alone: there is no
// world, so no camera either. The log and the folders are the fuzz programs'
// common stand-ins (media/image/fuzz/fuzzstubs.cpp).
#include "camera.h"
#include "objtrans.h"
#include "qert.h"
#include "world.h"

QeWorld *qeGetCurrentWorld() {
    return nullptr;
}

QeObj *qeGetActiveCamera(QeWorld *) {
    return nullptr;
}

QeRotateTrans *getQeObjWRT(QeRotateTrans *out, QeObj *) {
    qeRTidentity(out);
    return out;
}
