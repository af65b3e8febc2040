// Tests of the sensor modules: field tables and defaults, the objects and
// leaves made from a file, the world's lists, USE, PROTO bodies, the
// CylinderSensor that is only read, and running out of memory.
#include "pnode_fake.h"
#include "psensor.h"

#include "nodefield_fake.h"
#include "pfclass.h"
#include "planesensor.h"
#include "proxsensor.h"
#include "qealloc.h"
#include "qeobj.h"
#include "qeproto.h"
#include "spheresensor.h"
#include "touchsensor.h"
#include "vissensor.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";

// Starting from null gives the first cell, and the walk ends when null comes back. The list order
// is kept, which the tests depend on when they index into the result.
std::vector<QeObj *> listed(slist *list) {
    std::vector<QeObj *> out;
    for (slist *c = nullptr; (c = qeNextSlist(list, c));)
        out.push_back(static_cast<QeObj *>(c->data));
    return out;
}

// The cast is unchecked, so L must be the type the test expects; several tests compare the leaf's
// type field afterwards to confirm it. A null object gives a null leaf, and so an assertion can
// catch both cases at once.
template <class L> L *leafOf(const QeObj *obj) {
    return obj ? static_cast<L *>(obj->leaf) : nullptr;
}

void expectVec(const QeSFVec3f &v, float x, float y, float z, const std::string &what) {
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

// The ids are written as plain numbers so that a change in the constants is noticed. The two
// offset rows share id 93 and differ only in type, and set_size must lead to the id and type of
// size itself. The last row asks a VisibilitySensor for a field of another sensor and expects -1.
TEST(SensorModules, FieldNamesGiveTheirKindIdAndType) {
    struct Case {
        const VpNodeClass *ops;
        const char *name;
        int status;
        QePFfieldKind kind;
        uint32_t id, type;
    };
    const Case cases[] = {
        {&qePFnodeClassTouchSensor, "touchTime", 0, qePEkindEventOut, 136, qeGEsfTime},
        {&qePFnodeClassTouchSensor, "enabled", 0, qePEkindExposedField, 43, qeGEsfBool},
        {&qePFnodeClassSphereSensor, "offset", 0, qePEkindExposedField, 93, qeGEsfRotation},
        {&qePFnodeClassPlaneSensor, "offset", 0, qePEkindExposedField, 93, qeGEsfVec3f},
        {&qePFnodeClassCylinderSensor, "diskAngle", 0, qePEkindExposedField, 40, qeGEsfFloat},
        {&qePFnodeClassProximitySensor, "orientation_changed", 0, qePEkindEventOut, 160,
         qeGEsfRotation},
        {&qePFnodeClassVisibilitySensor, "set_size", 0, qePEkindField10, 113, qeGEsfVec3f},
        {&qePFnodeClassVisibilitySensor, "position_changed", -1, qePEkindField10, 0, 0},
    };
    for (const Case &c : cases) {
        VpFieldList f{};
        // The search takes a writable char pointer, so the literal is copied into a string that
        // lives until the checks of this round are done.
        std::string name = c.name;
        f.name = name.data();
        ASSERT_EQ(c.ops->srhField(&f), c.status) << c.name;
        if (c.status != 0) continue;
        EXPECT_EQ(f.kind, c.kind) << c.name;
        EXPECT_EQ(f.fieldId, c.id) << c.name;
        EXPECT_EQ(f.type, c.type) << c.name;
    }
}

// Covers the defaults that differ from zero along with some that stay zero, since the latter
// depend on the record being cleared when it is made.
TEST(SensorModules, RecordsStartAtTheirDefaultsAndRefuseUnknownFields) {
    ModuleWorld w;
    auto *plane =
        static_cast<VpPlaneSensor *>(w.node(qeGEvrmlPlaneSensor, qePEversion20)->vpRecord);
    ASSERT_NE(plane, nullptr);
    EXPECT_FLOAT_EQ(plane->maxPosition.x, -1.0f);
    EXPECT_FLOAT_EQ(plane->maxPosition.y, -1.0f);
    EXPECT_FLOAT_EQ(plane->minPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(plane->minPosition.y, 0.0f);
    EXPECT_EQ(plane->autoOffset, 1u);
    EXPECT_STREQ(plane->translation_changed.name, "translation_changed");
    VpNodeList *cylinder = w.node(qeGEvrmlCylinderSensor, qePEversion20);
    auto *cyl = static_cast<VpCylinderSensor *>(cylinder->vpRecord);
    ASSERT_NE(cyl, nullptr);
    EXPECT_FLOAT_EQ(cyl->diskAngle, 0.262f);
    EXPECT_FLOAT_EQ(cyl->maxAngle, -1.0f);
    EXPECT_EQ(cyl->enabled, 1u);

    // An eventOut keeps the word it is given; an id of no field is refused.
    float value = 0.5f;
    VpFieldList f{};
    f.fieldId = qeGEfieldRotation_changed;
    EXPECT_EQ(qePFsetFieldNode(cylinder, &f, &value), 0);
    // The word holds the raw bits of the float, not a converted number: 0.5 is 0x3f000000. Index 1
    // is the word of rotation_changed, between isActive at 0 and trackPoint_changed at 2.
    EXPECT_EQ(cyl->eventValues[1], 0x3f000000u);
    // The id is a real one, but it belongs to the environmental sensors and not to the
    // CylinderSensor, so the store must refuse it.
    f.fieldId = qeGEfieldCenter;
    EXPECT_EQ(qePFsetFieldNode(cylinder, &f, &value), -1);
}

// The TouchSensor is written after the Shape on purpose, so that finding it as the first child
// proves the reordering. The other two sensors stand at the top level, which shows that no
// grouping node is needed.
TEST(SensorModules, PointingSensorsBecomeObjectsWithTheirLeaves) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Transform { children [\n"
                           "  Shape { geometry Box {} }\n"
                           "  TouchSensor { enabled FALSE }\n"
                           "] }\n"
                           "PlaneSensor { maxPosition 1 1 autoOffset FALSE offset 1 2 3 }\n"
                           "SphereSensor { offset 1 0 0 0.5 enabled FALSE }\n"),
              0);
    ASSERT_EQ(w.tops().size(), 3u);
    QeObj *group = w.tops()[0];
    ASSERT_NE(group->child.head, nullptr);
    QeObj *first = group->child.head->obj;
    EXPECT_EQ(first->node.vrmlType, qeGEvrmlTouchSensor) << "sensors stand first";
    EXPECT_NE(group->obj_flags & QE_OBJ_HAS_SENSOR, 0u);
    auto *touch = leafOf<QeTouchSensor>(first);
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->type, QE_LEAF_TOUCH_SENSOR);
    EXPECT_EQ(touch->enabled, 0);
    EXPECT_EQ(touch->next, nullptr) << "the sensor leaf is the only one";

    auto *plane = leafOf<QePlaneSensor>(w.tops()[1]);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->type, QE_LEAF_PLANE_SENSOR);
    EXPECT_FLOAT_EQ(plane->maxPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(plane->maxPosition.y, 1.0f);
    // minPosition is not in the text, so this is the default coming through the record to the
    // leaf.
    EXPECT_FLOAT_EQ(plane->minPosition.x, 0.0f);
    EXPECT_EQ(plane->autoOffset, 0);
    EXPECT_EQ(plane->enabled, 1);
    expectVec(plane->offset, 1, 2, 3, "plane offset");

    auto *sphere = leafOf<QeSphereSensor>(w.tops()[2]);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->type, QE_LEAF_SPHERE_SENSOR);
    EXPECT_FLOAT_EQ(sphere->offset.x, 1.0f);
    EXPECT_FLOAT_EQ(sphere->offset.angle, 0.5f);
    EXPECT_EQ(sphere->enabled, 0);
    EXPECT_EQ(sphere->autoOffset, 1);
}

TEST(SensorModules, EnvironmentalSensorsJoinTheWorldsListsInOrder) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "ProximitySensor {}\n"
                           "Group { children ProximitySensor { size 2 4 6 enabled FALSE } }\n"
                           "VisibilitySensor { center 1 1 1 size 2 2 2 }\n"),
              0);
    std::vector<QeObj *> prox = listed(w.world.proximitySensorObjs);
    ASSERT_EQ(prox.size(), 2u);
    EXPECT_EQ(prox[0], w.tops()[0]);
    // The second sensor sits inside the Group, so it is listed in file order after the first one
    // but is not a top-level object itself.
    EXPECT_EQ(prox[1]->parent, w.tops()[1]);
    auto *plain = leafOf<QeProximitySensor>(prox[0]);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->type, QE_LEAF_PROXIMITY_SENSOR);
    expectVec(plain->center, 0, 0, 0, "default centre");
    expectVec(plain->size, 0, 0, 0, "default size");
    EXPECT_EQ(plain->enabled, 1);
    auto *sized = leafOf<QeProximitySensor>(prox[1]);
    ASSERT_NE(sized, nullptr);
    // The box is the centre plus and minus half the size: 2 4 6 about the origin gives -1 -2 -3 to
    // 1 2 3.
    expectVec(sized->boxMin, -1, -2, -3, "box minimum");
    expectVec(sized->boxMax, 1, 2, 3, "box maximum");
    EXPECT_EQ(sized->enabled, 0);

    std::vector<QeObj *> vis = listed(w.world.visibilitySensorObjs);
    ASSERT_EQ(vis.size(), 1u);
    auto *v = leafOf<QeVisibilitySensor>(vis[0]);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, QE_LEAF_VISIBILITY_SENSOR);
    // The same rule with a centre of 1 1 1 and a size of 2 2 2 gives 0 0 0 to 2 2 2.
    expectVec(v->boxMin, 0, 0, 0, "visibility minimum");
    expectVec(v->boxMax, 2, 2, 2, "visibility maximum");

    // A deleted sensor object leaves its list.
    ASSERT_EQ(qeDeleteQeObj(w.tops()[1]), 0);
    EXPECT_EQ(listed(w.world.proximitySensorObjs), std::vector<QeObj *>{prox[0]});
}

// A USE shares the record of its DEF but not the object: both visibility leaves have the size 1 1
// 1, yet each is owned by its own object. The used TouchSensor must also be moved ahead of the
// Shape, just like one written in place.
TEST(SensorModules, EachUseOfASensorBuildsItsOwnObject) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "DEF V VisibilitySensor { size 1 1 1 }\n"
                           "Transform { children USE V }\n"
                           "DEF T TouchSensor {}\n"
                           "Group { children [ Shape { geometry Box {} } USE T ] }\n"),
              0);
    std::vector<QeObj *> vis = listed(w.world.visibilitySensorObjs);
    ASSERT_EQ(vis.size(), 2u);
    EXPECT_NE(vis[0], vis[1]);
    for (QeObj *o : vis) {
        auto *leaf = leafOf<QeVisibilitySensor>(o);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->owner, o);
        expectVec(leaf->size, 1, 1, 1, "size from the DEF's record");
    }
    EXPECT_EQ(vis[1]->parent, w.tops()[1]);
    QeObj *group = w.tops()[3];
    ASSERT_NE(group->child.head, nullptr);
    EXPECT_EQ(group->child.head->obj->node.vrmlType, qeGEvrmlTouchSensor);
    EXPECT_NE(group->child.head->obj, w.tops()[2]);
}

TEST(SensorModules, InsideAProtoTheInstanceValueReachesTheLeaf) {
    ModuleWorld w;
    // The instance's values are also pushed through the field setters.
    FakeFieldAccess access({qeGEvrmlProximitySensor, qeGEvrmlVisibilitySensor});
    // Two instances of one PROTO show that values do not leak from one to the next: the first
    // gives c and on, the second gives neither. isActive IS active adds a mapping of an eventOut,
    // which must not disturb the leaf.
    ASSERT_EQ(w.read(k20 + "PROTO P [ field SFVec3f c 0 0 0 field SFBool on TRUE\n"
                           "          eventOut SFBool active ] {\n"
                           "  Group { children [\n"
                           "    ProximitySensor { center IS c enabled IS on size 2 2 2 }\n"
                           "    VisibilitySensor { center IS c isActive IS active }\n"
                           "  ] }\n"
                           "}\n"
                           "P { c 1 2 3 on FALSE }\n"
                           "P {}\n"),
              0);
    EXPECT_FALSE(w.logged("failed")) << w.fe.lastLog();
    std::vector<QeObj *> prox = listed(w.world.proximitySensorObjs);
    std::vector<QeObj *> vis = listed(w.world.visibilitySensorObjs);
    ASSERT_EQ(prox.size(), 2u);
    ASSERT_EQ(vis.size(), 2u);
    auto *given = leafOf<QeProximitySensor>(prox[0]);
    expectVec(given->center, 1, 2, 3, "the instance's centre");
    // A centre of 1 2 3 less half of 2 2 2 is 0 1 2, so the box was computed from the instance's
    // centre and not from the default one.
    expectVec(given->boxMin, 0, 1, 2, "its box");
    EXPECT_EQ(given->enabled, 0);
    expectVec(leafOf<QeVisibilitySensor>(vis[0])->center, 1, 2, 3, "the visibility centre");
    // The second instance gives nothing: the interface defaults.
    expectVec(leafOf<QeProximitySensor>(prox[1])->center, 0, 0, 0, "the default centre");
    EXPECT_EQ(leafOf<QeProximitySensor>(prox[1])->enabled, 1);
    expectVec(leafOf<QeVisibilitySensor>(vis[1])->center, 0, 0, 0, "the default centre");
    // The worlds made for the PROTO are released here, while the world that holds them still
    // exists.
    qeGFdeleteProtoWorlds(&w.world);
}

TEST(SensorModules, TheCylinderSensorIsReadAndReportedButNotBuilt) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Group { children [\n"
                           "  CylinderSensor { diskAngle 0.5 maxAngle 1 }\n"
                           "  TouchSensor {}\n"
                           "] }\n"),
              0);
    EXPECT_TRUE(w.logged("Line 3: CylinderSensor is not supported")) << w.fe.lastLog();
    QeObj *group = w.tops()[0];
    ASSERT_NE(group->child.head, nullptr);
    EXPECT_EQ(group->child.head->obj->node.vrmlType, qeGEvrmlTouchSensor);
    EXPECT_EQ(group->child.head->next, nullptr) << "nothing of the CylinderSensor";
    // The parsed node still carries its record with the value from the file, so reading works even
    // though no object is built.
    auto *r = static_cast<VpCylinderSensor *>(moduleParseNode(w, qeGEvrmlCylinderSensor)->vpRecord);
    EXPECT_FLOAT_EQ(r->diskAngle, 0.5f);
}

TEST(SensorModules, InAVrml10FileASensorIsBuiltAsInVrml20) {
    ModuleWorld w;
    ASSERT_EQ(w.read("#VRML V1.0 ascii\n"
                     "Separator { ProximitySensor { size 1 1 1 } Cube {} }\n"),
              0);
    std::vector<QeObj *> prox = listed(w.world.proximitySensorObjs);
    ASSERT_EQ(prox.size(), 1u);
    expectVec(leafOf<QeProximitySensor>(prox[0])->size, 1, 1, 1, "size");
}

// The node and its record are made first, and only then is the next allocation set to fail, so it
// is the leaf that cannot be made. The traverse still returns 0 and leaves neither an object nor a
// list entry behind.
TEST(SensorModules, ASensorWithoutItsLeafBuildsNothing) {
    for (int type : {qeGEvrmlProximitySensor, qeGEvrmlVisibilitySensor, qeGEvrmlPlaneSensor,
                     qeGEvrmlSphereSensor}) {
        ModuleWorld w;
        VpNodeList *n = w.node(type, qePEversion20);
        ASSERT_NE(n->vpRecord, nullptr);
        qeFailAllocationAfter(1);
        EXPECT_EQ(qePFtraverseNode(n), 0) << type;
        qeFailAllocationAfter(0);
        EXPECT_TRUE(w.logged("qePFnewQeLeaf( ) failed.")) << type << w.fe.lastLog();
        EXPECT_EQ(n->qeObj, nullptr) << type;
        EXPECT_EQ(w.world.proximitySensorObjs, nullptr) << type;
        EXPECT_EQ(w.world.visibilitySensorObjs, nullptr) << type;
        // The traverse has to move on to the node's sibling even when nothing was built.
        EXPECT_EQ(n->nextTraverse, n->next) << type;
    }
    // Without a record there is nothing to build a leaf from.
    ModuleWorld w;
    VpNodeList *n = w.node(qeGEvrmlVisibilitySensor, qePEversion20);
    // This takes the record away but leaves the node itself usable, which is how a node without
    // data is produced for the last check.
    qePFdeleteNode(n);
    EXPECT_EQ(qePFtraverseNode(n), 0);
    EXPECT_TRUE(w.logged("VpVisibilitySensor has no data, so it ignored")) << w.fe.lastLog();
    EXPECT_EQ(n->qeObj, nullptr);
}

TEST(SensorModules, ARecordWhoseEventsCannotBeMadeIsNotMade) {
    // The record, then each of the ProximitySensor's five event names in turn.
    for (int n = 1; n <= 6; ++n) {
        ModuleWorld w;
        qeFailAllocationAfter(n);
        EXPECT_EQ(w.node(qeGEvrmlProximitySensor, qePEversion20)->vpRecord, nullptr) << n;
        // Switches the failure off again, so that it cannot strike in the clean-up of this world
        // or in the next round.
        qeFailAllocationAfter(0);
    }
}

} // namespace
