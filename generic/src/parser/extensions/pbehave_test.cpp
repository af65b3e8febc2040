// Tests of the VRML 1.0 behaviour extensions: timers, event handlers and
// object flags attached to the next object, the refusal of native functions
// named in a file, refused registrations that must not linger, and the
// field conversions of the records.
#include "pnode_fake.h"

#include "evhandler.h"
#include "objfind.h"
#include "objseam.h"
#include "pbehave.h"
#include "pfclass.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "timeout.h"
#include "urlhash.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each test wraps a VRML 1.0 body in a root Separator, reads it through World10 and then looks at
// what the read left behind: the world's timer list, the objects' handler lists and flags, and the
// front end's log. A SeamSpy installed before the read stands in for script calls and id requests,
// and puts the earlier seam back when the world goes. Its records are static, so building another
// World10 empties them. One test skips the file and hands field text straight to the setter.
const std::string k10 = "#VRML V1.0 ascii\n";

// Records the script functions the event dispatch runs and the id requests
// of new objects, passing the requests on to the id counters.
struct SeamSpy {
    static inline std::vector<std::string> runs; // script functions run, in order
    static inline std::vector<int> forces;       // force argument of each id request
    // Member initialisers run before the constructor body, so this copy holds the seam in force
    // before the spy replaces it.
    QeObjSeam saved = qeObjSeam();

    SeamSpy() {
        runs.clear();
        forces.clear();
        // Starting from the saved seam keeps its other hooks as they were; just the two assigned
        // below change.
        QeObjSeam s = saved;
        s.scriptCallHandler = [](QeWorld *, int, int, const char *function, QeObj *, QeObjEvent *,
                                 const char *, const char *, const char **) {
            // A std::string cannot be built from a null pointer, so a call without a function name
            // is recorded as an empty string.
            runs.emplace_back(function ? function : "");
            return 0;
        };
        // The caller gets the null id and status 0, so a request looks successful and its force
        // argument is kept for the test to compare.
        s.newQeId = [](QeId *id, int force) {
            forces.push_back(force);
            *id = qeGetNullQeId();
            return 0;
        };
        qeSetObjSeam(&s);
    }
    ~SeamSpy() { qeSetObjSeam(&saved); }
    // A copy would also restore the seam in its destructor, taking the hooks away while the first
    // spy still needs them.
    SeamSpy(const SeamSpy &) = delete;
    SeamSpy &operator=(const SeamSpy &) = delete;
};

// A world read from a VRML 1.0 body (inside a root Separator).
struct World10 {
    // Declared before the world, so it is built first and destroyed last: the hooks are in place
    // for the whole life of w, its destruction included.
    SeamSpy spy;
    ModuleWorld w;
    std::vector<QeObj *> tops;

    explicit World10(const std::string &body) {
        // A failed read is recorded but does not stop the constructor, which is why the tests
        // assert the size of tops before they index it.
        EXPECT_EQ(w.read(k10 + "Separator {\n" + body + "\n}\n"), 0) << body;
        // The tests count just the objects of the body here: two Cubes give a size of 2, without
        // the root Separator.
        tops = w.tops();
    }
    // Lines of the log that contain text.
    int count(const std::string &text) const {
        // Counts lines, not occurrences, so a line holding the text twice still adds one.
        return static_cast<int>(
            std::count_if(w.fe.log.begin(), w.fe.log.end(),
                          [&](const std::string &l) { return l.find(text) != std::string::npos; }));
    }
    // The world's timers of an object, in list order.
    std::vector<const QeTimeOutHandlerList *> timers(const QeObj *obj) const {
        std::vector<const QeTimeOutHandlerList *> out;
        // The list belongs to the world and mixes all owners. An entry is matched by the address
        // of the node head inside the object, not by the object's name.
        for (const QeTimeOutHandlerList *h = w.world.timeOutHandlers; h; h = h->next)
            if (h->object == &obj->node) out.push_back(h);
        return out;
    }
    // Counts timers whatever their owner, so one attached to an unexpected object still shows up
    // in the total.
    int timerCount() const {
        int n = 0;
        for (const QeTimeOutHandlerList *h = w.world.timeOutHandlers; h; h = h->next)
            ++n;
        return n;
    }
};

// Gathers pointers into the object's own list without copying the handlers, so they are usable
// only while the object lives.
std::vector<const QeEventHandler *> handlers(const QeObj *obj) {
    std::vector<const QeEventHandler *> out;
    for (const QeEventHandler *h = obj->qeEventHandlerList; h; h = h->next)
        out.push_back(h);
    return out;
}

QeObj *firstChild(const QeObj *obj) {
    return obj && obj->child.head ? obj->child.head->obj : nullptr;
}

// ---- timers ----

TEST(BehaviourTimers, SporadicTaskBecomesOneShotTimerOfTheNextObject) {
    World10 t("SporadicTask { millisecond 500 function \"tick\" scriptType TCL }\n"
              "Cube {}\nCube {}");
    ASSERT_EQ(t.tops.size(), 2u);
    auto timers = t.timers(t.tops[0]);
    ASSERT_EQ(timers.size(), 1u);
    const QeTimeOutHandlerList *h = timers[0];
    // 1 is the code the TCL keyword stores, as the ScriptTypeKeywords test below shows.
    EXPECT_EQ(h->type, 1);
    EXPECT_EQ(h->interval, 500u);
    EXPECT_EQ(h->mode, QE_TIMEOUT_ONCE);
    EXPECT_STREQ(h->function, "tick");
    // The task names no userData, and the timer then carries an empty string rather than null.
    EXPECT_STREQ(h->userData, "");
    ASSERT_NE(h->scriptEntry, nullptr);
    EXPECT_STREQ(h->scriptEntry->url, "");
    EXPECT_TRUE(t.timers(t.tops[1]).empty());
}

TEST(BehaviourTimers, PendingTasksAttachToTheGroupNewestFirstAndDieWithItsScope) {
    // Two tasks wait when the Separator begins, and both go to it. The third comes after the last
    // Cube inside, so it must neither reach that Cube nor leak out to the Cube that follows the
    // group.
    World10 t("PeriodicTask { millisecond 20 function \"first\" scriptType TCL }\n"
              "PeriodicTask { millisecond 20 function \"second\" scriptType TCL }\n"
              "Separator { Cube {} PeriodicTask { function \"late\" scriptType TCL } }\n"
              "Cube {}");
    ASSERT_EQ(t.tops.size(), 2u);
    auto timers = t.timers(t.tops[0]);
    ASSERT_EQ(timers.size(), 2u);
    // The list runs newest first, so the task written second is met first.
    EXPECT_STREQ(timers[0]->function, "second");
    EXPECT_STREQ(timers[1]->function, "first");
    for (const QeTimeOutHandlerList *h : timers)
        EXPECT_EQ(h->mode, QE_TIMEOUT_PERIODIC);
    // The task written last in the Separator had no object after it.
    EXPECT_EQ(t.timerCount(), 2);
}

TEST(BehaviourTimers, TaskBeforeAGroupTakesTheGroupInsideItTheFirstChild) {
    // The outer task is already pending when the group is met, so the group takes it; the inner
    // one then finds the first Cube as its next object.
    World10 t("SporadicTask { function \"outer\" scriptType TCL }\n"
              "Separator { SporadicTask { function \"inner\" scriptType TCL } Cube {} Cube {} }");
    ASSERT_EQ(t.tops.size(), 1u);
    QeObj *group = t.tops[0];
    auto outer = t.timers(group);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_STREQ(outer[0]->function, "outer");
    auto inner = t.timers(firstChild(group));
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_STREQ(inner[0]->function, "inner");
    // A total of two shows that the second inner Cube got no copy of either task.
    EXPECT_EQ(t.timerCount(), 2);
}

TEST(BehaviourTimers, CalendarTaskIsReportedOnceAndRegistersNothing) {
    World10 t(
        "CalendarTask { date \"1999-01-01\" function \"f\" scriptType TCL }\nCube {}\nCube {}");
    // Two Cubes follow the task, so one left pending after the first would be reported a second
    // time; a count of 1 shows it was dropped.
    EXPECT_EQ(t.count("qePFsetQeCalendarTask: The CalenderTask node is unsupported yet."), 1);
    EXPECT_EQ(t.timerCount(), 0);
}

// ---- refusals ----

TEST(BehaviourRefusals, NativeFunctionsNamedInAFileAreRefusedAndDoNotLinger) {
    // Both names are C library functions, which makes them names a native lookup could really
    // find.
    World10 t("SporadicTask { function \"exit\" scriptType C }\n"
              "EventHandler { eventType PICK function \"abort\" scriptType C }\n"
              "Cube {}\nCube {}");
    ASSERT_EQ(t.tops.size(), 2u);
    EXPECT_EQ(t.count("qePFsetQeSporadicTask: scriptType C is not allowed in a world file."), 1);
    EXPECT_EQ(t.count("qePFsetQeEventHandler: scriptType C is not allowed in a world file."), 1);
    // Refused without the step failing, and nothing left for the next Cube.
    EXPECT_EQ(t.count("( ) failed."), 0);
    EXPECT_EQ(t.timerCount(), 0);
    for (QeObj *o : t.tops) {
        EXPECT_TRUE(handlers(o).empty());
        // The mask is kept apart from the handler list, so an empty list alone would not prove
        // that no event bit was left set.
        EXPECT_EQ(o->eventHandlerMask, 0u);
    }
}

TEST(BehaviourRefusals, AnElementTheRegistryRefusesIsNotRetriedOnTheNextObject) {
    // Neither registry takes a VB function.
    World10 t("SporadicTask { function \"f\" scriptType VB }\n"
              "EventHandler { eventType PICK function \"g\" scriptType VB }\n"
              "Cube {}\nCube {}");
    // Both Cubes are still there although the steps before the first one failed.
    ASSERT_EQ(t.tops.size(), 2u);
    // Unlike the scriptType C case, the step itself fails here, so each element leaves two lines:
    // one from its own setter and one from the Cube's traversal. A retry on the second Cube would
    // raise these counts to 2.
    EXPECT_EQ(t.count("qePFsetQeSporadicTask: qeAddTimeOutHandler( ) failed."), 1);
    EXPECT_EQ(t.count("qePFtrvCube: qePFsetQeSporadicTask( ) failed."), 1);
    EXPECT_EQ(t.count("qePFsetQeEventHandler: qeAddEventHandler( ) failed."), 1);
    EXPECT_EQ(t.count("qePFtrvCube: qePFsetQeEventHandler( ) failed."), 1);
    EXPECT_EQ(t.timerCount(), 0);
    for (QeObj *o : t.tops)
        EXPECT_TRUE(handlers(o).empty());
}

TEST(BehaviourRefusals, EventDeclarationsOfRecordFieldsAreNotTakenAsValues) {
    // A declaration's placeholder is no string: taking it would free memory
    // the record never owned.
    World10 t("Attributes { eventIn SFString comment }\n"
              "EventHandler { eventIn SFString function eventIn SFBitMask eventType }\nCube {}");
    EXPECT_EQ(t.count("comment of Attributes is no event."), 1);
    EXPECT_EQ(t.count("function of EventHandler is no event."), 1);
    // Neither bad declaration stops the read: the Cube after them is still built.
    ASSERT_EQ(t.tops.size(), 1u);
    // The last comment slot is where a taken comment lands, as the Attributes tests show with
    // "note"; null means the declaration supplied nothing.
    EXPECT_EQ(t.tops[0]->node.comment[QE_NODE_COMMENTS - 1], nullptr);
}

// ---- event handlers ----

TEST(BehaviourHandlers, EventMasksAsRegistered) {
    // The masks are compared whole, so an extra bit fails as surely as a lacking one. The first
    // row gives 0x10000 for RIGHT_BUTTON_DOWN alone, so in the last row KEY_UP accounts for the
    // remaining 0x2 of 0x10002.
    const struct {
        const char *eventType; // as written
        uint32_t mask;         // registered
    } cases[] = {
        {"RIGHT_BUTTON_DOWN", 0x10000},
        {"(KEY | BUTTON_UP)", 0xAB},
        {"(RIGHT_BUTTON_DOWN | KEY_UP)", 0x10002},
    };
    // Each row reads a world of its own, so the single handler expected cannot be left over from
    // an earlier row.
    for (const auto &c : cases) {
        World10 t(std::string("EventHandler { eventType ") + c.eventType +
                  " function \"h\" scriptType TCL }\nCube {}");
        ASSERT_EQ(t.tops.size(), 1u) << c.eventType;
        auto hs = handlers(t.tops[0]);
        ASSERT_EQ(hs.size(), 1u) << c.eventType;
        EXPECT_EQ(hs[0]->kindMask, c.mask) << c.eventType;
        EXPECT_EQ(hs[0]->scriptType, 1);
        EXPECT_STREQ(hs[0]->function, "h");
    }
}

TEST(BehaviourHandlers, CreationHandlerRunsOnceWhenItsObjectIsBuilt) {
    World10 t("EventHandler { eventType CREATE_NOTIFY function \"created\" scriptType TCL"
              " userData \"u\" actionObject \"a\" }\n"
              "Cube {}\nCube {}");
    ASSERT_EQ(t.tops.size(), 2u);
    // Two Cubes are built but one run is recorded, because the handler had gone to the first Cube
    // and was not offered to the second.
    EXPECT_EQ(SeamSpy::runs, std::vector<std::string>{"created"});
    auto hs = handlers(t.tops[0]);
    // Having run does not remove the handler; it stays in the list with its texts.
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_STREQ(hs[0]->userData, "u");
    // The text written as actionObject is what the handler keeps in secondText.
    EXPECT_STREQ(hs[0]->secondText, "a");
    EXPECT_TRUE(handlers(t.tops[1]).empty());
}

// ---- Attributes ----

TEST(BehaviourAttributes, FlagsGoToTheNextObjectAndItsLeavesOnly) {
    World10 t("Attributes { visible FALSE dblside TRUE comment \"note\" }\nCube {}\nCube {}");
    ASSERT_EQ(t.tops.size(), 2u);
    QeObj *first = t.tops[0], *second = t.tops[1];
    EXPECT_EQ(first->obj_flags & QE_OBJ_VISIBLE, 0u);
    // The element says nothing about grasping, so that flag must survive the change to visibility.
    EXPECT_NE(first->obj_flags & QE_OBJ_GRASP, 0u);
    EXPECT_NE(second->obj_flags & QE_OBJ_VISIBLE, 0u);
    EXPECT_STREQ(first->node.comment[QE_NODE_COMMENTS - 1], "note");
    int faces = 0;
    // The mask 0xE0 picks three bits of the leaf's flags. With dblside TRUE just 0x20 of them may
    // be set, so a stray 0x40 or 0x80 fails too.
    for (const QeLeaf *l = first->leaf; l; l = l->next, ++faces)
        EXPECT_EQ(static_cast<const QeShapeLeaf *>(l)->flags & 0xE0, 0x20u);
    // Without this count an empty leaf list would pass the loop above with nothing compared.
    EXPECT_EQ(faces, 6);
    for (const QeLeaf *l = second->leaf; l; l = l->next)
        EXPECT_EQ(static_cast<const QeShapeLeaf *>(l)->flags & 0xE0, 0u);
}

// A mobile mark heading a group, before any part of it, marks the group, so
// that its parts are grabbed as one; before a group it marks that group, and
// after a group's first part the next part alone. The other flags stay with
// the next object.
TEST(BehaviourAttributes, MobileHeadingAGroupMarksTheGroup) {
    const struct {
        const char *body;   // the world
        const char *mobile; // the one object marked mobile, "" for none
    } cases[] = {
        {"DEF G Separator { Attributes { mobile TRUE } DEF A Cube {}\n"
         "  Translation { translation 0 0 2 } DEF B Cube {} }",
         "G"},
        {"DEF G Group { Attributes { mobile TRUE } DEF A Cube {} DEF B Sphere {} }", "G"},
        {"DEF G Separator { DEF S Separator { Attributes { mobile TRUE } DEF A Cube {} }\n"
         "  DEF B Cube {} }",
         "S"},
        {"Attributes { mobile TRUE } DEF G Separator { DEF A Cube {} DEF B Cube {} }", "G"},
        {"Attributes { mobile TRUE } DEF G Group { DEF A Cube {} DEF B Cube {} }", "G"},
        {"DEF G Separator { Attributes { mobile TRUE } DEF S Separator { DEF A Cube {} }\n"
         "  DEF B Cube {} }",
         "S"},
        {"DEF G Separator { DEF A Cube {} Attributes { mobile TRUE } DEF B Cube {} }", "B"},
        {"DEF G Separator { Attributes { mobile FALSE } DEF A Cube {} DEF B Cube {} }", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        World10 t(c.body);
        // The rows define different names, so a name that is not found is passed over. In the
        // first row G must be marked, A and B must not, and S does not exist.
        for (const char *name : {"G", "S", "A", "B"}) {
            QeObj *found = nullptr;
            for (QeObj *top : t.tops)
                if (!found) found = qeFindQeObjInTree(top, name);
            // The comparison works both ways: the named object has to be marked and the others
            // found have to be unmarked. An empty name matches none of them, so that row demands
            // no mark at all.
            if (found)
                EXPECT_EQ(qeIsQeObjFlag80(found) != 0, std::string(name) == c.mobile) << name;
        }
    }
    // One element is split between two objects here: the mobile mark goes to the group, while
    // visibility and the comment go to the first Cube.
    World10 t("DEF G Separator { Attributes { mobile TRUE visible FALSE comment \"note\" }\n"
              "  DEF A Cube {} DEF B Cube {} }");
    QeObj *group = qeFindQeObjInTree(t.tops[0], "G"), *first = qeFindQeObjInTree(t.tops[0], "A");
    ASSERT_TRUE(group && first);
    EXPECT_TRUE(qeIsQeObjFlag80(group));
    EXPECT_NE(group->obj_flags & QE_OBJ_VISIBLE, 0u);
    // One check covers two facts: visible was cleared on the Cube, and mobile was not set on it as
    // well.
    EXPECT_EQ(first->obj_flags & (QE_OBJ_VISIBLE | QE_OBJ_MOBILE), 0u);
    EXPECT_STREQ(first->node.comment[QE_NODE_COMMENTS - 1], "note");
}

TEST(BehaviourAttributes, AssignIdAsksAnIdForThatObjectOnly) {
    World10 t("Cube {}\nAttributes { assignId TRUE }\nCube {}\nCube {}");
    // One request is recorded for each Cube, in file order. The middle 1 belongs to the Cube right
    // after the Attributes, and the 0 behind it shows the setting was used up.
    EXPECT_EQ(SeamSpy::forces, (std::vector<int>{0, 1, 0}));
}

// ---- fields ----

TEST(BehaviourFields, ScriptTypeKeywords) {
    ModuleWorld w;
    const struct {
        const char *keyword; // read
        int status;          // setField's answer
        uint32_t code;       // stored
    } cases[] = {{"TCL", 0, 1}, {"javabc", 0, 2}, {"C", 0, 4}, {"PERL", -1, 5}};
    // The unknown word PERL answers -1 and the record then reads 5, which is none of the codes the
    // accepted words store.
    for (const auto &c : cases) {
        VpNodeList *n = w.node(qeGEvrmlPeriodicTask, qePEversion10);
        VpFieldList f{};
        f.fieldId = qeGEfieldScriptType;
        EXPECT_EQ(qePFsetFieldNode(n, &f, const_cast<char *>(c.keyword)), c.status);
        EXPECT_EQ(static_cast<VpTimerTask *>(n->vpRecord)->scriptType, c.code) << c.keyword;
    }
    EXPECT_TRUE(w.logged("Unknown 'PERL' script type."));
}

TEST(BehaviourFields, DefaultsAndAUsedTaskFollowsItsDefinition) {
    World10 t("DEF T SporadicTask { function \"again\" scriptType TCL }\nCube {}\nUSE T\nCube {}");
    ASSERT_EQ(t.tops.size(), 2u);
    for (QeObj *o : t.tops) {
        // The first Cube used up the defined task, so the second Cube's timer can come only from
        // the USE.
        auto timers = t.timers(o);
        ASSERT_EQ(timers.size(), 1u);
        EXPECT_STREQ(timers[0]->function, "again");
        EXPECT_EQ(timers[0]->interval, 100u); // the default millisecond
    }
}

} // namespace
