// Tests of the Shape, Appearance, texture, primitive, grouping and
// Background modules on whole files: what the world holds afterwards.
#include "pnode_fake.h"

#include "mwappear.h"
#include "mwmaterial.h"
#include "mwshap.h"
#include "mwworldrec.h"
#include "mwtexture.h"
#include "objext.h"
#include "objtrans.h"
#include "pftrav.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qevec.h"
#include "pfmessage_fake.h"
#include "pfclass.h"
#include "ptransform.h"
#include "pfmfnode.h"
#include "pgroup.h"
#include "pmwnode.h"
#include "nodename.h"
#include "qeproto.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs small VRML texts through a ModuleWorld and checks the objects, leaves and records that come
// out. The two header strings choose the language version and end in a newline, so a scene text
// can be appended directly. The small helpers flatten the linked leaf and Shape lists into
// vectors, so order and count can be compared in one step. The tests of failure arm
// qeFailAllocationAfter just before the step under test and disarm it with 0 before they look at
// the result.
const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

// Follows the leaf chain in order, so a comparison with an expected vector checks order as well as
// content. A null object gives an empty vector.
std::vector<int> leafTypes(const QeObj *obj) {
    std::vector<int> out;
    for (const QeLeaf *l = obj ? obj->leaf : nullptr; l; l = l->next)
        out.push_back(l->type);
    return out;
}

// Collects the records in the order of the world's shapeNodes list. The vector holds plain
// pointers to the world's own records, not copies.
std::vector<QeMwShape *> shapes(const QeWorld &w) {
    std::vector<QeMwShape *> out;
    for (slist *c = w.shapeNodes; c; c = c->next)
        out.push_back(static_cast<QeMwShape *>(c->data));
    return out;
}

// Gives the first leaf only. The object must not be null, and the cast is unchecked, so the caller
// has to know that the leaf is a shape leaf.
const QeShapeLeaf *shapeLeaf(const QeObj *obj) {
    return static_cast<const QeShapeLeaf *>(obj->leaf);
}

TEST(ShapeModule, RedConeGetsItsMaterialAndOneShapeRecord) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 +
                     "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } }"
                     " geometry Cone {} }"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    QeObj *cone = w.tops()[0];
    // Pinning both leaves here also keeps the loop below from passing on an empty chain.
    ASSERT_EQ(leafTypes(cone), (std::vector<int>{2, 3}));
    for (const QeLeaf *l = cone->leaf; l; l = l->next) {
        const QeMaterial &m = *static_cast<const QeShapeLeaf *>(l)->material;
        // The count is asserted first because values[0] may be read only when the list has an
        // entry.
        ASSERT_GE(m.diffuse_color.count, 1);
        EXPECT_FLOAT_EQ(m.diffuse_color.values[0].r, 1.0f);
        EXPECT_FLOAT_EQ(m.diffuse_color.values[0].g, 0.0f);
    }
    auto list = shapes(w.world);
    ASSERT_EQ(list.size(), 1u);
    // A Shape at the top of the file has no real parent, so trvInFrame takes the object on the
    // Shape node itself as the owner. That is the object the Cone built.
    EXPECT_EQ(list[0]->owner, cone);
    // The slot and the record's field have different pointer types, so both are compared as plain
    // addresses. setShapeMovieTexture copies the pointer from the slot, so they must be equal; the
    // check after it rules out that both are null.
    EXPECT_EQ(static_cast<void *>(list[0]->appearance),
              static_cast<void *>(cone->attrNodes[QE_SLOT_APPEARANCE]));
    EXPECT_NE(list[0]->appearance, nullptr);
}

TEST(ShapeModule, EmptyOrMissingAppearanceGetsDefaultMaterialOnly) {
    // Both texts must end alike. Without an appearance, trvMembers puts a default Appearance node
    // in the slot and traverses it just as it would one from the file.
    for (const char *body : {"Shape { appearance Appearance {} geometry Sphere {} }",
                             "Shape { geometry Sphere {} }"}) {
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + body), 0) << body;
        ASSERT_EQ(w.tops().size(), 1u);
        auto *a = reinterpret_cast<QeMwAppearance *>(w.tops()[0]->attrNodes[QE_SLOT_APPEARANCE]);
        ASSERT_NE(a, nullptr) << body;
        ASSERT_NE(a->material, nullptr);
        // 0.8 is the diffuse default of a VRML 2.0 Material. A Material exists although neither
        // text names one, while the texture fields stay null.
        EXPECT_FLOAT_EQ(a->material->diffuseColor.r, 0.8f);
        EXPECT_EQ(a->imageTexture, nullptr);
        EXPECT_EQ(a->movieTexture, nullptr);
        EXPECT_EQ(a->pixelTexture, nullptr);
        EXPECT_EQ(a->textureTransform, nullptr);
    }
}

TEST(ShapeModule, NoGeometryBuildsNothingAndTellsOnlyWhenVerbose) {
    for (bool verbose : {false, true}) {
        ModuleWorld w;
        FakeMessages messages(w.fe);
        messages.setVerbose(verbose);
        // The Shape sits in a Group, so its owner would be the geometry's object. With no geometry
        // there is none, and trvInFrame returns 0 after the message, so the read as a whole still
        // succeeds.
        ASSERT_EQ(w.read(k20 + "Group { children [ Shape { appearance Appearance {} } ] }"), 0);
        // 224 is kMessageNoField in the Shape module, sent through the verbose channel and
        // therefore counted only in the second pass.
        EXPECT_EQ(messages.count(224), verbose ? 1 : 0);
        ASSERT_EQ(w.tops().size(), 1u);
        // The Group still gets its own object, but nothing is hung below it.
        EXPECT_EQ(w.tops()[0]->child.head, nullptr);
    }
}

// The first Shape's Material must not reach its sibling, whether the first
// Shape finishes or fails half-way.
TEST(ShapeModule, SiblingSeesDefaultMaterialAndStackStaysBalanced) {
    const std::string file =
        k20 + "Group { children [ Shape { appearance Appearance { material Material {"
              " diffuseColor 1 0 0 } } geometry Box {} } Shape { geometry Sphere {} } ] }";
    // 0 leaves the allocator alone and is the one run that must succeed. The other values make an
    // allocation fail at different depths of the read, where either status is accepted.
    for (int failAfter : {0, 40, 60, 80, 120}) {
        ModuleWorld w;
        qeFailAllocationAfter(failAfter);
        int status = w.read(file);
        // Disarmed before the checks, because these allocate too: shapes() fills a vector.
        qeFailAllocationAfter(0);
        if (failAfter == 0) {
            ASSERT_EQ(status, 0);
        }
        for (QeMwShape *s : shapes(w.world)) {
            // A record joins the world's list before its geometry is built and gets its owner only
            // afterwards, so a failed run can leave one without an owner. Only records that
            // reached a Sphere are judged.
            if (!s->owner || !s->owner->leaf || s->owner->leaf->type != QE_LEAF_SPHERE) continue;
            const QeMaterial &m = *shapeLeaf(s->owner)->material;
            if (m.diffuse_color.count > 0) {
                // If the first Shape's red Material were still current, this would read 1 instead
                // of 0.8.
                EXPECT_FLOAT_EQ(m.diffuse_color.values[0].r, 0.8f);
            }
        }
    }
}

// Whichever step of a Shape fails, the frame it pushed is popped and its
// refused record is not left in the name table; the next Shape is built
// under its own appearance only.
TEST(ShapeModule, AFailedShapeLeavesTheStackAndNamesAsTheyWere) {
    const std::string file =
        k20 + "DEF S Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } }"
              " geometry Box {} }\nShape { geometry Sphere {} }\n";
    int failed = 0;
    // Moves the failing allocation along one at a time, so the failure falls on one step of the
    // traverse after another. Once failAt is beyond the last allocation, the Shape simply
    // succeeds.
    for (int failAt = 1; failAt <= 160; ++failAt) {
        ModuleWorld w;
        // Parsed without traversing, before the failure is armed, so that only the traverse of the
        // first Shape can be hit.
        ASSERT_EQ(w.parse(file), 0);
        VpNodeList *first = w.head;
        // The nodes form one flat list in which a Shape is followed by its whole subtree. The node
        // after the last one of that subtree is therefore the next Shape.
        VpNodeList *second = first->subtreeLast->next;
        ASSERT_EQ(second->type, qeGEvrmlShape);
        const int depth = qePFgetStackVpElementDepth();
        qeFailAllocationAfter(failAt);
        int status = qePFtraverseNode(first);
        qeFailAllocationAfter(0);
        // qePFtraverseNode is called directly here, so the test itself adds the finished object to
        // the world's top objects.
        if (status == 0 && first->qeObj) {
            ASSERT_EQ(qeAddTopObject(first->qeObj, "r.wrl"), 0);
        }
        // qePFtrvShape pushes one frame and pops it on success and failure alike, so the depth
        // must match the one taken before.
        EXPECT_EQ(qePFgetStackVpElementDepth(), depth) << failAt;
        EXPECT_EQ(qePFgetCurrentElementOfType(qeGEvrmlMaterial), nullptr) << failAt;
        // Finding no name is fine, since the Shape may have failed before or after registering it.
        // When one is found it must be a live Shape record: newShapeRecord unregisters the name
        // before it deletes a record the world refused.
        if (QeNode *named = qeGFlookupNodeName("S")) {
            EXPECT_EQ(named->vrmlType, qeGEvrmlShape) << failAt; // never a freed record
        }
        if (status != 0) ++failed;
        // Runs with the allocator working again, so the second Shape must succeed whatever
        // happened to the first.
        ASSERT_EQ(qePFtraverseVRML(&second, "r.wrl"), 0) << failAt;
        const QeMaterial &m = *shapeLeaf(second->qeObj)->material;
        ASSERT_GE(m.diffuse_color.count, 1) << failAt;
        EXPECT_FLOAT_EQ(m.diffuse_color.values[0].r, 0.8f) << failAt;
    }
    // Guards the test itself: without a single failed run the loop would have proved nothing about
    // failures.
    EXPECT_GT(failed, 0);
}

// A PROTO body's Shape traversed once per instance: the default Appearance
// made for the first instance goes when the second one's IS value replaces
// it (the leak check sees it otherwise).
TEST(ShapeModule, IsAppearanceReplacesTheDefaultOneMade) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 +
                     "PROTO P [ field SFNode look NULL ]"
                     " { Shape { appearance IS look geometry Sphere {} } }\n"
                     "P {}\nP { look Appearance { material Material { diffuseColor 1 0 0 } } }\n"),
              0);
    ASSERT_EQ(w.tops().size(), 2u);
    // The first instance leaves look at NULL, so the Shape falls back on the default and its 0.8.
    // The second passes red, and reading 1 and 0 shows that the earlier default did not stay in
    // the slot.
    EXPECT_FLOAT_EQ(shapeLeaf(w.tops()[0])->material->diffuse_color.values[0].r, 0.8f);
    EXPECT_FLOAT_EQ(shapeLeaf(w.tops()[1])->material->diffuse_color.values[0].r, 1.0f);
    EXPECT_FLOAT_EQ(shapeLeaf(w.tops()[1])->material->diffuse_color.values[0].g, 0.0f);
}

// A Dazu_Appearance in force marks the leaves and stands for the Shape's
// own Appearance on the object.
TEST(ShapeModule, DazuAppearanceInForceIsTheShapesAppearance) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Dazu_Appearance { backface TRUE }\nShape { geometry Box {} }\n"), 0);
    ASSERT_EQ(w.tops().size(), 1u);
    QeObj *box = w.tops()[0];
    auto *a = reinterpret_cast<QeMwAppearance *>(box->attrNodes[QE_SLOT_APPEARANCE]);
    ASSERT_NE(a, nullptr);
    // The slot's record says what it was made from, which tells the Dazu_Appearance apart from the
    // default Appearance the Shape would otherwise show.
    EXPECT_EQ(a->base.node.vrmlType, qeGEvrmlDazu_Appearance);
    int faces = 0;
    for (const QeLeaf *l = box->leaf; l; l = l->next, ++faces)
        EXPECT_NE(static_cast<const QeShapeLeaf *>(l)->flags & 0x20u, 0u);
    // Counting the leaves makes sure the flag was tested on all six sides and not on an empty
    // chain.
    EXPECT_EQ(faces, 6);
}

TEST(ShapeModule, UsedAppearanceGivesEachShapeItsOwnRecord) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 +
                     "Group { children [ Shape { appearance DEF A Appearance {} geometry Box {} }"
                     " Shape { appearance USE A geometry Box {} }"
                     " Shape { appearance USE A geometry Box {} } ] }"),
              0);
    auto list = shapes(w.world);
    ASSERT_EQ(list.size(), 3u);
    // A USE shares the node but not the record: each traverse of the Appearance makes a new one.
    EXPECT_NE(list[0]->appearance, list[1]->appearance);
    EXPECT_NE(list[1]->appearance, list[2]->appearance);
    VpNodeList *def = nullptr;
    for (VpNodeList *n = w.head; n; n = n->next)
        if (n->type == qeGEvrmlAppearance && n->kind == qePEnodeDEF) def = n;
    ASSERT_NE(def, nullptr);
    // The DEF node still names the record made at its first traverse; the two later USEs did not
    // overwrite it.
    EXPECT_EQ(def->mwNode, list[0]->appearance);
}

TEST(TextureModule, RepeatFlagsAndUnloadablePictureKeepTheLeaf) {
    ModuleWorld w;
    // One byte is enough, since the test asks only whether the leaf has a picture and never looks
    // at its contents.
    w.write("a.png", "x");
    ASSERT_EQ(w.read(k20 +
                     "Shape { appearance Appearance { texture ImageTexture { url \"a.png\""
                     " repeatS FALSE } } geometry Sphere {} }"
                     "Shape { appearance Appearance { texture ImageTexture { url \"none.png\" } }"
                     " geometry Sphere {} }"),
              0);
    ASSERT_EQ(w.tops().size(), 2u);
    const QeTexture &t = *shapeLeaf(w.tops()[0])->texture;
    EXPECT_NE(t.picture, nullptr);
    // The wrap values run opposite to the fields: repeatS FALSE gives 1, and repeatT, left at its
    // default TRUE, gives 0.
    EXPECT_EQ(t.wrapS, 1u);
    EXPECT_EQ(t.wrapT, 0u);
    // A picture that cannot be loaded fails neither the read nor the Shape; the Sphere's leaf is
    // there as usual.
    EXPECT_EQ(leafTypes(w.tops()[1]), (std::vector<int>{11}));
}

// A PixelTexture reaches its shape only through the object's PixelTexture
// slot; its image is the one read, or an empty one by default.
TEST(TextureModule, PixelTextureImageGoesToTheShapesSlotNotTheLeaf) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Shape { appearance Appearance { texture PixelTexture {"
                           " image 2 1 3 0xFF0000 0x00FF00 repeatT FALSE } } geometry Sphere {} }"
                           "Shape { appearance Appearance { texture PixelTexture { } }"
                           " geometry Sphere {} }"),
              0);
    ASSERT_EQ(w.tops().size(), 2u);
    struct Want {
        int width, height, components, repeatT;
    };
    // The first row repeats the numbers in the text: 2 wide, 1 high, 3 components, repeatT FALSE.
    // The second holds the defaults, an image of 0 0 0 with repeatT TRUE.
    const Want wants[] = {{2, 1, 3, 0}, {0, 0, 0, 1}};
    for (size_t i = 0; i < 2; ++i) {
        auto *pixels =
            reinterpret_cast<QeMwPixelTexture *>(w.tops()[i]->attrNodes[QE_SLOT_PIXEL_TEXTURE]);
        ASSERT_NE(pixels, nullptr) << i;
        EXPECT_EQ(pixels->image.width, wants[i].width) << i;
        EXPECT_EQ(pixels->image.height, wants[i].height) << i;
        EXPECT_EQ(pixels->image.components, wants[i].components) << i;
        EXPECT_EQ(pixels->repeatT, wants[i].repeatT) << i;
        // The leaf does have a texture, but its picture stays null, because the pixels live only
        // in the record in the object's slot.
        EXPECT_EQ(shapeLeaf(w.tops()[i])->texture->picture, nullptr) << i;
    }
}

TEST(BoxModule, CornersFacesAndExtensions) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Shape { geometry Box { size 4 1 2 } }"), 0);
    ASSERT_EQ(w.tops().size(), 1u);
    QeObj *box = w.tops()[0];
    auto *info = static_cast<QeSharedVertexInfo *>(qeGetObjExtension(box, QE_EXT_INDEXED_FACE_SET));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->points.count, 8);
    // Corners lie at half the size: 4 1 2 puts corner 0 at (-2, 0.5, 1), and corner 6 has the
    // opposite signs in y and z.
    EXPECT_FLOAT_EQ(info->points.values[0].x, -2.0f);
    EXPECT_FLOAT_EQ(info->points.values[0].y, 0.5f);
    EXPECT_FLOAT_EQ(info->points.values[0].z, 1.0f);
    EXPECT_FLOAT_EQ(info->points.values[6].y, -0.5f);
    EXPECT_FLOAT_EQ(info->points.values[6].z, -1.0f);
    EXPECT_NE(qeGetObjExtension(box, QE_EXT_BOX), nullptr);
    int faces = 0;
    for (const QeLeaf *l = box->leaf; l; l = l->next, ++faces) {
        const auto *f = static_cast<const QeFace *>(l);
        // The address is compared, not the values: all faces point at the one corner list in the
        // object's extension, so that list must live as long as the faces do.
        EXPECT_EQ(f->coord, &info->points);
        ASSERT_EQ(f->texture->uv.count, 4);
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(f->texture->uv.values[i].x, uv[i][0]);
            EXPECT_FLOAT_EQ(f->texture->uv.values[i].y, uv[i][1]);
        }
    }
    EXPECT_EQ(faces, 6);
}

// When the corner list cannot be hung on the object, no face keeps it.
TEST(BoxModule, FacesNeverKeepARefusedCornerList) {
    int refused = 0;
    for (int failAt = 1; failAt <= 160; ++failAt) {
        ModuleWorld w;
        // The nodes are made by hand and the Box is traversed directly, so the armed failure meets
        // only the Box's own work.
        VpNodeList *shape = w.node(qeGEvrmlShape, qePEversion20);
        VpNodeList *box = w.node(qeGEvrmlBox, qePEversion20, shape);
        qeFailAllocationAfter(failAt);
        int status = qePFtraverseNode(box);
        qeFailAllocationAfter(0);
        // Runs that failed or built no leaf have no face to look at.
        if (status != 0 || !box->qeObj || !box->qeObj->leaf) continue;
        auto *info = static_cast<QeSharedVertexInfo *>(
            qeGetObjExtension(box->qeObj, QE_EXT_INDEXED_FACE_SET));
        // The traverse can succeed without the extension. These are the runs the test is after,
        // and the last check makes sure that there was at least one.
        if (!info) ++refused;
        for (const QeLeaf *l = box->qeObj->leaf; l; l = l->next)
            EXPECT_EQ(static_cast<const QeFace *>(l)->coord, info ? &info->points : nullptr)
                << failAt;
    }
    EXPECT_GT(refused, 0);
}

TEST(BoxModule, CubeRefusesIsAndBuildsInVrml10) {
    {
        ModuleWorld w;
        VpNodeList *cube = w.node(qeGEvrmlCube, qePEversion10);
        VpFieldList f{};
        f.fieldId = qeGEfieldIS;
        char text[] = "x";
        EXPECT_EQ(qePFsetFieldNode(cube, &f, text), -1);
    }
    // Its corners come from width, height and depth, and each side keeps the
    // MaterialBinding in force.
    ModuleWorld w10;
    // Width 4, height 1 and depth 2 match the Box size 4 1 2 above, so the same corner values are
    // expected.
    ASSERT_EQ(w10.read(k10 + "Separator { MaterialBinding { value PER_FACE }"
                             " Cube { width 4 height 1 depth 2 } }"),
              0);
    ASSERT_EQ(w10.tops().size(), 1u);
    auto *info = static_cast<QeSharedVertexInfo *>(
        qeGetObjExtension(w10.tops()[0], QE_EXT_INDEXED_FACE_SET));
    ASSERT_NE(info, nullptr);
    EXPECT_FLOAT_EQ(info->points.values[0].x, -2.0f);
    EXPECT_FLOAT_EQ(info->points.values[6].y, -0.5f);
    EXPECT_FLOAT_EQ(info->points.values[6].z, -1.0f);
    // The sides run counter-clockwise seen from outside: front, back, left,
    // right, top, bottom.
    const std::vector<int> sides[] = {{1, 2, 3, 0}, {5, 6, 7, 4}, {6, 1, 0, 7},
                                      {2, 5, 4, 3}, {0, 3, 4, 7}, {6, 5, 2, 1}};
    const QeLeaf *l = w10.tops()[0]->leaf;
    for (const std::vector<int> &corners : sides) {
        ASSERT_NE(l, nullptr);
        const auto *f = static_cast<const QeFace *>(l);
        // Corners 0 to 3 go round the front from top left: top left, bottom left, bottom right,
        // top right. The front side 1 2 3 0 thus starts at bottom left and runs to bottom right,
        // top right and top left, which is counter-clockwise from the front.
        EXPECT_EQ(moduleInts(qeFaceIndex(f, QE_FACE_COORD_INDEX)), corners);
        EXPECT_EQ(f->faceWord0, 4); // PER_FACE
        l = l->next;
    }
}

TEST(CylinderSphereModule, LeavesFollowTheFieldsAndParts) {
    struct Case {
        std::string file;
        std::vector<int> leaves;
    };
    // The lists show which part gives which leaf: TOP alone gives 6, top FALSE drops just that
    // one, and SIDES with BOTTOM leaves 4 and 5. The side comes first in the chain, then the top,
    // then the bottom.
    const Case cases[] = {
        {k20 + "Shape { geometry Cylinder {} }", {4, 6, 5}},
        {k20 + "Shape { geometry Cylinder { top FALSE } }", {4, 5}},
        {k10 + "Separator { Cylinder { parts TOP } }", {6}},
        {k10 + "Separator { Cylinder { parts (SIDES | BOTTOM) } }", {4, 5}},
        {k20 + "Shape { geometry Sphere {} }", {11}},
    };
    for (const Case &c : cases) {
        ModuleWorld w;
        ASSERT_EQ(w.read(c.file), 0) << c.file;
        QeObj *obj = w.tops().at(0);
        // In the 1.0 files the Cylinder may sit below the Separator's object, so the loop goes
        // down through first children until an object has leaves.
        while (!obj->leaf && obj->child.head)
            obj = obj->child.head->obj;
        EXPECT_EQ(leafTypes(obj), c.leaves) << c.file;
    }
    // Every leaf carries the dimensions as read, with no range test.
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Shape { geometry Cylinder { radius 3 height 0.5 } }"
                           "Shape { geometry Sphere { radius -2 } }"),
              0);
    ASSERT_EQ(w.tops().size(), 2u);
    // The cast relies on the side being the first leaf, as the table above has just checked. The
    // caps follow it in the chain.
    const auto *side = static_cast<const QeCylinderSide *>(w.tops()[0]->leaf);
    EXPECT_FLOAT_EQ(side->top_radius, 3.0f);
    EXPECT_FLOAT_EQ(side->bottom_radius, 3.0f);
    EXPECT_FLOAT_EQ(side->height, 0.5f);
    for (const QeLeaf *cap = side->next; cap; cap = cap->next) {
        EXPECT_FLOAT_EQ(static_cast<const QeCircle *>(cap)->radius, 3.0f);
        EXPECT_FLOAT_EQ(static_cast<const QeCircle *>(cap)->height, 0.5f);
    }
    EXPECT_FLOAT_EQ(static_cast<const QeSphere *>(w.tops()[1]->leaf)->radius, -2.0f);
}

QeSFVec3f apply(const QeRotateTrans &rt, QeSFVec3f p) {
    QeSFVec3f out{};
    qeRTtransformPoint(&rt, &p, &out);
    return out;
}

TEST(TransformModule, MatrixAndExtension) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Transform { rotation 0 1 0 1.5708 center 1 0 0 }"
                           "Transform { scale 0 1 1 } Transform {}"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 3u);
    // The point (1, 5, 0) lies on the axis, which runs along y through the centre (1, 0, 0), so
    // the turn must leave it where it is.
    QeSFVec3f p = apply(tops[0]->localRT, QeSFVec3f{1, 5, 0});
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 5, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    QeSFVec3f q = apply(tops[2]->localRT, QeSFVec3f{3, 4, 5});
    EXPECT_FLOAT_EQ(q.x, 3);
    EXPECT_FLOAT_EQ(q.z, 5);
    auto *ext = static_cast<QeExtTransform *>(qeGetObjExtension(tops[2], QE_EXT_TRANSFORM));
    ASSERT_NE(ext, nullptr);
    // A size of -1 is the VRML default and means that the file gave no bounding box.
    EXPECT_FLOAT_EQ(ext->bboxSize.x, -1);
    EXPECT_FLOAT_EQ(ext->bboxCenter.x, 0);
    VpNodeList *scaled = nullptr;
    for (VpNodeList *n = w.head; n; n = n->next)
        if (n->type == qeGEvrmlTransform && !scaled && n != w.head) scaled = n;
    ASSERT_NE(scaled, nullptr);
    // The file's scale of 0 is raised to 1e-6 in the node's record. A true zero would make the
    // matrix singular.
    EXPECT_FLOAT_EQ(static_cast<VpTransform *>(scaled->vpRecord)->scale.x, 1e-6f); // scale.x
}

// Each field moves a child point as the VRML formula says: rotations turn by
// the right-hand rule, the scale acts along the scale orientation, and the
// translation comes last.
TEST(TransformModule, EachFieldMovesAChildPointAsTheFormulaSays) {
    // In the second case, (2, 0, 0) less the centre is (1, 0, 0); a quarter turn about y makes it
    // (0, 0, -1), and adding the centre gives (1, 0, -1). In the scale cases the doubled axis lies
    // along the 45 degree diagonal, so (1, 1) becomes (2, 2), while (1, -1), at right angles to
    // it, stays put.
    const struct {
        const char *fields; // of the Transform
        QeSFVec3f point;    // a child point
        QeSFVec3f moved;    // where the Transform puts it
    } cases[] = {
        {"rotation 0 0 1 1.5708", {1, 0, 0}, {0, 1, 0}},
        {"rotation 0 1 0 1.5708 center 1 0 0", {2, 0, 0}, {1, 0, -1}},
        {"rotation 1 0 0 1.5708 center 1 2 3", {1, 2, 4}, {1, 1, 3}},
        {"rotation 0 0 1 1.5708 translation 5 0 0", {1, 0, 0}, {5, 1, 0}},
        {"scale 2 1 1 scaleOrientation 0 0 1 0.785398", {1, 1, 0}, {2, 2, 0}},
        {"scale 2 1 1 scaleOrientation 0 0 1 0.785398", {1, -1, 0}, {1, -1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields);
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + "Transform { " + c.fields + " }"), 0);
        ASSERT_EQ(w.tops().size(), 1u);
        QeSFVec3f p = apply(w.tops()[0]->localRT, c.point);
        // The tolerance allows for 1.5708 being a rounded quarter turn.
        EXPECT_NEAR(p.x, c.moved.x, 1e-4);
        EXPECT_NEAR(p.y, c.moved.y, 1e-4);
        EXPECT_NEAR(p.z, c.moved.z, 1e-4);
    }
}

// The object keeps the centre and scale orientation the file gave, so a
// rotation sent to it later still turns about that centre.
TEST(TransformModule, TheObjectKeepsItsCentreForLaterRotations) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Transform { center 1 0 0 translation 0 2 0"
                           " scaleOrientation 0 1 0 0.5 }"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    QeObj *t = w.tops()[0];
    EXPECT_FLOAT_EQ(t->center.x, 1.0f);
    EXPECT_FLOAT_EQ(t->scaleOrientation.y, 1.0f);
    EXPECT_FLOAT_EQ(t->scaleOrientation.angle, 0.5f);
    t->rotation = QeSFRotation{0, 0, 1, 1.5708f};
    // Setting the field alone does not change localRT; the matrix has to be rebuilt before points
    // are moved.
    ASSERT_EQ(rebuildQeObjRT(t), 0);
    QeSFVec3f p = apply(t->localRT, QeSFVec3f{1, 5, 0});
    EXPECT_NEAR(p.x, -4, 1e-4); // (1, 5) turned about (1, 0), then moved up 2
    EXPECT_NEAR(p.y, 2, 1e-4);
}

TEST(TransformModule, Vrml10TransformsComposeSecondFirst) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k10 + "Separator { Transform { translation 1 0 0 }"
                           " Transform { scaleFactor 2 2 2 } Cube {} }"),
              0);
    QeObj *cube = w.tops().at(0);
    while (!cube->leaf && cube->child.head)
        cube = cube->child.head->obj;
    QeSFVec3f p = apply(cube->localRT, QeSFVec3f{1, 0, 0});
    // Scaling takes 1 to 2 and the translation then gives 3. The other order would give (1 + 1) *
    // 2 = 4.
    EXPECT_NEAR(p.x, 3, 1e-5); // scaled first, then moved
}

TEST(GroupModule, EmptyGroupGetsBboxExtension) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Group {}"), 0);
    auto *ext = static_cast<QeExtTransform *>(qeGetObjExtension(w.tops().at(0), QE_EXT_TRANSFORM));
    ASSERT_NE(ext, nullptr);
    EXPECT_FLOAT_EQ(ext->bboxSize.z, -1);
}

// Children given through IS are built under the Group's object, then go back
// to the instance that gave them; the body's record keeps none.
TEST(GroupModule, ChildrenThroughIsGoBackToTheInstance) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "PROTO Holder [ field MFNode kids [] ] { Group { children IS kids } }\n"
                           "Holder { kids [ Shape { geometry Sphere {} } ] }\n"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    ASSERT_NE(w.tops()[0]->child.head, nullptr);
    EXPECT_EQ(leafTypes(w.tops()[0]->child.head->obj), (std::vector<int>{11}));
    VpNodeList *instance = nullptr;
    VpNodeList *shape = nullptr;
    for (VpNodeList *n = w.head; n; n = n->next) {
        // The instance of the PROTO shows up in the file's node list with type qeGEvrmlNone; the
        // first such node is taken.
        if (n->type == qeGEvrmlNone && !instance) instance = n;
        if (n->type == qeGEvrmlShape) shape = n;
    }
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(shape, nullptr);
    // The traverse of the body borrows the Shape, so its parent must point back at the instance
    // afterwards and not at the body's Group.
    EXPECT_EQ(shape->parent, instance);
    QeWorld *pw = qeGFfindQeWorldAsProto(&w.world, "Holder");
    ASSERT_NE(pw, nullptr);
    VpNodeList *group = nullptr;
    // The body has a node list of its own, kept by the PROTO's world and apart from the file's
    // list.
    for (VpNodeList *n = pw->proto->body; n && !group; n = n->next)
        if (n->type == qeGEvrmlGroup) group = n;
    ASSERT_NE(group, nullptr);
    // An empty list here means the body's record does not hold on to nodes that belong to the
    // instance.
    EXPECT_EQ(static_cast<VpGroup *>(group->vpRecord)->children.count, 0);
}

// An unusable sky picture is reported and skipped; the colours and the other
// pictures stay.
TEST(BackgroundModule, UnusableUrlIsSkippedAndColoursKept) {
    std::string climb;
    for (int i = 0; i < 40; ++i)
        climb += "../";
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Background { skyColor 0 0 1 frontUrl [ \"" + climb +
                     "x.png\" \"front.png\" ] }\n"),
              0);
    EXPECT_TRUE(w.logged("qePFtrvBackground: fail to load '" + climb + "x.png' file."));
    // The colour was given in the same node as the refused picture, so it shows that the traverse
    // carried on after the message.
    ASSERT_EQ(w.world.background.skyColor.count, 1);
    EXPECT_FLOAT_EQ(w.world.background.skyColor.values[0].b, 1);
    // Of the two entries only front.png is left.
    EXPECT_EQ(w.world.background.frontUrl.count, 1);
}

TEST(BackgroundModule, DefaultSkyAndFirstNodeOnly) {
    {
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + "Group {}"), 0);
        // A 2.0 file without a Background still gets one sky colour, black, whereas the 1.0 file
        // below gets none at all.
        ASSERT_EQ(w.world.background.skyColor.count, 1);
        EXPECT_FLOAT_EQ(w.world.background.skyColor.values[0].b, 0);
    }
    {
        ModuleWorld w;
        ASSERT_EQ(w.read(k10 + "Separator {}"), 0);
        EXPECT_EQ(w.world.background.skyColor.count, 0);
    }
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Background { skyColor 0 0 1 frontUrl \"front.png\" }"
                           "Background { skyColor 1 0 0 }"),
              0);
    ASSERT_GE(w.world.background.skyColor.count, 1);
    // Blue 1 and red 0 are the first node's colour; had the second node taken over, the two would
    // be swapped.
    EXPECT_FLOAT_EQ(w.world.background.skyColor.values[0].b, 1);
    EXPECT_FLOAT_EQ(w.world.background.skyColor.values[0].r, 0);
    EXPECT_EQ(w.world.background.frontUrl.count, 1);
    EXPECT_FALSE(w.logged("qePFtrvBackground")); // the second one is passed over silently
}

} // namespace
