// Tests of world records: the current world, creation, clearing and a
// teardown that goes on past a failing step, the id hash and the bounding box.
#include "frontend_fake.h"
#include "instance.h"
#include "mwappear.h"
#include "mwaucl.h"
#include "mwfont.h"
#include "mwintp.h"
#include "mwmaterial.h"
#include "mwmvtx.h"
#include "mwscript.h"
#include "mwshap.h"
#include "mwsund.h"
#include "mwtexture.h"
#include "mwtxtf.h"
#include "mwvertex.h"
#include "objseam.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qehash.h"
#include "qert.h"
#include "runworld_fake.h"
#include "timeout.h"
#include "timesensor.h"
#include "vrml.h"
#include "world.h"
#include "worldnodes.h"
#include "worldseam.h"
#include "worldsvc.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

namespace {

TEST(CurrentWorld, IsTheWorldOfTheCallingThreadsInstance) {
    FakeFrontEnd fe;
    EXPECT_EQ(qeGetCurrentWorld(), nullptr); // no instance
    QeInstance inst{};
    fe.instance = &inst;
    EXPECT_EQ(qeGetCurrentWorld(), nullptr); // no world loaded
    QeWorld world{};
    inst.currentWorld = &world;
    EXPECT_EQ(qeGetCurrentWorld(), &world);
}

} // namespace

// ---- the world's life ----

namespace {

int stamp = 0; // an element of the lists that free their cells only

// Puts one element in each list, a real record where the list deletes them
// (a PROTO body's world only when asked: it cannot go while the world's own
// teardown is made to fail).
void fillNodeLists(QeWorld *world, bool protoWorld) {
    const QeWorldNodeList *lists = qeWorldNodeLists();
    for (int i = 0; i < QE_WORLD_NODE_LISTS; ++i)
        if (!lists[i].deleter) qeAppendSlist(&(world->*lists[i].list), &stamp);
    if (protoWorld) qeAppendSlist(&world->protoWorlds, qeNewWorld("proto"));
    const QeMFColor colors{};
    void *records[] = {qeGFnewQeMwAppearance(),
                       qeGFnewQeMwCoordinate(),
                       qeGFnewQeMwImageTexture(),
                       qeGFnewQeMwNormal(),
                       qeGFnewQeMwPixelTexture(),
                       qeGFnewQeMwShape(),
                       qeGFnewQeMwTextureCoordinate(),
                       qeGFnewQeMwTextureTransform(),
                       qeGFnewQeBackground(),
                       qeGFnewQeNavigationInfo(),
                       qeGFnewQeMwMaterial(),
                       qeGFnewQeMwColor(&colors),
                       qeGFnewQeMwFontStyle(),
                       qeGFnewQeMwAudioClip(),
                       qeGFnewQeMwMovieTexture(),
                       qeGFnewQeMwSound(),
                       qeGFnewQeMwInterpolator(qeGEvrmlScalarInterpolator),
                       qeGFnewQeMwScript("s.js", 2, 0, 0)};
    slist **into[] = {&world->appearanceNodes,        &world->coordinateNodes,
                      &world->imageTextureNodes,      &world->normalNodes,
                      &world->pixelTextureNodes,      &world->shapeNodes,
                      &world->textureCoordinateNodes, &world->textureTransformNodes,
                      &world->backgroundNodes,        &world->navigationInfoNodes,
                      &world->materialNodes,          &world->colorNodes,
                      &world->fontStyleNodes,         &world->audioClipNodes,
                      &world->movieTextureNodes,      &world->soundNodes,
                      &world->interpolatorNodes,      &world->scriptNodes};
    for (size_t i = 0; i < std::size(records); ++i)
        qeAppendSlist(into[i], records[i]);
    const double zero = 0, one = 1;
    qeGFaddTimeSensor(world, qeGFnewQeTimeSensor(&zero, &zero, &one, 1, 1));
}

int emptyLists(QeWorld *world) {
    int empty = 0;
    const QeWorldNodeList *lists = qeWorldNodeLists();
    for (int i = 0; i < QE_WORLD_NODE_LISTS; ++i)
        empty += world->*lists[i].list == nullptr;
    return empty;
}

TEST(WorldLife, NewAndClearedWorlds) {
    RunWorld w;
    QeWorld *bare = qeNewWorld(nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->url, nullptr);
    EXPECT_NE(bare->urlHash, nullptr);
    EXPECT_EQ(bare->idHash->size, 499u);
    EXPECT_EQ(bare->eyeRT.t.z, 10.0f);
    EXPECT_EQ(bare->background.base.node.world, bare);
    EXPECT_EQ(bare->navigationInfo.node.world, bare);

    fillNodeLists(bare, true);
    EXPECT_EQ(emptyLists(bare), 0);
    ASSERT_EQ(qeClearWorld(bare), 0);
    EXPECT_STREQ(bare->url, "foo");
    EXPECT_EQ(emptyLists(bare), QE_WORLD_NODE_LISTS);
    EXPECT_EQ(bare->timeOutHandlers, nullptr);
    EXPECT_EQ(qeDeleteWorld(bare), 0);
    EXPECT_EQ(qeDeleteWorld(nullptr), 0);
    EXPECT_EQ(qeClearWorld(nullptr), 0);
}

TEST(WorldLife, IdsFallInTheirBuckets) {
    RunWorld w;
    struct Case {
        QeId id;
        uint32_t bucket;
    };
    for (const Case c : {Case{3, 9}, Case{500, 1}, Case{50000, 20}}) {
        ASSERT_EQ(qeNewHashEntry(w.world->idHash, &c.id, sizeof c.id, &stamp), 0);
        QeHashEntry *e = w.world->idHash->buckets[c.bucket];
        ASSERT_NE(e, nullptr) << c.id;
        while (e->next)
            e = e->next;
        EXPECT_EQ(std::memcmp(e->key, &c.id, sizeof c.id), 0) << c.id;
    }
}

TEST(WorldLife, ARecordWhoseUrlCannotBeCopiedIsNoWorld) {
    RunWorld w;
    qeFailAllocationAfter(2); // the record, not the URL copy
    EXPECT_EQ(qeNewWorld("x.wrl"), nullptr);
    qeFailAllocationAfter(0);
    EXPECT_TRUE(w.logged("qeInitWorld : fail to copy URL."));
}

int refuse(QeWorld *) {
    return -1;
}
int failingScriptInit(QeWorld *, int) {
    return -1;
}

TEST(WorldLife, AFailingTeardownStepDoesNotStopTheOthers) {
    RunWorld w;
    QeWorld *world = qeNewWorld("w.wrl");
    fillNodeLists(world, false);
    QeNode owner{};
    owner.world = world;
    qeAddTimeOutHandler(&owner, nullptr, 100, QE_TIMEOUT_NATIVE, nullptr, "t", QE_TIMEOUT_ONCE);
    // The seam as it was (a camera module a test before this one in the same
    // program registered made the worlds' camera tables) comes back after.
    const QeWorldSeam before = qeWorldSeam();
    QeWorldSeam seam = before;
    seam.deleteCameraTable = refuse;
    qeSetWorldSeam(&seam);
    EXPECT_EQ(qeDeleteWorld(world), -1);
    EXPECT_TRUE(w.logged("qeDeleteWorld : fail to delete contents."));
    // The record stays, but everything else went.
    EXPECT_EQ(world->timeOutHandlers, nullptr);
    EXPECT_EQ(world->url, nullptr);
    EXPECT_EQ(world->urlHash, nullptr);
    EXPECT_EQ(world->idHash, nullptr);
    EXPECT_EQ(emptyLists(world), QE_WORLD_NODE_LISTS);
    EXPECT_EQ(qeClearWorld(world), -1);
    EXPECT_TRUE(w.logged("qeClearWorld : fail to delete contents."));
    qeSetWorldSeam(&before);
    EXPECT_EQ(qeDeleteWorld(world), 0);
}

TEST(WorldLife, AScriptStateThatCannotBeMadeIsReported) {
    RunWorld w;
    QeWorldServices services{};
    services.scriptInit = failingScriptInit;
    qeSetWorldServices(&services);
    QeWorld *world = qeNewWorld("w.wrl");
    qeSetWorldServices(nullptr);
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(w.logged("qeInitWorld: qeScriptInit java failed"));
    EXPECT_EQ(qeDeleteWorld(world), 0);
}

// Outer boxes of the top objects, by object.
std::map<QeObj *, std::array<float, 12>> *cubes = nullptr;
const float *cubeOf(QeObj *obj) {
    auto it = cubes->find(obj);
    return it == cubes->end() ? nullptr : it->second.data();
}

// The boxes a test gives its objects, in place of the box module's.
struct GivenBoxes {
    std::map<QeObj *, std::array<float, 12>> boxes; // local then outer box, by object
    GivenBoxes() {
        cubes = &boxes;
        QeObjSeam seam{};
        seam.getBoundingCube = cubeOf;
        qeSetObjSeam(&seam);
    }
    ~GivenBoxes() {
        qeSetObjSeam(nullptr);
        cubes = nullptr;
    }
    GivenBoxes(const GivenBoxes &) = delete;
    GivenBoxes &operator=(const GivenBoxes &) = delete;
};

TEST(WorldLife, TheBoundingBoxLeavesThePersonOut) {
    RunWorld w;
    GivenBoxes given;
    auto &boxes = given.boxes;
    float *box = w.world->boundingBox;
    box[0] = 7;
    qeCalcWorldBoundingBox(w.world); // no top objects: kept
    EXPECT_EQ(box[0], 7);

    QeObj *person = nullptr, *head = nullptr, *a = nullptr, *b = nullptr, *bare = nullptr;
    for (QeObj **o : {&person, &a, &b, &bare}) {
        ASSERT_EQ(qeNewQeObj(w.world, o, 0), 0);
        qeAddTopObject(*o, nullptr);
    }
    ASSERT_EQ(qeNewQeObj(w.world, &head, 0), 0);
    qeAddChild(person, head);
    w.world->personRoot = head;
    boxes[person] = {0, 0, 0, 0, 0, 0, -100, -100, -100, 100, 100, 100};
    boxes[a] = {0, 0, 0, 0, 0, 0, -1, 0, 2, 1, 1, 3};
    boxes[b] = {0, 0, 0, 0, 0, 0, 0, -2, 1, 4, 0, 2};
    boxes[bare] = {0, 0, 0, 0, 0, 0, 50, 50, 50, 50, 50, 50}; // an empty group far off
    float center[3], radius = 0;
    qeGetWorldCenterAndRadius(w.world, center, &radius);
    EXPECT_EQ(std::vector<float>(box, box + 6), (std::vector<float>{-1, -2, 1, 4, 1, 3}));
    EXPECT_EQ(center[0], 1.5f);
    EXPECT_FLOAT_EQ(radius, std::sqrt(2.5f * 2.5f + 1.5f * 1.5f + 1.0f));

    boxes.erase(a);
    boxes.erase(b);
    qeCalcWorldBoundingBox(w.world); // only the person has a box
    EXPECT_EQ(std::vector<float>(box, box + 6), std::vector<float>(6, 0.0f));
}

// A viewpoint standing in a group with the shapes takes the person into the
// group: the group still counts, by its other children (each carried into
// the world by its transforms), and the person, whatever it wears, does not,
// nor does an empty group beside it.
TEST(WorldLife, AGroupThePersonStandsInCountsByItsOtherChildren) {
    RunWorld w;
    GivenBoxes given;
    auto &boxes = given.boxes;
    QeObj *group = nullptr, *shape = nullptr, *person = nullptr, *bare = nullptr;
    for (QeObj **o : {&group, &shape, &person, &bare})
        ASSERT_EQ(qeNewQeObj(w.world, o, 0), 0);
    qeAddTopObject(group, nullptr);
    qeAddChild(group, shape);
    qeAddChild(group, person);
    qeAddChild(group, bare);
    boxes[bare] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    w.world->personRoot = person;
    boxes[group] = {-100, -100, -100, 100, 100, 100, -100, -100, -100, 100, 100, 100};
    boxes[person] = {-100, -100, -100, 100, 100, 100, -100, -100, -100, 100, 100, 100};
    boxes[shape] = {-1, -2, -1, 1, 2, 1, 0, 0, 0, 0, 0, 0};
    QeRotateTrans moved;
    qeRTidentity(&moved);
    moved.t = {10, 0, 0};
    setQeObjRT(shape, &moved);
    moved.t = {100, 100, 100};
    setQeObjRT(bare, &moved);
    qeCalcWorldBoundingBox(w.world);
    const float *box = w.world->boundingBox;
    EXPECT_EQ(std::vector<float>(box, box + 6), (std::vector<float>{9, -2, -1, 11, 2, 1}));
}

TEST(WorldLife, TheCurrentWorldIsSetOnTheInstance) {
    RunWorld w;
    qeSetCurrentWorld(nullptr);
    EXPECT_EQ(qeGetCurrentWorld(), nullptr);
    qeSetCurrentWorld(w.world);
    EXPECT_EQ(w.instance.currentWorld, w.world);
}

} // namespace
