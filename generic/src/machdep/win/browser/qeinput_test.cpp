// Tests of the mouse and keys on the 3-D view, driven as a person drives
// them (the window layer's input driver) on a world of four boxes: an Anchor
// to b.wrl ("To B"), a TouchSensor box, a PlaneSensor box and an Anchor to
// "#vp". The clock is the test's: a click's time is the steps it takes.
#include "framerun_fake.h"
#include "frontend.h"
#include "instance.h"
#include "navctx.h"
#include "navmouse.h"
#include "qeflags.h"
#include "qealert.h"
#include "qecursor.h"
#include "qeinput.h"
#include "qekeyin.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "qetask.h"
#include "evhandler.h"
#include "rftransfer.h"
#include "qeleaf.h"
#include "qethread.h"
#include "objtrans.h"
#include "qevec.h"
#include "rw.h"
#include "sensormachine.h"
#include "vrml.h"
#include "windriver.h"
#include "world.h"
#include "worldload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string boxes = R"(#VRML V2.0 utf8
DEF vp Viewpoint { position 0 0 10 }
NavigationInfo { type "FLY" }
Anchor {
  url "b.wrl"
  description "To B"
  children Shape {
    appearance Appearance { material Material { emissiveColor 1 0 0 } }
    geometry Box { size 2 2 2 }
  }
}
Transform {
  translation -3 2.5 0
  children [
    TouchSensor {}
    Shape {
      appearance Appearance { material Material { emissiveColor 0 0 1 } }
      geometry Box { size 1.5 1.5 1.5 }
    }
  ]
}
Transform {
  translation 3 2.5 0
  children [
    PlaneSensor {}
    Shape {
      appearance Appearance { material Material { emissiveColor 1 1 0 } }
      geometry Box { size 1.5 1.5 1.5 }
    }
  ]
}
Transform {
  translation 0 -3 0
  children Anchor {
    url "#vp"
    children Shape {
      appearance Appearance { material Material { emissiveColor 0 1 0 } }
      geometry Box { size 1.5 1.5 1.5 }
    }
  }
}
)";

const uint32_t RED = 0x0000FF, BLUE = 0xFF0000, YELLOW = 0x00FFFF, GREEN = 0x00FF00;

// Whether a lit pixel (0x00BBGGRR) is of the hue: the colour's channels
// stand above the others.
bool near(uint32_t p, uint32_t colour) {
    int lo = 255, hi = 0;
    for (int shift : {0, 8, 16}) {
        const int v = int(p >> shift & 0xFF);
        if (colour >> shift & 0xFF)
            lo = std::min(lo, v);
        else
            hi = std::max(hi, v);
    }
    return lo > hi + 0x30;
}

struct Input : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    POINT anchor{}, touch{}, plane{}, place{}, empty{}; // in the view's client area

    void SetUp() override {
        qeSetFlagById(QE_FLAG_WARNING); // warnings reach the log
        load(boxes);
    }
    void TearDown() override { qeClearFlagById(QE_FLAG_WARNING); }
    void load(const std::string &world) {
        f.deliver(npp, f.write("a.wrl", world));
        ASSERT_TRUE(f.waitLoaded(inst));
        ASSERT_EQ(inst->loadState, 2);
        f.tick(inst, 2);
        anchor = centreOf(RED);
        touch = centreOf(BLUE);
        plane = centreOf(YELLOW);
        place = centreOf(GREEN);
        empty = {3, 3};
    }
    HWND view() { return inst->mainPanel->view->head.window; }
    // Where the view's client area lies in the browser window's picture.
    POINT viewOrigin() {
        POINT v{0, 0}, b{0, 0};
        ClientToScreen(view(), &v);
        ClientToScreen(f.run->instances[0]->hwnd, &b);
        return {v.x - b.x, v.y - b.y};
    }
    std::vector<uint32_t> viewPicture(int *w, int *h) {
        int bw = 0, bh = 0;
        const std::vector<uint32_t> all = f.picture(npp, &bw, &bh);
        const POINT o = viewOrigin();
        RECT r{};
        GetClientRect(view(), &r);
        *w = r.right;
        *h = r.bottom;
        std::vector<uint32_t> out;
        for (int y = 0; y < *h; ++y)
            for (int x = 0; x < *w; ++x)
                out.push_back(all[size_t(o.y + y) * bw + size_t(o.x + x)] & 0xFFFFFF);
        return out;
    }
    POINT centreOf(uint32_t colour) {
        int w = 0, h = 0;
        const std::vector<uint32_t> p = viewPicture(&w, &h);
        long sx = 0, sy = 0, n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (near(p[size_t(y) * w + x], colour)) sx += x, sy += y, ++n;
        EXPECT_GT(n, 20) << std::hex << colour;

        return n ? POINT{int(sx / n), int(sy / n)} : POINT{0, 0};
    }
    void mouse(unsigned message, POINT at, unsigned keys = 0) {
        qeWinDriverMouse(view(), message, at.x, at.y, keys);
        f.run->pump(0);
    }
    // A move the tick hands on.
    void move(POINT at, unsigned keys = 0) {
        mouse(WM_MOUSEMOVE, at, keys | (mouseState()->buttonDown ? unsigned(MK_LBUTTON) : 0u));
        f.tick(inst, 1);
    }
    void click(POINT at, int heldMs, unsigned keys = 0) {
        move(at, keys);
        mouse(WM_LBUTTONDOWN, at, keys);
        FrameRun::nowMs += heldMs;
        mouse(WM_LBUTTONUP, at, keys);
        f.tick(inst, 2);
    }
    void key(unsigned message, int vk) {
        if (GetFocus() != view()) SetFocus(view());
        qeWinDriverKey(f.run->display, message, vk);
        f.run->pump(0);
    }
    QeMouseState *mouseState() { return qeGetMouseState(inst); }
    std::vector<std::string> urlsAsked() {
        std::vector<std::string> out;
        for (const FakeGetUrl &g : f.run->browser.getUrls())
            out.push_back(g.url);
        return out;
    }
    bool asked(const char *tail) {
        for (const std::string &u : urlsAsked())
            if (u.size() >= std::strlen(tail) && u.compare(u.size() - std::strlen(tail),
                                                           std::string::npos, tail) == 0)
                return true;
        return false;
    }
};

POINT offset(POINT p, int dx, int dy) {
    return {p.x + dx, p.y + dy};
}

// A click is a press and a release within a second and five pixels, with
// Control up; only a click follows the Anchor, and the cursor turns back to
// the arrow.
TEST_F(Input, OnlyAClickFollowsTheAnchor) {
    const struct {
        int heldMs, dx;      // the press held, the pointer moved before the release
        unsigned keys;       // held
        bool loads;          // b.wrl is asked for
        const char *why;
    } cases[] = {
        {900, 5, 0, true, "within 1,000 ms and 5 px"},
        {1000, 0, 0, false, "released after 1,000 ms: a held press"},
        {100, 6, 0, false, "6 px away: a drag"},
        {100, 0, MK_CONTROL, false, "Control held: no click"},
    };
    for (const auto &c : cases) {
        const size_t before = urlsAsked().size();
        move(anchor);
        mouse(WM_LBUTTONDOWN, anchor, c.keys);
        FrameRun::nowMs += c.heldMs;
        if (c.dx) move(offset(anchor, c.dx, 0), c.keys);
        mouse(WM_LBUTTONUP, offset(anchor, c.dx, 0), c.keys);
        f.tick(inst, 2);
        EXPECT_EQ(urlsAsked().size() > before && asked("/b.wrl"), c.loads) << c.why;
        if (c.loads) {
            EXPECT_EQ(qeWFgetCursorId(), QE_CURSOR_ARROW) << c.why;
        }
        f.run->browser.calls.clear();
    }
}

// An Anchor to a place in the world shows numbered message 0 with it and
// loads nothing; so does one whose URL would be cut (refused with a warning).
TEST_F(Input, AnAnchorThatCannotBeLoadedLoadsNothing) {
    click(place, 10);
    EXPECT_TRUE(urlsAsked().empty());
    bool told = false;
    for (const std::string &b : f.run->browser.boxes())
        told |= b.find("#vp") != std::string::npos;
    EXPECT_TRUE(told) << "an OK box with \"#vp\"";

    const std::string longName = std::string(300, 'x') + ".wrl";
    std::string world = boxes;
    world.replace(world.find("\"b.wrl\""), 7, "\"" + longName + "\"");
    load(world);
    click(anchor, 10);
    EXPECT_TRUE(urlsAsked().empty()) << "a URL of over 256 characters is not cut to another";
    EXPECT_TRUE(fakeLogHas(f.run->browser, {"longer than 255 characters"}));
}

// The cursor tells what lies under the pointer, the message line the Anchor.
TEST_F(Input, TheCursorShowsWhatLiesUnderThePointer) {
    move(anchor);
    EXPECT_EQ(qeWFgetCursorId(), QE_CURSOR_URL);
    EXPECT_STREQ(qeUFget3DMessage(), "To B");
    EXPECT_STREQ(inst->mainPanel->messagePlace, "Center");
    move(touch);
    EXPECT_EQ(qeWFgetCursorId(), QE_CURSOR_PICK);
    move(plane);
    EXPECT_EQ(qeWFgetCursorId(), QE_CURSOR_GRAB);
    move(empty);
    EXPECT_EQ(qeWFgetCursorId(), QE_CURSOR_ARROW);
    EXPECT_STREQ(qeWinCursorName(qeWinGetCursor()), "ARROW") << "the layer shows it";
    move(anchor);
    EXPECT_STREQ(qeWinCursorName(qeWinGetCursor()), "URL");

    // A picking range (the arm length, kept squared) short of the box.
    inst->currentWorld->dazuWorldInfo.armLength = 4;
    move(offset(anchor, 1, 0));
    EXPECT_EQ(mouseState()->pickValid, 0);
    EXPECT_EQ(qeWFgetCursorId(), QE_CURSOR_ARROW);
    inst->currentWorld->dazuWorldInfo.armLength = -1;

    inst->currentWorld->navigationType = 1; // EXAMINE
    move(empty);
    EXPECT_EQ(qeWFgetCursorId(), QE_CURSOR_GRAB);
    mouse(WM_LBUTTONDOWN, empty);
    EXPECT_EQ(qeWFgetCursorId(), QE_CURSOR_DRAG);
    move(offset(empty, 1, 0));
    EXPECT_EQ(qeWFgetCursorId(), QE_CURSOR_DRAG);
    mouse(WM_LBUTTONUP, offset(empty, 1, 0));
}

// The gesture: pressed, held once the pointer leaves the 5-pixel square,
// then a new dragging event for every changed position.
TEST_F(Input, APressBecomesADragOnceThePointerLeavesTheSquare) {
    move(empty);
    mouse(WM_LBUTTONDOWN, empty);
    QeMouseState *m = mouseState();
    EXPECT_EQ(m->event.kind, QE_GESTURE_PRESSED);
    move(offset(empty, 5, 5));
    EXPECT_EQ(m->event.kind, QE_GESTURE_PRESSED);
    move(offset(empty, 6, 0));
    EXPECT_EQ(m->event.kind, QE_GESTURE_HELD);
    FrameRun::nowMs += 40;
    move(offset(empty, 20, 0));
    EXPECT_EQ(m->event.kind, QE_GESTURE_DRAGGING);
    const int32_t stamp = m->event.milliseconds;
    FrameRun::nowMs += 40;
    move(offset(empty, 20, 0));
    EXPECT_EQ(m->event.milliseconds, stamp) << "the same position: no new event";
    FrameRun::nowMs += 40;
    move(offset(empty, 22, 0));
    EXPECT_NE(m->event.milliseconds, stamp);

    m->event.kind = 7;
    move(offset(empty, 30, 0));
    EXPECT_TRUE(fakeLogHas(f.run->browser,
                           {"qeMouseMoved : invalid situation. previous event type = 7"}));
    EXPECT_EQ(m->event.kind, 7u) << "the state does not change";
    mouse(WM_LBUTTONUP, offset(empty, 30, 0));
}

std::vector<uint32_t> dragKinds; // the drag events an object's handler heard

void recordDrag(QeObj *, QeObjEvent *event, const char *) {
    dragKinds.push_back(event->kind);
}

// An object with drag handlers hears its drag on the task thread, as the
// frame's own start-up registered that work.
TEST_F(Input, AnObjectWithDragHandlersHearsItsDrag) {
    qeSelectInstance(inst);
    QePickResult hit{};
    ASSERT_EQ(qePickupQeShape(inst->currentWorld, place.x, place.y, &hit), 0);
    ASSERT_NE(hit.object, nullptr);
    ASSERT_EQ(qeAddEventHandler(hit.object, nullptr, QE_GESTURE_DRAG_KINDS, 4,
                                reinterpret_cast<const void *>(recordDrag), "drag", nullptr),
              0);
    dragKinds.clear();
    move(place);
    mouse(WM_LBUTTONDOWN, place);
    move(offset(place, 12, 0));
    mouse(WM_LBUTTONUP, offset(place, 12, 0));
    f.tick(inst, 2);
    ASSERT_TRUE(f.waitIdle(inst));
    EXPECT_NE(std::find(dragKinds.begin(), dragKinds.end(), uint32_t(QE_GESTURE_RELEASED)),
              dragKinds.end())
        << dragKinds.size() << " events heard";
}

std::vector<int> sensorCodes; // the sensor requests the task thread ran

void recordSensor(QeInstance *, const intptr_t *, int code) {
    sensorCodes.push_back(code);
}

// Press, move and release reach the three sensor machines unless Control or
// Shift is held; an active TouchSensor keeps navigation off until the release.
TEST_F(Input, ThePointingSensorsHearPressMoveAndRelease) {
    QeTaskWork work{};
    work.touchSensor = work.planeSensor = work.sphereSensor = recordSensor;
    qeSetTaskWork(&work);
    const auto codesOf = [&](auto gesture) {
        sensorCodes.clear();
        gesture();
        f.waitIdle(inst);
        return sensorCodes;
    };
    // The press is a move there first: the machines learn what lies under it.
    EXPECT_EQ(codesOf([&] { mouse(WM_LBUTTONDOWN, touch); }),
              (std::vector<int>{2, 7, 10, 0, 5, 8}));
    EXPECT_EQ(qeNavCurrentContext() ? 0 : 1, 0);
    qeSelectInstance(inst);
    EXPECT_EQ(inst->currentWorld->naviContext->enabled, 0) << "navigation waits";
    EXPECT_EQ(codesOf([&] { move(offset(touch, 1, 0)); }), (std::vector<int>{2, 7, 10}));
    EXPECT_EQ(codesOf([&] { mouse(WM_LBUTTONUP, offset(touch, 1, 0)); }),
              (std::vector<int>{1, 6, 9}));
    EXPECT_EQ(inst->currentWorld->naviContext->enabled, 1);
    for (unsigned keys : {unsigned(MK_SHIFT), unsigned(MK_CONTROL)})
        EXPECT_TRUE(codesOf([&] {
                        move(touch, keys);
                        mouse(WM_LBUTTONDOWN, touch, keys);
                        mouse(WM_LBUTTONUP, touch, keys);
                    }).empty());
    work.touchSensor = work.planeSensor = work.sphereSensor = qeInputSensorWork;
    qeSetTaskWork(&work);
}

// A box that a PlaneSensor drags along its Transform.
const std::string draggedBox = R"(#VRML V2.0 utf8
Viewpoint { position 0 0 10 }
NavigationInfo { type "FLY" }
Group {
  children [
    DEF PS PlaneSensor {}
    DEF P Transform { children Shape { geometry Box {} } }
  ]
}
ROUTE PS.translation_changed TO P.set_translation
)";

// What a drag moves is where the next press finds it once the task thread
// has done the drag's work, before any frame has drawn it there (a loaded
// machine or a heavy world draws seldom): the box dragged 1.5 m right is
// picked at 2.2 m, outside the place it was drawn at last.
TEST(InputBeforeAFrame, APressRightAfterADragFindsTheBoxWhereTheDragLeftIt) {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    ASSERT_TRUE(f.openWorld(npp, "drag.wrl", draggedBox));
    QeWorld *world = inst->currentWorld;
    const auto at = [&](float x) {
        const QeSFVec3f p{x, 0, 0};
        int wx = 0, wy = 0, visible = 0;
        qeGetWindowPosOfPoint(world, &p, &wx, &wy, &visible);
        return POINT{wx, wy};
    };
    const auto boxAt = [&](POINT p) {
        QePickResult hit{};
        return qePickupQeShape(world, p.x, p.y, &hit) == 0 ? hit.object : nullptr;
    };
    const POINT centre = at(0), there = at(1.5f), beyond = at(2.2f);
    QeObj *box = boxAt(centre);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(boxAt(beyond), nullptr);
    const uint32_t frames = inst->framesDrawn;
    HWND view = inst->mainPanel->view->head.window;
    qeWinDriverMouse(view, WM_LBUTTONDOWN, centre.x, centre.y, 0);
    qeWinDriverMouse(view, WM_MOUSEMOVE, there.x, there.y, MK_LBUTTON);
    qeWinDriverMouse(view, WM_LBUTTONUP, there.x, there.y, 0);
    f.run->pump(0);
    ASSERT_TRUE(f.waitIdle(inst));
    EXPECT_EQ(boxAt(beyond), box);
    EXPECT_EQ(inst->framesDrawn, frames) << "no frame has drawn the box there";
}

// The mouse state keeps ids: an Anchor deleted between press and release is
// no Anchor at the release.
TEST_F(Input, AnObjectGoneBeforeTheReleaseCountsAsNone) {
    move(anchor);
    mouse(WM_LBUTTONDOWN, anchor);
    QeObj *gone = mouseState()->pressAnchor.obj;
    ASSERT_NE(gone, nullptr);
    qeLockInstanceObjects(inst);
    const int deleted = qeDeleteQeObj(gone);
    qeUnlockInstanceObjects(inst);
    ASSERT_EQ(deleted, 0);
    EXPECT_EQ(mouseState()->pressAnchor.obj, nullptr) << "forgotten as it was freed";
    mouse(WM_LBUTTONUP, anchor);
    f.tick(inst, 2);
    EXPECT_TRUE(urlsAsked().empty());
}

QeObj *avatar = nullptr; // what the shared-world client would call an avatar
std::vector<QeObj *> chats, opened; // partners asked for and opened without asking

// Shift over another user's avatar shows the TALK cursor, animated while the
// pointer stays on the view; a Shift-click asks for a private chat.
TEST_F(Input, AShiftClickOnAnAvatarAsksForAPrivateChat) {
    QeInputServices s{};
    s.sharedRootOf = [](QeObj *obj) {
        QeObj *top = obj;
        while (top->parent)
            top = top->parent;
        return top == avatar ? avatar : nullptr;
    };
    qeInputSetServices(&s);
    QeMainServices svc{};
    svc.startPrivateChat = [](QeInstance *, QeObj *partner) { chats.push_back(partner); };
    svc.openPrivateChat = [](QeInstance *, QeObj *partner) { opened.push_back(partner); };
    qeSetMainServices(&svc);
    // The TouchSensor's box stands for another user's avatar, with an id.
    move(touch);
    avatar = mouseState()->picked.obj;
    ASSERT_NE(avatar, nullptr);
    while (avatar->parent)
        avatar = avatar->parent;
    const QeId id = 4242;
    qeLockInstanceObjects(inst);
    const int assigned = qeObjAssignId(avatar, &id);
    qeUnlockInstanceObjects(inst);
    ASSERT_EQ(assigned, 0);
    move(touch, MK_SHIFT);
    EXPECT_EQ(qeWFgetCursorId(), QE_CURSOR_TALK);
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i) {
        FrameRun::nowMs += 480; // with the ticks' 20: 500 ms a frame
        f.tick(inst, 1);
        frames.push_back(qeWFgetCursorId());
    }
    EXPECT_EQ(frames, (std::vector<int>{6, 5, 6, 5}));
    chats.clear();
    opened.clear();
    mouse(WM_LBUTTONDOWN, touch, MK_SHIFT);
    mouse(WM_LBUTTONUP, touch, MK_SHIFT);
    f.tick(inst, 2);
    ASSERT_EQ(chats.size(), 1u) << "asked once";
    EXPECT_EQ(chats[0]->id, id);
    EXPECT_TRUE(opened.empty()) << "the user is asked before a chat opens";

    // The pointer leaves the view: the animation stops.
    qeWinDriverMouse(f.run->instances[0]->hwnd, WM_MOUSEMOVE, 318, 2);
    f.run->pump(0);
    const int shown = qeWFgetCursorId();
    FrameRun::nowMs += 1000;
    f.tick(inst, 2);
    EXPECT_EQ(qeWFgetCursorId(), shown);
    qeInputSetServices(nullptr);
    avatar = nullptr;
}

// The keys: their codes, their bytes, and the arrow buttons they light.
TEST_F(Input, KeysLightTheArrowButtonsTheyStandFor) {
    const struct {
        int vk;
        uint32_t code;
    } codes[] = {{38, 72}, {40, 73}, {37, 74}, {39, 75}, {9, 63}, {18, 70}, {65, 76}};
    for (const auto &c : codes)
        EXPECT_EQ(qeInputKeyCode(c.vk), c.code) << c.vk;

    const auto shown = [&](int b) { return qeInputArrowButtonShown(inst, b); };
    key(WM_KEYDOWN, 16); // Shift
    key(WM_KEYDOWN, 37); // Left
    EXPECT_EQ(inst->keyState[37] & 0x80, 0x80);
    EXPECT_EQ(shown(QE_ARROW_SHIFT_LEFT), 1);
    EXPECT_EQ(shown(QE_ARROW_LEFT), 0);
    key(WM_KEYUP, 37);
    EXPECT_EQ(inst->keyState[37] & 0x80, 0);
    EXPECT_EQ(inst->keyState[37] & 0x01, 1) << "the toggle survives the release";
    inst->mainPanel->shiftArrowsOff = 1;
    key(WM_KEYDOWN, 37);
    EXPECT_EQ(shown(QE_ARROW_LEFT), 1) << "the Shift group off: the plain arrow";
    EXPECT_EQ(shown(QE_ARROW_SHIFT_LEFT), 0);
    key(WM_KEYUP, 37);
    inst->mainPanel->shiftArrowsOff = 0;

    key(WM_KEYDOWN, 38); // Up, Shift still held
    EXPECT_EQ(shown(QE_ARROW_SHIFT_UP), 1);
    key(WM_KEYUP, 16);
    EXPECT_EQ(shown(QE_ARROW_SHIFT_UP), 0);
    EXPECT_EQ(shown(QE_ARROW_UP), 1) << "Shift let go while Up is held: plain up again";
    key(WM_KEYDOWN, 39); // Right as well
    key(WM_KEYDOWN, 65);
    key(WM_KEYUP, 65); // any release presses the held arrows again
    EXPECT_EQ(shown(QE_ARROW_UP), 1);
    EXPECT_EQ(shown(QE_ARROW_RIGHT), 1);
    key(WM_KEYUP, 38);
    key(WM_KEYUP, 39);
    EXPECT_EQ(shown(QE_ARROW_UP) + shown(QE_ARROW_RIGHT), 0);

    // A drag of empty space lights its direction.
    const struct {
        int dx, dy;
        int right, down;
    } drags[] = {{30, 5, 1, 0}, {5, 30, 0, 1}, {20, 20, 1, 1}};
    for (const auto &d : drags) {
        move(empty);
        mouse(WM_LBUTTONDOWN, empty);
        move(offset(empty, d.dx, d.dy));
        EXPECT_EQ(shown(QE_ARROW_RIGHT), d.right) << d.dx << "," << d.dy;
        EXPECT_EQ(shown(QE_ARROW_DOWN), d.down) << d.dx << "," << d.dy;
        EXPECT_EQ(shown(QE_ARROW_LEFT) + shown(QE_ARROW_UP), 0);
        mouse(WM_LBUTTONUP, offset(empty, d.dx, d.dy));
        EXPECT_EQ(shown(QE_ARROW_RIGHT) + shown(QE_ARROW_DOWN), 0) << "released";
    }
}

// Tab turns the person; Tab during the turn changes nothing.
TEST_F(Input, TabTurnsThePersonOnce) {
    ASSERT_NE(inst->currentWorld->personRoot, nullptr);
    QeNaviContext *c = inst->currentWorld->naviContext;
    ASSERT_NE(c, nullptr);
    key(WM_KEYDOWN, 9);
    key(WM_KEYUP, 9);
    EXPECT_EQ(c->autoKind, QE_NAV_AUTO_TURN);
    EXPECT_EQ(c->autoSteps, 10);
    EXPECT_FLOAT_EQ(c->autoTurnStep, 0.75f);
    f.tick(inst, 3);
    const int32_t left = c->autoSteps;
    EXPECT_LT(left, 10);
    key(WM_KEYDOWN, 9);
    EXPECT_EQ(c->autoSteps, left) << "a second Tab changes nothing";
    key(WM_KEYUP, 9);
}

// A walk drag of empty space draws a grey line to the press point and a
// yellow cross there, and lights the arrow of its direction. A drag that a
// sensor's box takes (the PlaneSensor's, the TouchSensor's) walks nowhere
// and shows none of it; they come first, as the walk turns the view.
TEST_F(Input, OnlyAWalkDragShowsItsLineCrossAndArrow) {
    inst->currentWorld->navigationType = 0; // WALK
    const struct {
        const char *what;
        POINT from;
        bool walks;
    } drags[] = {
        {"the PlaneSensor's box", plane, false},
        {"the TouchSensor's box", touch, false},
        {"empty space", offset(empty, 40, 60), true},
    };
    for (const auto &d : drags) {
        SCOPED_TRACE(d.what);
        move(d.from);
        mouse(WM_LBUTTONDOWN, d.from);
        move(offset(d.from, 60, 0));
        FrameRun::nowMs += 20;
        int w = 0, h = 0;
        const std::vector<uint32_t> p = viewPicture(&w, &h);
        const int right = qeInputArrowButtonShown(inst, QE_ARROW_RIGHT);
        mouse(WM_LBUTTONUP, offset(d.from, 60, 0));
        f.tick(inst, 2);
        const auto at = [&](int x, int y) { return p[size_t(y) * w + size_t(x)]; };
        EXPECT_EQ(at(d.from.x + 30, d.from.y) == 0xC0C0C0u, d.walks) << "the line";
        EXPECT_EQ(at(d.from.x - 8, d.from.y) == 0x00C0C0u, d.walks) << "the cross's arm, 8 px out";
        EXPECT_EQ(at(d.from.x, d.from.y + 8) == 0x00C0C0u, d.walks);
        EXPECT_NE(at(d.from.x - 9, d.from.y), 0x00C0C0u);
        EXPECT_EQ(right, d.walks ? 1 : 0) << "the right arrow";
    }
}

std::vector<std::string> alertsOpened;
int alertDone = 0;
int soundSwitch = 1;

// A collision sounds one alert at a time and tints the frame.
TEST_F(Input, ACollisionSoundsOneAlertAndTintsTheFrame) {
    QeAlertSound s{};
    s.open = [](const char *path) {
        alertsOpened.push_back(path);
        return 3;
    };
    s.play = [](int) { return 0; };
    s.isDone = [](int) { return alertDone; };
    s.close = [](int) { return 0; };
    s.soundOn = [] { return soundSwitch; };
    qeInputSetAlertSound(&s);
    const auto base = [](const std::string &p) { return p.substr(p.rfind('/') + 1); };
    QeDazuWorldInfo &info = inst->currentWorld->dazuWorldInfo;
    qeSelectInstance(inst);
    alertsOpened.clear();
    alertDone = 0;
    qeWFalertCollision(1);
    qeWFalertCollision(0);
    ASSERT_EQ(alertsOpened.size(), 1u) << "a second alert while one plays opens nothing";
    EXPECT_EQ(base(alertsOpened[0]), "alert.wav");
    EXPECT_EQ(inst->mainPanel->view->blinkColour, 0x8080FFu);
    f.tick(inst, 1);
    EXPECT_EQ(qeWFalertChannel(), 3) << "still playing";
    alertDone = 1;
    f.tick(inst, 1);
    EXPECT_EQ(qeWFalertChannel(), -1) << "closed by the tick after it ended";
    alertDone = 0;
    info.soundDeviceRate = 8000;
    inst->mainPanel->view->blinkCount = 0;
    qeWFalertCollision(0);
    EXPECT_EQ(base(alertsOpened.back()), "alert8.wav");
    EXPECT_EQ(inst->mainPanel->view->blinkColour, 0x0000FFu);
    alertDone = 1;
    f.tick(inst, 1);

    const size_t opened = alertsOpened.size();
    soundSwitch = 0;
    qeWFalertCollision(0);
    EXPECT_EQ(alertsOpened.size(), opened) << "\"Sound\" off: silence";
    soundSwitch = 1;
    info.collisionSound = 0;
    qeWFalertCollision(0);
    EXPECT_EQ(alertsOpened.size(), opened);
    qeInputSetAlertSound(nullptr);
}

} // namespace

namespace {

// The click-to-go on a wall of a drawn world: a quarter eye height before
// it, facing it, unless the viewer already stands nearer than that.
TEST(ClickToGo, AWallNearerThanAQuarterEyeHeightIsNoTarget) {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    for (float distance : {3.0f, 0.2f}) {
        const std::string world = "#VRML V2.0 utf8\nViewpoint { position 0 0 " +
                                  std::to_string(0.05f + distance) +
                                  " }\nShape { geometry Box { size 20 20 0.1 } }\n";
        f.deliver(npp, f.write(distance > 1 ? "far.wrl" : "near.wrl", world));
        ASSERT_TRUE(f.waitLoaded(inst));
        f.tick(inst, 2);
        qeSelectInstance(inst);
        RECT r{};
        GetClientRect(static_cast<HWND>(inst->viewWindow->hwnd), &r);
        QeNaviContext *c = inst->currentWorld->naviContext;
        ASSERT_NE(c, nullptr);
        const float quarter = qeNavGetEyeHeight(inst->currentWorld->personRoot) / 4.0f;
        ASSERT_GT(quarter, 0.2f);
        ASSERT_LT(quarter, 3.0f);
        const int got = qeNavPickTarget(r.right / 2, r.bottom / 2);
        if (distance < quarter) {
            EXPECT_EQ(got, 0) << "the wall " << distance << " away, nearer than " << quarter;
            continue;
        }
        ASSERT_EQ(got, 1);
        EXPECT_NEAR(c->targetPosition.z, 0.05f + quarter, 1e-3f) << "a quarter eye height before it";
        EXPECT_NEAR(c->targetDirection.z, -1.0f, 1e-3f) << "facing it";
    }
}

// A Control-click glides when its release comes within 5 pixels of the press
// on either axis and within a second; a pixel or a millisecond more is a
// drag, which glides nowhere.
TEST(ClickToGo, TheClickIsFivePixelsAndASecondAtMost) {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    f.deliver(npp, f.write("wall.wrl", "#VRML V2.0 utf8\nViewpoint { position 0 0 5 }\n"
                                       "Shape { geometry Box { size 20 20 0.1 } }\n"));
    ASSERT_TRUE(f.waitLoaded(inst));
    f.tick(inst, 2);
    qeSelectInstance(inst);
    HWND view = static_cast<HWND>(inst->viewWindow->hwnd);
    RECT r{};
    GetClientRect(view, &r);
    QeNaviContext *c = inst->currentWorld->naviContext;
    ASSERT_NE(c, nullptr);
    struct Case {
        int dx, dy; // the release from the press, pixels
        long ms;    // and after it
        bool glides;
    };
    const Case cases[] = {
        {0, 0, 0, true},  {5, 0, 0, true},   {0, 5, 0, true},     {-5, -5, 1000, true},
        {6, 0, 0, false}, {0, -6, 0, false}, {0, 0, 1001, false},
    };
    const int x = r.right / 2, y = r.bottom / 2;
    for (const Case &k : cases) {
        c->mode = QE_NAV_IDLE;
        qeNavButtonDown(view, 0x0008, x, y, 5000);
        qeNavButtonUp(view, x + k.dx, y + k.dy, 5000 + k.ms);
        EXPECT_EQ(c->mode == QE_NAV_GLIDE, k.glides) << k.dx << "," << k.dy << " after " << k.ms;
    }
}

} // namespace

namespace {

// A button of two lines under a TouchSensor and a label of two lines standing
// in front of a clickable panel, grouped apart from it; both moved and turned
// in the world, spaced 1.6 and justified off the start. VRML 2.0 Texts with
// their FontStyles, and the same in VRML 1.0 AsciiTexts with their FontStyles,
// spacing and justification under Anchors.
const std::string textButtons2 = R"(#VRML V2.0 utf8
Viewpoint { position 0 0 10 }
NavigationInfo { type "FLY" }
Transform { translation 0 0 -2 children [
  TouchSensor {}
  Shape { appearance Appearance { material Material { diffuseColor 0.2 0.3 0.8 } }
          geometry Box { size 20 14 0.1 } } ] }
Transform { translation -2.2 1.2 0 rotation 0 1 0 0.4 children [
  TouchSensor {}
  Shape { appearance Appearance { material Material { diffuseColor 1 1 0 } }
          geometry Text { string [ "OI  IO" "IO" ]
            fontStyle FontStyle { size 1.2 spacing 1.6 justify [ "MIDDLE" "MIDDLE" ] } } } ] }
Transform { translation 3.6 -1.5 1 rotation 0 0 1 0.2 children
  Shape { appearance Appearance { material Material { diffuseColor 1 1 1 } }
          geometry Text { string [ "I  O  I" "O" ]
            fontStyle FontStyle { size 1.2 spacing 1.6 justify "END" } } } }
)";
const std::string textButtons1 = R"(#VRML V1.0 ascii
Separator {
  PerspectiveCamera { position 0 0 10 }
  Separator { Translation { translation 0 0 -2 }
    WWWAnchor { name "panel.wrl"
      Material { diffuseColor 0.2 0.3 0.8 } Cube { width 20 height 14 depth 0.1 } } }
  Separator { Translation { translation -2.2 1.2 0 } Rotation { rotation 0 1 0 0.4 }
    WWWAnchor { name "button.wrl"
      Material { diffuseColor 1 1 0 } FontStyle { size 1.2 }
      AsciiText { string [ "OI  IO" "IO" ] spacing 1.6 justification CENTER } } }
  Separator { Translation { translation 3.6 -1.5 1 } Rotation { rotation 0 0 1 0.2 }
    Material { diffuseColor 1 1 1 } FontStyle { size 1.2 }
    AsciiText { string [ "I  O  I" "O" ] spacing 1.6 justification RIGHT } }
}
)";

// The object at or below obj whose first leaf is a text of that first line.
QeObj *findText(QeObj *obj, const char *line) {
    if (obj->leaf && obj->leaf->type == QE_LEAF_ASCII_TEXT) {
        const QeMFString &s = static_cast<QeAsciiText *>(obj->leaf)->strings;
        if (s.count > 0 && std::strcmp(s.values[0], line) == 0) return obj;
    }
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (QeObj *found = findText(child, line)) return found;
    return nullptr;
}

QeObj *findText(QeWorld *world, const char *line) {
    for (QeTopObjList *c = world->topObjHead; QeObj *obj = qeGetNextTopObject(&c);)
        if (QeObj *found = findText(obj, line)) return found;
    return nullptr;
}

// Where one drawn glyph's ink lies in its text's own frame.
struct Ink {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f; // its extremes
    RwClump *glyph = nullptr;                            // its clump
    QeSFVec3f centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2, 0}; }
};

RwPolygon *inkOfPolygon(RwPolygon *p, void *data) {
    auto *inks = static_cast<std::vector<Ink> *>(data);
    RwClump *glyph = RwGetPolygonClump(p);
    if (inks->empty() || inks->back().glyph != glyph) inks->push_back(Ink{.glyph = glyph});
    Ink &ink = inks->back();
    RwMatrix *m = RwCreateMatrix();
    RwGetClumpMatrix(glyph, m);
    int v[4096];
    const int n = RwGetPolygonVertices(p, v, 4096);
    for (int i = 0; i < n; ++i) {
        RwV3d at{}, inText{};
        RwGetClumpVertex(glyph, v[i], &at);
        RwTransformPoint(&inText, &at, m);
        ink.x0 = std::min(ink.x0, inText.x);
        ink.x1 = std::max(ink.x1, inText.x);
        ink.y0 = std::min(ink.y0, inText.y);
        ink.y1 = std::max(ink.y1, inText.y);
    }
    RwDestroyMatrix(m);
    return p;
}

// The ink of each glyph the text draws (blanks draw none), in drawing order.
std::vector<Ink> inkOf(QeObj *text) {
    std::vector<Ink> inks;
    if (auto *clump = static_cast<RwClump *>(text->leaf->rendering))
        RwForAllPolygonsInClump(clump, inkOfPolygon, &inks);
    return inks;
}

// The extremes of some glyphs' ink.
Ink around(const std::vector<Ink> &inks, size_t from, size_t to) {
    Ink all;
    for (size_t i = from; i < to; ++i) {
        all.x0 = std::min(all.x0, inks[i].x0);
        all.y0 = std::min(all.y0, inks[i].y0);
        all.x1 = std::max(all.x1, inks[i].x1);
        all.y1 = std::max(all.y1, inks[i].y1);
    }
    return all;
}

// A point of the text's frame, clicked.
struct TextPoint {
    const char *where; // for the messages
    QeSFVec3f at;      // in the text's frame
    bool onStroke;     // on a glyph's ink: a label takes it too
    bool inBox;        // within the lines' box: a button takes it
};

// The points of a two-line text whose first line draws `first` glyphs: in
// the hole of its first glyph (an O), on a stroke (the I beside it), between
// its letters (the gap after glyph gap), between the lines, beside the short
// second line, above and right of the text.
std::vector<TextPoint> pointsOf(QeObj *text, size_t first, size_t gap, size_t hole, size_t stroke) {
    const std::vector<Ink> inks = inkOf(text);
    if (inks.size() <= first) return {};
    const Ink one = around(inks, 0, first), two = around(inks, first, inks.size());
    const float leftRoom = two.x0 - one.x0, rightRoom = one.x1 - two.x1;
    const float beside = leftRoom > rightRoom ? (one.x0 + two.x0) / 2 : (two.x1 + one.x1) / 2;
    const float middleOfOne = (one.y0 + one.y1) / 2, middleOfTwo = (two.y0 + two.y1) / 2;
    return {
        {"in the hole of an O", inks[hole].centre(), false, true},
        {"on an I", inks[stroke].centre(), true, true},
        {"between the letters", {(inks[gap].x1 + inks[gap + 1].x0) / 2, middleOfOne, 0}, false,
         true},
        {"between the lines", {inks[first].centre().x, (one.y0 + two.y1) / 2, 0}, false, true},
        {"beside the short line", {beside, middleOfTwo, 0}, false, true},
        {"above the text", {(one.x0 + one.x1) / 2, one.y1 + 0.6f, 0}, false, false},
        {"right of the text", {std::max(one.x1, two.x1) + 0.6f, middleOfOne, 0}, false, false},
    };
}

// The object a click at the point of the text's frame picks.
QeObj *pickAt(QeWorld *world, QeObj *text, const QeSFVec3f &at, POINT *pixel = nullptr) {
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, text);
    QeSFVec3f p{};
    qeRTtransformPoint(&wrt, &at, &p);
    int x = 0, y = 0, visible = 0;
    qeGetWindowPosOfPoint(world, &p, &x, &y, &visible);
    if (pixel) *pixel = {x, y};
    QePickResult hit{};
    return visible && qePickupQeShape(world, x, y, &hit) == 0 ? hit.object : nullptr;
}

// A click on a text that a sensor (a TouchSensor, an Anchor) governs lands on
// it anywhere in its box, where the text is seen: between its letters, in the
// holes of its letters, between its lines and beside a short line, its box
// following the lines' spacing and justification. A text no sensor governs,
// a label, takes a click only on its strokes: between its letters the click
// reaches the panel behind it. Both texts stand moved and turned.
TEST(TextClicks, AButtonIsClickedInItsBoxAndALabelOnlyOnItsStrokes) {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    for (const std::string *world : {&textButtons2, &textButtons1}) {
        const char *dialect = world == &textButtons2 ? "VRML 2.0" : "VRML 1.0";
        ASSERT_TRUE(f.openWorld(npp, world == &textButtons2 ? "texts2.wrl" : "texts1.wrl", *world));
        QeWorld *w = inst->currentWorld;
        QeObj *button = findText(w, "OI  IO"), *label = findText(w, "I  O  I");
        ASSERT_TRUE(button && label) << dialect;
        QePickResult corner{};
        ASSERT_EQ(qePickupQeShape(w, 4, 4, &corner), 0) << dialect;
        QeObj *panel = corner.object;
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(qeInputClickReaches(button), 1) << dialect;
        EXPECT_EQ(qeInputClickReaches(label), 0) << dialect;
        EXPECT_EQ(qeInputClickReaches(panel), 1) << dialect;
        const struct {
            QeObj *text;
            std::vector<TextPoint> points;
            bool takesBox; // a sensor governs it
        } texts[] = {{button, pointsOf(button, 4, 1, 0, 1), true},
                     {label, pointsOf(label, 3, 0, 1, 0), false}};
        for (const auto &t : texts) {
            ASSERT_EQ(t.points.size(), 7u) << dialect << ": the text draws its glyphs";
            for (const TextPoint &p : t.points) {
                const bool text = t.takesBox ? p.inBox : p.onStroke;
                EXPECT_EQ(pickAt(w, t.text, p.at), text ? t.text : panel)
                    << dialect << (t.takesBox ? " button, " : " label, ") << p.where << " ("
                    << p.at.x << ", " << p.at.y << ")";
            }
        }
    }
}

// A press between the letters of the button starts its TouchSensor; one
// between the letters of the label, the panel's.
TEST(TextClicks, APressBetweenLettersReachesTheSensorOfWhatItLandsOn) {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    ASSERT_TRUE(f.openWorld(npp, "texts2.wrl", textButtons2));
    QeWorld *w = inst->currentWorld;
    QeObj *button = findText(w, "OI  IO"), *label = findText(w, "I  O  I");
    ASSERT_TRUE(button && label);
    QePickResult corner{};
    ASSERT_EQ(qePickupQeShape(w, 4, 4, &corner), 0);
    QeObj *panelSensor = qeGFfindEnabledSensorObj(corner.object, qeGEvrmlTouchSensor);
    QeObj *buttonSensor = qeGFfindEnabledSensorObj(button, qeGEvrmlTouchSensor);
    ASSERT_TRUE(panelSensor && buttonSensor && panelSensor != buttonSensor);
    HWND view = inst->mainPanel->view->head.window;
    for (const auto &c : {std::pair{button, buttonSensor}, std::pair{label, panelSensor}}) {
        const TextPoint between = pointsOf(c.first, c.first == button ? 4 : 3, 0, 0, 0)[2];
        POINT at{};
        pickAt(w, c.first, between.at, &at);
        qeWinDriverMouse(view, WM_LBUTTONDOWN, at.x, at.y, 0);
        f.run->pump(0);
        ASSERT_TRUE(f.waitIdle(inst));
        const QeTouchSensorMachine &touch = qeGetSensorMachines(w)->touch;
        EXPECT_EQ(touch.state, 2) << (c.first == button ? "button" : "label");
        EXPECT_EQ(touch.pSensor, c.second) << (c.first == button ? "button" : "label");
        qeWinDriverMouse(view, WM_LBUTTONUP, at.x, at.y, 0);
        f.run->pump(0);
        ASSERT_TRUE(f.waitIdle(inst));
    }
}

} // namespace

namespace {

std::vector<unsigned> frameMessages; // what reached the frame, in order
WNDPROC frameProc = nullptr;

LRESULT recordFrame(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == 0x406 || message == WM_CLOSE) {
        frameMessages.push_back(message);
        return 0; // the frame stays for the rest of the test
    }
    return CallWindowProcA(frameProc, hwnd, message, wparam, lparam);
}

// A fatal error closes the instance's frame: first 0x406, then WM_CLOSE.
TEST(CloseFrame, TheFrameHearsTheNoticeAndThenTheClose) {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    qeSelectInstance(inst);
    HWND frame = static_cast<HWND>(qeGetFrameHwnd());
    ASSERT_NE(frame, nullptr);
    frameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<intptr_t>(recordFrame)));
    frameMessages.clear();
    qeWFpostCloseFrame();
    f.run->pump(0);
    EXPECT_EQ(frameMessages, (std::vector<unsigned>{0x406, unsigned(WM_CLOSE)}));
    SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<intptr_t>(frameProc));
}

} // namespace
