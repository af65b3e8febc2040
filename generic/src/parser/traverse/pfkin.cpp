// pfkin.cpp: the kinematic mark and the body file's name.
#include "pfkin.h"

#include "pfmessage.h"
#include "qealloc.h"

namespace {

int kinFlag = 0;         // the mark
char *kinFile = nullptr; // the body file's name, owned; null when none

} // namespace

void qePFsetKinFlag(int value) {
    kinFlag = value;
}

int qePFgetKinFlag() {
    return kinFlag;
}

int qePFsetKinFile(const char *name) {
    char *copy = qeStrdup(name ? name : "");
    if (!copy) {
        qePFprintError("qePFsetKinFile", "cannot allocate memory for kinemation filename.");
        return -5;
    }
    qeFree(kinFile);
    kinFile = copy;
    return 0;
}

char *qePFgetKinFile() {
    if (!kinFile) return nullptr;
    char *copy = qeStrdup(kinFile);
    if (!copy) {
        qePFprintError("qePFgetKinFile", "cannot allocate memory for kinemation filename.");
        return nullptr;
    }
    qeFree(kinFile);
    kinFile = nullptr;
    return copy;
}

void qePFresetKinFile() {
    kinFlag = 0;
    qeFree(kinFile);
    kinFile = nullptr;
}
