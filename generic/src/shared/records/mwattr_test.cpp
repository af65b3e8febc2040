// Tests of the attribute-node frame, run over every record kind: owners and
// slots, the world lists, copies, field access by id and through the
// per-type table, and the ownership rules that keep slots and arrays sound;
// then the wiring of the object services to the records.
#include "frontend_fake.h"
#include "instance.h"
#include "leafnew.h"
#include "mwattr.h"
#include "mwattr_fake.h"
#include "nodefield.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeflags.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

// One kind's operations over the base, with what the tests expect of it.
struct Kind {
    // Also ends the name of each test, through kindName, so it has to be unique and made of
    // letters, digits or underscores.
    const char *name;       // the kind
    int vrmlType;           // its node type
    int slot;               // the owners' slot
    // A pointer to member rather than a list, since the table is built before any test's world
    // exists. A test applies it to its own world with w.world.*k.list.
    slist *QeWorld::*list;  // its world list
    int fieldId;            // a field of the kind
    int dataType;           // that field's data type
    const char *noWorld;    // logged when a record of no world is removed
    const char *getUnknown; // logged when field 150 ("zSpacing") is asked for
    const char *setWrong;   // logged when the field is set with another data type
    // From here on come plain function pointers that speak of the base type, so that one test body
    // can drive every kind.
    QeMwAttrNode *(*make)();
    int (*del)(QeMwAttrNode *);
    QeMwAttrNode *(*newCopy)(const QeMwAttrNode *);
    int (*copy)(QeMwAttrNode *, const QeMwAttrNode *);
    int (*shallowCopy)(QeMwAttrNode *, const QeMwAttrNode *);
    int (*attach)(QeObj *, QeMwAttrNode *);
    int (*detach)(QeObj *, QeMwAttrNode *);
    int (*add)(QeWorld *, QeMwAttrNode *);
    int (*remove)(QeMwAttrNode *);
    // These two take the QeNode inside the record, as the kinds' own field functions do, so they
    // are stored without a wrapper.
    int (*set)(QeNode *, int, int, void *);
    int (*get)(QeNode *, int, int *, void **);
};

// Turns a pointer to the base back into the record around it. This holds only while base is the
// first member of each record type, so that both have the same address.
template <class R> R *as(QeMwAttrNode *n) {
    return reinterpret_cast<R *>(n);
}
template <class R> const R *as(const QeMwAttrNode *n) {
    return reinterpret_cast<const R *>(n);
}

// The Color record's new takes a list of colours, unlike the others in the table; an empty one
// makes it start with no values like the rest.
const QeMFColor kNoColors{};

// Builds one row by pasting the kind's name into the function names: with K as Normal, del calls
// qeGFdeleteQeMwNormal and attach calls qeGFattachNormalToShape. The lambdas capture nothing,
// which is what lets them become function pointers. make and newCopy test for null before taking
// the address of base, so a failed allocation stays a null pointer.
#define KIND(K, makeExpr, slotId, listMember, field, type, noWorldText, getText, setText)          \
    Kind {                                                                                         \
#K, qeGEvrml##K, slotId, &QeWorld::listMember, field, type, noWorldText, getText, setText, \
            []() -> QeMwAttrNode * {                                                               \
                auto *n = makeExpr;                                                                \
                return n ? &n->base : nullptr;                                                     \
            },                                                                                     \
            [](QeMwAttrNode *n) { return qeGFdeleteQeMw##K(as<QeMw##K>(n)); },                     \
            [](const QeMwAttrNode *s) -> QeMwAttrNode * {                                          \
                auto *n = qeGFnewCopyQeMw##K(as<QeMw##K>(s));                                      \
                return n ? &n->base : nullptr;                                                     \
            },                                                                                     \
            [](QeMwAttrNode *d, const QeMwAttrNode *s) {                                           \
                return qeGFcopyQeMw##K(as<QeMw##K>(d), as<QeMw##K>(s));                            \
            },                                                                                     \
            [](QeMwAttrNode *d, const QeMwAttrNode *s) {                                           \
                return qeGFshallowCopyQeMw##K(as<QeMw##K>(d), as<QeMw##K>(s));                     \
            },                                                                                     \
            [](QeObj *o, QeMwAttrNode *n) { return qeGFattach##K##ToShape(o, as<QeMw##K>(n)); },   \
            [](QeObj *o, QeMwAttrNode *n) { return qeGFdetach##K##FromShape(o, as<QeMw##K>(n)); }, \
            [](QeWorld *w, QeMwAttrNode *n) { return qeGFadd##K##ToWorld(w, as<QeMw##K>(n)); },    \
            [](QeMwAttrNode *n) { return qeGFremove##K##FromWorld(as<QeMw##K>(n)); },              \
            qeGFset##K##Field, qeGFget##K##Field       \
    }

// The messages are written out in each row because their wording differs from kind to kind, in the
// quotes or brackets around the field name and in the full stop. A field id alone does not settle
// the type either: point is a list of Vec3f for Coordinate and of Vec2f for TextureCoordinate.
const Kind kKinds[] = {
    KIND(Coordinate, qeGFnewQeMwCoordinate(), QE_SLOT_COORDINATE, coordinateNodes, qeGEfieldPoint,
         qeGEmfVec3f, "qeGFremoveCoordinateFromWorld : cannot remove the Coordinate from no world.",
         "qeGFgetCoordinateField : invalid field kind. 'zSpacing'",
         "qeGFsetCoordinateField : invalid field kind (point)"),
    KIND(Normal, qeGFnewQeMwNormal(), QE_SLOT_NORMAL, normalNodes, qeGEfieldVector, qeGEmfVec3f,
         "qeGFremoveNormalFromWorld : cannot remove the normal from no world.",
         "qeGFgetNormalField : invalid field kind. 'zSpacing'",
         "qeGFsetNormalField : invalid field kind. 'vector'"),
    KIND(Color, qeGFnewQeMwColor(&kNoColors), QE_SLOT_COLOR, colorNodes, qeGEfieldColor,
         qeGEmfColor, "qeGFremoveColorFromWorld : cannot remove the Color from no world.",
         "qeGFgetColorField : invalid field kind 'zSpacing'",
         "qeGFsetColorField : invalid field kind (color)"),
    KIND(TextureCoordinate, qeGFnewQeMwTextureCoordinate(), QE_SLOT_TEXTURE_COORDINATE,
         textureCoordinateNodes, qeGEfieldPoint, qeGEmfVec2f,
         "qeGFremoveTextureCoordinateFromWorld : cannot remove the TextureCoordinate from no "
         "world.",
         "qeGFgetTextureCoordinateField : invalid field kind. 'zSpacing'",
         "qeGFsetTextureCoordinateField : invalid field kind. 'point'"),
    KIND(Material, qeGFnewQeMwMaterial(), QE_SLOT_MATERIAL, materialNodes, qeGEfieldDiffuseColor,
         qeGEsfColor, "qeGFremoveMaterialFromWorld : cannot remove the material from no world.",
         "qeGFgetMaterialField : invalid field kind 'zSpacing'",
         "qeGFsetMaterialField : invalid field kind (diffuseColor)"),
    KIND(ImageTexture, qeGFnewQeMwImageTexture(), QE_SLOT_IMAGE_TEXTURE, imageTextureNodes,
         qeGEfieldUrl, qeGEmfString,
         "qeGFremoveImageTextureFromWorld : cannot remove the ImageTexture from no world.",
         "qeGFgetImageTextureField : invalid field kind. 'zSpacing'",
         "qeGFsetImageTextureField : invalid field kind. 'url'"),
    KIND(PixelTexture, qeGFnewQeMwPixelTexture(), QE_SLOT_PIXEL_TEXTURE, pixelTextureNodes,
         qeGEfieldImage, qeGEsfImage,
         "qeGFremovePixelTextureFromWorld : cannot remove the PixelTexture from no world.",
         "qeGFgetPixelTextureField : invalid field kind. 'zSpacing'",
         "qeGFsetPixelTextureField : invalid field kind. 'image'"),
    KIND(TextureTransform, qeGFnewQeMwTextureTransform(), QE_SLOT_TEXTURE_TRANSFORM,
         textureTransformNodes, qeGEfieldCenter, qeGEsfVec2f,
         "qeGFremoveTextureTransformFromWorld : cannot remove the TextureTransform from no world.",
         "qeGFgetTextureTransformField : invalid field kind. 'zSpacing'",
         "qeGFsetTextureTransformField : invalid field kind. 'center'"),
};

// Whether two values of a data type are equal (texts and pixels by content).
bool sameValue(int type, const void *a, const void *b) {
    switch (type) {
    case qeGEmfString: {
        // The strings are compared one by one, since a copy holds other pointers to equal text.
        auto *x = static_cast<const QeMFString *>(a), *y = static_cast<const QeMFString *>(b);
        if (x->count != y->count) return false;
        for (int i = 0; i < x->count; ++i)
            if (std::strcmp(x->values[i], y->values[i]) != 0) return false;
        return true;
    }
    case qeGEsfImage: {
        auto *x = static_cast<const QeSFImage *>(a), *y = static_cast<const QeSFImage *>(b);
        // Widened before the multiplication, so the product is not worked out in int.
        const size_t n = size_t(x->width) * x->height;
        // The sizes are compared before the pixels, so memcmp reads the same number from both
        // sides. The fixture's 2 by 1 image gives n = 2, which is 8 bytes. An empty image skips
        // memcmp, as its pixel pointer may be null.
        return x->width == y->width && x->height == y->height && x->second == y->second &&
               (n == 0 || std::memcmp(x->pixels, y->pixels, sizeof(uint32_t) * n) == 0);
    }
    case qeGEmfVec3f:
    case qeGEmfVec2f:
    case qeGEmfColor: {
        // All three list types are read through one of them, for count and values only, so the
        // three have to keep the same layout.
        auto *x = static_cast<const QeMFVec2f *>(a), *y = static_cast<const QeMFVec2f *>(b);
        // The element size must come from the data type, not from the pointer's type. Two points
        // of three floats compare 24 bytes, two texture points 16; colours are measured as three
        // floats too.
        const size_t size = type == qeGEmfVec2f ? sizeof(QeSFVec2f) : sizeof(QeSFVec3f);
        return x->count == y->count &&
               (x->count == 0 || std::memcmp(x->values, y->values, size * x->count) == 0);
    }
    default:
        // Only for values that hold no pointers, such as the single colour and the Vec2f the table
        // uses. A type with storage behind it needs a case of its own above.
        return std::memcmp(a, b, getVRMLFieldSize(type)) == 0;
    }
}

// Members are destroyed in reverse order, so the values below are freed before w deletes the
// records left in its world. A record that kept pointing at a fixture value instead of copying it
// would then be deleted with a dangling pointer.
struct EveryKind : ::testing::TestWithParam<Kind> {
    FakeAttrWorld w;
    const Kind &k = GetParam();
    // A value of each field the tests set.
    FakeMF<QeMFVec3f> points{{1, 2, 3}, {4, 5, 6}};
    FakeMF<QeMFVec2f> texPoints{{0.25f, 0.5f}, {0.75f, 1}};
    FakeMF<QeMFColor> colors{{1, 0, 0}, {0, 1, 0}};
    // The casts are needed because the elements are plain char pointers. FakeMF frees only the
    // array that holds them, so the literals are never passed to qeFree.
    FakeMF<QeMFString> urls{const_cast<char *>("http://host/a.jpg"),
                            const_cast<char *>("http://host/b.jpg")};
    uint32_t pixels[2] = {0x11223344, 0x55667788};
    // Two wide and one high, to match the two pixels above.
    QeSFImage image{2, 1, 4, pixels, 1, 7};
    QeSFColor color{0.1f, 0.2f, 0.3f};
    QeSFVec2f center{0.5f, 0.25f};

    // Picks the value by the row's data type and returns a pointer into the fixture, which the
    // caller must not free. The default serves TextureTransform's Vec2f, so a new kind with
    // another type needs a case here, or its tests would pass center under the wrong type.
    void *value() {
        switch (k.dataType) {
        case qeGEmfVec3f:
            return &points.mf;
        case qeGEmfVec2f:
            return &texPoints.mf;
        case qeGEmfColor:
            return &colors.mf;
        case qeGEmfString:
            return &urls.mf;
        case qeGEsfImage:
            return &image;
        case qeGEsfColor:
            return &color;
        default:
            return &center;
        }
    }
    // A new record of the kind added to the world (which deletes it at the end).
    QeMwAttrNode *record() {
        // Tests that delete a record by hand call k.make instead and leave the world out of it, so
        // that the record is not deleted a second time at the end.
        QeMwAttrNode *n = k.make();
        k.add(&w.world, n);
        return n;
    }
    // The record's value of the test's field.
    void *fieldOf(QeMwAttrNode *n) {
        // The pointer returned leads into the record itself, so it is good only until the record
        // is deleted or the field is set again.
        int type = 0;
        void *v = nullptr;
        EXPECT_EQ(k.get(&n->node, k.fieldId, &type, &v), 0);
        EXPECT_EQ(type, k.dataType);
        return v;
    }
    // Counts list cells, not distinct objects, so an object entered twice would show up as two.
    int ownerCount(const QeMwAttrNode *n) {
        int count = 0;
        for (const slist *c = n->owners; c; c = c->next)
            ++count;
        return count;
    }
};

// GoogleTest finds this by argument type when it describes a parameter; without it a Kind would be
// printed as raw bytes.
void PrintTo(const Kind &kind, std::ostream *os) {
    *os << kind.name;
}

std::string kindName(const ::testing::TestParamInfo<Kind> &info) {
    return info.param.name;
}

// The second attach succeeds too but must add no owner cell, or the single detach below would
// leave one behind that still names the object.
TEST_P(EveryKind, AttachingTwiceKeepsOneOwner) {
    QeMwAttrNode *n = record();
    QeObj *obj = w.shape(qeGEvrmlGroup);
    EXPECT_EQ(k.attach(obj, n), 0);
    EXPECT_EQ(k.attach(obj, n), 0);
    EXPECT_EQ(ownerCount(n), 1);
    EXPECT_EQ(obj->attrNodes[k.slot], &n->node);
    EXPECT_EQ(k.detach(obj, n), 0);
    EXPECT_EQ(ownerCount(n), 0);
    EXPECT_EQ(obj->attrNodes[k.slot], nullptr);
}

// An object given another record of the kind stands among the second
// record's owners only: the first, deleted after the object, would otherwise
// walk the freed object.
TEST_P(EveryKind, AttachingAnotherRecordLetsTheFirstGo) {
    QeMwAttrNode *first = record();
    QeMwAttrNode *second = record();
    QeObj *obj = w.shape(qeGEvrmlGroup);
    EXPECT_EQ(k.attach(obj, first), 0);
    EXPECT_EQ(k.attach(obj, second), 0);
    EXPECT_EQ(ownerCount(first), 0);
    EXPECT_EQ(ownerCount(second), 1);
    EXPECT_EQ(obj->attrNodes[k.slot], &second->node);
}

// The slot is filled, but with another record of the same kind. Detaching must therefore go by the
// record's own owners and not empty whatever the slot holds.
TEST_P(EveryKind, DetachingANonOwnerFailsAndKeepsTheSlot) {
    QeMwAttrNode *n = record();
    QeMwAttrNode *other = record();
    QeObj *obj = w.shape(qeGEvrmlGroup);
    k.attach(obj, other);
    EXPECT_EQ(k.detach(obj, n), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFdetachAttrNodeFromShape : fail to find the owner.");
    EXPECT_EQ(obj->attrNodes[k.slot], &other->node);
}

TEST_P(EveryKind, RemovingFromTheWorldTwiceWarns) {
    // Made without record(), because the test takes it out of the world itself and then has to
    // delete it.
    QeMwAttrNode *n = k.make();
    ASSERT_EQ(k.add(&w.world, n), 0);
    EXPECT_EQ(n->node.world, &w.world);
    // An ASSERT, because the next line reads through the list head.
    ASSERT_NE(w.world.*k.list, nullptr);
    EXPECT_EQ((w.world.*k.list)->data, n);
    EXPECT_EQ(k.remove(n), 0);
    EXPECT_EQ(n->node.world, nullptr);
    EXPECT_EQ(w.world.*k.list, nullptr);
    // The first removal cleared node.world, and that is the state the second one reports with -1.
    EXPECT_EQ(k.remove(n), -1);
    EXPECT_EQ(w.fe.lastLog(), k.noWorld);
    k.del(n);
}

// A deep copy takes over the list of owners, but the objects' slots go on naming the source. So a
// and b count as owners of both records, and detaching from one must change neither the other's
// list nor a slot that does not name it.
TEST_P(EveryKind, DetachingFromADeepCopyLeavesTheSource) {
    QeMwAttrNode *src = record();
    QeObj *a = w.shape(qeGEvrmlGroup);
    QeObj *b = w.shape(qeGEvrmlGroup);
    k.attach(a, src);
    k.attach(b, src);
    QeMwAttrNode *copy = k.newCopy(src);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ownerCount(copy), 2);
    EXPECT_EQ(k.detach(a, copy), 0);
    EXPECT_EQ(ownerCount(copy), 1);
    EXPECT_EQ(ownerCount(src), 2);
    // The slot names the source, which a's detaching from the copy leaves alone.
    EXPECT_EQ(a->attrNodes[k.slot], &src->node);
    k.del(copy);
}

TEST_P(EveryKind, DeletingARecordEmptiesOnlyTheSlotsNamingIt) {
    // Kept out of the world, as both records are deleted by hand here. The copy goes first, while
    // the slots still name src; only deleting src may then empty them.
    QeMwAttrNode *src = k.make();
    QeObj *a = w.shape(qeGEvrmlGroup);
    QeObj *b = w.shape(qeGEvrmlGroup);
    k.attach(a, src);
    k.attach(b, src);
    QeMwAttrNode *copy = k.newCopy(src);
    EXPECT_EQ(k.del(copy), 0); // lists a and b, whose slots name src
    EXPECT_EQ(a->attrNodes[k.slot], &src->node);
    EXPECT_EQ(b->attrNodes[k.slot], &src->node);
    EXPECT_EQ(k.del(src), 0);
    EXPECT_EQ(a->attrNodes[k.slot], nullptr);
    EXPECT_EQ(b->attrNodes[k.slot], nullptr);
}

TEST_P(EveryKind, AFieldTheKindLacksGivesNothing) {
    QeMwAttrNode *n = record();
    // Both results start out as something other than 0 and null, so the checks below show that a
    // failed get clears them rather than leaving them alone.
    int type = -1;
    void *v = &type;
    EXPECT_EQ(k.get(&n->node, qeGEfieldZSpacing, &type, &v), -1);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(w.fe.lastLog(), k.getUnknown);
    // A field the kind has is given in place.
    auto *p = static_cast<char *>(fieldOf(n));
    EXPECT_GT(p, reinterpret_cast<char *>(n));
}

TEST_P(EveryKind, AValueOfAnotherDataTypeIsRefused) {
    QeMwAttrNode *n = record();
    ASSERT_EQ(k.set(&n->node, k.fieldId, k.dataType, value()), 0);
    // Forgets what the successful set recorded, so any call found at the end must come from the
    // refused one.
    w.seam.calls.clear();
    int32_t wrong = 5;
    // No row of the table uses SFInt32, so this type is wrong for every kind. The refusal has to
    // come before anything is written: the old value stays and no object service is called.
    EXPECT_EQ(k.set(&n->node, k.fieldId, qeGEsfInt32, &wrong), -1);
    EXPECT_EQ(w.fe.lastLog(), k.setWrong);
    EXPECT_TRUE(sameValue(k.dataType, fieldOf(n), value()));
    EXPECT_TRUE(w.seam.calls.empty());
}

TEST_P(EveryKind, ACopyHasValuesOfItsOwn) {
    // Not added to the world, since it is deleted halfway through the test.
    QeMwAttrNode *src = k.make();
    ASSERT_EQ(k.set(&src->node, k.fieldId, k.dataType, value()), 0);
    QeMwAttrNode *copy = k.newCopy(src);
    ASSERT_NE(copy, nullptr);
    // Covers the other way of copying: over already holds a value, so the copy has to replace
    // existing storage, while newCopy starts from a new record.
    QeMwAttrNode *over = record();
    ASSERT_EQ(k.set(&over->node, k.fieldId, k.dataType, value()), 0);
    EXPECT_EQ(k.copy(over, src), 0);
    // Reading the copies after the source is gone shows any storage they shared.
    k.del(src);
    EXPECT_TRUE(sameValue(k.dataType, fieldOf(copy), value()));
    EXPECT_TRUE(sameValue(k.dataType, fieldOf(over), value()));
    // Copying a fresh record over it gives the fresh values, empty lists included.
    QeMwAttrNode *fresh = record();
    // This goes from a filled record to an untouched one, so for the list kinds the old elements
    // have to go and not just be overwritten.
    EXPECT_EQ(k.copy(copy, fresh), 0);
    EXPECT_TRUE(sameValue(k.dataType, fieldOf(copy), fieldOf(fresh)));
    k.del(copy);
}

TEST_P(EveryKind, AShallowCopyOwnsNothing) {
    QeMwAttrNode *src = record();
    ASSERT_EQ(k.set(&src->node, k.fieldId, k.dataType, value()), 0);
    QeObj *obj = w.shape(qeGEvrmlGroup);
    k.attach(obj, src);
    // Outside the world and deleted before src, whose arrays and owners it borrows.
    QeMwAttrNode *shallow = k.make();
    ASSERT_EQ(k.shallowCopy(shallow, src), 0);
    EXPECT_TRUE(sameValue(k.dataType, fieldOf(shallow), value()));
    // Compares the pointers: the list of owners is shared, not copied.
    EXPECT_EQ(shallow->owners, src->owners);
    // Setting through it would write into (or reallocate) the source's arrays.
    EXPECT_EQ(k.set(&shallow->node, k.fieldId, k.dataType, value()), -1);
    // The delete must free none of the borrowed storage and empty no slot. The checks on src at
    // the end of the test would show either.
    EXPECT_EQ(k.del(shallow), 0);
    // A deep copy into a shallow one gives it storage of its own.
    QeMwAttrNode *other = k.make();
    k.shallowCopy(other, src);
    EXPECT_EQ(k.copy(other, src), 0);
    EXPECT_EQ(k.del(other), 0);
    EXPECT_TRUE(sameValue(k.dataType, fieldOf(src), value()));
    EXPECT_EQ(ownerCount(src), 1);
    EXPECT_EQ(obj->attrNodes[k.slot], &src->node);
}

TEST_P(EveryKind, ANewCopyWithoutMemoryLeavesNothing) {
    QeMwAttrNode *src = record();
    ASSERT_EQ(k.set(&src->node, k.fieldId, k.dataType, value()), 0);
    k.attach(w.shape(qeGEvrmlGroup), src);
    // With 1 the very first allocation fails, so there is no record to return.
    qeFailAllocationAfter(1);
    EXPECT_EQ(k.newCopy(src), nullptr);
    // Failing each later allocation in turn: whatever comes back is whole, and
    // nothing is leaked either way.
    for (int n = 2; n <= 4; ++n) {
        qeFailAllocationAfter(n);
        QeMwAttrNode *copy = k.newCopy(src);
        // Switched off before the checks and the delete, so that only newCopy runs with failing
        // memory.
        qeFailAllocationAfter(0);
        // Either result is accepted, because the kinds need different numbers of allocations: a
        // given n may hit one kind's copy and lie beyond the last allocation of another's.
        if (copy) {
            EXPECT_TRUE(sameValue(k.dataType, fieldOf(copy), value()));
        }
        // Called even when copy is null, so each kind's delete has to accept a null record.
        k.del(copy);
    }
}

// Goes through the general node functions, which find the kind's own set and get by node type.
// That works because the FakeAttrWorld constructor has registered them.
TEST_P(EveryKind, TheFieldTableReachesTheKind) {
    QeMwAttrNode *n = record();
    EXPECT_EQ(qeGFsetNodeField(&n->node, nullptr, k.fieldId, k.dataType, value()), 0);
    int type = 0;
    void *v = nullptr;
    EXPECT_EQ(qeGFgetNodeField(&n->node, nullptr, k.fieldId, &type, &v), 0);
    EXPECT_EQ(type, k.dataType);
    // The same address as the kind's own get returns, so the table passes on the field in place
    // and not a copy.
    EXPECT_EQ(v, fieldOf(n));
    EXPECT_TRUE(sameValue(k.dataType, v, value()));
}

// Runs each test above once per row, under names such as
// Records/EveryKind.AttachingTwiceKeepsOneOwner/Normal.
INSTANTIATE_TEST_SUITE_P(Records, EveryKind, ::testing::ValuesIn(kKinds), kindName);

// Without test doubles the object services detach a deleted object from its
// records and delete a point set's Color record.
TEST(AttrWiring, DeletedObjectsLeaveTheirRecords) {
    // Has to come before the first object is made, so that the whole test runs on the real
    // services. For the same reason it builds its own world instead of using FakeAttrWorld.
    qeSetObjSeam(nullptr);
    FakeFrontEnd fe;
    qeResetFlags();
    QeInstance instance{};
    QeWorld world{};
    // The world is reached from the front end through the instance, so both links are set before
    // any object is created.
    instance.currentWorld = &world;
    fe.instance = &instance;
    QeObj *obj = nullptr;
    ASSERT_EQ(qeNewQeObj(&world, &obj, 0), 0);
    // Set by hand, because the object is created with type 0.
    obj->node.vrmlType = qeGEvrmlPointSet;
    qeAddTopObject(obj, "w.wrl");
    // Never added to the world, so the test deletes it at the end.
    QeMwMaterial *material = qeGFnewQeMwMaterial();
    qeGFattachMaterialToShape(obj, material);
    FakeMF<QeMFColor> colors{{1, 1, 1}};
    auto *points = static_cast<QePointSet *>(qeNewPointSet());
    // The record is handed to the leaf and not deleted here: it has to go when the object is
    // deleted with its leaf.
    points->color = qeGFnewQeMwColor(&colors.mf);
    qeAddLeaf(obj, 0, points);
    EXPECT_EQ(qeDeleteQeObj(obj), 0);
    // The object is gone by now, so an owner cell left here would make the delete below follow a
    // pointer to freed memory.
    EXPECT_EQ(material->base.owners, nullptr);
    qeGFdeleteQeMwMaterial(material);
}

} // namespace
