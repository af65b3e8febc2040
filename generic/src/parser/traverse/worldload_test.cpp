// Tests of loading a world object by object: what becomes a top object and is
// built, stopping, failing parses and builds, the person file, the Switch and
// visibility queries, the renderer calls and replacing an object's contents.
#include "pfparse_fake.h"
#include "worldload.h"

#include "objattr.h"
#include "objext.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"
#include "worldclear.h"
#include "worldnodes.h"
#include "worldseam.h"

#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

// A renderer that records what it is asked to build and hide, can fail a
// build, and can ask the load to stop once it has built some objects.
struct RecordingRenderer {
    static inline RecordingRenderer *active = nullptr;
    ParseWorld *w;               // whose instance is asked to stop
    std::vector<QeObj *> built;  // objects built, in order
    std::vector<QeObj *> hidden; // objects whose shapes were hidden
    std::vector<QeObj *> shown;  // objects shown by setObjState
    size_t stopAfter = 0;        // builds before the stop request; 0 never
    size_t failAt = 0;           // the build (from 1) that fails; 0 none
    int total = 0;               // the load's count of top objects, as building
    int locks = 0;               // render locks held now
    int maxLocks = 0;            // most held at once
    QeObjSeam savedObj = qeObjSeam();
    QeWorldSeam savedWorld = qeWorldSeam();

    explicit RecordingRenderer(ParseWorld *world) : w(world) {
        active = this;
        QeObjSeam obj = savedObj;
        obj.renderConstructPartInViewer = construct;
        qeSetObjSeam(&obj);
        QeWorldSeam ws{};
        ws.lockRender = [] { active->maxLocks = std::max(active->maxLocks, ++active->locks); };
        ws.unlockRender = [] { --active->locks; };
        ws.setObjShapeState = [](QeObj *o, int on) {
            if (!on) active->hidden.push_back(o);
        };
        ws.setObjState = [](QeObj *o, int on) {
            if (on) active->shown.push_back(o);
        };
        qeSetWorldSeam(&ws);
    }
    ~RecordingRenderer() {
        // The load gave the bare test world its default settings.
        qeClearWorldBackground(&w->world);
        qeClearWorldNavigationInfo(&w->world);
        qeSetObjSeam(&savedObj);
        qeSetWorldSeam(&savedWorld);
        active = nullptr;
    }
    static int construct(QeObj *obj) {
        RecordingRenderer *r = active;
        EXPECT_EQ(r->locks, 1); // each top object under a lock of its own
        if (r->failAt && r->built.size() + 1 == r->failAt) return -1;
        r->built.push_back(obj);
        r->total = r->w->instance.loadTotal;
        if (r->stopAfter && r->built.size() == r->stopAfter) r->w->instance.stopLoading = 1;
        return 0;
    }
};

int load(ParseWorld &w, const std::string &text) {
    w.write("w.wrl", text);
    return qeConstructWorldIncremental(w.entry("w.wrl"), &w.world);
}

void expectLoadWordsZero(const QeInstance &inst) {
    EXPECT_EQ(inst.loadTotal, 0);
    EXPECT_EQ(inst.loadProgress, 0);
    EXPECT_EQ(inst.loadPhase, 0);
    EXPECT_EQ(inst.loadPendingTextures, 0);
}

TEST(WorldLoad, RootSeparatorChildrenBecomeTopObjectsEachBuiltOnce) {
    ParseWorld w;
    RecordingRenderer r(&w);
    ASSERT_EQ(load(w, k10 + "Separator { Cube {} Cube {} Cube {} }\n"), 0);
    EXPECT_EQ(w.tops().size(), 3u);
    EXPECT_EQ(r.built, w.tops());
    EXPECT_EQ(r.locks, 0);
    EXPECT_TRUE(w.stacksEmpty());
    expectLoadWordsZero(w.instance);
}

// A first Separator that other top-level nodes follow is no root Separator:
// it becomes one top object holding its children, as the nodes after it
// become theirs, and the progress counts them. Its children were made top
// objects, so that its state stayed in force for the nodes after it.
TEST(WorldLoad, AFirstSeparatorThatOtherNodesFollowIsATopObjectOfItsOwn) {
    ParseWorld w;
    RecordingRenderer r(&w);
    ASSERT_EQ(load(w, k10 + "Separator { Translation { translation 3 0 0 } Cube {} Cube {} }\n"
                            "Separator { Cube {} }\nCube {}\n"),
              0);
    const std::vector<QeObj *> tops = w.tops();
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_EQ(tops[0]->node.vrmlType, qeGEvrmlSeparator);
    int children = 0;
    for (QeObjCell *c = tops[0]->child.head; c; c = c->next)
        ++children;
    EXPECT_EQ(children, 2);
    EXPECT_EQ(tops[1]->node.vrmlType, qeGEvrmlSeparator);
    EXPECT_EQ(tops[2]->node.vrmlType, qeGEvrmlCube);
    EXPECT_EQ(tops[2]->worldRT.t.x, 0) << "the first Separator's Translation ends with it";
    EXPECT_EQ(r.built, tops);
    EXPECT_EQ(r.total, 3);
    EXPECT_TRUE(w.stacksEmpty());
}

TEST(WorldLoad, EveryTopLevelNodeOfAVrml2FileIsBuiltInOrder) {
    ParseWorld w;
    RecordingRenderer r(&w);
    ASSERT_EQ(load(w, k20 + "Transform { children [ Transform {} ] } Transform {}\n"
                            "ROUTE A.x TO B.y\n Transform {}\n"),
              0);
    EXPECT_EQ(w.tops().size(), 3u);
    EXPECT_EQ(r.built, w.tops());
    EXPECT_TRUE(w.stacksEmpty());
}

TEST(WorldLoad, AStopAfterKTopObjectsLeavesKBuiltAndSucceeds) {
    for (size_t k : {1u, 2u, 3u}) {
        ParseWorld w;
        RecordingRenderer r(&w);
        r.stopAfter = k;
        EXPECT_EQ(load(w, k20 + "Transform {} Transform {} Transform {} Transform {}\n"), 0);
        EXPECT_EQ(w.tops().size(), k) << k;
        EXPECT_EQ(r.built.size(), k) << k;
        EXPECT_TRUE(w.stacksEmpty()) << k;
        expectLoadWordsZero(w.instance);
    }
}

TEST(WorldLoad, AStopBeforeTheParseBuildsNothing) {
    ParseWorld w;
    RecordingRenderer r(&w);
    w.instance.stopLoading = 1;
    EXPECT_EQ(load(w, k20 + "Transform {}\n"), 0);
    EXPECT_TRUE(w.tops().empty());
    EXPECT_TRUE(r.built.empty());
    EXPECT_TRUE(w.stacksEmpty());
}

TEST(WorldLoad, UnreadableWorldsFailWithoutBuildingAnything) {
    const struct {
        const char *name; // what the case shows
        std::string text; // the file, or "" for none
    } cases[] = {
        {"broken syntax", k20 + "Transform { translation 1 2 }\n }}}"},
        {"not VRML", "hello world\n"},
        {"missing file", ""},
    };
    for (const auto &c : cases) {
        ParseWorld w;
        RecordingRenderer r(&w);
        int status = c.text.empty() ? qeConstructWorldIncremental(w.entry("none.wrl"), &w.world)
                                    : load(w, c.text);
        EXPECT_NE(status, 0) << c.name;
        EXPECT_TRUE(r.built.empty()) << c.name;
        EXPECT_TRUE(w.stacksEmpty()) << c.name;
        expectLoadWordsZero(w.instance);
    }
}

// A file that holds no node (a header alone, or comments) is an empty world:
// its load succeeds and has built all there was to build.
TEST(WorldLoad, AFileOfNoNodeIsAnEmptyWorld) {
    for (const std::string &text : {k20, k20 + "# nothing here\n\n  # nor here\n", k10}) {
        SCOPED_TRACE(text);
        ParseWorld w;
        RecordingRenderer r(&w);
        EXPECT_EQ(load(w, text), 0);
        EXPECT_TRUE(r.built.empty());
        EXPECT_TRUE(w.stacksEmpty());
        EXPECT_EQ(qeWorldBuiltNothing(&w.world), 0);
        expectLoadWordsZero(w.instance);
    }
}

TEST(WorldLoad, AKinematicBodyFileYieldsItsBodyObjectBuilt) {
    ParseWorld w;
    RecordingRenderer r(&w);
    w.kinStatus = 0;
    EXPECT_EQ(load(w, k10 + "Separator { DEF Zodevozuzu Info { string \"body.kin\" } Cube {} }"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    EXPECT_EQ(w.tops()[0]->node.vrmlType, 0); // the body's, not a Cube
    EXPECT_EQ(r.built, w.tops());
    EXPECT_TRUE(w.stacksEmpty());
}

TEST(WorldLoad, AFailedBuildEndsTheLoadWithItsStatus) {
    ParseWorld w;
    RecordingRenderer r(&w);
    r.failAt = 2;
    EXPECT_EQ(load(w, k20 + "Transform {} Transform {} Transform {}\n"), -1);
    EXPECT_EQ(r.built.size(), 1u);
    EXPECT_TRUE(
        w.logged("new_constructWorldIncremental: qeRenderConstructPartInViewer( ) failed."));
    EXPECT_EQ(r.locks, 0);
    EXPECT_TRUE(w.stacksEmpty());
}

// ---- the person ----

// The installation folder moved into the test's folder for one test.
struct HomeIn {
    std::string saved; // QE_HOME before
    bool had;          // whether it was set
    explicit HomeIn(const std::string &folder) {
        const char *old = std::getenv("QE_HOME");
        had = old != nullptr;
        saved = old ? old : "";
        setenv("QE_HOME", folder.c_str(), 1);
        std::filesystem::create_directories(folder + "/lib/runtime");
    }
    ~HomeIn() {
        if (had)
            setenv("QE_HOME", saved.c_str(), 1);
        else
            unsetenv("QE_HOME");
    }
};

std::string personPath(ParseWorld &w) {
    return w.dir.file("home") + "/lib/runtime/person.wrl";
}

bool boxed(const ParseWorld &w, const std::string &text) {
    for (const auto &b : w.fe.boxes)
        if (b.text == text) return true;
    return false;
}

TEST(PersonFile, AMissingFileIsReportedWithItsPath) {
    ParseWorld w;
    RecordingRenderer r(&w);
    HomeIn home(w.dir.file("home"));
    EXPECT_EQ(qeAddPersonToWorld(&w.world), -1);
    EXPECT_TRUE(boxed(w, "qeAddPersonToWorld: can not read file " + personPath(w)));
    EXPECT_EQ(w.world.personRoot, nullptr);
}

TEST(PersonFile, AFileWithoutCameraFailsButItsObjectsStayHidden) {
    ParseWorld w;
    RecordingRenderer r(&w);
    HomeIn home(w.dir.file("home"));
    w.write("home/lib/runtime/person.wrl", k20 + "Transform { children [ Transform {} ] }\n");
    EXPECT_EQ(qeAddPersonToWorld(&w.world), -1);
    EXPECT_TRUE(boxed(w, "qeAddPersonToWorld: person file " + personPath(w) + " has no camera"));
    ASSERT_NE(w.world.personRoot, nullptr);
    EXPECT_EQ(r.built, std::vector<QeObj *>{w.world.personRoot});
    EXPECT_EQ(r.hidden, std::vector<QeObj *>{w.world.personRoot});
}

TEST(PersonFile, AFileWithACameraBecomesThePerson) {
    ParseWorld w;
    RecordingRenderer r(&w);
    HomeIn home(w.dir.file("home"));
    w.write("home/lib/runtime/person.wrl", k10 + "Separator { PerspectiveCamera {} }\n");
    EXPECT_EQ(qeAddPersonToWorld(&w.world), 0);
    ASSERT_NE(w.world.personRoot, nullptr);
    EXPECT_EQ(r.hidden, std::vector<QeObj *>{w.world.personRoot});
}

// ---- queries ----

TEST(ViewerQueries, SwitchChoiceShowsOneChildAndIsKept) {
    ParseWorld w;
    RecordingRenderer r(&w);
    QeObj *sw = nullptr;
    ASSERT_EQ(qeNewQeObj(&w.world, &sw, 0), 0);
    sw->node.vrmlType = qeGEvrmlSwitch;
    QeObj *kids[3] = {};
    for (QeObj *&k : kids) {
        ASSERT_EQ(qeNewQeObj(&w.world, &k, 0), 0);
        ASSERT_EQ(qeAddChild(sw, k), 0);
    }
    // A hidden Switch keeps the choice for when it is shown, and shows nothing now.
    sw->obj_flags &= ~QE_OBJ_VISIBLE;
    EXPECT_EQ(qeSetSwitchObjNo(sw, 2), 0);
    EXPECT_EQ(qeGetSwitchObjNo(sw), 2);
    EXPECT_TRUE(r.shown.empty());
    sw->obj_flags |= QE_OBJ_VISIBLE;
    EXPECT_EQ(qeSetSwitchObjNo(sw, 1), 0);
    EXPECT_EQ(r.shown, std::vector<QeObj *>{kids[1]});
    // A choice is made without giving up the old word first: out of memory a
    // Switch keeps what it had.
    QeObj *fresh = nullptr;
    ASSERT_EQ(qeNewQeObj(&w.world, &fresh, 0), 0);
    fresh->node.vrmlType = qeGEvrmlSwitch;
    QeObj *only = nullptr;
    ASSERT_EQ(qeNewQeObj(&w.world, &only, 0), 0);
    ASSERT_EQ(qeAddChild(fresh, only), 0);
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeSetSwitchObjNo(fresh, 0), -5);
    EXPECT_EQ(qeGetObjExtension(fresh, QE_EXT_WHICH_CHILD), nullptr);
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeSetSwitchObjNo(sw, 0), 0); // the word is there: nothing to allocate
    qeFailAllocationAfter(0);
    EXPECT_EQ(qeGetSwitchObjNo(sw), 0);
    qeDeleteQeObj(fresh);
    EXPECT_EQ(qeSetSwitchObjNo(sw, 1), 0);
    EXPECT_EQ(qeGetSwitchObjNo(sw), 1);
    EXPECT_EQ(qeGetSwitchObjNum(sw), 3);
    EXPECT_EQ(qeGetSwitchObjByNo(sw, 2), kids[2]);
    EXPECT_EQ(qeGetSwitchObjByNo(sw, 3), nullptr);
    r.shown.clear();
    EXPECT_EQ(qeSetSwitchObjNo(sw, 1), 0); // the same choice changes nothing
    EXPECT_TRUE(r.shown.empty());
    EXPECT_EQ(qeSetSwitchObjNo(sw, -1), 0); // none shown
    EXPECT_TRUE(r.shown.empty());
    EXPECT_EQ(qeGetSwitchObjNo(sw), -1);
    qeDeleteQeObj(sw);
}

TEST(ViewerQueries, VisibilityAnswersForTheFirstShapeBelow) {
    ParseWorld w;
    QeObj *group = nullptr, *shape = nullptr;
    ASSERT_EQ(qeNewQeObj(&w.world, &group, 0), 0);
    ASSERT_EQ(qeNewQeObj(&w.world, &shape, 0), 0);
    ASSERT_EQ(qeAddChild(group, shape), 0);
    EXPECT_EQ(qeIsVisible(group), 0);
    EXPECT_TRUE(w.logged("qeIsVisible: not a leaf object"));
    qeAddLeaf(shape, 0, qeNewShape(QE_LEAF_SPHERE));
    shape->obj_flags |= QE_OBJ_VISIBLE | QE_OBJ_SOLID;
    EXPECT_EQ(qeIsVisible(group), 1);
    EXPECT_EQ(qeIsSolid(group), 1);
    qeDeleteQeObj(group);
}

// An object's visible and solid attributes are those of the shape it shows.
TEST(ViewerQueries, TheAttributesOfAGroupAreItsShapes) {
    ParseWorld w;
    qeRegisterObjectQueries();
    QeObj *group = nullptr, *shape = nullptr;
    ASSERT_EQ(qeNewQeObj(&w.world, &group, 0), 0);
    ASSERT_EQ(qeNewQeObj(&w.world, &shape, 0), 0);
    ASSERT_EQ(qeAddChild(group, shape), 0);
    qeAddLeaf(shape, 0, qeNewShape(QE_LEAF_SPHERE));
    shape->obj_flags &= ~(QE_OBJ_VISIBLE | QE_OBJ_SOLID);
    for (int code : {QE_ATTR_VISIBLE, QE_ATTR_SOLID}) {
        void *value = nullptr;
        ASSERT_EQ(qeGetObjAttrbute(group, code, &value), 0);
        EXPECT_EQ(*static_cast<int32_t *>(value), 0) << code;
    }
    qeSetAttrSeam(nullptr);
    qeDeleteQeObj(group);
}

// The renderer calls of the world runtime: each made once, under one render
// lock held for it alone, with the renderer's answer passed back.
struct LockedCalls {
    static inline int locks = 0;    // render locks held now
    static inline int calls = 0;    // renderer calls made
    static inline int unlocked = 0; // of those, made without exactly one lock
    static int seen(int answer) {
        ++calls;
        if (locks != 1) ++unlocked;
        return answer;
    }
};

TEST(ViewerCalls, EachRendererCallIsMadeUnderTheRenderLockWithItsAnswer) {
    const QeWorldSeam saved = qeWorldSeam();
    QeWorldSeam ws{};
    ws.lockRender = [] { ++LockedCalls::locks; };
    ws.unlockRender = [] { --LockedCalls::locks; };
    ws.videoNextFrame = [](QeObj *) { return LockedCalls::seen(11); };
    ws.videoSetFrame = [](QeObj *, int frame) { return LockedCalls::seen(frame); };
    ws.setObjTexture = [](QeObj *) { return LockedCalls::seen(13); };
    ws.setLeafTexture = [](QeLeaf *) { return LockedCalls::seen(14); };
    ws.setBoundingBox = [](QeObj *) { return LockedCalls::seen(15); };
    ws.deleteBoundingBox = [](QeObj *) { return LockedCalls::seen(16); };
    ws.setLeafDrawMode = [](QeLeaf *, int) { LockedCalls::seen(0); };
    ws.setObjDrawMode = [](QeObj *, int) { LockedCalls::seen(0); };
    ws.worldCountRatio = [](QeWorld *) { return float(LockedCalls::seen(19)); };
    ws.closeViewer = [] { return LockedCalls::seen(20); };
    qeSetWorldSeam(&ws);
    ParseWorld w;
    QeObj *obj = nullptr;
    ASSERT_EQ(qeNewQeObj(&w.world, &obj, 0), 0);
    QeLeaf *leaf = qeNewShape(QE_LEAF_SPHERE);
    qeAddLeaf(obj, 0, leaf);
    const struct {
        const char *name;
        std::function<int()> call;
        int answer;
    } cases[] = {
        {"qeVideoNextFrame", [&] { return qeVideoNextFrame(obj); }, 11},
        {"qeVideoSetFrame", [&] { return qeVideoSetFrame(obj, 12); }, 12},
        {"qeSetObjTexture", [&] { return qeSetObjTexture(obj); }, 13},
        {"qeSetTexture", [&] { return qeSetTexture(leaf); }, 13},
        {"qeSetLeafTexture", [&] { return qeSetLeafTexture(leaf); }, 14},
        {"qeSetBoundingBoxInViewer", [&] { return qeSetBoundingBoxInViewer(obj); }, 15},
        {"qeDeleteBoundingBoxInViewer", [&] { return qeDeleteBoundingBoxInViewer(obj); }, 16},
        {"qeSetLeafDrawMode", [&] { return qeSetLeafDrawMode(leaf, 1), 17; }, 17},
        {"qeSetObjDrawMode", [&] { return qeSetObjDrawMode(obj, 0), 18; }, 18},
        {"qeGetWorldCountRatio", [&] { return int(qeGetWorldCountRatio(&w.world)); }, 19},
        {"qeCloseViewer", [] { return qeCloseViewer(); }, 20},
    };
    for (const auto &c : cases) {
        LockedCalls::calls = LockedCalls::unlocked = 0;
        EXPECT_EQ(c.call(), c.answer) << c.name;
        EXPECT_EQ(LockedCalls::calls, 1) << c.name;
        EXPECT_EQ(LockedCalls::unlocked, 0) << c.name;
        EXPECT_EQ(LockedCalls::locks, 0) << c.name << " let go of the lock";
    }
    EXPECT_TRUE(w.logged("qeSetTexture : this function is obsolete. Use qeSetObjTexture."));
    qeDeleteQeObj(obj);
    qeSetWorldSeam(&saved);
}

} // namespace

namespace {

// The renderer steps of a replacement, in order.
std::vector<std::string> replaceSteps;

} // namespace

// Replacing an object's contents takes its renderer data down, reads the file
// as its children and builds it again; a file that cannot be read fails after
// the take-down and builds nothing.
TEST(ViewerCalls, ReplacingAnObjectsContentsReadsTheFileAsItsChildrenAndRebuilds) {
    const QeWorldSeam savedWorld = qeWorldSeam();
    const QeObjSeam savedObj = qeObjSeam();
    QeWorldSeam ws{};
    ws.lockRender = [] {};
    ws.unlockRender = [] {};
    ws.beginConstruction = [](QeWorld *) { return 0; };
    ws.endConstruction = [](QeWorld *) { return 0; };
    qeSetWorldSeam(&ws);
    QeObjSeam os = savedObj;
    os.renderDestructPartInViewer = [](QeObj *) {
        replaceSteps.push_back("down");
        return 0;
    };
    os.renderConstructPartInViewer = [](QeObj *) {
        replaceSteps.push_back("built");
        return 0;
    };
    qeSetObjSeam(&os);
    ParseWorld w;
    QeObj *obj = nullptr;
    ASSERT_EQ(qeNewQeObj(&w.world, &obj, 0), 0);
    w.write("part.wrl", k20 + "Shape { geometry Sphere {} }\nGroup {}\n");
    const struct {
        const char *file;               // the entry's file
        int status;                     // the answer
        std::vector<std::string> steps; // renderer steps
        int children;                   // the object's children after
    } cases[] = {{"part.wrl", 0, {"down", "built"}, 2}, {"missing.wrl", -1, {"down"}, 2}};
    for (const auto &c : cases) {
        replaceSteps.clear();
        EXPECT_EQ(qeReplaceObjContents(w.entry(c.file), obj), c.status) << c.file;
        EXPECT_EQ(replaceSteps, c.steps) << c.file;
        int children = 0;
        for (QeObjCell *cell = obj->child.head; cell; cell = cell->next)
            ++children;
        EXPECT_EQ(children, c.children) << c.file;
    }
    EXPECT_EQ(qeReplaceObjContents(nullptr, obj), -1);
    EXPECT_EQ(qeReplaceObjContents(w.entry("part.wrl"), nullptr), -1);
    qeDeleteQeObj(obj);
    qeSetObjSeam(&savedObj);
    qeSetWorldSeam(&savedWorld);
}

// The movie format comes from the renderer as it is, without the render lock
// (the renderer reads the file under its own).
TEST(ViewerCalls, TheMovieFormatIsTheRenderersAnswerTakenWithoutTheLock) {
    const QeWorldSeam saved = qeWorldSeam();
    QeWorldSeam ws{};
    ws.lockRender = [] { ++LockedCalls::locks; };
    ws.unlockRender = [] { --LockedCalls::locks; };
    ws.movieFormat = [](QeUrlHash *, int *width, int *height, int *frames, int *format,
                        QeUrlHash **) {
        *width = 64, *height = 32, *frames = 5, *format = 2;
        return LockedCalls::locks == 0 ? 0 : -1;
    };
    qeSetWorldSeam(&ws);
    int width = 0, height = 0, frames = 0, format = 0;
    EXPECT_EQ(qeGetMovieFormat(nullptr, &width, &height, &frames, &format, nullptr), 0);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(format, 2);
    qeSetWorldSeam(&saved);
}
