// Tests of the parse roads: what the traversal builds from small files, the
// balance of the context stacks on every road, the kinematic-body road, the
// Scripts started at the finish, and the bounds on Inline chains and nesting.
#include "jfseam_fake.h"
#include "pfparse_fake.h"

#include "boundcube.h"
#include "funmf.h"
#include "mwscript.h"
#include "nodename.h"
#include "objtrans.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "pfurl.h"
#include "pfutil.h"
#include "qealloc.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

QeObj *child(QeObj *obj, int i) {
    QeObjCell *c = obj->child.head;
    while (c && i-- > 0)
        c = c->next;
    return c ? c->obj : nullptr;
}

QeSFVec3f localT(const QeObj *o) {
    return o->localRT.t;
}

void expectVec(const QeSFVec3f &v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

int readWorld(ParseWorld &w, const std::string &text) {
    w.write("w.wrl", text);
    return qePFinWorldVRML(w.entry("w.wrl"), &w.world, 0);
}

// ---- VRML 1.0 stacking ----

struct Case10 {
    const char *name;                                        // what the case shows
    std::string body;                                        // inside the root Separator
    std::function<void(const std::vector<QeObj *> &)> check; // on the top objects
};

TEST(Traversal10, StacksByCreationOrderAndDepth) {
    const Case10 cases[] = {
        {"root children are the top objects", "Cube {} Cube {} Separator {}",
         [](auto &tops) {
             ASSERT_EQ(tops.size(), 3u);
             EXPECT_EQ(tops[0]->node.vrmlType, qeGEvrmlCube);
             EXPECT_EQ(tops[2]->node.vrmlType, qeGEvrmlSeparator);
         }},
        {"a Separator's frame ends with it",
         "Separator { Translation { translation 1 2 3 } Cube {} } Cube {}",
         [](auto &tops) {
             ASSERT_EQ(tops.size(), 2u);
             expectVec(localT(child(tops[0], 0)), 1, 2, 3);
             expectVec(localT(tops[1]), 0, 0, 0);
         }},
        {"a TransformSeparator keeps the transform from before",
         "Translation { translation 1 0 0 } "
         "TransformSeparator { Translation { translation 0 5 0 } Material {} } Cube {}",
         [](auto &tops) {
             ASSERT_EQ(tops.size(), 2u);
             expectVec(tops[1]->worldRT.t, 1, 0, 0);
         }},
        {"a Group's translation applies after it",
         "Group { Translation { translation 0 0 4 } } Cube {}",
         [](auto &tops) {
             ASSERT_EQ(tops.size(), 2u);
             expectVec(localT(tops[1]), 0, 0, 4);
         }},
    };
    for (const Case10 &c : cases) {
        SCOPED_TRACE(c.name);
        ParseWorld w;
        ASSERT_EQ(readWorld(w, k10 + "Separator { " + c.body + " }"), 0);
        c.check(w.tops());
        EXPECT_TRUE(w.stacksEmpty());
    }
}

TEST(Traversal10, MaterialInsideTransformSeparatorStaysInForce) {
    ParseWorld w;
    w.write("w.wrl", k10 + "Separator { TransformSeparator { Material {} } Cube {} }");
    ASSERT_EQ(qePFinitVRML(w.entry("w.wrl"), &w.world), 0);
    ASSERT_EQ(qePFparseVRML(w.dir.file("w.wrl").c_str(), &w.world), 0);
    VpNodeList *head = qePFgetTopVpNodeList();
    VpNodeList *tail = qePFgetLastVpNodeList();
    ASSERT_EQ(trvWorldVRML(head, "w.wrl"), 0);
    EXPECT_NE(qePFgetVpElement(qePEelementMaterial), nullptr);
    qePFfinishVRML(tail);
    EXPECT_TRUE(w.stacksEmpty());
}

// ---- VRML 2.0 ----

TEST(Traversal20, UseBuildsAFreshObjectAndTheDefKeepsTheFirst) {
    ParseWorld w;
    ASSERT_EQ(readWorld(w, k20 + "DEF T Transform { translation 1 0 0 }\n"
                                 "Transform { children [ USE T ] }\n"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    QeObj *copy = child(tops[1], 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, tops[0]);
    EXPECT_STREQ(tops[0]->node.comment[1], "T");
    expectVec(copy->translation, 1, 0, 0);
    EXPECT_EQ(copy->node.useMark, 2);
    EXPECT_EQ(w.world.objCount, 3u);
}

TEST(Traversal20, ZeroScaleAndLightBox) {
    ParseWorld w;
    ASSERT_EQ(readWorld(w, k20 + "Transform { scale 0 1 1 } PointLight {}"), 0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    expectVec(tops[0]->scale, 1e-6f, 1, 1);
    expectVec(tops[1]->boundingCube.local_min, -0.5f, -0.5f, -0.5f);
    expectVec(tops[1]->boundingCube.local_max, 0.5f, 0.5f, 0.5f);
}

// A door turns about its hinge: the Transform's centre and scale orientation
// stay with its object, so an event that sets the rotation later rebuilds the
// transform around the same centre.
TEST(Traversal20, TransformKeepsItsCentreForLaterEvents) {
    ParseWorld w;
    ASSERT_EQ(readWorld(w, k20 + "Transform { translation 2 0 0 center 1 0 0 "
                                 "rotation 0 0 1 1.5707963 scaleOrientation 0 1 0 0.5 }"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 1u);
    QeObj *door = tops[0];
    expectVec(door->center, 1, 0, 0);
    EXPECT_FLOAT_EQ(door->scaleOrientation.y, 1);
    EXPECT_FLOAT_EQ(door->scaleOrientation.angle, 0.5f);
    expectVec(door->translation, 2, 0, 0);
    const QeSFRotation shut = {0, 0, 1, 0};
    ASSERT_EQ(setQeObjRotation(door, &shut), 0);
    EXPECT_NEAR(door->localRT.t.x, 2, 1e-5);
    EXPECT_NEAR(door->localRT.t.y, 0, 1e-5);
    const QeSFRotation open = {0, 0, 1, 3.14159265f};
    ASSERT_EQ(setQeObjRotation(door, &open), 0);
    EXPECT_NEAR(door->localRT.t.x, 4, 1e-5); // the hinge at x 3 stays put
    EXPECT_NEAR(door->localRT.t.y, 0, 1e-5);
}

// ---- other roads ----

TEST(ParseRoads, CreateFromUrlTakesTheObjectsOutOfTheWorld) {
    ParseWorld w;
    std::string file = w.write("three.wrl", k20 + "Transform {} Transform {} PointLight {}");
    QeMFNode *mf = qePFcreateVrmlFromUrl(&w.world, file.c_str(), nullptr);
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(mf->count, 3);
    EXPECT_EQ(w.world.topObjHead, nullptr);
    for (int i = 0; i < mf->count; ++i)
        qeFreeQeObjTree(static_cast<QeObj *>(mf->values[i]));
    qeGFdeleteMFNode(mf);
    EXPECT_TRUE(w.stacksEmpty());
}

TEST(ParseRoads, CameraSearch) {
    ParseWorld w;
    w.write("plain.wrl", k20 + "Transform {} Transform {}");
    QeObj *camera = reinterpret_cast<QeObj *>(1);
    QeTopObjList *first = qePFinCameraVRML(&w.world, w.entry("plain.wrl"), &camera);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, w.world.topObjHead);
    EXPECT_EQ(camera, nullptr);

    w.write("cam.wrl", k10 + "Separator { Separator { Cube {} PerspectiveCamera {} } }");
    QeTopObjList *before = w.world.topObjTail;
    first = qePFinCameraVRML(&w.world, w.entry("cam.wrl"), &camera);
    ASSERT_EQ(first, before->next);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->node.vrmlType, qeGEvrmlPerspectiveCamera);
    EXPECT_EQ(camera->parent, first->obj);
}

TEST(ParseRoads, TraverseOneNodeStopsAtTheEndMarker) {
    ParseWorld w;
    VpNodeList end{};
    end.depth = -1;
    VpNodeList *head = &end;
    EXPECT_EQ(qePFtraverseVRML(&head, "x.wrl"), 0);
    EXPECT_EQ(w.world.topObjHead, nullptr);
}

// A missing file, and a pipe (which is no file to read): the cache gives no
// pipe as a world's file, and the reader refuses one met once the context is
// pushed: message 12, and the context goes again.
TEST(ParseRoads, UnopenableFileGivesMessage12) {
    ParseWorld w;
    std::string missing = w.dir.file("missing.wrl");
    EXPECT_EQ(qePFinWorldVRML(w.entry("missing.wrl"), &w.world, 0), -1);
    EXPECT_TRUE(w.logged("'" + missing + "'"));
    EXPECT_TRUE(w.stacksEmpty());
    std::string pipe = w.dir.file("pipe.wrl");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    w.fe.log.clear();
    EXPECT_EQ(qePFinWorldVRML(w.entry("pipe.wrl"), &w.world, 0), -1);
    EXPECT_TRUE(w.logged("'" + pipe + "'"));
    EXPECT_TRUE(w.stacksEmpty());
    w.fe.log.clear();
    EXPECT_EQ(qePFinitVRML(w.entry("pipe.wrl"), &w.world), -1);
    EXPECT_TRUE(w.logged("'" + pipe + "'"));
    w.fe.log.clear();
    w.write("plain.wrl", "#VRML V2.0 utf8\n");
    ASSERT_EQ(qePFinitVRML(w.entry("plain.wrl"), &w.world), 0);
    EXPECT_EQ(qePFparseVRML(pipe.c_str(), &w.world), -1);
    EXPECT_TRUE(w.logged("'" + pipe + "'"));
    EXPECT_TRUE(w.stacksEmpty());
}

// The reader's messages name the file as the user knows it: a world that came
// from the network by its URL, not the temporary file it was downloaded to;
// a local world by its path.
TEST(ParseRoads, MessagesNameTheWorldByItsUrlWhenItCameFromTheNetwork) {
    ParseWorld w;
    const std::string local = w.write("vrhost-a1b2c3.wrl", k20 + "Transform { translation x }");
    const struct {
        const char *url;   // the world's URL; null: a file: URL of the local file
        std::string named; // what the message names
    } cases[] = {{"http://example.org/worlds/w.wrl", "http://example.org/worlds/w.wrl"},
                 {nullptr, local}};
    for (const auto &c : cases) {
        w.fe.log.clear();
        QeUrlHash *entry =
            c.url ? qeNewUrlHashEntry(w.world.urlHash, c.url, local.c_str(), 4, QE_URL_NO_BASE)
                  : w.entry("vrhost-a1b2c3.wrl");
        qePFinWorldVRML(entry, &w.world, 0);
        EXPECT_TRUE(w.logged("VrmlFile: " + c.named)) << c.named;
        if (c.url) EXPECT_FALSE(w.logged(local)) << "the download's own file";
    }
}

// ---- the context stacks on every road ----

struct Road {
    const char *name; // what happens
    std::string text; // the file
    int kinStatus;    // the body loader's answer
    int status;       // the road's result
};

TEST(ParseRoads, EveryRoadLeavesTheStacksAsItFoundThem) {
    const std::string kin =
        k10 + "Separator { DEF Zodevozuzu Info { string \"body.kin\" } Cube {} }";
    const Road roads[] = {
        {"success", k20 + "Transform {}", -1, 0},
        {"reader error", k20 + "Transform { translation x }", -1, -1},
        {"kinematic body loaded", kin, 0, 0},
        {"kinematic body refused", kin, -1, 0},
    };
    for (const Road &r : roads) {
        SCOPED_TRACE(r.name);
        ParseWorld w;
        w.kinStatus = r.kinStatus;
        // A context of an outer parse: a second pop by the road would take it.
        QeUrlHash *outer = w.entry("outer.wrl");
        ASSERT_EQ(qePFaddQeUrlHash(outer), 0);
        ASSERT_EQ(qePFaddFileName("outer.wrl"), 0);
        ASSERT_EQ(qePFpushStackVpElement(1), 0);
        ASSERT_EQ(qeGFpushNodeNameTable(), 0);
        QeNameTable *outerTable = w.instance.nameTables;
        EXPECT_EQ(readWorld(w, r.text), r.status);
        EXPECT_EQ(qePFgetQeUrlHash(), outer);
        EXPECT_STREQ(qePFgetCurrentFileName(), "outer.wrl");
        EXPECT_EQ(qePFgetStackVpElementDepth(), 1);
        EXPECT_EQ(w.instance.nameTables, outerTable);
        qeGFpopNodeNameTable();
        qePFpopStackVpElement();
        qePFpopFileName();
        qePFpopQeUrlHash();
        EXPECT_TRUE(w.stacksEmpty());
    }
}

TEST(ParseRoads, KinematicBodyReplacesTheWorldOrTheFileReadsAsUsual) {
    const std::string kin =
        k10 + "Separator { DEF Zodevozuzu Info { string \"body.kin\" } Cube {} }";
    {
        ParseWorld w;
        w.kinStatus = 0;
        ASSERT_EQ(readWorld(w, kin), 0);
        ASSERT_EQ(w.kinBodies, std::vector<std::string>{"body.kin"});
        auto tops = w.tops();
        ASSERT_EQ(tops.size(), 1u);
        EXPECT_EQ(tops[0]->node.vrmlType, 0); // the body's, not a Cube
        EXPECT_EQ(w.world.objCount, 1u);
    }
    {
        ParseWorld w;
        ASSERT_EQ(readWorld(w, kin), 0);
        EXPECT_EQ(w.kinBodies.size(), 1u);
        auto tops = w.tops();
        ASSERT_EQ(tops.size(), 1u);
        EXPECT_EQ(tops[0]->node.vrmlType, qeGEvrmlCube);
    }
}

TEST(ParseRoads, FinishStartsTheScriptsWithoutObject) {
    ParseWorld w;
    FakeJava java;
    QeMwScript scripts[3]{};
    char urls[3][8] = {"a.class", "b.class", "c.class"};
    for (int i = 0; i < 3; ++i) {
        scripts[i].url = urls[i];
        qeAppendSlist(&w.world.scriptNodes, &scripts[i]);
    }
    void *running = &scripts[1];
    scripts[1].scriptObject = running;
    w.write("w.wrl", k20);
    ASSERT_EQ(qePFinitVRML(w.entry("w.wrl"), &w.world), 0);
    qePFfinishVRML(nullptr);
    EXPECT_EQ(java.instantiated, (std::vector<QeMwScript *>{&scripts[0], &scripts[2]}));
    EXPECT_EQ(java.urls, (std::vector<std::string>{"a.class", "c.class"}));
    EXPECT_EQ(scripts[1].scriptObject, running);
    EXPECT_NE(scripts[0].scriptObject, nullptr);
    for (slist *c = w.world.scriptNodes; c; c = w.world.scriptNodes)
        qeRemoveSlist(&w.world.scriptNodes, &c);
    EXPECT_TRUE(w.stacksEmpty());
}

// A box cached before a file was read into its object (an Inline's, drawn
// while the world loads) grows with what the file brings; a finished node's
// box is made at once.
TEST(ParseRoads, AFileReadIntoAnObjectRenewsItsBox) {
    ParseWorld w;
    ASSERT_EQ(readWorld(w, k20 + "Group {}"), 0);
    QeObj *group = w.tops()[0];
    ASSERT_NE(qeGetBoundingCube(group), nullptr); // a point at its origin, kept
    w.write("in.wrl",
            k20 + "Transform { translation 5 0 0 children Shape { geometry Sphere {} } }");
    ASSERT_EQ(qePFinQeObjVRML(w.entry("in.wrl"), group), 0);
    EXPECT_EQ(group->obj_flags & QE_OBJ_LOCAL_BOX_VALID, 0u) << "stale since its child came";
    VpNodeList node{};
    node.qeObj = group;
    qePFupdateBoundingCube(&node);
    EXPECT_NE(group->obj_flags & QE_OBJ_LOCAL_BOX_VALID, 0u) << "made at once";
    ASSERT_NE(qeGetBoundingCube(group), nullptr);
    EXPECT_FLOAT_EQ(qeGetBoundingCube(group)->local_max.x, 6);
    EXPECT_FLOAT_EQ(qeGetBoundingCube(group)->local_min.x, 4);
    EXPECT_TRUE(w.stacksEmpty());
}

// ---- Inline chains and nesting ----

// A file that includes one of the files that led to it is refused; that
// Inline stays empty and everything else is built.
TEST(ParseRoads, InlineIncludingAnAncestorIsRefusedAndTheRestBuilt) {
    ParseWorld w;
    w.write("a.wrl", k20 + "Transform {} Inline { url \"b.wrl\" }");
    w.write("b.wrl", k20 + "PointLight {} Inline { url \"a.wrl\" }");
    EXPECT_EQ(qePFinWorldVRML(w.entry("a.wrl"), &w.world, 0), 0);
    EXPECT_TRUE(w.logged("a.wrl' includes itself"));
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    QeObj *inlineB = tops[1];
    ASSERT_NE(child(inlineB, 0), nullptr); // b's objects were built and stay
    EXPECT_EQ(child(inlineB, 0)->node.vrmlType, qeGEvrmlPointLight);
    ASSERT_NE(child(inlineB, 1), nullptr);
    EXPECT_EQ(child(inlineB, 1)->node.vrmlType, qeGEvrmlInline);
    EXPECT_EQ(child(child(inlineB, 1), 0), nullptr);
    EXPECT_TRUE(w.stacksEmpty());
}

// Each Inline file level takes an id counter slot; past the last one the
// Inline is reported and stays empty, and what was built stays.
TEST(ParseRoads, InlineChainIsBounded) {
    ParseWorld w;
    for (int i = 0; i < 20; ++i)
        w.write("f" + std::to_string(i) + ".wrl",
                k20 + "Group {} Inline { url \"f" + std::to_string(i + 1) + ".wrl\" }");
    EXPECT_EQ(qePFinWorldVRML(w.entry("f0.wrl"), &w.world, 0), 0);
    EXPECT_TRUE(w.logged("qePushIdCounter( ) failed."));
    EXPECT_TRUE(w.logged("f5.wrl' could not be read"));
    // f1 to f4 were read, each under the Inline of the file before.
    QeObj *inl = w.tops().at(1);
    int levels = 0;
    while (child(inl, 1)) {
        EXPECT_EQ(child(inl, 0)->node.vrmlType, qeGEvrmlGroup);
        inl = child(inl, 1);
        ++levels;
    }
    EXPECT_EQ(levels, 4);
    EXPECT_EQ(w.instance.idCounterSlot, 0);
    EXPECT_TRUE(w.stacksEmpty());
}

TEST(ParseRoads, DeepVrml10NestingIsRefusedNotOverflowed) {
    ParseWorld w;
    std::string text = k10;
    for (int i = 0; i < 5000; ++i)
        text += "Separator { ";
    text += "Cube {}";
    for (int i = 0; i < 5000; ++i)
        text += " }";
    EXPECT_EQ(readWorld(w, text), -1);
    EXPECT_TRUE(w.logged("nested deeper than"));
    EXPECT_EQ(qePFgetTraverseDepth(), 0);
    EXPECT_TRUE(w.stacksEmpty());
}

} // namespace
