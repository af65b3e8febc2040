// qeexprot.cpp: the EXTERNPROTO record.
#include "qeexprot.h"

#include "message.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qedict.h"

QeExternProto *qeGFnewQeExternProto(QeProto *definition, const char *name, const char *sharpName) {
    auto *record = qeNew<QeExternProto>();
    if (!record) {
        qeLogWarning("qeGFnewQeExternProto: can not allocate memory.");
        return nullptr;
    }
    // Init may fail after it has registered the first word. The record is therefore deleted rather
    // than just freed, so that the clear releases that word.
    if (qeGFinitQeExternProto(record, definition, name, sharpName) != 0) {
        qeGFdeleteQeExternProto(record);
        return nullptr;
    }
    return record;
}

// Both words are set to null before either is registered, so a failure at any step leaves a record
// that can be cleared. If the second registration fails, the first word stays in the record for
// the caller to release. localFile starts as null and is not set here.
int qeGFinitQeExternProto(QeExternProto *record, QeProto *definition, const char *name,
                          const char *sharpName) {
    QE_ASSERT(record != nullptr);
    *record = QeExternProto{definition, nullptr, nullptr, nullptr};
    if (name && !(record->name = qeRegisterWord(name))) {
        qeLogWarning("qeGFinitQeExternProto : fail to register its name.");
        return -1;
    }
    if (sharpName && !(record->sharpName = qeRegisterWord(sharpName))) {
        qeLogWarning("qeGFinitQeExternProto : fail to register its sharp.");
        return -1;
    }
    return 0;
}

int qeGFclearQeExternProto(QeExternProto *record) {
    QE_ASSERT(record != nullptr);
    qeUnregisterWord(record->sharpName);
    qeUnregisterWord(record->name);
    *record = QeExternProto{};
    return 0;
}

int qeGFdeleteQeExternProto(QeExternProto *record) {
    if (!record) return 0;
    qeGFclearQeExternProto(record);
    qeFree(record);
    return 0;
}
