// qediriupcall_test.cpp: the server's messages as the handlers turn them into
// changes of a running world: avatars handed to their node or moved, shared
// objects built from files, re-shown, hidden and rebuilt, control codes,
// application messages, and the same packets arriving from our loopback
// test server through the socket procedure.
#include "qediriupcall.h"

#include "activeobj.h"
#include "codec.h"
#include "diriserver_fake.h"
#include "dispatch.h"
#include "kinbody.h"
#include "kincap.h"
#include "kinobj.h"
#include "objext.h"
#include "msgtable.h"
#include "nodefield_fake.h"
#include "objfind.h"
#include "objtrans.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "qedict.h"
#include "qehash.h"
#include "qediri.h"
#include "qediri_fake.h"
#include "qedirichat.h"
#include "qedirisend.h"
#include "runworld_fake.h"
#include "pfclass.h"
#include "pfstandin.h"
#include "pftrav.h"
#include "qelocal.h"
#include "wwwanchor.h"
#include "timeout.h"
#include "urlhash.h"
#include "vrml.h"
#include "world.h"
#include "worldnodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void tester(char *out, int size) {
    std::snprintf(out, size_t(size), "%s", "tester");
}

std::vector<std::pair<std::string, std::string>> chatLines;
std::vector<int> peopleCounts;

int run(DiriUpcall fn, const Bytes &b) {
    return fn(b.data(), int(b.size()));
}

const char *nameOf(const QeObj *obj) {
    return obj->node.comment[1];
}

struct Upcall : ::testing::Test {
    RunWorld w;
    QeObj *person = nullptr;
    std::string dir;

    QeObj *object(QeId id) { return qeDIRInewTestObject(w.world, id); }
    QeObj *byId(QeId id) { return qeLookupQeObjById(w.world, &id); }

    // Writes the file; its "file:" URL.
    std::string file(const char *name, const char *text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        return qePathToFileUrl(path.c_str());
    }

    void SetUp() override {
        char tmpl[] = "/tmp/qeupcallXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        w.world->instance = &w.instance;
        // The world lies in the folder of the files the server names: a
        // server may name local files there alone.
        const std::string world = dir + "/world.wrl";
        w.world->ownUrlHash = qeNewUrlHashEntry(w.world->urlHash, qePathToFileUrl(world.c_str()),
                                                world.c_str(), 4, QE_URL_NO_BASE);
        w.fe.frame = reinterpret_cast<QeHwnd>(0x1);
        person = object(500);
        w.world->personRoot = person;
        // The reader's node classes, for the avatars' files.
        qePFregisterStandInClasses();
        qeRegisterWWWRecords();
        chatLines.clear();
        peopleCounts.clear();
        DiriUpcallHost h{};
        h.chatAddText = [](QeObj *who, const char *text) {
            chatLines.emplace_back(nameOf(who) ? nameOf(who) : "", text);
        };
        h.updatePeopleCount = [](int n) { peopleCounts.push_back(n); };
        diriSetUpcallHost(&h);
    }
    void TearDown() override {
        diriSetUpcallHost(nullptr);
        qePFclearNodeClasses();
        qePFclearCurrentQeWorld();
        std::string cmd = "rm -rf " + dir;
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
};

const char *kBox = "#VRML V2.0 utf8\nTransform { children Shape { geometry Box {} } }\n";
const char *kSphere = "#VRML V2.0 utf8\nTransform { children Shape { geometry Sphere {} } }\n";

// A message: the header, then what pack writes.
template <class F> Bytes message(F pack) {
    uint8_t buf[DIRI_MAX_PACKET] = {};
    diriPackHeader(buf, sizeof buf, 0, 1, 77);
    const int n = pack(buf, int(sizeof buf));
    return Bytes(buf, buf + (n > 0 ? n : 0));
}
Bytes addObject(uint32_t id, uint32_t end, const std::string &url, const char *name) {
    return message([&](uint8_t *buf, int cap) {
        return diriPackAddObject(buf, cap, id, end, url.c_str(), name);
    });
}
Bytes removeObject(uint32_t id) {
    return message([&](uint8_t *buf, int cap) { return diriPackRemoveObject(buf, cap, id); });
}
Bytes sys2(uint32_t id, float x, float y, float z) {
    uint8_t buf[DIRI_MAX_PACKET];
    const float pos[3] = {x, y, z};
    const int n = diriPackSys2(buf, sizeof buf, 1, 77, id, pos, 1);
    return Bytes(buf, buf + n);
}
// An application message: its head for target, then what pack appends.
template <class F> Bytes appl(uint32_t target, F pack) {
    return message([&](uint8_t *buf, int cap) {
        diriPackApplHeader(buf, cap, target);
        return pack(buf, cap);
    });
}
Bytes rotTrans(uint32_t id, const float rot[9], const float t[3]) {
    return appl(id, [&](uint8_t *b, int cap) { return diriPackRotTrans(b, cap, rot, t); });
}

QeSFVec3f worldPos(QeObj *obj) {
    QeRotateTrans rt;
    getQeObjWRT(&rt, obj);
    return rt.t;
}

// ---- avatars moving ----

TEST_F(Upcall, Sys2HandsBothPositionsToANodeWithTheFieldElseMovesTheObject) {
    FakeFieldAccess fields({qeGEvrmlPROTO});
    QeObj *avatar = object(700);
    avatar->node.vrmlType = qeGEvrmlPROTO;
    const QeSFVec3f at = {4, 5, 6};
    qeObjectTranslate(avatar, &at, QE_COORD_WORLD, 0);
    std::vector<float> handed;
    int answer = 0; // the node has the field
    fields.onSet = [&](const FakeFieldSet &set) {
        const auto *v = static_cast<const QeMFVec3f *>(set.value);
        handed.clear();
        for (int i = 0; i < v->count; ++i)
            handed.insert(handed.end(), {v->values[i].x, v->values[i].y, v->values[i].z});
        return answer;
    };
    EXPECT_EQ(run(diriUpcallSys2, sys2(700, 1, 2, 3)), 0);
    ASSERT_EQ(fields.sets.size(), 1u);
    EXPECT_EQ(fields.sets[0].name, qeRegisterWord("dazuAvatarVector"));
    EXPECT_EQ(fields.sets[0].dataType, qeGEmfVec3f);
    const std::vector<float> want = {4, 5, 6, 1, 2, 3}; // the wire keeps 16 bits of fraction
    ASSERT_EQ(handed.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(handed[i], want[i], 1e-3) << i;
    EXPECT_FLOAT_EQ(worldPos(avatar).x, 4) << "the node's script moves it, not the client";

    answer = -1; // the setter refuses: no such field, or another type
    EXPECT_EQ(run(diriUpcallSys2, sys2(700, 1, 2, 3)), 0);
    EXPECT_NEAR(worldPos(avatar).x, 1, 1e-3);
    EXPECT_NEAR(worldPos(avatar).z, 3, 1e-3);

    QeObj *plain = object(701); // no node type: moved at once
    EXPECT_EQ(run(diriUpcallSys2, sys2(701, 7, 8, 9)), 0);
    EXPECT_NEAR(worldPos(plain).y, 8, 1e-3);

    EXPECT_EQ(run(diriUpcallSys2, sys2(999, 0, 0, 0)), -1);
    EXPECT_TRUE(w.logged("diriUpcallSys2: object id=999 not found."));
}

TEST_F(Upcall, RotTransTurnsOnlyWhenTheNodeTakesThePositionElseAppliesTheWhole) {
    FakeFieldAccess fields({qeGEvrmlPROTO});
    QeObj *avatar = object(700);
    avatar->node.vrmlType = qeGEvrmlPROTO;
    int answer = 0;
    fields.onSet = [&](const FakeFieldSet &) { return answer; };
    // A quarter turn about y and a move to (5, 0, 0).
    const float rot[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    const float t[3] = {5, 0, 0};
    EXPECT_EQ(run(diriUpcallRotTrans, rotTrans(700, rot, t)), 0);
    QeRotateTrans rt;
    getQeObjWRT(&rt, avatar);
    EXPECT_NEAR(rt.r.m[2], 1, 1e-3);
    EXPECT_FLOAT_EQ(rt.t.x, 0) << "the node moves it";
    answer = -1;
    EXPECT_EQ(run(diriUpcallRotTrans, rotTrans(700, rot, t)), 0);
    getQeObjWRT(&rt, avatar);
    EXPECT_NEAR(rt.r.m[2], 1, 1e-3);
    EXPECT_NEAR(rt.t.x, 5, 1e-3);
    EXPECT_EQ(run(diriUpcallRotTrans, rotTrans(999, rot, t)), -1);
    EXPECT_TRUE(w.logged("diriUpcallRotTrans: target obj is not found."));
}

// ---- shared objects appearing and leaving ----

// The top objects of the world.
int topCount(QeWorld *world) {
    int n = 0;
    for (QeTopObjList *c = world->topObjHead; c; c = c->next)
        ++n;
    return n;
}

TEST_F(Upcall, AddObjectBuildsRenamesReshowsAndRebuilds) {
    const std::string box = file("box.wrl", kBox), sphere = file("sphere.wrl", kSphere);
    EXPECT_EQ(run(diriUpcallAddObjects, addObject(800, 900, box, "alice")), 0);
    QeObj *obj = byId(800);
    ASSERT_NE(obj, nullptr);
    EXPECT_STREQ(nameOf(obj), "alice");
    EXPECT_EQ(qeIsActiveObj(obj), 0);
    EXPECT_TRUE(obj->obj_flags & QE_OBJ_SHARED_SHOWN);

    // Removed: gone from the world, and its file's record with it.
    ASSERT_EQ(run(diriUpcallRemoveObject, removeObject(800)), 0);
    EXPECT_EQ(byId(800), nullptr);
    EXPECT_EQ(topCount(w.world), 1) << "the person alone";
    EXPECT_EQ(qeGetSharedObjFile(w.world, 800), nullptr);
    EXPECT_EQ(run(diriUpcallRemoveObject, removeObject(801)), -1);

    // The same id again: built anew and shown.
    ASSERT_EQ(run(diriUpcallAddObjects, addObject(800, 900, box, "alice")), 0);
    obj = byId(800);
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->obj_flags & QE_OBJ_SHARED_SHOWN);

    // Named again with the same file while there: the same object, under its new name.
    ASSERT_EQ(run(diriUpcallAddObjects, addObject(800, 900, box, nullptr)), 0);
    EXPECT_EQ(byId(800), obj);
    EXPECT_TRUE(obj->obj_flags & QE_OBJ_SHARED_SHOWN);
    EXPECT_STREQ(nameOf(obj), "");
    EXPECT_EQ(qeIsActiveObj(obj), 0);

    // Another file: a new object takes the id, the old one goes.
    ASSERT_EQ(run(diriUpcallAddObjects, addObject(800, 900, sphere, "bob")), 0);
    QeObj *rebuilt = byId(800);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_STREQ(nameOf(rebuilt), "bob");
    EXPECT_EQ(topCount(w.world), 2) << "the person and bob";

    // The person with another file is only listed.
    ASSERT_EQ(qeSetSharedObjFile(w.world, 500, box.c_str()), 0);
    EXPECT_EQ(run(diriUpcallAddObjects, addObject(500, 600, sphere, "me")), 0);
    EXPECT_EQ(byId(500), person);
    EXPECT_EQ(qeIsActiveObj(person), 0);
}

// What the world holds: its top objects, objects, ids, node records, timers
// and records of what the server's files built.
struct Holdings {
    int tops, objects, ids, records, timers, shared;
    bool operator==(const Holdings &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Holdings &h) {
    return o << h.tops << " tops, " << h.objects << " objects, " << h.ids << " ids, " << h.records
             << " records, " << h.timers << " timers, " << h.shared << " shared";
}
Holdings holdings(QeWorld *world) {
    Holdings h{topCount(world),
               int(world->objCount),
               int(world->idHash->count),
               0,
               0,
               world->sharedObjs ? int(world->sharedObjs->count) : 0};
    const QeWorldNodeList *lists = qeWorldNodeLists();
    for (int i = 0; i < QE_WORLD_NODE_LISTS; ++i)
        for (slist *c = world->*lists[i].list; c; c = c->next)
            ++h.records;
    for (QeTimeOutHandlerList *t = world->timeOutHandlers; t; t = t->next)
        ++h.timers;
    return h;
}

// An avatar of two top nodes, records of each kind a plain avatar has, and
// a clock that moves it along routes.
const char *kBusy = "#VRML V2.0 utf8\n"
                    "DEF T Transform { children [\n"
                    "  Shape { appearance Appearance { material Material { } } geometry Box { } }\n"
                    "  DEF C TimeSensor { loop TRUE }\n"
                    "  DEF P PositionInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 0 1 0 ] }\n"
                    "] }\n"
                    "ROUTE C.fraction_changed TO P.set_fraction\n"
                    "ROUTE P.value_changed TO T.set_translation\n"
                    "Transform { translation 2 0 0 children Shape { geometry Sphere { } } }\n";

// Every arrival has a fresh id: those who came and went leave nothing in the
// world, however many they were, and neither does an avatar replaced by
// another (a change of avatar, or the same id named with another file).
TEST_F(Upcall, ThoseWhoLeftLeaveNothingBehind) {
    const std::string busy = file("busy.wrl", kBusy), box = file("box.wrl", kBox);
    const Holdings before = holdings(w.world);
    for (uint32_t id = 10000; id < 10040; ++id) {
        ASSERT_EQ(run(diriUpcallAddObjects, addObject(id, id + 10, busy, "x")), 0) << id;
        ASSERT_NE(byId(id), nullptr);
        ASSERT_EQ(run(diriUpcallRemoveObject, removeObject(id)), 0) << id;
    }
    EXPECT_EQ(holdings(w.world), before);

    ASSERT_EQ(run(diriUpcallAddObjects, addObject(800, 900, busy, "stays")), 0);
    const Holdings one = holdings(w.world);
    ASSERT_NE(one, before);
    auto change = [](const std::string &url) {
        return appl(
            800, [&](uint8_t *b, int cap) { return diriPackApplChangeURL(b, cap, url.c_str()); });
    };
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(run(diriUpcallApplChangeURL, change(box)), 0);
        ASSERT_EQ(run(diriUpcallApplChangeURL, change(busy)), 0);
        ASSERT_EQ(run(diriUpcallAddObjects, addObject(800, 900, box, "stays")), 0);
        ASSERT_EQ(run(diriUpcallAddObjects, addObject(800, 900, busy, "stays")), 0);
    }
    EXPECT_EQ(holdings(w.world), one);
    EXPECT_STREQ(nameOf(byId(800)), "stays");
}

// The ids of the active list, first to last.
std::vector<QeId> activeIds(QeWorld *world) {
    std::vector<QeId> ids;
    for (slist *c = world->activeObjs; c; c = c->next)
        ids.push_back(*static_cast<const QeId *>(c->data));
    return ids;
}

std::vector<QeObj *> topsBothWays(QeWorld *world) {
    std::vector<QeObj *> tops;
    EXPECT_TRUE(fakeTopObjects(world, &tops)) << "the list's links and cells agree";
    return tops;
}

// People leave in any order, some change their avatar meanwhile: the lists
// hold exactly those who stay, in the order they came, however the cells
// went (long lists find their cells through an index).
TEST_F(Upcall, PeopleLeavingInAnyOrderLeaveTheListsWithThoseWhoStay) {
    const std::string busy = file("busy.wrl", kBusy), box = file("box.wrl", kBox);
    const Holdings before = holdings(w.world);
    std::vector<uint32_t> present;
    for (uint32_t id = 1000; id < 1000 + 60 * 20; id += 20) {
        ASSERT_EQ(run(diriUpcallAddObjects, addObject(id, id + 19, busy, "x")), 0) << id;
        present.push_back(id);
    }
    // Every third from the front, the last, the first, then a replaced one.
    auto leave = [&](size_t at) {
        ASSERT_EQ(run(diriUpcallRemoveObject, removeObject(present[at])), 0) << present[at];
        EXPECT_EQ(byId(present[at]), nullptr);
        present.erase(present.begin() + long(at));
    };
    for (size_t at = 0; at < present.size(); at += 2)
        leave(at);
    leave(present.size() - 1);
    leave(0);
    for (size_t i : {size_t(3), size_t(7), size_t(11)})
        ASSERT_EQ(run(diriUpcallAddObjects, addObject(present[i], present[i] + 19, box, "y")), 0);
    leave(7);
    leave(present.size() / 2);

    EXPECT_EQ(activeIds(w.world), std::vector<QeId>(present.begin(), present.end()));
    std::vector<QeObj *> expected{person};
    for (uint32_t id : present) {
        QeObj *top = byId(id);
        ASSERT_NE(top, nullptr) << id;
        EXPECT_EQ(qeIsActiveObj(top), 0) << id;
        expected.push_back(top);
        if (std::string(nameOf(top)) == "x") expected.push_back(top->topCell->next->obj);
    }
    std::vector<QeObj *> tops = topsBothWays(w.world);
    std::vector<QeObj *> sorted = tops, want = expected;
    std::sort(sorted.begin(), sorted.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want) << "the person and the trees of those present";

    while (!present.empty())
        leave(present.size() % 2 ? 0 : present.size() - 1);
    EXPECT_EQ(activeIds(w.world), std::vector<QeId>{});
    EXPECT_EQ(topsBothWays(w.world), std::vector<QeObj *>{person});
    EXPECT_EQ(holdings(w.world), before);
}

// A person whose avatar file cannot be had (it did not come, does not read,
// is not the server's to name) is still there: shown with the browser's own
// avatar, listed under their name, heard and moved. Only an id range the
// client cannot hold is refused.
TEST_F(Upcall, APersonWhoseAvatarCannotBeHadIsShownWithTheStandIn) {
    const std::string broken = file("broken.wrl", "#VRML V2.0 utf8\nTransform { children [ \n");
    const std::string box = file("box.wrl", kBox);
    const std::string unreadable = file("locked.wrl", kBox);
    const std::string lockedPath = dir + "/locked.wrl";
    chmod(lockedPath.c_str(), 0);
    const std::string standIn = std::string(std::getenv("QE_HOME")) + "/lib/runtime/avatar.wrl";
    struct Case {
        const char *name;
        uint32_t id;
        std::string url;
        const char *line; // the program's own log line, or null
        const char *why;  // what the user reads of the avatar, after its URL and name
    };
    const Case cases[] = {
        {"broken file", 810, broken, "diriUpcallAddObjects: qePFinCameraVRML failed.",
         "is no VRML world the browser can read"},
        {"missing file", 840, "file://" + dir + "/none.wrl", nullptr, "did not come"},
        {"a local file outside the world's folder", 850, "file:///etc/hostname", nullptr,
         "did not come"},
        {"no URL", 870, "", nullptr, "did not come"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run(diriUpcallAddObjects, addObject(c.id, c.id + 5, c.url, c.name)), 0) << c.name;
        if (c.line) {
            EXPECT_TRUE(w.logged(c.line)) << c.name;
        }
        const std::string told =
            "The avatar " + c.url + " of " + c.name + " " + c.why + ": a stand-in shows them.";
        EXPECT_TRUE(w.logged(told.c_str())) << c.name;
        QeObj *obj = byId(c.id);
        ASSERT_NE(obj, nullptr) << c.name;
        EXPECT_STREQ(nameOf(obj), c.name);
        EXPECT_EQ(qeIsActiveObj(obj), 0) << c.name;
        EXPECT_TRUE(obj->obj_flags & QE_OBJ_SHARED_SHOWN) << c.name;
        ASSERT_NE(qeGetSharedObjFile(w.world, int(c.id)), nullptr) << c.name;
        EXPECT_EQ(qeGetSharedObjFile(w.world, int(c.id)), standIn) << c.name;
    }
    if (access(lockedPath.c_str(), R_OK) != 0) { // root reads anything
        EXPECT_EQ(run(diriUpcallAddObjects, addObject(860, 870, unreadable, "x")), 0);
        EXPECT_EQ(qeGetSharedObjFile(w.world, 860), standIn);
    }
    EXPECT_EQ(w.instance.idCounterSlot, 0) << "every pushed range popped";

    // Heard under their name, moved, and named again with the same URL: the same object.
    QeObj *missing = byId(840);
    auto text = [](uint32_t target, const char *t) {
        return appl(target, [&](uint8_t *b, int cap) { return diriPackSendText(b, cap, t); });
    };
    EXPECT_EQ(run(diriUpcallApplSendText, text(840, "can you see me")), 0);
    EXPECT_EQ(chatLines, (std::vector<std::pair<std::string, std::string>>{
                             {"missing file", "can you see me"}}));
    const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {4, 0, 1};
    EXPECT_EQ(run(diriUpcallRotTrans, rotTrans(840, rot, t)), 0);
    EXPECT_NEAR(worldPos(missing).x, 4, 1e-3);
    ASSERT_EQ(run(diriUpcallAddObjects, addObject(840, 845, "file://" + dir + "/none.wrl", "m")), 0);
    EXPECT_EQ(byId(840), missing);
    // Their own avatar once it can be had replaces the stand-in; leaving, they go.
    ASSERT_EQ(run(diriUpcallAddObjects, addObject(840, 845, box, "m")), 0);
    EXPECT_NE(byId(840), nullptr);
    EXPECT_EQ(qeGetSharedObjFile(w.world, 840), dir + "/box.wrl");
    ASSERT_EQ(run(diriUpcallRemoveObject, removeObject(810)), 0);
    EXPECT_EQ(byId(810), nullptr);

    struct Refused {
        const char *name;
        Bytes packet;
    };
    const Refused refused[] = {
        {"range end below the id", addObject(830, 829, box, "x")},
        {"negative id", addObject(0x80000001u, 0x80000010u, box, "x")},
    };
    for (const Refused &r : refused)
        EXPECT_EQ(run(diriUpcallAddObjects, r.packet), -1) << r.name;
    EXPECT_EQ(byId(830), nullptr);
}

// A shared object that is no person (the server names it without a name: a
// door, a ball) is only what its file holds: a file that cannot be had
// builds nothing, and no stand-in figure of a person takes its place. Its
// good file, once named, builds it.
TEST_F(Upcall, ASharedObjectThatIsNoPersonIsNeverShownAsTheStandIn) {
    const std::string broken = file("broken.wrl", "#VRML V2.0 utf8\nTransform { children [ \n");
    const std::string box = file("box.wrl", kBox);
    const std::string lockedPath = dir + "/locked.wrl";
    file("locked.wrl", kBox);
    chmod(lockedPath.c_str(), 0);
    struct Case {
        const char *what;
        uint32_t id;
        std::string url;
    };
    std::vector<Case> cases = {
        {"broken file", 910, broken},
        {"missing file", 920, "file://" + dir + "/none.wrl"},
        {"a local file outside the world's folder", 930, "file:///etc/hostname"},
        {"no URL", 940, ""},
    };
    if (access(lockedPath.c_str(), R_OK) != 0) // root reads anything
        cases.push_back({"unreadable file", 950, qePathToFileUrl(lockedPath.c_str())});
    const size_t tops = w.world->topObjCount;
    for (const Case &c : cases) {
        EXPECT_EQ(run(diriUpcallAddObjects, addObject(c.id, c.id + 5, c.url, nullptr)), -1)
            << c.what;
        EXPECT_EQ(byId(c.id), nullptr) << c.what;
        EXPECT_EQ(qeGetSharedObjFile(w.world, int(c.id)), nullptr) << c.what;
    }
    EXPECT_EQ(w.world->topObjCount, tops) << "nothing was built for them";
    EXPECT_EQ(w.instance.idCounterSlot, 0) << "every pushed range popped";
    ASSERT_EQ(run(diriUpcallAddObjects, addObject(920, 925, box, nullptr)), 0);
    ASSERT_NE(byId(920), nullptr);
    EXPECT_EQ(qeGetSharedObjFile(w.world, 920), dir + "/box.wrl");
}

// ---- control and world messages ----

TEST_F(Upcall, ControlCodesMasterStatusAndEcho) {
    const std::pair<int, int> codes[] = {{0, -1}, {1, -1}, {3, -1}, {4, -1}, {5, -1},
                                         {6, 0},  {8, 0},  {9, -1}, {7, -1}};
    for (auto [code, want] : codes) {
        const Bytes b = message(
            [&](uint8_t *buf, int cap) { return diriPackControlCode(buf, cap, uint8_t(code)); });
        EXPECT_EQ(run(diriUpcallControlCode, b), want) << code;
    }
    char box11[256];
    qeGFgetMessage(11, box11, sizeof box11);
    ASSERT_EQ(w.fe.boxes.size(), 1u) << "code 7 alone shows a box";
    EXPECT_NE(w.fe.boxes[0].text.find(box11), std::string::npos);

    for (auto [value, want, flag] : {std::tuple{1, 0, 1u}, {0, 0, 0u}, {2, -1, 0u}}) {
        const Bytes b = message(
            [&](uint8_t *buf, int cap) { return diriPackMaster(buf, cap, uint8_t(value)); });
        EXPECT_EQ(run(diriUpcallMaster, b), want) << value;
        EXPECT_EQ(w.world->masterFlag, flag) << value;
    }

    w.world->peopleCount = 4;
    const uint8_t noPeople[] = {2, 3};
    const uint32_t noValues[] = {9, 9};
    EXPECT_EQ(run(diriUpcallStatusList, message([&](uint8_t *buf, int cap) {
                      return diriPackStatusList(buf, cap, noPeople, noValues, 2);
                  })),
              0);
    EXPECT_EQ(w.world->peopleCount, 4u) << "no entry of kind 1";
    EXPECT_TRUE(peopleCounts.empty());
    const uint8_t kinds[] = {2, 1, 1};
    const uint32_t values[] = {9, 6, 8};
    EXPECT_EQ(run(diriUpcallStatusList, message([&](uint8_t *buf, int cap) {
                      return diriPackStatusList(buf, cap, kinds, values, 3);
                  })),
              0);
    EXPECT_EQ(w.world->peopleCount, 6u) << "the first of kind 1";
    EXPECT_EQ(peopleCounts, std::vector<int>{6});

    // The channel the server names is the one of every later header.
    EXPECT_EQ(run(diriUpcallChannelId,
                  message([](uint8_t *buf, int cap) { return diriPackChannelId(buf, cap, 4242); })),
              0);
    EXPECT_EQ(w.instance.diriChannelId, 4242u);
}

// ---- application messages ----

TEST_F(Upcall, ApplicationMessagesReachTheChatFieldsHandlersAndNames) {
    FakeFieldAccess fields({qeGEvrmlPROTO});
    QeObj *avatar = object(700);
    avatar->node.vrmlType = qeGEvrmlPROTO;
    qeSetQeObjName(avatar, "alice");
    // The fake node has a string "label" and an SFVec3f "where".
    fields.onSet = [](const FakeFieldSet &s) {
        return s.name == qeRegisterWord("label") && s.dataType == qeGEsfString ? 0 : -1;
    };
    auto specific = [](uint32_t target, const char *first, const char *second) {
        return appl(target, [&](uint8_t *b, int cap) {
            return diriPackApplSpecific(b, cap, 0, first, second, 500);
        });
    };
    EXPECT_EQ(run(diriUpcallApplSpecific, specific(700, "\002label", "hello")), 0);
    ASSERT_EQ(fields.sets.size(), 1u);
    EXPECT_EQ(fields.sets[0].text, "hello");
    EXPECT_EQ(run(diriUpcallApplSpecific, specific(700, "\002where", "1 2 3")), -1);
    EXPECT_EQ(run(diriUpcallApplSpecific, specific(999, "\002label", "x")), -1);
    EXPECT_TRUE(w.logged("diriUpcallApplSpecific: target object is not found."));

    auto text = [](uint32_t target, const char *t) {
        return appl(target, [&](uint8_t *b, int cap) { return diriPackSendText(b, cap, t); });
    };
    EXPECT_EQ(run(diriUpcallApplSendText, text(700, "hi all")), 0);
    EXPECT_EQ(chatLines, (std::vector<std::pair<std::string, std::string>>{{"alice", "hi all"}}));
    EXPECT_EQ(run(diriUpcallApplSendText, text(999, "x")), -1);

    auto attribute = [](uint32_t target, const char *t) {
        return appl(target,
                    [&](uint8_t *b, int cap) { return diriPackAvatarAttribute(b, cap, t); });
    };
    fields.sets.clear();
    fields.onSet = nullptr;
    EXPECT_EQ(run(diriUpcallAvatarAttribute, attribute(700, "sleep:1 ")), 0);
    ASSERT_EQ(fields.sets.size(), 1u);
    EXPECT_EQ(fields.sets[0].name, qeRegisterWord("dazuAvatarAttribute"));
    EXPECT_EQ(fields.sets[0].text, "sleep:1 ");
    EXPECT_EQ(run(diriUpcallAvatarAttribute, attribute(999, "x")), -1);
    EXPECT_TRUE(w.logged("diriUpcallApplSendText: target object is not found."));
    // Everyone who enters tells their attribute; an avatar of plain nodes (a
    // Group, as the example's) has no field for it and takes nothing, which
    // is no failure.
    QeObj *plain = object(800);
    plain->node.vrmlType = qeGEvrmlGroup;
    fields.sets.clear();
    EXPECT_EQ(run(diriUpcallAvatarAttribute, attribute(800, "sleep:0 ")), 0);
    EXPECT_TRUE(fields.sets.empty());

    auto name = [](uint32_t target, const char *t) {
        return appl(target, [&](uint8_t *b, int cap) { return diriPackApplName(b, cap, t); });
    };
    EXPECT_EQ(run(diriUpcallApplName, name(700, "carol")), 0);
    EXPECT_STREQ(nameOf(avatar), "carol");
    EXPECT_EQ(run(diriUpcallApplName, name(999, "x")), -1);
    EXPECT_TRUE(w.logged("diriUpcallApplName: target obj is not found."));

    // An object's event is refused whether its target is there or not.
    EXPECT_EQ(run(diriUpcallApplEvent, text(700, "x")), -1);
    EXPECT_FALSE(w.logged("diriUpcallApplEvent: target object is not found."));
    EXPECT_EQ(run(diriUpcallApplEvent, text(999, "x")), -1);
    EXPECT_TRUE(w.logged("diriUpcallApplEvent: target object is not found."));
}

TEST_F(Upcall, ChangeUrlReplacesTheAvatarKeepingPlaceNameAndId) {
    const std::string box = file("box.wrl", kBox), sphere = file("sphere.wrl", kSphere);
    ASSERT_EQ(run(diriUpcallAddObjects, addObject(800, 900, box, "alice")), 0);
    QeObj *old = byId(800);
    const QeSFVec3f at = {3, 0, -2};
    qeObjectTranslate(old, &at, QE_COORD_WORLD, 0);
    auto change = [](uint32_t target, const std::string &url) {
        return appl(target, [&](uint8_t *b, int cap) {
            return diriPackApplChangeURL(b, cap, url.c_str());
        });
    };
    ASSERT_EQ(run(diriUpcallApplChangeURL, change(800, sphere)), 0);
    QeObj *now = byId(800);
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, old);
    EXPECT_STREQ(nameOf(now), "alice");
    EXPECT_FLOAT_EQ(worldPos(now).x, 3);
    EXPECT_FLOAT_EQ(worldPos(now).z, -2);
    EXPECT_EQ(topCount(w.world), 2) << "the person and the new avatar: the old one went";

    EXPECT_EQ(run(diriUpcallApplChangeURL, change(999, sphere)), -1);
    EXPECT_TRUE(w.logged("diriUpcallApplChageURL: target obj is not found."));
    const QeId nearTop = INT32_MAX - 500;
    QeObj *high = object(nearTop);
    EXPECT_EQ(run(diriUpcallApplChangeURL, change(uint32_t(nearTop), sphere)), -1)
        << "its range would pass the largest id";
    EXPECT_EQ(byId(nearTop), high);
}

// ---- the same packets from the test server ----

struct FromServer : Upcall {
    DiriTestServer server{DiriRole::World};
    static void SetUpTestSuite() { ASSERT_EQ(qeLoadWinsock(), 0); }
    static void TearDownTestSuite() { qeCloseWinsock(); }
    void SetUp() override {
        Upcall::SetUp();
        QeDiriHost h{};
        h.userName = tester;
        qeDIRIsetHost(&h);
        qeSockSetPoster(qeDIRIrecordEvent);
        qeDIRItakeEvents();
        diriRegisterUpcalls();
    }
    void TearDown() override {
        if (w.instance.diriState == QE_DIRI_CONNECTED) qeDIRIExit();
        server.stop();
        for (int s = 0; s < DIRI_UPCALL_COUNT; ++s)
            diriSetUpcall(DiriUpcallSlot(s), nullptr);
        qeSockSetPoster(nullptr);
        qeDIRIsetHost(nullptr);
        Upcall::TearDown();
    }
    // Runs the socket procedure as the task thread would until pred holds.
    template <class Pred> bool pump(Pred pred, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            for (intptr_t event : qeDIRItakeEvents())
                qeSockProc(w.fe.frame, QE_WM_DIRI_SOCKET, 0, event);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Connects, and the server adds alice's avatar (id 800); null if it never
    // comes.
    QeObj *aliceArrives() {
        if (!qeDIRIconnectToTestServer(server, w.world)) return nullptr;
        if (server.sendTo(1, addObject(800, 900, file("person.wrl", kBox), "alice")) != 0)
            return nullptr;
        return pump([&] { return byId(800) != nullptr; }) ? byId(800) : nullptr;
    }
};

TEST_F(FromServer, AnotherUsersAvatarAppearsMovesTalksAndLeaves) {
    QeObj *alice = aliceArrives();
    ASSERT_NE(alice, nullptr);
    EXPECT_STREQ(nameOf(alice), "alice");

    Bytes moves = sys2(800, 2, 0, 0);
    const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float t[3] = {-4, 1, 0};
    const Bytes turn = rotTrans(800, rot, t);
    moves.insert(moves.end(), turn.begin(), turn.end());
    ASSERT_EQ(server.sendTo(1, moves), 0);
    ASSERT_TRUE(pump([&] { return std::abs(worldPos(alice).x + 4) < 1e-3; }))
        << "the Sys2, then the transform";

    const Bytes said =
        appl(800, [](uint8_t *b, int cap) { return diriPackSendText(b, cap, "hi"); });
    ASSERT_EQ(server.sendTo(1, said), 0);
    ASSERT_TRUE(pump([&] { return !chatLines.empty(); }));
    EXPECT_EQ(chatLines[0], (std::pair<std::string, std::string>{"alice", "hi"}));

    ASSERT_EQ(server.sendTo(1, removeObject(800)), 0);
    EXPECT_TRUE(pump([&] { return byId(800) == nullptr; })) << "gone with what it was built of";
}

// Leaving the server hides the others' avatars and empties the list; the
// world stays (kept for going back, or connected again from the tool bar).
// On the next entry the server names those already there again: each is
// shown, listed and named again, as a first entry shows them.
TEST_F(FromServer, ASecondEntryShowsThoseAlreadyThere) {
    QeObj *alice = aliceArrives();
    ASSERT_NE(alice, nullptr);
    ASSERT_EQ(qeDIRIExit(), 0);
    EXPECT_FALSE(alice->obj_flags & QE_OBJ_SHARED_SHOWN);
    EXPECT_NE(qeIsActiveObj(alice), 0);
    ASSERT_EQ(qeDIRIConnect(), 0);
    ASSERT_TRUE(server.waitFor([](auto &c) {
        for (auto &x : c)
            if (x.what == "packet" && x.client == 2) return true; // the second login
        return false;
    }));
    qeSetQeObjName(alice, "someone else"); // the server's name is the one shown
    ASSERT_EQ(server.sendTo(2, addObject(800, 900, file("person.wrl", kBox), "alice")), 0);
    EXPECT_TRUE(pump([&] { return (alice->obj_flags & QE_OBJ_SHARED_SHOWN) != 0; }));
    EXPECT_EQ(byId(800), alice) << "the same avatar";
    EXPECT_EQ(qeIsActiveObj(alice), 0);
    EXPECT_STREQ(nameOf(alice), "alice");
}

// What a world keeps of the people for its next entry is those there at the
// leaving: one kept from an entry before, whom the next entry did not show
// again, goes at the next leaving; one shown again is the same object.
TEST_F(FromServer, OnlyThoseThereAtTheLeavingAreKeptForTheNextEntry) {
    const std::string person = file("person.wrl", kBox);
    // Connects again as the next client and waits for its login.
    int client = 1;
    auto connectAgain = [&] {
        ++client;
        return qeDIRIConnect() == 0 && server.waitFor([&](auto &c) {
            for (auto &x : c)
                if (x.what == "packet" && x.client == client) return true;
            return false;
        });
    };
    QeObj *alice = aliceArrives();
    ASSERT_NE(alice, nullptr);
    ASSERT_EQ(qeDIRIExit(), 0);
    EXPECT_EQ(byId(800), alice) << "kept for the next entry";

    ASSERT_TRUE(connectAgain());
    ASSERT_EQ(server.sendTo(client, addObject(810, 820, person, "carol")), 0);
    ASSERT_TRUE(pump([&] { return byId(810) != nullptr; }));
    QeObj *carol = byId(810);
    ASSERT_EQ(qeDIRIExit(), 0);
    EXPECT_EQ(byId(800), nullptr) << "alice was not there this time";
    EXPECT_EQ(byId(810), carol);
    EXPECT_EQ(topCount(w.world), 2) << "the person and carol";

    ASSERT_TRUE(connectAgain());
    ASSERT_EQ(server.sendTo(client, addObject(810, 820, person, "carol")), 0);
    EXPECT_TRUE(pump([&] { return (carol->obj_flags & QE_OBJ_SHARED_SHOWN) != 0; }));
    EXPECT_EQ(byId(810), carol) << "the same avatar";
}

// ---- posture ----

// A body of two segments and three frames.
const char *kPole = "made by hand\n"
                    "bgnbody name Pole\n"
                    "bgnsegment name base scale 1 1 1\n"
                    " bgnsite name root xfm 0 0 0 0 0 0 endsite\n"
                    " bgnsite name top xfm 0 1 0 0 0 0 endsite\n"
                    "endsegment\n"
                    "bgnsegment name arm scale 1 1 1\n"
                    " bgnsite name hinge xfm 0 0 0 0 0 0 endsite\n"
                    " bgnsite name tip xfm 0 1 0 0 0 0 endsite\n"
                    "endsegment\n"
                    "root base.root xfm 0 0 0 0 0 0\n"
                    "bgnjoint name elbow connect base.top arm.hinge limits 0 0 endjoint\n"
                    "endbody\n"
                    "bgncapture\n"
                    "bgninput name in file 9 filename pole.mot endinput\n"
                    "bgntarget object body Pole 0 0 1 endtarget\n"
                    "bgntarget object joint Pole.elbow 0 0 7 endtarget\n"
                    "endcapture\n"
                    "5 0 0 0 0 0 0 0 0\n"
                    "6 0 0 0 0 0 0 0 90\n"
                    "8 0 0 0 90 0 0 0 0\n";

TEST_F(FromServer, PostureStepsTheBodyAndTellsTheServerAndTheServersStepPosesIt) {
    ASSERT_TRUE(qeDIRIconnectToTestServer(server, w.world));
    qeRegisterKinematics();
    QeObj *body = object(720);
    QeKinBody *record = nullptr;
    std::ofstream(dir + "/pole.bod") << kPole;
    ASSERT_EQ(qeKinReadBodyFile((dir + "/pole.bod").c_str(), &record), 0);
    if (qeKinObjHierarchy(body, record, nullptr) != 0) qeKinDeleteBody(record);
    ASSERT_NE(qeGetObjExtension(body, QE_EXT_KIN_BODY), nullptr);
    QeObj *plain = object(721);
    auto frame = [&] {
        int f = -9;
        qeKinGetFrame(body, &f);
        return f;
    };
    const size_t before = server.captures().size();
    EXPECT_EQ(diriNextPostureAndSend(body), 0);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(diriPrevPostureAndSend(body), 0);
    EXPECT_EQ(frame(), 2) << "back from the first frame wraps to the last";
    EXPECT_EQ(diriNextPostureAndSend(plain), -1) << "no body, nothing sent";
    ASSERT_TRUE(server.waitFor([&](auto &c) { return c.size() >= before + 2; }));
    std::vector<int> steps;
    for (const DiriCapture &c : server.captures())
        if (c.what == "packet" && c.bytes[0] == 1) {
            uint32_t id = 0;
            uint8_t step = 0;
            diriUnpackSys1(c.bytes.data(), int(c.bytes.size()), nullptr, nullptr, &id, &step);
            EXPECT_EQ(id, 720u);
            steps.push_back(step);
        }
    EXPECT_EQ(steps, (std::vector<int>{1, 255}));

    // The server's steps: 1 on, 255 back; no body or no object, -1.
    auto sys1 = [](uint32_t id, uint8_t step) {
        uint8_t b[DIRI_MAX_PACKET];
        const int n = diriPackSys1(b, sizeof b, 2, 77, id, step);
        return Bytes(b, b + n);
    };
    EXPECT_EQ(run(diriUpcallSys1, sys1(720, 1)), 0);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(run(diriUpcallSys1, sys1(720, 255)), 0);
    EXPECT_EQ(frame(), 2);
    EXPECT_EQ(run(diriUpcallSys1, sys1(721, 1)), -1);
    EXPECT_EQ(run(diriUpcallSys1, sys1(999, 1)), -1);
    EXPECT_TRUE(w.logged("diriUpcallSys1: myself is not found."));
}

// ---- the chat partner, redirects and echoes ----

std::vector<int> chatMessages;
std::vector<std::string> titles;
std::vector<std::string> loads;

TEST_F(FromServer, PartnerLeavingOrRenamedRedirectAndEcho) {
    ASSERT_TRUE(qeDIRIconnectToTestServer(server, w.world));
    chatMessages.clear();
    titles.clear();
    loads.clear();
    QeChatWindowHost chat{};
    chat.isActive = [] { return 1; };
    chat.addMessage = [](int n) { return chatMessages.push_back(n), 0; };
    chat.setTitle = [](const char *name) { titles.push_back(name); };
    qeUFsetChatWindowHost(&chat);
    QeDiriHost h{};
    h.userName = tester;
    h.requestLoadURL = [](QeInstance *, const char *url) { return loads.push_back(url), 0; };
    qeDIRIsetHost(&h);
    w.instance.chatPartner = qeUFnewChatObjInfo(1);
    QeObj *bob = object(700), *carol = object(701);
    qeSetQeObjName(bob, "bob");
    qeSetQeObjName(carol, "carol");
    ASSERT_EQ(qeUFsetChatObjInfo(w.instance.chatPartner, 700, "bob", 0), 0);
    auto name = [](uint32_t target, const char *t) {
        return appl(target, [&](uint8_t *b, int cap) { return diriPackApplName(b, cap, t); });
    };
    EXPECT_EQ(run(diriUpcallApplName, name(701, "dave")), 0);
    EXPECT_TRUE(chatMessages.empty()) << "not the partner";
    EXPECT_EQ(run(diriUpcallApplName, name(700, "robert")), 0);
    EXPECT_EQ(titles, std::vector<std::string>{"robert"});
    EXPECT_EQ(chatMessages, std::vector<int>{312});
    EXPECT_STREQ(w.instance.chatPartner->name, "robert");
    EXPECT_EQ(w.instance.chatPartner->flag, 1);
    EXPECT_EQ(run(diriUpcallRemoveObject, removeObject(701)), 0);
    EXPECT_EQ(chatMessages, std::vector<int>{312});
    EXPECT_EQ(run(diriUpcallRemoveObject, removeObject(700)), 0);
    EXPECT_EQ(chatMessages, (std::vector<int>{312, 305}));

    const Bytes redirect =
        message([](uint8_t *b, int cap) { return diriPackRedirect(b, cap, "http://x/next.wrl"); });
    EXPECT_EQ(run(diriUpcallRedirect, redirect), 0);
    EXPECT_EQ(loads, std::vector<std::string>{"http://x/next.wrl"});

    const uint8_t payload[3] = {7, 8, 9};
    const size_t before = server.captures().size();
    for (uint8_t kind : {1, 0}) {
        const Bytes echo =
            message([&](uint8_t *b, int cap) { return diriPackEcho(b, cap, kind, payload, 3); });
        EXPECT_EQ(run(diriUpcallEcho, echo), 0);
    }
    ASSERT_TRUE(server.waitFor([&](auto &c) { return c.size() > before; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // a second answer would show
    std::vector<Bytes> answers;
    const auto all = server.captures();
    for (size_t i = before; i < all.size(); ++i)
        if (all[i].what == "packet") answers.push_back(all[i].bytes);
    ASSERT_EQ(answers.size(), 1u) << "only kind 0 is answered";
    uint8_t kind = 0;
    const uint8_t *got = nullptr;
    int n = 0;
    ASSERT_EQ(diriUnpackEcho(answers[0].data(), int(answers[0].size()), &kind, &got, &n), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(Bytes(got, got + n), Bytes(payload, payload + 3));
    qeUFsetChatWindowHost(nullptr);
    qeUFdeleteChatObjInfo(w.instance.chatPartner);
    w.instance.chatPartner = nullptr;
}

} // namespace
