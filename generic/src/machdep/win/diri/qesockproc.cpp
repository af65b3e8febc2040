// qesockproc.cpp: the socket procedure: on the task thread, reads what the
// server sent into the instance's receive ring and hands whole packets to
// their handlers, while the 3-D view is kept from drawing the objects they
// change. A closed peer or a stream that lost its packet boundaries ends the
// connection here.
#include "qediri.h"

#include "codec.h"
#include "dispatch.h"
#include "frametime.h"
#include "instance.h"
#include "message.h"
#include "qeclock.h"
#include "qetask.h"
#include "qethread.h"
#include "world.h"

#include <algorithm>

namespace {

// Packets handed on in one pass at most; a server that never pauses cannot
// keep the task thread from its other work.
constexpr int PASS_PACKETS = 512;

// Arrivals are taken in for at least this long a pass, and for as long as the
// view's last frame took when that was longer: a crowd coming in at once
// arrives a few tens at a frame while the window still draws and answers
// between passes, where one a frame left them waiting minutes.
constexpr uint64_t PASS_INTAKE_MS = 30;

// How long this pass may take in arrivals.
uint64_t intakeBudget() {
    uint32_t drawMs = 0;
    qeGetTimerValues(&drawMs, nullptr, nullptr);
    return std::max<uint64_t>(PASS_INTAKE_MS, drawMs);
}

enum Pass { DONE, LEAVE, AGAIN };

// Whether the packet at the read index is an add-object message (class 0,
// type 2); its head may wrap round the end of the ring.
bool isAddObject(const DiriBuffer *b) {
    uint8_t head[13];
    for (int i = 0; i < 13; ++i) head[i] = b->data[(b->read + i) % DIRI_BUFFER_SIZE];
    const uint32_t type = uint32_t(head[9]) << 24 | uint32_t(head[10]) << 16 |
                          uint32_t(head[11]) << 8 | head[12];
    return head[0] == 0 && type == DIRI_T_ADD_OBJECT;
}

// Reads what is there now into the ring (never more than its free room).
// DONE when nothing is there, AGAIN after a read, LEAVE when the peer closed
// or the read failed.
Pass readSome(QeInstance *inst) {
    QeWinsockTable &ws = qeWinsock();
    static thread_local uint8_t chunk[DIRI_BUFFER_SIZE];
    int got;
    {
        std::lock_guard<std::mutex> hold(inst->diriLock);
        if (inst->diriState != QE_DIRI_CONNECTED) return DONE;
        unsigned long avail = 0;
        if (ws.ioctlSocket(inst->diriSocket, QE_FIONREAD, &avail) != 0 || avail == 0) return DONE;
        const int room = diriBufferFree(&inst->diriBuffer);
        const int want = int(std::min<unsigned long>(avail, unsigned(room)));
        if (want <= 0) return DONE;
        got = ws.recv(inst->diriSocket, reinterpret_cast<char *>(chunk), want, 0);
        if (got < 0) {
            qeLogVerbose("Reading from the shared-world server failed (error %d).",
                         ws.getLastError());
            return LEAVE;
        }
    }
    if (got == 0) {
        qeLogVerbose("The shared-world server closed the connection.");
        return LEAVE;
    }
    const int status = diriPutData(&inst->diriBuffer, chunk, got);
    if (status != 0) qeLogVerbose("diriPutData: failed %d", status);
    return AGAIN;
}

// One pass of the read loop.
Pass pass(QeInstance *inst) {
    DiriBuffer *b = &inst->diriBuffer;
    const uint64_t start = qeClockMs(), budget = intakeBudget();
    for (int handed = 0;;) {
        const int n = diriPacketLength(b);
        if (n <= 0 && n != DIRI_UNKNOWN && n != DIRI_TOO_LONG) {
            const Pass r = readSome(inst);
            if (r != AGAIN) return r;
            continue;
        }
        const bool add = n > 0 && isAddObject(b);
        qeLockInstanceObjects(inst);
        const int status = diriDispatch(b);
        qeUnlockInstanceObjects(inst);
        if (status < 0) qeLogVerbose("A message of the shared-world server could not be acted on.");
        if (b->outOfSync) {
            qeLogVerbose("The shared-world server's messages lost their order: the connection "
                         "is closed.");
            return LEAVE;
        }
        // A handler ended the connection (the server said exit): what
        // follows in the ring is of a connection that is gone.
        if (inst->diriState != QE_DIRI_CONNECTED) return DONE;
        // Building an avatar takes long: once the pass has spent its share
        // the rest wait for the next pass, and the window its turn.
        if (add && qeClockMs() - start >= budget) return AGAIN;
        if (++handed >= PASS_PACKETS) return AGAIN;
    }
}

bool namesServer(const QeWorld *world) {
    return world->dazuWorldInfo.tzDranel || world->dazuWorldInfo.tzDranelWLS;
}

} // namespace

int qeSockProc(void *window, unsigned message, uintptr_t wparam, intptr_t lparam) {
    QeInstance *inst = qeGetCurrentInstance();
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!world || !namesServer(world) || !world->personRoot ||
        inst->diriState != QE_DIRI_CONNECTED)
        return -1;
    if (message != QE_WM_DIRI_SOCKET) return 0;
    if (inst->diriReading.exchange(1)) return 0;
    if (!qeWinsockLoaded()) {
        inst->diriReading = 0;
        return -1;
    }
    Pass r = pass(inst);
    // The close is acted on once everything before it was handed on; a send
    // that failed broke the connection whatever the message.
    if (r == DONE && (lparam & 0xFFFF) == QE_FD_CLOSE) r = LEAVE;
    if (inst->diriBroken) r = LEAVE;
    inst->diriReading = 0;
    if (r == AGAIN) {
        // Packets wait in the ring with no socket event to come for them:
        // the same message runs the next pass.
        qePostSocketMessage(inst, window, message, wparam, lparam);
        return 0;
    }
    if (r == LEAVE) {
        qeDIRILeave(inst, world);
        return -1;
    }
    return 0;
}
