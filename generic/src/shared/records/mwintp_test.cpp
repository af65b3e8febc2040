// Tests of the interpolators: where a fraction falls among the keys, the
// refusals that send nothing, the coordinate runs, the shorter way between
// two orientations, field access, joining a world, and the whole road from a
// ColorInterpolator through a Material to the renderer.
#include "mwattr_fake.h"
#include "mwintp.h"
#include "nodename.h"
#include "route.h"
#include "routeresolver_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Fixture with a fake world that owns the interpolators built by make(). Tests that call
// qeGFnewQeMwInterpolator themselves and do not add the record to the world must delete it
// themselves.
struct Interpolators : ::testing::Test {
    FakeAttrWorld w;

    // setFraction goes through the per-type field table, so the setter and getter have to be
    // registered before a test body runs.
    Interpolators() { qeGFregisterInterpolatorFieldAccess(); }
    ~Interpolators() override {
        // Takes the list apart from its head until it is empty. The record is read from the cell
        // before the cell is removed, and the cell is removed first because the deleter does not
        // touch the world's list.
        while (slist *cell = w.world.interpolatorNodes) {
            auto *record = static_cast<QeMwInterpolator *>(cell->data);
            qeRemoveSlist(&w.world.interpolatorNodes, &cell);
            qeGFdeleteQeMwInterpolator(record);
        }
    }
    // An interpolator of the world with those keys and values.
    template <class MF>
    QeMwInterpolator *make(int type, std::initializer_list<float> keys, const FakeMF<MF> &values) {
        // The record joins the world before it gets keys or values, so the fixture frees it even
        // when a test stops early at a failed assertion.
        QeMwInterpolator *record = qeGFnewQeMwInterpolator(type);
        qeGFaddInterpolatorToWorld(&w.world, record);
        FakeMF<QeMFFloat> k(keys);
        // Empty lists are not passed on, which leaves the record as it was made: no keys and a
        // null keyValue. The refusal cases depend on that state.
        if (keys.size()) qeGFsetInterpolatorKeys(record, &k.mf);
        if (values.mf.count) qeGFsetInterpolatorValues(record, getValuesType(type), &values.mf);
        return record;
    }
    // Takes the road of a real event, through the generic node setter and the field table, instead
    // of calling sendOutValueEvent directly.
    static int setFraction(QeMwInterpolator *record, float f, int dataType = qeGEsfFloat) {
        return qeGFsetNodeField(&record->node, nullptr, qeGEfieldSet_fraction, dataType, &f);
    }
    // Valid just for a ScalarInterpolator, whose output type is SFFloat; the last value of another
    // kind has a different layout.
    static float scalar(const QeMwInterpolator *record) {
        return *static_cast<const float *>(record->pLastValue);
    }
};

TEST_F(Interpolators, TheFractionFindsItsKeys) {
    struct Case {
        const char *what;
        std::initializer_list<float> keys;
        float fraction;
        float value;
    };
    // Values 10, 20, 30 at the keys.
    const Case cases[] = {
        {"on an inner key: the interval ending there", {0, 0.5f, 1}, 0.5f, 20},
        {"below the first key", {0, 0.5f, 1}, -1, 10},
        {"above the last key", {0, 0.5f, 1}, 2, 30},
        {"between keys", {0, 0.5f, 1}, 0.75f, 25},
        {"decreasing keys: below the first", {1, 0.5f, 0}, 0.7f, 10},
        {"two equal keys holding it: the first value, not NaN", {0, 0, 1}, 0, 10},
    };
    // One value per key, shared by all the rows. For 0.75 between the keys 0.5 and 1 the weight is
    // 0.25 / 0.5 = 0.5, giving 20 + 0.5 * 10 = 25. With the keys 0, 0, 1 and fraction 0 the first
    // interval has no width, so a plain weight would be 0 / 0.
    const FakeMF<QeMFFloat> values{10, 20, 30};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        QeMwInterpolator *record = make(qeGEvrmlScalarInterpolator, k.keys, values);
        EXPECT_EQ(setFraction(record, k.fraction), 0);
        EXPECT_FLOAT_EQ(scalar(record), k.value);
    }
}

// A single key stands for its one value at every fraction, of each kind: a
// TimeSensor's first fraction, 0, below the key, once had no interval and was
// refused, as was every fraction above it.
TEST_F(Interpolators, ASingleKeyIsItsValueAtEveryFraction) {
    FakeListener ear{&w.world, "value_changed", qeGEsfFloat};
    QeMwInterpolator *scalar1 = make(qeGEvrmlScalarInterpolator, {0.5f}, FakeMF<QeMFFloat>{7});
    // The ear hears this one record; the other three kinds are checked through their last values.
    ASSERT_EQ(ear.listenTo(&scalar1->node), 0);
    QeMwInterpolator *colour =
        make(qeGEvrmlColorInterpolator, {0.5f}, FakeMF<QeMFColor>{{1, 0.5f, 0}});
    QeMwInterpolator *turn =
        make(qeGEvrmlOrientationInterpolator, {0.5f}, FakeMF<QeMFRotation>{{0, 1, 0, 1}});
    QeMwInterpolator *points =
        make(qeGEvrmlCoordinateInterpolator, {0.5f}, FakeMF<QeMFVec3f>{{1, 2, 3}, {4, 5, 6}});
    // Two fractions below the key, one on it and two above it.
    const float fractions[] = {0, -1, 0.5f, 0.7f, 2};
    for (float f : fractions) {
        SCOPED_TRACE(f);
        for (QeMwInterpolator *record : {scalar1, colour, turn, points})
            ASSERT_EQ(setFraction(record, f), 0);
        EXPECT_EQ(scalar(scalar1), 7);
        const auto *c = static_cast<const QeSFColor *>(colour->pLastValue);
        EXPECT_EQ(c->r, 1);
        EXPECT_EQ(c->g, 0.5f);
        EXPECT_EQ(c->b, 0);
        const auto *r = static_cast<const QeSFRotation *>(turn->pLastValue);
        EXPECT_NEAR(r->y, 1, 1e-6);
        EXPECT_NEAR(r->angle, 1, 1e-6);
        const auto *run = static_cast<const QeMFVec3f *>(points->pLastValue);
        // The run length is values divided by keys, here 2 / 1, so the single key stands for both
        // points.
        ASSERT_EQ(run->count, 2);
        EXPECT_EQ(run->values[0].x, 1);
        EXPECT_EQ(run->values[1].z, 6);
    }
    // One 7 per fraction: a value is sent again even when it equals the one before.
    EXPECT_EQ(ear.heard, std::vector<double>(std::size(fractions), 7.0));
}

TEST_F(Interpolators, RefusedFractionsSendNothing) {
    FakeListener ear{&w.world, "value_changed", qeGEsfFloat};
    struct Case {
        const char *what;
        std::initializer_list<float> keys;
        std::initializer_list<float> values;
        float fraction;
        const char *message;
    };
    // Two kinds of refusal: no interval holds the fraction, as with no keys or a NaN, which
    // compares false with any key; or the interval is found but the values do not reach its keys.
    const Case cases[] = {
        {"no keys", {}, {1, 2}, 0.5f, "sendOutValueEvent : invalid fraction given."},
        {"the only key without a value", {0.5f}, {}, 0.5f,
         "newScalarIntpOutValueEvent : invalid index for values."},
        {"the only key, not a number", {0.5f}, {1}, std::nanf(""),
         "sendOutValueEvent : invalid fraction given."},
        {"fewer values than keys", {0, 1}, {1}, 0.5f,
         "newScalarIntpOutValueEvent : invalid index for values."},
        {"no values", {0, 1}, {}, 0.5f, "newScalarIntpOutValueEvent : invalid index for values."},
        {"not a number", {0, 1}, {1, 2}, std::nanf(""),
         "sendOutValueEvent : invalid fraction given."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        FakeMF<QeMFFloat> values(k.values);
        QeMwInterpolator *record = make(qeGEvrmlScalarInterpolator, k.keys, values);
        // The marker 7 occurs in none of the value lists, so a last value overwritten before the
        // refusal would show up. The ear is attached to each record in turn and must stay empty
        // through the whole loop.
        ASSERT_EQ(ear.listenTo(&record->node), 0);
        *static_cast<float *>(record->pLastValue) = 7;
        EXPECT_EQ(setFraction(record, k.fraction), -1);
        EXPECT_EQ(w.fe.lastLog(), k.message);
        EXPECT_EQ(scalar(record), 7);
        EXPECT_TRUE(ear.heard.empty());
    }
    // A fraction that is found is heard.
    FakeMF<QeMFFloat> values{1, 3};
    // Shows that the ear does hear this kind of record, without which the empty lists above would
    // prove nothing. Halfway between 1 and 3 is 2.
    QeMwInterpolator *record = make(qeGEvrmlScalarInterpolator, {0, 1}, values);
    ear.listenTo(&record->node);
    EXPECT_EQ(setFraction(record, 0.5f), 0);
    EXPECT_EQ(ear.heard, std::vector<double>{2});
}

TEST_F(Interpolators, WrongTypesAndFieldsAreRefused) {
    FakeMF<QeMFRotation> turns{{0, 1, 0, 0}, {0, 1, 0, 1}};
    QeMwInterpolator *record = make(qeGEvrmlOrientationInterpolator, {0, 1}, turns);
    const double time = 0.5;
    // SFTime is a double and the fraction a float, so the setter has to refuse by data type before
    // it reads through the pointer.
    EXPECT_EQ(qeGFsetNodeField(&record->node, nullptr, qeGEfieldSet_fraction, qeGEsfTime,
                               const_cast<double *>(&time)),
              -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFsetInterpolatorFieldOrEventInOut : invalid args.");
    FakeMF<QeMFVec3f> points{{1, 2, 3}, {4, 5, 6}};
    // The same wrong type is tried twice, on the values setter and then through the field setter.
    // The two messages differ, which shows that the field setter refuses it before handing it on.
    EXPECT_EQ(qeGFsetInterpolatorValues(record, qeGEmfVec3f, &points.mf), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFsetInterpolatorValues : given type does not match.");
    EXPECT_EQ(qeGFsetNodeField(&record->node, nullptr, qeGEfieldKeyValue, qeGEmfVec3f, &points.mf),
              -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFsetInterpolatorFieldOrEventInOut : invalid args.");
    // The second turn still has its angle of 1, so neither refused call replaced the values.
    EXPECT_EQ(static_cast<QeMFRotation *>(record->keyValue)->values[1].angle, 1);
    // Both outputs start as something other than 0 and null, so the checks below prove that the
    // failing getter writes them.
    int type = -1;
    void *value = &type;
    EXPECT_EQ(qeGFgetNodeField(&record->node, nullptr, qeGEfieldUrl, &type, &value), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFgetInterpolatorField : invalid field kind 'url'");
    EXPECT_EQ(type, 0);
    EXPECT_EQ(value, nullptr);
}

TEST_F(Interpolators, FieldsReadBackWithTheKindsTypes) {
    struct Case {
        int type;
        int valuesType;
        int outType;
    };
    const Case cases[] = {
        {qeGEvrmlColorInterpolator, qeGEmfColor, qeGEsfColor},
        {qeGEvrmlCoordinateInterpolator, qeGEmfVec3f, qeGEmfVec3f},
        {qeGEvrmlNormalInterpolator, qeGEmfVec3f, qeGEmfVec3f},
        {qeGEvrmlOrientationInterpolator, qeGEmfRotation, qeGEsfRotation},
        {qeGEvrmlPositionInterpolator, qeGEmfVec3f, qeGEsfVec3f},
        {qeGEvrmlScalarInterpolator, qeGEmfFloat, qeGEsfFloat},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(qeGFgetVrmlTypeName(k.type));
        // This record joins no world, so the fixture does not know it and the loop deletes it at
        // its end.
        QeMwInterpolator *record = qeGFnewQeMwInterpolator(k.type);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->node.versionType, 1);
        int type = 0;
        void *value = nullptr;
        // Before any event value_changed reads the zeroed value of the kind.
        ASSERT_EQ(qeGFgetInterpolatorField(&record->node, qeGEfieldValue_changed, &type, &value), 0);
        EXPECT_EQ(type, k.outType);
        // Compares all the bytes of the output type. For MFVec3f that means an empty list, with
        // count 0 and a null array.
        const std::vector<char> zero(static_cast<size_t>(getVRMLFieldSize(k.outType)), 0);
        EXPECT_EQ(std::memcmp(value, zero.data(), zero.size()), 0);
        // Status 0 comes with a null pointer here, so a caller has to test the pointer as well as
        // the status.
        ASSERT_EQ(qeGFgetInterpolatorField(&record->node, qeGEfieldKeyValue, &type, &value), 0);
        EXPECT_EQ(type, k.valuesType);
        EXPECT_EQ(value, nullptr);
        FakeMF<QeMFFloat> keys{0, 1};
        ASSERT_EQ(qeGFsetInterpolatorFieldOrEventInOut(&record->node, qeGEfieldKey, qeGEmfFloat,
                                                       &keys.mf),
                  0);
        ASSERT_EQ(qeGFgetInterpolatorField(&record->node, qeGEfieldKey, &type, &value), 0);
        EXPECT_EQ(type, qeGEmfFloat);
        EXPECT_EQ(static_cast<QeMFFloat *>(value)->values[1], 1);
        qeGFdeleteQeMwInterpolator(record);
    }
    EXPECT_EQ(getValuesType(qeGEvrmlTransform), 0);
    EXPECT_EQ(w.fe.lastLog(), "getValuesType : invalid type given.");
    EXPECT_EQ(getOutValueType(qeGEvrmlTransform), 0);
    EXPECT_EQ(w.fe.lastLog(), "getOutValueType : invalid type given.");
}

TEST_F(Interpolators, CoordinatesBlendOneRunPerKey) {
    // 3 keys, 7 values: runs of 2, the seventh never read.
    FakeMF<QeMFVec3f> points{{0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {3, 1, 1},
                             {4, 0, 0}, {5, 1, 1}, {99, 99, 99}};
    QeMwInterpolator *record = make(qeGEvrmlCoordinateInterpolator, {0, 0.5f, 1}, points);
    // Taken once and read after both sends, which relies on the last value staying at the same
    // address while its list is refilled.
    auto *out = static_cast<QeMFVec3f *>(record->pLastValue);
    // 0.25 lies halfway between the keys 0 and 0.5, so the runs {0, 1} and {2, 3} blend in x to (0
    // + 2) / 2 = 1 and (1 + 3) / 2 = 2.
    ASSERT_EQ(setFraction(record, 0.25f), 0);
    ASSERT_EQ(out->count, 2);
    EXPECT_FLOAT_EQ(out->values[0].x, 1);
    EXPECT_FLOAT_EQ(out->values[1].x, 2);
    EXPECT_FLOAT_EQ(out->values[1].y, 1);
    // Fraction 1 is the end of the last interval, so the third run comes out unblended. It starts
    // at value 2 * 2 = 4, and the seventh value, 99, stays out.
    ASSERT_EQ(setFraction(record, 1), 0);
    EXPECT_EQ(out->values[0].x, 4);
    EXPECT_EQ(out->values[1].x, 5);
    // More keys than values.
    FakeMF<QeMFVec3f> two{{0, 0, 0}, {1, 1, 1}};
    // Two values over three keys make a run length of 2 / 3 = 0, which is refused instead of
    // sending an empty array.
    QeMwInterpolator *few = make(qeGEvrmlNormalInterpolator, {0, 0.5f, 1}, two);
    EXPECT_EQ(setFraction(few, 0.2f), -1);
    EXPECT_EQ(w.fe.lastLog(), "newNormalIntpOutValueEvent : keys contains more entries than values.");
}

TEST_F(Interpolators, OrientationsTakeTheShorterWay) {
    struct Case {
        float endAngle;
        float axisY;
    };
    // A quarter turn halves forwards; three quarters is a quarter the other way.
    const Case cases[] = {{kPi / 2, 1}, {3 * kPi / 2, -1}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.endAngle);
        // Both rows start unturned about +y. A turn of 3π/2 about +y ends where π/2 about -y does,
        // so its half is π/4 about -y. The angle is expected positive, with the direction carried
        // by the axis.
        FakeMF<QeMFRotation> turns{{0, 1, 0, 0}, {0, 1, 0, k.endAngle}};
        QeMwInterpolator *record = make(qeGEvrmlOrientationInterpolator, {0, 1}, turns);
        ASSERT_EQ(setFraction(record, 0.5f), 0);
        const auto *r = static_cast<const QeSFRotation *>(record->pLastValue);
        EXPECT_NEAR(r->x, 0, 1e-6);
        EXPECT_NEAR(r->y, k.axisY, 1e-6);
        EXPECT_NEAR(r->z, 0, 1e-6);
        EXPECT_NEAR(r->angle, kPi / 4, 1e-5);
    }
}

TEST_F(Interpolators, JoiningAWorldEntersTheDefName) {
    QeMwInterpolator *a = qeGFnewQeMwInterpolator(qeGEvrmlScalarInterpolator);
    QeMwInterpolator *b = qeGFnewQeMwInterpolator(qeGEvrmlScalarInterpolator);
    // comment[1] holds the DEF name; both records get the same one to provoke the clash.
    a->node.comment[1] = qeStrdup("FADE");
    b->node.comment[1] = qeStrdup("FADE");
    EXPECT_EQ(qeGFaddInterpolatorToWorld(&w.world, a), 0);
    EXPECT_EQ(qeGFaddInterpolatorToWorld(&w.world, b), 0); // the first keeps the name
    EXPECT_EQ(qeGFlookupNodeName("FADE"), &a->node);
    // The clash costs the second record just its name: it still gets its world and its place in
    // the list.
    EXPECT_EQ(b->node.world, &w.world);
    int n = 0;
    // qeNextSlist starts at the head when given null and returns null after the last cell, which
    // ends the count.
    for (slist *c = nullptr; (c = qeNextSlist(w.world.interpolatorNodes, c));)
        ++n;
    EXPECT_EQ(n, 2);
}

TEST_F(Interpolators, ANameThatCannotBeEnteredLeavesTheRecordOutOfTheWorld) {
    QeMwInterpolator *record = qeGFnewQeMwInterpolator(qeGEvrmlScalarInterpolator);
    record->node.comment[1] = qeStrdup("FADE");
    qeFailAllocationAfter(2); // the list's cell, then the name's entry
    EXPECT_EQ(qeGFaddInterpolatorToWorld(&w.world, record), -1);
    // Passing 0 turns the forced failure off, so that later allocations succeed again.
    qeFailAllocationAfter(0);
    EXPECT_EQ(w.fe.lastLog(), "qeGFaddInterpolatorToWorld : fail to add an interpolator.");
    // The list cell had already been made when the name failed, so an empty list shows that the
    // step was undone.
    EXPECT_EQ(w.world.interpolatorNodes, nullptr);
    EXPECT_EQ(record->node.world, nullptr);
    qeGFdeleteQeMwInterpolator(record); // the caller's, freed once
}

TEST_F(Interpolators, OutOfMemoryLeavesNothing) {
    // The number says which allocation fails. The first is the record itself and the second its
    // last value, hence the two different messages below.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFnewQeMwInterpolator(qeGEvrmlColorInterpolator), nullptr);
    EXPECT_EQ(w.fe.lastLog(), "qeGFnewQeMwInterpolator : can not allocate memory.");
    qeFailAllocationAfter(2);
    EXPECT_EQ(qeGFnewQeMwInterpolator(qeGEvrmlColorInterpolator), nullptr);
    EXPECT_EQ(w.fe.lastLog(), "qeGFinitQeMwInterpolator : fail to initialize pLastValue.");
    qeFailAllocationAfter(0);
}

// The road by which a world animates a colour: fraction, interpolator,
// route, Material, the Box's leaves, the renderer.
TEST_F(Interpolators, AColourReachesTheRendererThroughAMaterial) {
    // Gives the route its two field names with their types, which are both SFColor.
    FakeRouteResolver resolver{{{"value_changed", qeGEsfColor}, {"set_diffuseColor", qeGEsfColor}}};
    QeMwMaterial *material = qeGFnewQeMwMaterial();
    qeGFaddMaterialToWorld(&w.world, material);
    QeObj *box = w.shape(qeGEvrmlBox);
    // The leaf stands for a face of the box. Its material block is where the Material's colour has
    // to arrive.
    QeShapeLeaf *leaf = FakeAttrWorld::addLeaf(box, QE_LEAF_FACE);
    qeGFattachMaterialToShape(box, material);
    FakeMF<QeMFColor> colours{{1, 0, 0}, {0, 0, 1}};
    QeMwInterpolator *fade = make(qeGEvrmlColorInterpolator, {0, 1}, colours);
    ASSERT_EQ(qeGFaddRoute(&fade->node, "value_changed", &material->base.node, "set_diffuseColor"),
              0);

    // Half of red (1, 0, 0) and half of blue (0, 0, 1) give (0.5, 0, 0.5). The one call runs the
    // whole chain, so the results can be checked as soon as it returns.
    ASSERT_EQ(setFraction(fade, 0.5f), 0);
    const QeSFColor &diffuse = material->diffuseColor;
    EXPECT_FLOAT_EQ(diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(diffuse.g, 0);
    EXPECT_FLOAT_EQ(diffuse.b, 0.5f);
    const QeSFColor &entry = leaf->material->diffuse_color.values[0];
    EXPECT_FLOAT_EQ(entry.r, 0.5f);
    EXPECT_FLOAT_EQ(entry.b, 0.5f);
    // The box has one leaf, so the renderer is told once, and about that leaf.
    EXPECT_EQ(w.seam.materialLeaves, (std::vector<const QeLeaf *>{leaf}));
    EXPECT_EQ(w.seam.count("renderSetMaterial", box), 1);
}

} // namespace
