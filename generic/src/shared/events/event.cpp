// event.cpp: the event record: its slots by type code, storing and releasing
// values.
#include "event.h"

#include "message.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qedict.h"
#include "vrml.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// Offset of the slot of each type code 1-23 (index 0 unused); a table keeps
// the code-to-slot mapping in one place for storing, reading and releasing.
constexpr size_t kSlot[] = {
    0,
    offsetof(QeMwEvent, sfBool),
    offsetof(QeMwEvent, mfBool),
    offsetof(QeMwEvent, sfColor),
    offsetof(QeMwEvent, mfColor),
    offsetof(QeMwEvent, sfFloat),
    offsetof(QeMwEvent, mfFloat),
    offsetof(QeMwEvent, sfInt32),
    offsetof(QeMwEvent, mfInt32),
    offsetof(QeMwEvent, sfNode),
    offsetof(QeMwEvent, mfNode),
    offsetof(QeMwEvent, sfRotation),
    offsetof(QeMwEvent, mfRotation),
    offsetof(QeMwEvent, sfString),
    offsetof(QeMwEvent, mfString),
    offsetof(QeMwEvent, sfTime),
    offsetof(QeMwEvent, mfTime),
    offsetof(QeMwEvent, sfVec2f),
    offsetof(QeMwEvent, mfVec2f),
    offsetof(QeMwEvent, sfVec3f),
    offsetof(QeMwEvent, mfVec3f),
    offsetof(QeMwEvent, sfImage),
    offsetof(QeMwEvent, sfEnum),
    offsetof(QeMwEvent, sfMatrix),
};
// The type code itself is the index, so the table needs entry 0 plus one entry for each code up to
// 23, 24 in all. A missing or extra entry stops the build, but two swapped entries would not.
static_assert(std::size(kSlot) == qeGEsfMatrix + 1);

// The slot of a type code, null for a code without one.
void *slotOf(QeMwEvent *event, int type) {
    // Tested before indexing, so that 0, a negative code or 24 gives null instead of a read
    // outside the table or the unused entry 0.
    if (type < qeGEsfBool || type > qeGEsfMatrix) return nullptr;
    return reinterpret_cast<char *>(event) + kSlot[type];
}

} // namespace

QeMwEvent *qeGFnewQeMwEvent() {
    auto *event = qeNew<QeMwEvent>();
    if (!event) {
        qeFatalError("qeGFnewQeMwEvent : can not allocate memory.");
        return nullptr;
    }
    qeGFinitQeMwEvent(event);
    return event;
}

int qeGFinitQeMwEvent(QeMwEvent *event) {
    QE_ASSERT(event != nullptr);
    std::memset(static_cast<void *>(event), 0, sizeof *event);
    // Comes after the memset because an initialised image is not all zeros: its flag is 1.
    qeGFinitSFImage(&event->sfImage, 0, 0, 0, nullptr);
    return 0;
}

int qeGFreleaseQeMwEventValue(QeMwEvent *event) {
    QE_ASSERT(event != nullptr);
    int status = 0;
    switch (event->dataType) {
    // An empty record releases with success, so releasing twice in a row does no harm.
    case 0:
        break;
    case qeGEsfNode:
        event->sfNode = nullptr;
        break;
    case qeGEsfString:
        qeFree(event->sfString);
        event->sfString = nullptr;
        break;
    default:
        status = clearQeMwEventValue(event->dataType, slotOf(event, event->dataType));
    }
    // Reset even when the clearing failed, so that the same value is not released a second time.
    event->dataType = 0;
    return status;
}

int qeGFclearQeMwEvent(QeMwEvent *event) {
    QE_ASSERT(event != nullptr);
    event->sender = nullptr;
    qeUnregisterWord(event->name);
    event->name = nullptr;
    event->fieldId = 0;
    return qeGFreleaseQeMwEventValue(event);
}

void qeGFdeleteQeMwEvent(QeMwEvent *event) {
    if (!event) return;
    qeGFclearQeMwEvent(event);
    qeFree(event);
}

int qeGFsetEventValue(QeMwEvent *event, int dataType, const void *value) {
    QE_ASSERT(event != nullptr);
    QE_ASSERT(value != nullptr || dataType == qeGEsfNode);
    // The old value goes before the new one is read, so value must not point at data this record
    // owns: its own sfString would be freed before being copied.
    if (qeGFreleaseQeMwEventValue(event) != 0) return -1;
    int status = 0;
    if (dataType == qeGEsfNode) {
        event->sfNode = const_cast<void *>(value);
    } else if (dataType == qeGEsfString) {
        // Here value is the text itself, not the address of a string pointer, so it cannot take
        // the slot copy below.
        event->sfString = qeStrdup(static_cast<const char *>(value));
        if (!event->sfString) status = -1;
    } else if (void *slot = slotOf(event, dataType)) {
        status = qeGFcopyQeVRMLField(dataType, slot, value) == 0 ? 0 : -1;
        // A failed copy may leave part of a value behind; the slot must not be
        // taken for a value, nor leak what it got.
        if (status != 0) clearQeMwEventValue(dataType, slot);
    } else {
        qeLogWarning("qeGFsetEventValue : unsupported data type %d.", dataType);
        status = -1;
    }
    // The type is written last and only for a complete value: a stored SFVec3f leaves 19, a failed
    // copy 0, after which a release touches no slot.
    event->dataType = status == 0 ? dataType : 0;
    return status;
}

// Null can also mean a stored null node; dataType tells the two apart, being qeGEsfNode then and 0
// for an empty record.
void *qeGFgetEventValue(QeMwEvent *event) {
    QE_ASSERT(event != nullptr);
    switch (event->dataType) {
    case qeGEsfNode:
        return event->sfNode;
    case qeGEsfString:
        return event->sfString;
    default:
        // The address lies inside the record, so what it points to changes with the next value set
        // or released.
        if (void *slot = slotOf(event, event->dataType)) return slot;
        qeLogWarning("qeGFgetEventValue : unsupported data type.");
        return nullptr;
    }
}
