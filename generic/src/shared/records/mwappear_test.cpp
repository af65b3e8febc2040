// Tests of the Appearance record: its setter copies into the records it
// refers to, its getter hands them out, and copies share them.
#include "mwappear.h"
#include "mwattr_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with a fake world and one plain Appearance, a, already in that world's list.
// The list owns its records, so tests delete only what they made and never added, or what they
// have first taken out of the world.
struct Appearances : ::testing::Test {
    FakeAttrWorld w;
    QeMwAppearance *a = nullptr;

    void SetUp() override {
        a = qeGFnewQeMwAppearance();
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(qeGFaddAppearanceToWorld(&w.world, a), 0);
    }
    // R is deduced from both arguments, so a record can only be paired with the add function of
    // its own kind. Once added, the record is the world's and the test must not delete it.
    template <class R> R *inWorld(R *record, int (*add)(QeWorld *, R *)) {
        EXPECT_EQ(add(&w.world, record), 0);
        return record;
    }
    // The record travels as a void pointer, so the compiler does not check that its kind fits the
    // field; the data type is SFNode for every call made through here.
    int set(int field, void *record) { return qeGFsetAppearanceField(&a->base.node, field, qeGEsfNode, record); }
};

TEST_F(Appearances, ANewRecordRefersToNothing) {
    EXPECT_EQ(a->base.node.vrmlType, qeGEvrmlAppearance);
    EXPECT_EQ(a->material, nullptr);
    EXPECT_EQ(a->imageTexture, nullptr);
    EXPECT_EQ(a->movieTexture, nullptr);
    EXPECT_EQ(a->pixelTexture, nullptr);
    EXPECT_EQ(a->textureTransform, nullptr);
}

// The same Material is offered for all four fields, although it fits only the first, because each
// case has to be refused before the value matters. The log texts are compared exactly, including
// the capital in "Material" and the space before the colon in the last one.
TEST_F(Appearances, SettingWithoutAReferenceIsRefused) {
    QeMwMaterial given{};
    const struct {
        int field;
        const char *log;
    } cases[] = {
        {qeGEfieldMaterial, "qeGFsetAppearanceField: refarance pointer is null for Material."},
        {qeGEfieldTexture, "qeGFsetAppearanceField: refarance pointer is null for texture."},
        {qeGEfieldTextureTransform,
         "qeGFsetAppearanceField: refarance pointer is null for textureTransform."},
        {qeGEfieldUrl, "qeGFsetAppearanceField : invalid field kind. 'url'"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(set(c.field, &given), -1) << c.log;
        EXPECT_EQ(w.fe.lastLog(), c.log);
    }
}

TEST_F(Appearances, SettingCopiesIntoTheReferencedRecords) {
    a->material = inWorld(qeGFnewQeMwMaterial(), qeGFaddMaterialToWorld);
    a->textureTransform = inWorld(qeGFnewQeMwTextureTransform(), qeGFaddTextureTransformToWorld);
    // Keeps the address from before the set, to show that the setter fills this record and does
    // not redirect the reference to the given one.
    QeMwMaterial *material = a->material;
    QeMwMaterial *given = qeGFnewQeMwMaterial();
    // 0.75 and the 1.5 below are exact in binary floating point, so comparing them with plain
    // equality is sound.
    given->shininess = 0.75f;
    EXPECT_EQ(set(qeGEfieldMaterial, given), 0);
    EXPECT_EQ(a->material, material);
    EXPECT_EQ(material->shininess, 0.75f);
    // The setter only copies fields, so the given record stays the caller's to delete.
    qeGFdeleteQeMwMaterial(given);

    QeMwTextureTransform *transform = qeGFnewQeMwTextureTransform();
    transform->rotation = 1.5f;
    EXPECT_EQ(set(qeGEfieldTextureTransform, transform), 0);
    EXPECT_EQ(a->textureTransform->rotation, 1.5f);
    qeGFdeleteQeMwTextureTransform(transform);
}

TEST_F(Appearances, TheTextureGoesToTheImageTextureElseTheMovieTexture) {
    int movie = 0; // stands for a MovieTexture record, which the media code owns
    // Only a non-null address is needed here: the movie copy is expected at the counting seam, so
    // the int is never meant to be read as a record.
    a->movieTexture = reinterpret_cast<QeMwMovieTexture *>(&movie);
    QeMwImageTexture *given = qeGFnewQeMwImageTexture();
    given->repeatS = 1;
    EXPECT_EQ(set(qeGEfieldTexture, given), 0);
    EXPECT_EQ(w.seam.count("copyQeMwMovieTexture"), 1);

    // With both references present the image must win: repeatS arrives there and the movie copy
    // count stays at 1 from the first set.
    a->imageTexture = inWorld(qeGFnewQeMwImageTexture(), qeGFaddImageTextureToWorld);
    EXPECT_EQ(set(qeGEfieldTexture, given), 0);
    EXPECT_EQ(a->imageTexture->repeatS, 1);
    EXPECT_EQ(w.seam.count("copyQeMwMovieTexture"), 1);
    qeGFdeleteQeMwImageTexture(given);
}

TEST_F(Appearances, AGetThatDeliversGivesZero) {
    a->material = inWorld(qeGFnewQeMwMaterial(), qeGFaddMaterialToWorld);
    int type = -1;
    void *value = nullptr;
    EXPECT_EQ(qeGFgetAppearanceField(&a->base.node, qeGEfieldMaterial, &type, &value), 0);
    EXPECT_EQ(type, qeGEsfNode);
    // The getter hands out the reference itself, not the address of the member that holds it,
    // which is what the frame's getter gives for a field held by value.
    EXPECT_EQ(value, a->material);
}

TEST_F(Appearances, AGetWithNothingToDeliverGivesMinusOne) {
    // Only the pixel texture is present, and the texture field is still expected to have nothing
    // to deliver: the getter does not fall back to pixelTexture.
    a->pixelTexture = inWorld(qeGFnewQeMwPixelTexture(), qeGFaddPixelTextureToWorld);
    const struct {
        int field;
        const char *log;
    } cases[] = {
        {qeGEfieldMaterial, "qeGFgetAppearanceField: refarance pointer is null for material."},
        {qeGEfieldTexture, "qeGFgetAppearanceField: refarance pointer is null for texture."},
        {qeGEfieldTextureTransform,
         "qeGFgetAppearanceField: refarance pointer is null for textureTransform."},
        {qeGEfieldUrl, "qeGFgetAppearanceField : invalid field kind. 'url'"},
    };
    for (const auto &c : cases) {
        int type = -1;
        // Both outputs start at values a failed get must overwrite, -1 and a non-null pointer, so
        // leaving them untouched would fail the checks below.
        void *value = &type;
        EXPECT_EQ(qeGFgetAppearanceField(&a->base.node, c.field, &type, &value), -1) << c.log;
        EXPECT_EQ(type, 0);
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(w.fe.lastLog(), c.log);
    }
}

TEST_F(Appearances, ACopySharesTheFiveRecords) {
    a->material = inWorld(qeGFnewQeMwMaterial(), qeGFaddMaterialToWorld);
    a->pixelTexture = inWorld(qeGFnewQeMwPixelTexture(), qeGFaddPixelTextureToWorld);
    a->textureTransform = inWorld(qeGFnewQeMwTextureTransform(), qeGFaddTextureTransformToWorld);
    QeMwAppearance *copy = qeGFnewQeMwAppearance();
    // The copy succeeds with 0 even though it logs the message checked next, so a caller cannot
    // take that log line as a failure.
    EXPECT_EQ(qeGFcopyQeMwAppearance(copy, a), 0);
    EXPECT_EQ(w.fe.lastLog(), "qeGFcopyQeMwAppearance : not implemented yet.");
    EXPECT_EQ(copy->material, a->material);
    EXPECT_EQ(copy->pixelTexture, a->pixelTexture);
    EXPECT_EQ(copy->textureTransform, a->textureTransform);
    EXPECT_EQ(copy->imageTexture, nullptr);
    EXPECT_EQ(qeGFdeleteQeMwAppearance(copy), 0); // the shared records stay the world's
    // Reads through the original's reference after the copy is gone, which relies on the delete
    // having left the shared Material alone.
    EXPECT_EQ(a->material->base.node.vrmlType, qeGEvrmlMaterial);
}

TEST_F(Appearances, AttachFillsTheAppearanceSlotAndRemoveNeedsAWorld) {
    QeObj *obj = w.shape(qeGEvrmlShape);
    EXPECT_EQ(qeGFattachAppearanceToShape(obj, a), 0);
    // The slot holds the address of the record's head, not of the Appearance, so the comparison is
    // with base.node.
    EXPECT_EQ(obj->attrNodes[QE_SLOT_APPEARANCE], &a->base.node);
    EXPECT_EQ(qeGFdetachAppearanceFromShape(obj, a), 0);
    EXPECT_EQ(obj->attrNodes[QE_SLOT_APPEARANCE], nullptr);
    // An ASSERT, because the delete at the end is only right once the world's list has let go of
    // the record.
    ASSERT_EQ(qeGFremoveAppearanceFromWorld(a), 0);
    // The first removal set the record's world to null, so the second finds no world to search and
    // is refused with the message below.
    EXPECT_EQ(qeGFremoveAppearanceFromWorld(a), -1);
    EXPECT_EQ(w.fe.lastLog(),
              "qeGFremoveAppearanceFromWorld : cannot remove the appearance from no world.");
    qeGFdeleteQeMwAppearance(a);
}

TEST(DazuAppearanceRecords, KeepTheirKindThroughEveryOperation) {
    FakeAttrWorld w;
    QeMwAppearance *d = qeGFnewQeMwDazuAppearance();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->base.node.vrmlType, qeGEvrmlDazu_Appearance);
    ASSERT_EQ(qeGFaddAppearanceToWorld(&w.world, d), 0);
    EXPECT_EQ(d->base.node.world, &w.world);
    // The copy has to take node type 84 from its source; a plain 25 here would mean the kind was
    // lost on the way.
    QeMwAppearance *copy = qeGFnewCopyQeMwAppearance(d);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->base.node.vrmlType, qeGEvrmlDazu_Appearance);
    EXPECT_EQ(qeGFdeleteQeMwAppearance(copy), 0);
    QeObj *obj = w.shape(qeGEvrmlShape);
    EXPECT_EQ(qeGFattachAppearanceToShape(obj, d), 0);
    EXPECT_EQ(obj->attrNodes[QE_SLOT_APPEARANCE], &d->base.node);
    EXPECT_EQ(qeGFdetachAppearanceFromShape(obj, d), 0);
    // Removal hands the record back to the caller, and it must come before the delete so that the
    // world's list does not keep a freed record.
    EXPECT_EQ(qeGFremoveAppearanceFromWorld(d), 0);
    EXPECT_EQ(qeGFdeleteQeMwAppearance(d), 0);
    // The plain kind is unchanged.
    QeMwAppearance *plain = qeGFnewQeMwAppearance();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->base.node.vrmlType, qeGEvrmlAppearance);
    EXPECT_EQ(qeGFdeleteQeMwAppearance(plain), 0);
}

} // namespace
