// qesockproc_bench.cpp: the read path of the socket procedure: batches of 300
// avatar positions (Sys2) through a socket pair, the ring and the dispatcher,
// to a handler that does nothing. Reported per packet.
#include "qediri.h"

#include "codec.h"
#include "dispatch.h"
#include "frontend_fake.h"
#include "qealloc.h"
#include "world.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Times qeSockProc by writing a batch of packed Sys2 messages into one end of a socket pair and
// letting the procedure drain the other. The instance gets just what the procedure checks before
// it reads: a current world that names a server, a personRoot and the connected state. The handler
// set as the upcall does nothing, so its own work adds nothing to the figure.
int noOp(const uint8_t *, int) {
    return 0;
}

void BM_ReadPathSys2(benchmark::State &state) {
    FakeFrontEnd fe;
    qeLoadWinsock();
    auto *inst = new QeInstance{};
    fe.instance = inst;
    QeWorld *world = qeNewWorld("file:///bench.wrl");
    inst->currentWorld = world;
    // Nothing connects to this address; qeSockProc returns -1 at once for a world that names no
    // server.
    world->dazuWorldInfo.tzDranel = qeStrdup("127.0.0.1:1");
    QeObj *person = nullptr;
    qeNewQeObj(world, &person, 1);
    qeAddTopObject(person, nullptr);
    world->personRoot = person;
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    diriInitBuffer(&inst->diriBuffer);
    inst->diriSocket = sv[0];
    inst->diriState = QE_DIRI_CONNECTED;
    diriSetUpcall(DIRI_UPCALL_SYS2, noOp);
    constexpr int batch = 300;
    std::vector<uint8_t> bytes(size_t(batch) * DIRI_SYS2_SIZE);
    const float pos[3] = {1, 2, 3};
    for (int i = 0; i < batch; ++i)
        diriPackSys2(&bytes[size_t(i) * DIRI_SYS2_SIZE], DIRI_SYS2_SIZE, 1, 2, uint32_t(i), pos, 1);
    for (auto _ : state) {
        state.PauseTiming();
        // The whole batch is in the socket before timing resumes; 300 packets stay below
        // PASS_PACKETS, so one pass can hand them all on.
        if (write(sv[1], bytes.data(), bytes.size()) != ssize_t(bytes.size())) break;
        state.ResumeTiming();
        qeSockProc(nullptr, QE_WM_DIRI_SOCKET, 0, QE_FD_READ);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    diriSetUpcall(DIRI_UPCALL_SYS2, nullptr);
    inst->diriState = QE_DIRI_IDLE;
    close(sv[0]);
    close(sv[1]);
    inst->currentWorld = nullptr;
    qeDeleteWorld(world);
    delete inst;
    qeCloseWinsock();
}
BENCHMARK(BM_ReadPathSys2);

} // namespace
