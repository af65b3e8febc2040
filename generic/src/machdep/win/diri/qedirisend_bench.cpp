// qedirisend_bench.cpp: an object's rotation and translation sent to the
// server over loopback TCP, against a bare send of the same 74 bytes on the
// same connection; a thread on the far end drains what comes.
#include "qedirisend.h"

#include "codec.h"
#include "diriobj.h"
#include "frontend_fake.h"
#include "instance.h"
#include "qediri.h"
#include "world.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// A loopback TCP connection whose far end is read away by a thread.
struct Loopback {
    // The destructor ends the thread through near and closes far only after the join, so the
    // thread's descriptor stays open for as long as it reads.
    int near = -1, far = -1;
    std::atomic<bool> stop{false};
    std::thread drain;
    Loopback() {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so the system picks a free one at bind;
        // getsockname then writes it back into a for the connect.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(listener, 1);
        getsockname(listener, reinterpret_cast<sockaddr *>(&a), &n);
        near = socket(AF_INET, SOCK_STREAM, 0);
        // One thread can connect and then accept, because the kernel finishes the handshake
        // against the listen queue.
        connect(near, reinterpret_cast<sockaddr *>(&a), sizeof a);
        far = accept(listener, nullptr, nullptr);
        close(listener);
        const int on = 1;
        // Without TCP_NODELAY small packets could be held back and merged, and the two benchmarks
        // would measure that delay.
        setsockopt(near, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // If nobody read the far end, the socket buffers would fill and send would block.
        drain = std::thread([this] {
            char sink[65536];
            while (read(far, sink, sizeof sink) > 0) {
            }
        });
    }
    ~Loopback() {
        // Shutting down the write side makes the thread's read return 0, which ends its loop; a
        // join before this would wait forever.
        shutdown(near, SHUT_WR);
        drain.join();
        close(near);
        close(far);
    }
};

struct Connected {
    FakeFrontEnd fe;
    QeInstance *inst = new QeInstance{};
    QeWorld *world = qeNewWorld("file:///bench.wrl");
    QeObj *obj = nullptr;
    Loopback link;
    Connected() {
        qeLoadWinsock();
        fe.instance = inst;
        inst->currentWorld = world;
        world->instance = inst;
        qeNewQeObj(world, &obj, 1);
        qeAddTopObject(obj, nullptr);
        const QeId id = 600;
        // The senders refuse an object without a valid id, so the loop would otherwise time the
        // refusal.
        qeObjAssignId(obj, &id);
        inst->diriSocket = link.near;
        inst->diriState = QE_DIRI_CONNECTED;
        diriSetObjRotTransSender([](QeObj *o) { diriSendObjRotTransPacket(o); });
    }
    ~Connected() {
        diriSetObjRotTransSender(nullptr);
        // The instance is idle and has let go of the world before either is deleted.
        inst->diriState = QE_DIRI_IDLE;
        inst->currentWorld = nullptr;
        qeDeleteWorld(world);
        delete inst;
        qeCloseWinsock();
    }
};

void BM_SendObjRotTrans(benchmark::State &state) {
    Connected c;
    for (auto _ : state)
        diriSendObjRotTrans(c.obj);
    // 74 bytes are 17 + 9 in front of 48 bytes of rotation and translation.
    state.SetBytesProcessed(state.iterations() * 74);
}
BENCHMARK(BM_SendObjRotTrans);

void BM_BareSend74(benchmark::State &state) {
    // The same set-up and the same send table are used here, so the gap to the other benchmark is
    // what the sender itself adds.
    Connected c;
    uint8_t packet[74] = {};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            qeWinsock().send(c.link.near, reinterpret_cast<const char *>(packet), 74, 0));
    state.SetBytesProcessed(state.iterations() * 74);
}
BENCHMARK(BM_BareSend74);

} // namespace
