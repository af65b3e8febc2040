// lhaseam.cpp: the registration point of the LHA unpacker, and its default.
#include "lhaseam.h"

#include "message.h"

namespace {

int cannotUnpack(const char *url, QeUrlHash *) {
    qeLogWarning("%s : cannot unpack the LHA archive '%s'.", "qeExtractLha()", url ? url : "");
    return -1;
}

QeExtractLhaFn current = cannotUnpack;

} // namespace

void qeSetExtractLha(QeExtractLhaFn fn) {
    current = fn ? fn : cannotUnpack;
}

int qeExtractLha(const char *url, QeUrlHash *base) {
    return current(url, base);
}
