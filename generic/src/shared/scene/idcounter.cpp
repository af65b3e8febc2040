// idcounter.cpp: the object id counters of the calling thread's instance.
#include "idcounter.h"

#include "frontend.h"
#include "instance.h"

namespace {

// The slot is looked up from idCounterSlot at the time of the call, so the index must already name
// the slot the caller means. inst must not be null.
QeIdCounterSlot *currentSlot(QeInstance *inst) {
    return &inst->idCounters[inst->idCounterSlot];
}

// The id after id; wraps (to a negative id, outside any range) instead of
// overflowing.
QeId after(QeId id) {
    // Counting in uint32_t takes 2147483647 to -2147483648; qeNewQeId then finds it below start
    // and answers -6.
    return static_cast<QeId>(static_cast<uint32_t>(id) + 1u);
}

} // namespace

void qeResetIdCounter() {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return;
    for (QeIdCounterSlot &slot : inst->idCounters)
        slot = QeIdCounterSlot{1, 0, 0, 0, 1};
    inst->idCounterSlot = 0;
}

int qeSetupIdCounter(const QeId *start, const QeId *end, int mode) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst || !start || !end) return -1;
    // The order is checked just for a valid start: 5 to 3 is refused, while the null id 0 to 3 is
    // accepted.
    if (qeIsValidQeId(start) && *start > *end) return -1;
    *currentSlot(inst) = QeIdCounterSlot{mode, *start, *end, *start, 1};
    return 0;
}

int qePushIdCounter(const QeId *start, const QeId *end, int mode) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return -1;
    if (inst->idCounterSlot + 1 >= QE_ID_COUNTER_SLOTS) return -1;
    // The index moves first because qeSetupIdCounter writes to whichever slot is current; a
    // refused setup moves it back.
    ++inst->idCounterSlot;
    if (qeSetupIdCounter(start, end, mode) == 0) return 0;
    --inst->idCounterSlot;
    return -1;
}

int qePopIdCounter() {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst || inst->idCounterSlot == 0) return -1;
    --inst->idCounterSlot;
    return 0;
}

int qeNewQeId(QeId *id, int force) {
    *id = qeGetNullQeId();
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return 0;
    QeIdCounterSlot *slot = currentSlot(inst);
    // Tested before mode, so force makes no difference to a fixed slot, and next stays where it
    // is.
    if (slot->fixed == 1) return 0;
    if (slot->mode != 0 && force == 0) return -1;
    if (!qeIsValidQeId(&slot->next)) return -1;
    // For a range 1 to 3, handing out 3 leaves next at 4, and the following call ends here.
    if (slot->start > slot->next || slot->end < slot->next) return -6;
    *id = slot->next;
    slot->next = after(slot->next);
    return 0;
}

int qeGetNextFixedQeId(QeId *id) {
    *id = qeGetNullQeId();
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return -1;
    QeIdCounterSlot *slot = currentSlot(inst);
    if (slot->fixed == 0) {
        slot->fixed = 1;
        slot->next = slot->start;
    }
    *id = slot->next;
    if (qeIsValidQeId(&slot->next)) slot->next = after(slot->next);
    return 0;
}

int qeEqualQeId(const QeId *a, const QeId *b) {
    return *a == *b ? 1 : 0;
}
