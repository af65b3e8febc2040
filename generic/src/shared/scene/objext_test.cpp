// Tests of object extensions: registration, what a copy gets of each kind,
// and that every block is freed exactly once whichever of source and copy goes
// first (the sanitizer reports a double free or a leak).
#include "gfobj.h"
#include "objext.h"
#include "objvalue.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The framework builds a new fixture for each test, so the logs and the records of freed data
// start afresh.
struct Extensions : ::testing::Test {
    FakeObjWorld w;
};

TEST_F(Extensions, AKindIsRegisteredOnceAndTheFirstDataStays) {
    QeObj *lod = w.add(qeGEvrmlLOD);
    auto *first = qeNew<QeLOD>();
    auto *second = qeNew<QeLOD>();
    EXPECT_EQ(qeRegisterObjExtension(lod, QE_EXT_LOD, first), 0);
    // The refused record is not taken over: it stays with the caller, which is why the test frees
    // second itself, while first now belongs to the object.
    EXPECT_EQ(qeRegisterObjExtension(lod, QE_EXT_LOD, second), -1);
    EXPECT_EQ(qeGetObjExtension(lod, QE_EXT_LOD), first);
    EXPECT_EQ(qeGetObjExtension(lod, QE_EXT_BOX), nullptr);
    EXPECT_EQ(qeRegisterObjExtension(nullptr, QE_EXT_BOX, second), -1);
    qeFree(second);
}

// Sets one kind that the object owns outright, the LOD, against two that it does not.
// Unregistering goes by that flag alone and does not look at the node type, so a Billboard object
// can carry the LOD here. Deleting an object does look at the type.
TEST_F(Extensions, UnregisteringFreesOnlyWhatTheObjectOwnsOutright) {
    QeObj *obj = w.add(qeGEvrmlBillboard);
    auto *lod = qeNew<QeLOD>();
    // Gives the LOD a second block, so that freeing the record without its ranges would show as a
    // leak.
    qeGFinitMFFloat(&lod->range, 3);
    auto *billboard = qeNew<QeExtBillboard>();
    auto *box = qeNew<QeExtBox>();
    box->size = {1, 2, 3};
    qeRegisterObjExtension(obj, QE_EXT_LOD, lod);
    qeRegisterObjExtension(obj, QE_EXT_BILLBOARD, billboard);
    qeRegisterObjExtension(obj, QE_EXT_BOX, box);
    EXPECT_EQ(qeUnregisterObjExtension(obj, QE_EXT_LOD), 0); // range and record freed
    EXPECT_EQ(qeUnregisterObjExtension(obj, QE_EXT_BILLBOARD), 0);
    // The entry was unlinked by the call before, so the kind is now missing.
    EXPECT_EQ(qeUnregisterObjExtension(obj, QE_EXT_BILLBOARD), -1);
    EXPECT_EQ(qeUnregisterObjExtension(obj, QE_EXT_BOX), 0);
    EXPECT_EQ(obj->extensions, nullptr);
    // The caller's (the sanitizer reports a use after free or a double free).
    EXPECT_FLOAT_EQ(box->size.y, 2.0f);
    qeFree(billboard);
    qeFree(box);
}

TEST_F(Extensions, ACopyOfABoxHasItsOwnRecord) {
    QeObj *box = w.add(qeGEvrmlBox);
    auto *size = qeNew<QeExtBox>();
    size->size = {1, 2, 3};
    qeRegisterObjExtension(box, QE_EXT_BOX, size);
    QeObj *copy = qeGFnewCopyQeObj(box);
    ASSERT_NE(copy, nullptr);
    auto *copied = static_cast<QeExtBox *>(qeGetObjExtension(copy, QE_EXT_BOX));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, size);
    // The source goes first: if the copy shared its record, the next line would read freed memory.
    ASSERT_EQ(qeDeleteQeObj(box), 0);
    EXPECT_EQ(copied->size.y, 2.0f);
    qeGFdeleteQeObj(copy);
}

// These three kinds have no copy function in the table and are marked to log when a copy meets
// them. Each case uses a node type listed as an owner of its kind, since deleting the object frees
// the data only then.
TEST_F(Extensions, InlineAnchorAndActionPanelAreNotCopied) {
    struct Case {
        int type;
        uint32_t kind;
    };
    for (const Case c : {Case{qeGEvrmlInline, QE_EXT_INLINE}, Case{qeGEvrmlAnchor, QE_EXT_ANCHOR},
                         Case{qeGEvrmlTransform, QE_EXT_ACTION_PANEL}}) {
        QeObj *obj = w.add(c.type);
        // A plain block serves as the record because only its address matters here.
        void *record = qeMalloc(8);
        qeRegisterObjExtension(obj, c.kind, record);
        // Emptied so that the comparison below sees just what the copy logs, and would fail on a
        // second message.
        w.fe.log.clear();
        QeObj *copy = qeGFnewCopyQeObj(obj);
        EXPECT_EQ(w.fe.log, std::vector<std::string>{
                                "allocAndCopyQeObjExtensions: undefined extension type found."});
        EXPECT_EQ(qeGetObjExtension(copy, c.kind), nullptr);
        qeGFdeleteQeObj(copy);
        ASSERT_EQ(qeDeleteQeObj(obj), 0);
        // Calling back() on an empty vector is undefined, so the test stops here when nothing was
        // freed.
        ASSERT_FALSE(w.seam.recordsFreed.empty());
        EXPECT_EQ(w.seam.recordsFreed.back(), record) << c.kind;
    }
}

// One kind of extension: how to hang it on an object, and a check that a copy
// holds an equal record of its own.
struct Kind {
    const char *name;
    int type;
    uint32_t kind;
    // Returns a new record from the qe allocator; once registered, it is freed with the object.
    std::function<void *()> make;
    // Called while both objects are alive, since it may read both records.
    std::function<void(const void *src, const void *copy)> same;
};

// Each type must be one whose objects own the kind, or deletion would leave the record unfreed. A
// Switch, for example, is listed for the choice word and a LOD for the ranges; script text and
// face-set points go with an object of any type.
const Kind kinds[] = {
    {"switch choice", qeGEvrmlSwitch, QE_EXT_WHICH_CHILD,
     [] {
         auto *which = qeNew<int32_t>();
         *which = 2;
         return static_cast<void *>(which);
     },
     [](const void *s, const void *c) {
         EXPECT_EQ(*static_cast<const int32_t *>(c), *static_cast<const int32_t *>(s));
     }},
    {"LOD ranges", qeGEvrmlLOD, QE_EXT_LOD,
     [] {
         auto *lod = qeNew<QeLOD>();
         qeGFinitMFFloat(&lod->range, 2);
         lod->range.values[0] = 10;
         lod->range.values[1] = 20;
         lod->center = {1, 1, 1};
         return static_cast<void *>(lod);
     },
     [](const void *s, const void *c) {
         auto *src = static_cast<const QeLOD *>(s);
         auto *copy = static_cast<const QeLOD *>(c);
         // The count is asserted before values[1] is read, so that a short copy ends the check
         // rather than reading past the array.
         ASSERT_EQ(copy->range.count, 2);
         EXPECT_NE(copy->range.values, src->range.values);
         EXPECT_EQ(copy->range.values[1], 20.0f);
         EXPECT_EQ(copy->center.x, 1.0f);
     }},
    {"face-set points", qeGEvrmlIndexedFaceSet, QE_EXT_INDEXED_FACE_SET,
     [] {
         auto *info = qeNew<QeSharedVertexInfo>();
         qeGFinitMFVec3f(&info->points, 1);
         info->points.values[0] = {4, 5, 6};
         info->creaseAngle = 0.5f;
         return static_cast<void *>(info);
     },
     [](const void *s, const void *c) {
         auto *copy = static_cast<const QeSharedVertexInfo *>(c);
         ASSERT_EQ(copy->points.count, 1);
         // Equal contents are not enough: the array must be a different block, or both records
         // would free the same one.
         EXPECT_NE(copy->points.values, static_cast<const QeSharedVertexInfo *>(s)->points.values);
         EXPECT_EQ(copy->points.values[0].z, 6.0f);
         EXPECT_EQ(copy->creaseAngle, 0.5f);
     }},
    {"script text", qeGEvrmlScript, QE_EXT_SCRIPT,
     [] {
         auto *script = qeNew<QeExtScript>();
         // The text is a heap copy because freeScript releases it together with the record.
         script->script = qeStrdup("proc x {} {}");
         script->word = 7;
         return static_cast<void *>(script);
     },
     [](const void *s, const void *c) {
         auto *copy = static_cast<const QeExtScript *>(c);
         EXPECT_NE(copy->script, static_cast<const QeExtScript *>(s)->script);
         EXPECT_STREQ(copy->script, "proc x {} {}");
         EXPECT_EQ(copy->word, 7u);
     }},
    {"billboard", qeGEvrmlBillboard, QE_EXT_BILLBOARD,
     [] {
         auto *b = qeNew<QeExtBillboard>();
         b->axisOfRotation = {0, 1, 0};
         return static_cast<void *>(b);
     },
     [](const void *, const void *c) {
         EXPECT_EQ(static_cast<const QeExtBillboard *>(c)->axisOfRotation.y, 1.0f);
     }},
};

// Joins the fixture with the parameter, so each Kind in the table runs as a test of its own with
// its own world.
struct EachKind : Extensions, ::testing::WithParamInterface<Kind> {};

// Source first, then copy; and the other way round.
TEST_P(EachKind, SourceAndCopyEachFreeTheirOwnRecord) {
    const Kind &k = GetParam();
    // Both orders are needed. A record shared by mistake is freed twice either way, but a survivor
    // that still depends on the other object shows up only when that object goes first.
    for (bool sourceFirst : {true, false}) {
        QeObj *src = w.add(k.type);
        void *data = k.make();
        ASSERT_EQ(qeRegisterObjExtension(src, k.kind, data), 0);
        QeObj *copy = qeGFnewCopyQeObj(src);
        ASSERT_NE(copy, nullptr);
        const void *copied = qeGetObjExtension(copy, k.kind);
        ASSERT_NE(copied, nullptr);
        // A different address proves a separate record; same() then checks that the contents
        // agree.
        EXPECT_NE(copied, data);
        k.same(data, copied);
        if (sourceFirst) {
            ASSERT_EQ(qeDeleteQeObj(src), 0);
            ASSERT_EQ(qeGFdeleteQeObj(copy), 0);
        } else {
            ASSERT_EQ(qeGFdeleteQeObj(copy), 0);
            ASSERT_EQ(qeDeleteQeObj(src), 0);
        }
    }
}

// Test names may hold only letters, digits and underscores, so "face-set points" becomes
// face_set_points. The names must also stay distinct after the change.
INSTANTIATE_TEST_SUITE_P(Kinds, EachKind, ::testing::ValuesIn(kinds), [](const auto &info) {
    std::string name = info.param.name;
    for (char &ch : name)
        if (ch == ' ' || ch == '-') ch = '_';
    return name;
});

// Follows the count of extra holders, which starts with no entry. The two copies raise it to 1 and
// then 2. Deleting avatar lowers it to 1 and deleting copy to 0, which removes the entry; both
// times the object's pointer is cleared, so the kinematic code does not see the body. The last
// object finds no entry, keeps its pointer, and the body is freed.
TEST_F(Extensions, TheKinematicBodyIsSharedAndFreedByItsLastHolder) {
    QeObj *avatar = w.add(qeGEvrmlTransform);
    void *body = qeMalloc(32);
    qeRegisterObjExtension(avatar, QE_EXT_KIN_BODY, body);
    QeObj *copy = qeGFnewCopyQeObj(avatar);
    EXPECT_TRUE(w.logged("allocAndCopyQeObjExtensions: simply copying qeZodevozuzuBody. OK?"));
    EXPECT_EQ(qeGetObjExtension(copy, QE_EXT_KIN_BODY), body);
    // Made from the copy and not from the first object, to show that holders are counted by the
    // data's address, whichever object it came from.
    QeObj *second = qeGFnewCopyQeObj(copy);

    ASSERT_EQ(qeDeleteQeObj(avatar), 0);
    ASSERT_EQ(qeGFdeleteQeObj(copy), 0);
    EXPECT_TRUE(w.seam.kinFreed.empty()); // second still holds it
    ASSERT_EQ(qeGFdeleteQeObj(second), 0);
    EXPECT_EQ(w.seam.kinFreed, std::vector<void *>{body});
}

TEST_F(Extensions, ACollisionsProxyGoesWithItAndACopyHasItsOwn) {
    QeObj *collision = w.add(qeGEvrmlCollision);
    QeObj *proxy = qeGFnewQeObj(qeGEvrmlShape, "Shape");
    // The leaf gives the deep copy something to carry over, which the check on copied->proxy->leaf
    // relies on.
    FakeObjSeam::addLeaf(proxy);
    proxy->parent = collision; // beside the children, in no child list
    auto *ext = qeNew<QeExtCollision>();
    ext->proxy = proxy;
    qeRegisterObjExtension(collision, QE_EXT_COLLISION, ext);

    QeObj *copy = qeGFnewCopyQeObj(collision);
    auto *copied = static_cast<QeExtCollision *>(qeGetObjExtension(copy, QE_EXT_COLLISION));
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->proxy, nullptr);
    EXPECT_NE(copied->proxy, proxy);
    // The parent must be the new Collision's object; a pointer to the old one would dangle once
    // that is deleted below.
    EXPECT_EQ(copied->proxy->parent, copy);
    EXPECT_NE(copied->proxy->leaf, nullptr);

    ASSERT_EQ(qeDeleteQeObj(collision), 0);
    // The source's proxy is released exactly once, with the source, although a copy was made from
    // it.
    EXPECT_EQ(w.seam.count("deleteLeaves", proxy), 1);
    ASSERT_EQ(qeGFdeleteQeObj(copy), 0);
}

TEST_F(Extensions, NamedValuesAreCopiedOneByOne) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    qeNewObjValue(obj, QE_OBJVAL_STRING, "name", "door", 1);
    qeNewObjValue(obj, QE_OBJVAL_INT, "gone", "1", 1);
    qeNewObjValue(obj, QE_OBJVAL_FLOAT, "speed", "1.5", 0);
    // Leaves a deleted value between two live ones. The copy must pass over it and still bring the
    // value after it.
    qeDeleteObjValue(obj, QE_OBJVAL_INT, "gone");
    QeObj *copy = qeGFnewCopyQeObj(obj);
    // Changing the copy's text and then reading the source shows that the two do not share the
    // string.
    ASSERT_STREQ(qeSetObjValue(copy, QE_OBJVAL_STRING, "name", "gate"), "gate");
    EXPECT_STREQ(qeGetObjValue(obj, QE_OBJVAL_STRING, "name"), "door");
    // A float reads back with six decimals, so "1.5" comes out as "1.500000".
    EXPECT_STREQ(qeGetObjValue(copy, QE_OBJVAL_FLOAT, "speed"), "1.500000");
    EXPECT_EQ(qeGetObjValue(copy, QE_OBJVAL_INT, "gone"), nullptr);
    qeGFdeleteQeObj(copy);
}

TEST_F(Extensions, AnExtensionThatCannotBeCopiedIsLeftOutWithoutLeaking) {
    QeObj *lod = w.add(qeGEvrmlLOD);
    auto *data = qeNew<QeLOD>();
    qeGFinitMFFloat(&data->range, 4);
    qeRegisterObjExtension(lod, QE_EXT_LOD, data);
    // Made empty and ahead of time, so that its own allocations do not use up the failure count
    // set next.
    QeObj *copy = qeGFnewQeObj(qeGEvrmlLOD, "LOD");
    qeFailAllocationAfter(2); // the record comes, its ranges do not
    // The result is 0 even though the LOD could not be copied: a kind that fails is skipped, and
    // the -5 from its copy function is not passed on. The half-made record is freed on the way,
    // which the leak check confirms.
    EXPECT_EQ(allocAndCopyQeObjExtensions(copy, lod), 0);
    // Reset before the remaining calls, so that they run without the forced failure.
    qeFailAllocationAfter(0);
    EXPECT_TRUE(w.logged("allocAndCopyQeObjExtensionForLOD : cannot allocate memory."));
    EXPECT_EQ(qeGetObjExtension(copy, QE_EXT_LOD), nullptr);
    qeGFdeleteQeObj(copy);
}

} // namespace
