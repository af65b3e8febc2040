// Tests of the Billboard and Collision modules on whole files: the extensions
// the renderer and the collision tests read, the collide flag, and the proxy
// object that hangs beside the children.
#include "pnode_fake.h"

#include "objext.h"
#include "qeproto.h"
#include "qeobj.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";
const std::string kBox = "Shape { geometry Box {} }";

void expectVec(const QeSFVec3f &v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

int childCount(const QeObj *obj) {
    int n = 0;
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        ++n;
    return n;
}

TEST(BillboardModule, DefaultAxisAndBoxGoToTheExtension) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Billboard { children [ " + kBox + " ] }"), 0);
    QeObj *b = w.tops().at(0);
    EXPECT_EQ(childCount(b), 1);
    auto *ext = static_cast<const QeExtBillboard *>(qeGetObjExtension(b, QE_EXT_BILLBOARD));
    ASSERT_NE(ext, nullptr);
    expectVec(ext->axisOfRotation, 0, 1, 0);
    expectVec(ext->bboxCenter, 0, 0, 0);
    expectVec(ext->bboxSize, -1, -1, -1);
}

TEST(CollisionModule, CollideFieldSetsOrClearsTheFlag) {
    struct Case {
        const char *fields; // the Collision's fields
        bool flag;          // whether 0x100 is set
    };
    for (const Case c :
         {Case{"", true}, Case{"collide TRUE", true}, Case{"collide FALSE", false}}) {
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + "Collision { " + c.fields + " children " + kBox + " }"), 0);
        QeObj *col = w.tops().at(0);
        EXPECT_EQ((col->obj_flags & QE_OBJ_COLLISION) != 0, c.flag) << c.fields;
        auto *ext = static_cast<const QeExtCollision *>(qeGetObjExtension(col, QE_EXT_COLLISION));
        ASSERT_NE(ext, nullptr);
        EXPECT_EQ(ext->proxy, nullptr);
        expectVec(ext->bboxSize, -1, -1, -1);
    }
}

TEST(CollisionModule, TheProxyHangsBesideTheChildrenAndGoesWithTheCollision) {
    ModuleWorld w;
    ASSERT_EQ(
        w.read(k20 + "Collision { bboxCenter 1 2 3 children [ " + kBox + " ] proxy " + kBox + " }"),
        0)
        << w.fe.lastLog();
    QeObj *col = w.tops().at(0);
    auto *ext = static_cast<const QeExtCollision *>(qeGetObjExtension(col, QE_EXT_COLLISION));
    ASSERT_NE(ext, nullptr);
    expectVec(ext->bboxCenter, 1, 2, 3);
    ASSERT_NE(ext->proxy, nullptr);
    EXPECT_EQ(ext->proxy->parent, col);
    EXPECT_EQ(ext->proxy->node.vrmlType, qeGEvrmlBox);
    ASSERT_EQ(childCount(col), 1);
    EXPECT_NE(col->child.head->obj, ext->proxy);
    // Collision, child and proxy; deleting the Collision frees all three once.
    EXPECT_EQ(w.world.objCount, 3u);
    ASSERT_EQ(qeDeleteQeObj(col), 0);
    EXPECT_EQ(w.world.objCount, 0u);
    EXPECT_EQ(w.world.topObjHead, nullptr);
}

// The collide flag of the Collision objects under obj, in order.
void collectCollide(const QeObj *obj, std::vector<bool> *out) {
    if (obj->node.vrmlType == qeGEvrmlCollision) out->push_back(obj->obj_flags & QE_OBJ_COLLISION);
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj) collectCollide(c->obj, out);
}

// A PROTO's Collision takes its collide through IS as it is built, in an
// instance and in one nested in another's body; the value is not pushed
// again into a node that has no field to take it, which told a line for a
// value that was applied.
TEST(CollisionModule, ACollideThroughIsIsBuiltInWithoutALine) {
    const std::string inner = "PROTO C [ field SFBool c TRUE ] {\n"
                              "  Collision { collide IS c children " +
                              kBox + " }\n}\n";
    const struct {
        const char *what; // how the Collision is reached
        std::string text; // the world
    } cases[] = {
        {"an instance", k20 + inner + "C { c FALSE }\nC { }\n"},
        {"a nested instance",
         k20 + inner + "PROTO D [ field SFBool d TRUE ] { C { c IS d } }\nD { d FALSE }\nD { }\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ModuleWorld w;
        ASSERT_EQ(w.read(c.text), 0) << w.fe.lastLog();
        std::vector<bool> collide;
        for (QeObj *top : w.tops())
            collectCollide(top, &collide);
        EXPECT_EQ(collide, (std::vector<bool>{false, true}));
        for (const std::string &line : w.fe.log)
            EXPECT_EQ(line.find("non supported"), std::string::npos) << line;
        qeGFdeleteProtoWorlds(&w.world);
    }
}

} // namespace
