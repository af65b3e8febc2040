// qediriperson.cpp: the person's two periodic timers while connected: the
// full rotation and translation every 5,000 ms, and the position every
// 1,000 ms when the person moved since it was last sent. The timers run on
// the task thread in the world's wake-up; starting and stopping take the
// instance's object lock unless the caller holds it, since the timer list
// has no lock of its own.
#include "qedirisend.h"

#include "activeobj.h"
#include "codec.h"
#include "instance.h"
#include "message.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qediri.h"
#include "qethread.h"
#include "timeout.h"
#include "world.h"

#include <cstring>

namespace {

constexpr uint32_t ROT_TRANS_MS = 5000; // the full transform, moved or not
constexpr uint32_t POSITION_MS = 1000;  // the position, when moved

QeInstance *instanceOf(QeNode *node) {
    return node && node->world ? node->world->instance : nullptr;
}

int sendRotTrans(QeNode *node, QeObjEvent *, const char *) {
    diriSendObjRotTransPacket(reinterpret_cast<QeObj *>(node));
    return 0;
}

// The transform is compared as the 48 bytes it is, so any change at all is
// a move. What failed to go out is tried again at the next check.
int sendPositionWhenMoved(QeNode *node, QeObjEvent *, const char *) {
    QeInstance *inst = instanceOf(node);
    if (!inst || !inst->personLastSent) return 0;
    auto *person = reinterpret_cast<QeObj *>(node);
    QeRotateTrans now;
    getQeObjWRT(&now, person);
    if (std::memcmp(&now, inst->personLastSent, sizeof now) == 0) return 0;
    if (diriSendPersonPosition(person) == 0) *inst->personLastSent = now;
    return 0;
}

// Holds the instance's objects for the time of a timer change.
struct ObjectsHeld {
    QeInstance *inst;
    bool took;
    explicit ObjectsHeld(QeInstance *i) : inst(i), took(!qeHoldsInstanceObjects(i)) {
        if (took) qeLockInstanceObjects(inst);
    }
    ~ObjectsHeld() {
        if (took) qeUnlockInstanceObjects(inst);
    }
};

QeTimeOutHandlerList *every(QeObj *person, uint32_t ms, QeTimeOutFn fn) {
    return qeAddTimeOutHandler(&person->node, nullptr, ms, QE_TIMEOUT_NATIVE,
                               reinterpret_cast<const void *>(fn), nullptr, QE_TIMEOUT_PERIODIC);
}

constexpr const char *CANNOT_REGISTER =
    "Person Initialization : Cannot register  UpdatePerson TimeOut Handler";

} // namespace

int diriStartPersonUpdate(QeObj *person, QeInstance *inst) {
    if (!person || !inst || inst->diriState != QE_DIRI_CONNECTED) return -1;
    ObjectsHeld hold(inst);
    if (inst->personTimerOwner) return 0; // started: a second start adds nothing
    inst->personRotTransTimer = every(person, ROT_TRANS_MS, sendRotTrans);
    if (!inst->personRotTransTimer) qeLogMessage("%s", CANNOT_REGISTER);
    inst->personTimerOwner = person;
    // Zeroed, so the first check after the start always sends.
    inst->personLastSent = qeNew<QeRotateTrans>();
    if (!inst->personLastSent) {
        qeLogMessage("Person Initialization : Cannot allocate memory");
        return inst->personRotTransTimer ? 0 : -1;
    }
    inst->personPositionTimer = every(person, POSITION_MS, sendPositionWhenMoved);
    if (!inst->personPositionTimer) {
        qeLogMessage("%s", CANNOT_REGISTER);
        qeFree(inst->personLastSent);
        inst->personLastSent = nullptr;
    }
    if (inst->personRotTransTimer || inst->personPositionTimer) return 0;
    inst->personTimerOwner = nullptr;
    return -1;
}

int diriStopPersonUpdate(QeObj *, QeInstance *inst) {
    // Only the threads that start the updates stop them: nothing started,
    // nothing to lock for.
    if (!inst || !inst->personTimerOwner) return 0;
    ObjectsHeld hold(inst);
    // The timers are the person's they were started for, whatever the caller names.
    QeObj *owner = inst->personTimerOwner;
    if (owner && inst->personRotTransTimer)
        qeRemoveTimeOutHandler(&owner->node, inst->personRotTransTimer);
    if (owner && inst->personPositionTimer)
        qeRemoveTimeOutHandler(&owner->node, inst->personPositionTimer);
    inst->personRotTransTimer = inst->personPositionTimer = nullptr;
    inst->personTimerOwner = nullptr;
    qeFree(inst->personLastSent);
    inst->personLastSent = nullptr;
    return 0;
}

int diriUpcallMyself(const uint8_t *packet, int size) {
    uint32_t given = 0;
    if (diriUnpackMyself(packet, size, &given) != 0) return -1;
    QeWorld *world = qeGetCurrentWorld();
    if (!world) {
        qeLogMessage("diriUpcallMyself: qeGetCurrentWorld() failed.");
        return -1;
    }
    QeObj *person = world->personRoot;
    if (!person) return -1;
    const QeId id = QeId(given);
    // An object the server built for this user before is the user's own
    // avatar: hidden here, no longer one of the others, kept as the avatar
    // object, its id the person's.
    QeObj *holder = qeLookupQeObjById(world, &id);
    if (holder && holder != person) {
        qeRemoveActiveObj(holder);
        qeDIRIhost().turnOffObj(holder);
        qeForgetQeObjId(holder);
        world->avatarObj = holder;
    }
    if (qeObjAssignId(person, &id) != 0) {
        qeLogMessage("diriUpcallMyself: qeObjAssignId failed.");
        return -1;
    }
    diriSendObjRotTransPacket(person);
    diriSendAvatarAttribute();
    return 0;
}
