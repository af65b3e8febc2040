// qemain_bench.cpp: a shared world in the running frame after people came
// and went: each came with a fresh id (the server's add-object) and left (its
// remove-object), as every arrival in a real shared world does. Measured
// after 0, 1,000 and 20,000 of them, which should all cost the same: a
// walking step of the user (its rays over the world's objects), a packet (a
// move of one who stays, and one more coming and going), and a reconnect to
// the server with 50 new people there. Then the memory the world holds over
// 200 reconnects with 50 new people each, as counters: after the first
// ("firstMB"), after the last ("lastMB"), and the growth ("grownMB").
// Then the same step and packets with 0 and 20,000 people present, who came
// and stay; and what one person of 10,000 coming, leaving or changing their
// avatar at once costs with 0 and 20,000 present, which should all be the
// same too. Then, per person again: 5,000 and 20,000 taken in who stay;
// 2,500, 5,000 and 10,000 present leaving at once; one person's avatar
// replaced, a reconnect to a server that names everyone there again, and the
// world closed, with 0 and 20,000 present. Last, a frame of the view and a
// walking step with 0 and 20,000 present who all stand behind the user, out
// of view and out of the step's reach, which should cost the same.
#include "codec.h"
#include "diriserver_fake.h"
#include "framerun_fake.h"
#include "instance.h"
#include "navstep.h"
#include "qediri.h"
#include "qediriupcall.h"
#include "qealloc.h"
#include "qetask.h"
#include "qewt3d.h"
#include "qemainpanel.h"
#include "rfframe.h"
#include "worldload.h"
#include "qethread.h"
#include "world.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer's count of the bytes in use (its allocator's, which
// malloc's own figures do not see).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes the program has allocated and not freed.
double heldMB() {
#ifdef __SANITIZE_ADDRESS__
    return double(__sanitizer_get_current_allocated_bytes()) / 1e6;
#else
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1e6;
#endif
}

const char *const kWorld = "#VRML V2.0 utf8\n"
                           "NavigationInfo { type \"WALK\" }\n"
                           "Viewpoint { position 0 1.6 10 }\n"
                           "Transform { translation 0 -0.5 0 children Shape {\n"
                           "  geometry Box { size 100 1 100 } } }\n";
const char *const kPerson = "#VRML V2.0 utf8\n"
                            "Group { children Transform { translation 0 -0.7 0 children Shape {\n"
                            "  appearance Appearance { material Material { } }\n"
                            "  geometry Box { size 0.6 1.6 0.6 } } } }\n";
// The avatar a person changes to.
const char *const kOther = "#VRML V2.0 utf8\n"
                           "Group { children Transform { translation 0 -0.7 0 children Shape {\n"
                           "  appearance Appearance { material Material { } }\n"
                           "  geometry Cylinder { radius 0.3 height 1.6 } } } }\n";

// A message of the server: the header, then what pack writes.
template <class F> Bytes message(F pack) {
    uint8_t buf[DIRI_MAX_PACKET] = {};
    diriPackHeader(buf, sizeof buf, 0, 1, 77);
    const int n = pack(buf, int(sizeof buf));
    return Bytes(buf, buf + (n > 0 ? n : 0));
}
Bytes arrives(uint32_t id, const std::string &url) {
    return message(
        [&](uint8_t *b, int cap) { return diriPackAddObject(b, cap, id, id, url.c_str(), "x"); });
}
Bytes leaves(uint32_t id) {
    return message([&](uint8_t *b, int cap) { return diriPackRemoveObject(b, cap, id); });
}
void append(Bytes *to, const Bytes &b) {
    to->insert(to->end(), b.begin(), b.end());
}

// The world on view, connected to the test server, and how many came and
// went so far.
struct Crowd {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    DiriTestServer server{DiriRole::World};
    std::string person = "file://" + f.write("person.wrl", kPerson);
    std::string other = "file://" + f.write("other.wrl", kOther);
    int client = 1;          // the server's number of the current connection
    uint32_t nextId = 10000; // the next fresh id
    int left = 0;            // people who came and went
    uint32_t stays = 0;      // the id of one who stays; 0 until there
    std::vector<uint32_t> present; // the ids of those who came and stay

    Crowd() {
        if (!f.openWorld(npp, "square.wrl", kWorld) || !connect()) return;
        stays = nextId++;
        if (!send(arrives(stays, person))) stays = 0;
        left = 0; // the first batch's marker is no person of the count
    }
    QeWorld *world() const { return inst->currentWorld; }
    bool has(uint32_t id) {
        const QeId q = QeId(id);
        return qeLookupQeObjById(world(), &q) != nullptr;
    }
    // Sends the bytes, then one more arrival, and waits until the client
    // has handled it: all before it is handled too.
    bool send(Bytes bytes) {
        const uint32_t marker = nextId++;
        append(&bytes, arrives(marker, person));
        if (server.sendTo(client, bytes) != 0) return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(30);
        // The socket's news reach the task thread through the frame's messages.
        while (!has(marker)) {
            if (std::chrono::steady_clock::now() > end) return false;
            f.run->pump(0);
            f.waitIdle(inst);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        f.waitIdle(inst);
        ++left; // the marker goes with the next batch
        server.sendTo(client, leaves(marker));
        return true;
    }
    // As many more come and go as make n in all.
    bool comeAndGo(int n) {
        Bytes bytes;
        for (; left < n - 1; ++left) {
            append(&bytes, arrives(nextId, person));
            append(&bytes, leaves(nextId++));
        }
        return bytes.empty() || send(bytes);
    }
    // n come at once (fresh ids, into *ids), with the avatar at url.
    bool come(int n, const std::string &url, std::vector<uint32_t> *ids) {
        Bytes bytes;
        for (int i = 0; i < n; ++i) {
            ids->push_back(nextId);
            append(&bytes, arrives(nextId++, url));
        }
        return send(bytes);
    }
    // Those of ids change their avatar to url at once, as the server names
    // them with another file.
    bool change(const std::vector<uint32_t> &ids, const std::string &url) {
        Bytes bytes;
        for (uint32_t id : ids)
            append(&bytes, arrives(id, url));
        return send(bytes);
    }
    // Everyone present goes to stand behind the user, who looks along -z
    // from z = 10: in rows 0.8 apart from z = 20 on, 150 to a row. Moved as
    // the server's moves move them; a frame then takes in the moves.
    bool standBehind() {
        uint8_t p[DIRI_MAX_PACKET];
        qeLockInstanceObjects(inst);
        for (size_t i = 0; i < present.size(); ++i) {
            const float pos[3] = {-60.0f + 0.8f * float(i % 150), 0, 20.0f + 0.8f * float(i / 150)};
            const int n = diriPackSys2(p, sizeof p, 2, 77, present[i], pos, 1);
            if (diriUpcallSys2(p, n) != 0) {
                qeUnlockInstanceObjects(inst);
                return false;
            }
        }
        qeUnlockInstanceObjects(inst);
        return frame() == 0;
    }
    // One frame of the world into the view's window, as the view draws it.
    int frame() {
        QeWT3DWindow *view = inst->mainPanel ? inst->mainPanel->view : nullptr;
        if (!view) return -1;
        HWND window = view->head.window;
        QeDC *dc = GetWindowDC(window);
        qeLockInstanceObjects(inst);
        qeRenderSetWorldWindow(world(), window, dc);
        const int status = qeShowWorld(world());
        qeRenderSetWorldWindow(world(), window, nullptr);
        qeUnlockInstanceObjects(inst);
        ReleaseDC(window, dc);
        return status;
    }
    // Those of ids leave at once.
    bool go(std::vector<uint32_t> *ids) {
        Bytes bytes;
        for (uint32_t id : *ids)
            append(&bytes, leaves(id));
        left += int(ids->size());
        ids->clear();
        return send(bytes);
    }
    // The world names the server, which takes the client's login.
    bool connect() {
        server.greet = false;
        if (server.start() != 0) return false;
        const std::string at = "127.0.0.1:" + std::to_string(server.port());
        qeFree(world()->dazuWorldInfo.tzDranel);
        world()->dazuWorldInfo.tzDranel = qeStrdup(at.c_str());
        return connectAgain();
    }
    bool connectAgain() {
        if (qeDIRIConnect() != 0) return false;
        return server.waitFor([this](auto &c) {
            for (auto &x : c)
                if (x.what == "packet" && x.client == client) return true;
            return false;
        });
    }
    // Leaves the server, connects again and waits until 50 new people are
    // there; with all, those present are named again too.
    bool reconnect(bool all = false) {
        qeSelectInstance(inst);
        if (qeDIRIExit() != 0) return false;
        ++client;
        if (!connectAgain()) return false;
        // The one who stays is there again, as a server names those there.
        Bytes bytes = arrives(stays, person);
        if (all)
            for (uint32_t id : present)
                append(&bytes, arrives(id, person));
        for (int i = 0; i < 50; ++i)
            append(&bytes, arrives(nextId++, person));
        left += 50; // gone at the next leaving
        return send(bytes);
    }
};

std::unique_ptr<Crowd> crowd;

// The crowd after n came and went: a new world when fewer are wanted.
Crowd *after(benchmark::State &state, int n) {
    if (crowd && crowd->left > n) crowd.reset();
    if (!crowd) {
        crowd = std::make_unique<Crowd>();
        // Shut down before the socket layer's own threads are torn down.
        static const bool shutDown = (std::atexit([] { crowd.reset(); }), true);
        (void)shutDown;
    }
    if (!crowd->stays || !crowd->comeAndGo(n)) {
        state.SkipWithError("the server's people did not come");
        return nullptr;
    }
    qeSelectInstance(crowd->inst);
    return crowd.get();
}

// The crowd with n present: a new world when more are there.
Crowd *with(benchmark::State &state, int n) {
    if (crowd && int(crowd->present.size()) > n) crowd.reset();
    Crowd *c = after(state, crowd ? crowd->left : 0);
    if (!c) return nullptr;
    if (int(c->present.size()) < n && !c->come(n - int(c->present.size()), c->person, &c->present)) {
        state.SkipWithError("the people present did not come");
        return nullptr;
    }
    qeSelectInstance(c->inst);
    return c;
}

// The crowd's people who left and who are present, as the row's counters.
void counted(benchmark::State &state, const Crowd *c) {
    state.counters["left"] = c->left;
    state.counters["present"] = double(c->present.size());
}

// Up, then Down: the user walks to and fro on the floor, every step casting
// its rays (ahead, and to the floor under the end of the move).
void walkSteps(benchmark::State &state, Crowd *c) {
    if (!c) return;
    uint8_t *keys = c->inst->keyState;
    bool up = false;
    for (auto _ : state) {
        up = !up;
        keys[0x26] = up ? 0x80 : 0;
        keys[0x28] = up ? 0 : 0x80;
        qeLockInstanceObjects(c->inst);
        qeNavStep();
        qeUnlockInstanceObjects(c->inst);
    }
    keys[0x26] = keys[0x28] = 0;
    counted(state, c);
}
void BM_WalkStepAfterPeopleLeft(benchmark::State &state) {
    walkSteps(state, after(state, int(state.range(0))));
}
void BM_WalkStepWithPeoplePresent(benchmark::State &state) {
    walkSteps(state, with(state, int(state.range(0))));
}

void movePackets(benchmark::State &state, Crowd *c) {
    if (!c) return;
    uint8_t p[DIRI_MAX_PACKET];
    float pos[3] = {1, 0, 2};
    const int n = diriPackSys2(p, sizeof p, 2, 77, c->stays, pos, 1);
    for (auto _ : state) {
        p[13] ^= 1; // another place each time
        qeLockInstanceObjects(c->inst);
        benchmark::DoNotOptimize(diriUpcallSys2(p, n));
        qeUnlockInstanceObjects(c->inst);
    }
    counted(state, c);
}
void BM_MovePacketAfterPeopleLeft(benchmark::State &state) {
    movePackets(state, after(state, int(state.range(0))));
}
void BM_MovePacketWithPeoplePresent(benchmark::State &state) {
    movePackets(state, with(state, int(state.range(0))));
}

void comeAndGoPackets(benchmark::State &state, Crowd *c) {
    if (!c) return;
    for (auto _ : state) {
        const uint32_t id = c->nextId++;
        const Bytes in = arrives(id, c->person), out = leaves(id);
        qeLockInstanceObjects(c->inst);
        benchmark::DoNotOptimize(diriUpcallAddObjects(in.data(), int(in.size())));
        benchmark::DoNotOptimize(diriUpcallRemoveObject(out.data(), int(out.size())));
        qeUnlockInstanceObjects(c->inst);
        ++c->left;
    }
    counted(state, c);
}
void BM_ComeAndGoPacketsAfterPeopleLeft(benchmark::State &state) {
    comeAndGoPackets(state, after(state, int(state.range(0))));
}
void BM_ComeAndGoPacketsWithPeoplePresent(benchmark::State &state) {
    comeAndGoPackets(state, with(state, int(state.range(0))));
}

// 10,000 people at once, with the crowd present: what is timed is the
// batch (from the server's send until the last is handled), given per
// person. What it needs first and leaves after is not timed.
constexpr int kBatch = 10000;
enum class Batch { Come, Leave, Change };
void batchOfPeople(benchmark::State &state, Batch what) {
    Crowd *c = with(state, int(state.range(0)));
    if (!c) return;
    for (auto _ : state) {
        std::vector<uint32_t> ids;
        if (what != Batch::Come && !c->come(kBatch, c->person, &ids)) break;
        const auto start = std::chrono::steady_clock::now();
        bool ok = what == Batch::Come    ? c->come(kBatch, c->person, &ids)
                  : what == Batch::Leave ? c->go(&ids)
                                         : c->change(ids, c->other);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / kBatch);
        if (ok && !ids.empty()) ok = c->go(&ids);
        if (!ok) {
            state.SkipWithError("the batch did not come through");
            break;
        }
    }
    state.counters["present"] = double(c->present.size());
}
void BM_TenThousandComeWithPeoplePresent(benchmark::State &state) {
    batchOfPeople(state, Batch::Come);
}
void BM_TenThousandLeaveWithPeoplePresent(benchmark::State &state) {
    batchOfPeople(state, Batch::Leave);
}
void BM_TenThousandChangeAvatarWithPeoplePresent(benchmark::State &state) {
    batchOfPeople(state, Batch::Change);
}

// The seconds of one timed run, as the row's time per person of n and as
// its counter "seconds".
void perPerson(benchmark::State &state, std::chrono::steady_clock::time_point start, int n) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count() / n);
    state.counters["seconds"] = took.count();
}

// n come at once into a world where none are, and stay.
void BM_PeopleComeAndStay(benchmark::State &state) {
    const int n = int(state.range(0));
    Crowd *c = with(state, 0);
    if (!c) return;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!c->come(n, c->person, &c->present)) {
            state.SkipWithError("the people did not come");
            break;
        }
        perPerson(state, start, n);
    }
    state.counters["present"] = double(c->present.size());
}

// n present, none other, leave at once.
void BM_PeopleLeaveAtOnce(benchmark::State &state) {
    const int n = int(state.range(0));
    Crowd *c = with(state, 0);
    if (!c) return;
    for (auto _ : state) {
        std::vector<uint32_t> ids;
        if (!c->come(n, c->person, &ids)) break;
        const auto start = std::chrono::steady_clock::now();
        if (!c->go(&ids)) {
            state.SkipWithError("the people did not leave");
            break;
        }
        perPerson(state, start, n);
    }
}

// One who stays changes their avatar, to and fro, with the crowd present:
// the server's packet as the task thread handles it.
void BM_ChangeOneAvatarWithPeoplePresent(benchmark::State &state) {
    Crowd *c = with(state, int(state.range(0)));
    if (!c) return;
    bool other = false;
    for (auto _ : state) {
        other = !other;
        const Bytes in = arrives(c->stays, other ? c->other : c->person);
        qeLockInstanceObjects(c->inst);
        benchmark::DoNotOptimize(diriUpcallAddObjects(in.data(), int(in.size())));
        qeUnlockInstanceObjects(c->inst);
    }
    counted(state, c);
}

// A reconnect to a server that names everyone present again (and 50 new).
void BM_ReconnectWithPeoplePresent(benchmark::State &state) {
    Crowd *c = with(state, int(state.range(0)));
    if (!c) return;
    for (auto _ : state)
        if (!c->reconnect(true)) {
            state.SkipWithError("the reconnect did not come through");
            break;
        }
    counted(state, c);
}

// The world closed with the crowd present: the server left, the world and
// its people deleted. Per person present (one the row of none).
void BM_CloseWorldWithPeoplePresent(benchmark::State &state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        if (!with(state, n)) return;
        const auto start = std::chrono::steady_clock::now();
        crowd.reset();
        perPerson(state, start, n > 0 ? n : 1);
    }
}

void BM_ReconnectAfterPeopleLeft(benchmark::State &state) {
    Crowd *c = after(state, int(state.range(0)));
    if (!c) return;
    for (auto _ : state)
        if (!c->reconnect()) {
            state.SkipWithError("the reconnect did not come through");
            break;
        }
    state.counters["left"] = c->left;
}

void BM_MemoryOver200Reconnects(benchmark::State &state) {
    crowd.reset();
    Crowd *c = after(state, 0);
    if (!c) return;
    for (auto _ : state) {
        if (!c->reconnect()) break;
        const double first = heldMB();
        for (int i = 1; i < 200; ++i)
            if (!c->reconnect()) {
                state.SkipWithError("a reconnect did not come through");
                return;
            }
        const double last = heldMB();
        state.counters["firstMB"] = first;
        state.counters["lastMB"] = last;
        state.counters["grownMB"] = last - first;
    }
    state.counters["left"] = c->left;
}

// The crowd with n present standing behind the user.
Crowd *behind(benchmark::State &state, int n) {
    Crowd *c = with(state, n);
    if (c && !c->standBehind()) {
        state.SkipWithError("the people did not move behind the user");
        return nullptr;
    }
    return c;
}

void BM_FrameWithPeopleOutOfView(benchmark::State &state) {
    Crowd *c = behind(state, int(state.range(0)));
    if (!c) return;
    for (auto _ : state)
        if (c->frame() != 0) {
            state.SkipWithError("the frame was not drawn");
            break;
        }
    counted(state, c);
}
void BM_WalkStepWithPeopleOutOfView(benchmark::State &state) {
    walkSteps(state, behind(state, int(state.range(0))));
}

// Each at the three levels in turn, so that the people there are the same
// at each (a reconnect leaves 50 there); a level of people gone is built up
// from the one before.
BENCHMARK(BM_WalkStepAfterPeopleLeft)->Arg(0)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovePacketAfterPeopleLeft)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComeAndGoPacketsAfterPeopleLeft)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK(BM_ReconnectAfterPeopleLeft)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_MemoryOver200Reconnects)->Unit(benchmark::kSecond)->Iterations(1);
// With people present, at 0 then 20,000 (a crowd with more is built anew).
BENCHMARK(BM_WalkStepWithPeoplePresent)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovePacketWithPeoplePresent)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComeAndGoPacketsWithPeoplePresent)
    ->Arg(0)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
// Per person of the 10,000.
BENCHMARK(BM_TenThousandComeWithPeoplePresent)
    ->Arg(0)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_TenThousandLeaveWithPeoplePresent)
    ->Arg(0)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_TenThousandChangeAvatarWithPeoplePresent)
    ->Arg(0)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1);
// Per person of those who come, leave or are there.
BENCHMARK(BM_PeopleComeAndStay)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_PeopleLeaveAtOnce)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_ChangeOneAvatarWithPeoplePresent)
    ->Arg(0)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK(BM_ReconnectWithPeoplePresent)
    ->Arg(0)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_CloseWorldWithPeoplePresent)
    ->Arg(0)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1);
// With 0 and 20,000 present, none in view.
BENCHMARK(BM_FrameWithPeopleOutOfView)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkStepWithPeopleOutOfView)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
