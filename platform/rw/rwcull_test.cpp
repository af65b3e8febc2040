// rwcull_test.cpp: what a frame draws of a scene that holds clumps in and out
// of its view: the same picture as without those out of view, at a cost that
// does not grow with them; and clumps that every kind of change brings into
// view (a move, new vertices, a child, a billboard's turn) shown at once.
#include "rwrender_fake.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RwCullTest : public ::testing::Test {
  public:
    void SetUp() override { ASSERT_TRUE(rwFakeStageOpen(stage)); }
    void TearDown() override { RwClose(); }

    RwFakeColor centre() { return rwFakePixel(stage, 32, 32); }
    bool drawnInTheMiddle() { return centre().r > 200 && centre().b < 50; }
    std::vector<uint32_t> picture() {
        const uint32_t *p = RwGetRasterPixels(stage.image);
        return std::vector<uint32_t>(p, p + 64 * 64);
    }
    // The clumps and boxes one frame visits.
    long visitsOfAFrame() {
        const long before = RwGetFrameVisits();
        EXPECT_TRUE(rwFakeFrame(stage));
        return RwGetFrameVisits() - before;
    }
    void move(RwClump *clump, float x, float y, float z) {
        RwMatrix *m = RwPushScratchMatrix();
        RwTranslateMatrix(m, x, y, z, RW_COMBINE_REPLACE);
        RwTransformClump(clump, m, RW_COMBINE_AFTER);
        RwPopScratchMatrix();
    }

    RwFakeStage stage;
    RwClump *child = nullptr; // the child clump a case made
};

// The camera at (0, 0, 10) looks along -z; a quad of the crowd stands
// behind it or far beside its view, in rows as a crowd stands.
void addCrowd(RwFakeStage &stage, int from, int to, std::vector<RwClump *> *crowd) {
    for (int i = from; i < to; ++i) {
        const float x = float(i % 150) * 0.8f - 60, z = float(i / 150) * 0.8f;
        crowd->push_back(i % 2 ? rwFakeQuad(stage, 0, 1, 0, 0.6f, 12 + z, x)
                               : rwFakeQuad(stage, 0, 1, 0, 0.6f, -z, 20 + std::abs(x)));
    }
}

} // namespace

// 1,000 and then 10,000 quads out of view, standing and moving: the picture
// is the one without them, and a frame visits as many clumps and boxes with
// them as without them.
TEST_F(RwCullTest, AFrameCostsWhatItsViewShowsWhateverLiesOutOfIt) {
    rwFakeQuad(stage, 1, 0, 0);
    const long alone = visitsOfAFrame();
    const std::vector<uint32_t> seen = picture();
    std::vector<RwClump *> crowd;
    int there = 0;
    for (const int n : {1000, 10000}) {
        addCrowd(stage, there, n, &crowd);
        there = n;
        ASSERT_TRUE(rwFakeFrame(stage)); // their boxes are taken
        EXPECT_LE(visitsOfAFrame(), alone + 64) << n << " out of view";
        EXPECT_EQ(picture(), seen) << n << " out of view";
        for (size_t i = 0; i < crowd.size(); i += 2)
            move(crowd[i], 0.3f, 0, 0); // half of them step aside, staying out of view
        EXPECT_LE(visitsOfAFrame(), alone + 64) << n << " moving out of view";
        EXPECT_EQ(picture(), seen) << n << " moving out of view";
    }
    EXPECT_TRUE(drawnInTheMiddle());
    // The whole crowd comes into view: all of it is drawn.
    for (RwClump *clump : crowd) {
        RwV3d corner;
        RwGetClumpVertex(clump, 1, &corner);
        RwTransformClump(clump, RwIdentityMatrix(RwScratchMatrix()), RW_COMBINE_REPLACE);
        move(clump, -corner.x - 0.3f, -corner.y - 0.3f, -corner.z);
    }
    EXPECT_GE(visitsOfAFrame(), long(crowd.size()));
}

// A quad out of view, then a change that brings it into view: the next frame
// shows it; the change undone, the frame after does not.
TEST_F(RwCullTest, AClumpEveryKindOfChangeBringsIntoViewIsShownAtOnce) {
    struct Case {
        const char *what;
        RwClump *(*make)(RwCullTest &t);           // a clump out of view
        void (*change)(RwCullTest &t, RwClump *c); // into view
        void (*undo)(RwCullTest &t, RwClump *c);   // out again
    };
    const Case cases[] = {
        {"moved", [](RwCullTest &t) { return rwFakeQuad(t.stage, 1, 0, 0, 1, 0, 5); },
         [](RwCullTest &t, RwClump *c) { t.move(c, -5, 0, 0); },
         [](RwCullTest &t, RwClump *c) { t.move(c, 0, 0, 15); }},
        {"vertices moved", [](RwCullTest &t) { return rwFakeQuad(t.stage, 1, 0, 0, 1, 0, 5); },
         [](RwCullTest &, RwClump *c) {
             for (int v = 1; v <= 4; ++v) {
                 RwV3d p;
                 RwGetClumpVertex(c, v, &p);
                 RwSetClumpVertex(c, v, p.x - 5, p.y, p.z);
             }
         },
         [](RwCullTest &, RwClump *c) {
             for (int v = 1; v <= 4; ++v) {
                 RwV3d p;
                 RwGetClumpVertex(c, v, &p);
                 RwSetClumpVertex(c, v, p.x, p.y + 5, p.z);
             }
         }},
        {"its child moved",
         [](RwCullTest &t) {
             RwClump *top = rwFakeQuad(t.stage, 0, 1, 0, 0.2f, 0, -9);
             t.child = rwFakeQuad(t.stage, 1, 0, 0, 1, 0, 5);
             RwRemoveClumpFromScene(t.child);
             RwAddChildToClump(top, t.child);
             return top;
         },
         [](RwCullTest &t, RwClump *) { t.move(t.child, -5, 0, 0); },
         [](RwCullTest &t, RwClump *) { t.move(t.child, 7, 0, 0); }},
        {"a child given", [](RwCullTest &t) { return rwFakeQuad(t.stage, 0, 1, 0, 0.2f, 0, -9); },
         [](RwCullTest &t, RwClump *c) {
             t.child = rwFakeQuad(t.stage, 1, 0, 0);
             RwRemoveClumpFromScene(t.child);
             RwAddChildToClump(c, t.child);
         },
         [](RwCullTest &t, RwClump *) { RwDestroyClump(t.child); }},
        // Turned a quarter about y, a quad a little before its clump's middle
        // stands far beside the view; as a billboard it turns to face the
        // camera and stands right before it.
        {"made a billboard",
         [](RwCullTest &t) {
             RwClump *c = rwFakeQuad(t.stage, 1, 0, 0, 1, 5);
             RwMatrix *m = RwPushScratchMatrix();
             RwRotateMatrix(m, 0, 1, 0, 90, RW_COMBINE_REPLACE);
             RwTransformClump(c, m, RW_COMBINE_REPLACE);
             RwPopScratchMatrix();
             return c;
         },
         [](RwCullTest &, RwClump *c) { RwSetClumpHints(c, RW_HINT_BILLBOARD); },
         [](RwCullTest &, RwClump *c) { RwSetClumpHints(c, 0); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        RwClump *clump = k.make(*this);
        ASSERT_TRUE(rwFakeFrame(stage));
        EXPECT_FALSE(drawnInTheMiddle()) << "out of view";
        k.change(*this, clump);
        ASSERT_TRUE(rwFakeFrame(stage));
        EXPECT_TRUE(drawnInTheMiddle()) << "brought into view";
        k.undo(*this, clump);
        ASSERT_TRUE(rwFakeFrame(stage));
        EXPECT_FALSE(drawnInTheMiddle()) << "taken out of view";
        RwDestroyClump(clump);
    }
}

// A clump that draws for itself is drawn whatever its vertices say, and a
// clump whose box is not finite too; one taken out or destroyed while its
// box waits to be taken anew is simply gone.
TEST_F(RwCullTest, ClumpsNoBoxBoundsAreDrawnAndThoseGoneAreForgotten) {
    RwClump *lines = rwFakeQuad(stage, 0, 1, 0, 0.1f, 0, 50); // far beside the view
    RwSetClumpRenderCallback(lines, [](RwClump *) {
        RwImmState *state = RwCreateImmState(RW_IMM_LINES);
        RwImmLineRecord record{0, 1, state, {RwRealToFixed(1), RwRealToFixed(1), RwRealToFixed(1)}};
        RwV3d a{-1, 0, 0}, b{1, 0, 0};
        RwImmLine(&record, &a, &b);
        RwDestroyImmState(state);
    });
    long drawn = RwGetImmLinesDrawn();
    ASSERT_TRUE(rwFakeFrame(stage));
    EXPECT_EQ(RwGetImmLinesDrawn(), drawn + 1) << "the callback ran";
    RwClump *huge = rwFakeQuad(stage, 1, 0, 0, 1, 0, 7);
    RwSetClumpVertex(huge, 1, -3e38f, -3e38f, 0);
    RwSetClumpVertex(huge, 2, 3e38f, -3e38f, 0);
    RwSetClumpVertex(huge, 3, 3e38f, 3e38f, 0);
    RwSetClumpVertex(huge, 4, -3e38f, 3e38f, 0);
    RwMatrix *m = RwPushScratchMatrix();
    RwScaleMatrix(m, 10, 10, 1, RW_COMBINE_REPLACE); // its box overflows
    RwTransformClump(huge, m, RW_COMBINE_REPLACE);
    RwPopScratchMatrix();
    const long before = RwGetFrameVisits();
    ASSERT_TRUE(rwFakeFrame(stage));
    EXPECT_GE(RwGetFrameVisits() - before, 2) << "both drawn";
    // Gone while waiting: a moved clump taken out, another destroyed.
    RwClump *out = rwFakeQuad(stage, 1, 0, 0);
    RwClump *destroyed = rwFakeQuad(stage, 1, 0, 0);
    ASSERT_TRUE(rwFakeFrame(stage));
    move(out, 0.1f, 0, 0);
    move(destroyed, 0.1f, 0, 0);
    RwRemoveClumpFromScene(out);
    RwDestroyClump(destroyed);
    RwDestroyClump(huge);
    ASSERT_TRUE(rwFakeFrame(stage));
    EXPECT_FALSE(drawnInTheMiddle());
    // Back in the scene, it shows again; a scene whose fog is reset keeps it.
    RwAddClumpToScene(stage.scene, out);
    RwSetSceneFog(stage.scene, RW_FOG_RESET);
    ASSERT_TRUE(rwFakeFrame(stage));
    EXPECT_TRUE(drawnInTheMiddle());
}
