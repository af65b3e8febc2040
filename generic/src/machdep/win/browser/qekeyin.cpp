// qekeyin.cpp: keys on the 3-D view and the navigation arrow buttons.
#include "qekeyin.h"

#include "instance.h"
#include "navctx.h"
#include "navstep.h"
#include "qeinput.h"
#include "qemainev.h"
#include "qemainpanel.h"
#include "world.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace {

// Turns key presses, key releases and mouse drags into pushed or released navigation arrow
// buttons, and keeps the latest key event in the mouse state. Window messages enter through
// qeWFkeyEvent, which hands them to qeKeyPressed or qeKeyReleased. Both first bring the modifier
// keys in line with the keyboard, then update the instance's key-state array, and only then choose
// buttons, because the choice reads that array. A drag skips the array for its direction and goes
// straight to the same lighting and releasing helpers. The look of a button lives in its window,
// not in a field here.
enum { VK_TAB = 9, VK_SHIFT = 16, VK_CONTROL = 17, VK_ALT = 18 };
enum { VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40 };
enum { FIRST_NAV_KEY = 16, LAST_NAV_KEY = 40, OTHER_KEY_CODE = 76, TAB_CODE = 63 };
constexpr float TAB_TURN = 3.0f;

// The key table, searched in this order.
const struct {
    int vk;        // virtual key
    uint32_t code; // its key code
} keyCodes[] = {{VK_UP, 72}, {VK_DOWN, 73}, {VK_LEFT, 74}, {VK_RIGHT, 75}, {VK_TAB, 63}, {VK_ALT, 70}};

// Where each arrow button sits among the navigation panel's buttons.
const struct {
    // Rows stand in QeArrowButton order, since windowOf indexes the table by that value:
    // QE_ARROW_SHIFT_LEFT is 6, which gives group 2, button 2. A change to the enum's order needs
    // the same change here.
    int group, button; // its place in naviButtons
} arrowPlaces[QE_ARROW_BUTTONS] = {
    {1, 0}, {1, 1}, {1, 2}, {1, 3}, // plain up, down, left, right
    {0, 0}, {0, 1}, {2, 2}, {2, 3}, // Shift up, down, left, right
    {2, 0}, {2, 1},                 // Control and Shift up, down
};

// The modifier keys, as the key-state array holds them.
const int modifierKeys[] = {VK_SHIFT, VK_CONTROL, VK_ALT};

using Buttons = std::initializer_list<int>;

// Gives null for a missing instance, panel or button and for an index outside the table, so
// callers can name any button without checking first.
HWND windowOf(QeInstance *inst, int button) {
    QeMainPanel *panel = inst ? inst->mainPanel : nullptr;
    if (!panel || button < 0 || button >= QE_ARROW_BUTTONS) return nullptr;
    QeWTComponent *c = panel->naviButtons[arrowPlaces[button].group][arrowPlaces[button].button];
    return c ? c->window : nullptr;
}

// BM_SETSTATE changes only the pushed look, it is not a click. Buttons without a window are
// skipped.
void setShown(QeInstance *inst, Buttons buttons, int pushed) {
    for (int b : buttons)
        if (HWND w = windowOf(inst, b)) SendMessageA(w, BM_SETSTATE, WPARAM(pushed), 0);
}
void press(QeInstance *inst, Buttons buttons) {
    setShown(inst, buttons, 1);
}
void release(QeInstance *inst, Buttons buttons) {
    setShown(inst, buttons, 0);
}

// The high bit of the byte means down; the other bits are ignored.
bool held(const QeInstance *inst, int vk) {
    return (inst->keyState[vk] & 0x80) != 0;
}
// Shift held with its group on; Control held with its group on.
bool withShift(const QeInstance *inst) {
    return held(inst, VK_SHIFT) && inst->mainPanel && !inst->mainPanel->shiftArrowsOff;
}
// Does not look at Shift. The Control buttons need both keys, so callers test Shift as well.
bool withControl(const QeInstance *inst) {
    return held(inst, VK_CONTROL) && inst->mainPanel && !inst->mainPanel->controlArrowsOff;
}

// Shift pressed while arrows are held: their Shift buttons take over.
void shiftPressed(QeInstance *inst) {
    using enum QeArrowButton;
    if (held(inst, VK_LEFT)) press(inst, {QE_ARROW_SHIFT_LEFT}), release(inst, {QE_ARROW_LEFT});
    if (held(inst, VK_RIGHT)) press(inst, {QE_ARROW_SHIFT_RIGHT}), release(inst, {QE_ARROW_RIGHT});
    // Control may already be down when Shift arrives, and then Up and Down go directly to their
    // Control buttons. Left and Right have no Control button.
    const bool control = withControl(inst);
    if (held(inst, VK_UP)) {
        press(inst, {control ? QE_ARROW_CONTROL_UP : QE_ARROW_SHIFT_UP});
        release(inst, {control ? QE_ARROW_SHIFT_UP : QE_ARROW_CONTROL_UP, QE_ARROW_UP});
    }
    if (held(inst, VK_DOWN)) {
        press(inst, {control ? QE_ARROW_CONTROL_DOWN : QE_ARROW_SHIFT_DOWN});
        release(inst, {control ? QE_ARROW_SHIFT_DOWN : QE_ARROW_CONTROL_DOWN, QE_ARROW_DOWN});
    }
}

// The caller has already checked that Shift is held and both groups are on. Held Left and Right
// keep their Shift buttons.
void controlPressed(QeInstance *inst) {
    using enum QeArrowButton;
    if (held(inst, VK_UP))
        press(inst, {QE_ARROW_CONTROL_UP}), release(inst, {QE_ARROW_SHIFT_UP, QE_ARROW_UP});
    if (held(inst, VK_DOWN))
        press(inst, {QE_ARROW_CONTROL_DOWN}), release(inst, {QE_ARROW_SHIFT_DOWN, QE_ARROW_DOWN});
}

// The buttons a pressed arrow key lights, by the held Shift and Control.
void arrowPressed(QeInstance *inst, int vk) {
    using enum QeArrowButton;
    // Control without Shift leaves both false, so the plain arrow lights. With Shift and Control
    // held, Up lights QE_ARROW_CONTROL_UP, while Left still lights QE_ARROW_SHIFT_LEFT.
    const bool shift = withShift(inst), both = shift && withControl(inst);
    switch (vk) {
    case VK_LEFT:
        // The opposite arrow is released too, so when Left and Right are both held the one handled
        // last is shown.
        if (shift) press(inst, {QE_ARROW_SHIFT_LEFT}), release(inst, {QE_ARROW_SHIFT_RIGHT, QE_ARROW_LEFT});
        else press(inst, {QE_ARROW_LEFT}), release(inst, {QE_ARROW_SHIFT_LEFT, QE_ARROW_RIGHT});
        break;
    case VK_RIGHT:
        if (shift) press(inst, {QE_ARROW_SHIFT_RIGHT}), release(inst, {QE_ARROW_SHIFT_LEFT, QE_ARROW_RIGHT});
        else press(inst, {QE_ARROW_RIGHT}), release(inst, {QE_ARROW_LEFT, QE_ARROW_SHIFT_RIGHT});
        break;
    case VK_UP:
        if (both)
            press(inst, {QE_ARROW_CONTROL_UP}),
                release(inst, {QE_ARROW_CONTROL_DOWN, QE_ARROW_SHIFT_UP, QE_ARROW_UP});
        else if (shift)
            press(inst, {QE_ARROW_SHIFT_UP}),
                release(inst, {QE_ARROW_SHIFT_DOWN, QE_ARROW_CONTROL_UP, QE_ARROW_UP});
        else
            press(inst, {QE_ARROW_UP}), release(inst, {QE_ARROW_DOWN});
        break;
    case VK_DOWN:
        if (both)
            press(inst, {QE_ARROW_CONTROL_DOWN}),
                release(inst, {QE_ARROW_CONTROL_UP, QE_ARROW_SHIFT_DOWN});
        else if (shift)
            press(inst, {QE_ARROW_SHIFT_DOWN}),
                release(inst, {QE_ARROW_SHIFT_UP, QE_ARROW_CONTROL_DOWN});
        else
            press(inst, {QE_ARROW_DOWN}), release(inst, {QE_ARROW_UP});
        break;
    default:
        break;
    }
}

void buttonsForPress(QeInstance *inst, int vk) {
    // The range also lets through keys that are not arrows, such as Alt (18); they fall to the
    // default case of arrowPressed and change nothing.
    if (vk < FIRST_NAV_KEY || vk > LAST_NAV_KEY) return;
    if (vk == VK_SHIFT) {
        if (withShift(inst)) shiftPressed(inst);
    } else if (vk == VK_CONTROL) {
        if (inst->mainPanel && !inst->mainPanel->shiftArrowsOff &&
            !inst->mainPanel->controlArrowsOff && held(inst, VK_SHIFT))
            controlPressed(inst);
    } else {
        arrowPressed(inst, vk);
    }
}

// The buttons a released key lets go.
void releaseButtonsOf(QeInstance *inst, int vk) {
    using enum QeArrowButton;
    switch (vk) {
    case VK_SHIFT:
        release(inst, {QE_ARROW_SHIFT_UP, QE_ARROW_SHIFT_DOWN, QE_ARROW_SHIFT_LEFT, QE_ARROW_SHIFT_RIGHT});
        break;
    case VK_CONTROL:
        release(inst, {QE_ARROW_CONTROL_UP, QE_ARROW_CONTROL_DOWN});
        break;
    case VK_LEFT:
        release(inst, {QE_ARROW_LEFT, QE_ARROW_SHIFT_LEFT});
        break;
    case VK_RIGHT:
        release(inst, {QE_ARROW_RIGHT, QE_ARROW_SHIFT_RIGHT});
        break;
    case VK_UP:
        release(inst, {QE_ARROW_UP, QE_ARROW_SHIFT_UP, QE_ARROW_CONTROL_UP});
        break;
    case VK_DOWN:
        release(inst, {QE_ARROW_DOWN, QE_ARROW_SHIFT_DOWN, QE_ARROW_CONTROL_DOWN});
        break;
    default:
        break;
    }
}

// The key's byte must already be cleared, or the loop would light its button again. Letting go of
// Shift while Up is held releases the Shift buttons, then lights plain Up. Left is handled after
// Right and Up after Down, so they win when opposites are held.
void buttonsForRelease(QeInstance *inst, int vk) {
    if (vk < FIRST_NAV_KEY || vk > LAST_NAV_KEY) return;
    releaseButtonsOf(inst, vk);
    // The arrows still held show again as the keys now held ask.
    for (int arrow : {VK_RIGHT, VK_LEFT, VK_DOWN, VK_UP})
        if (held(inst, arrow)) arrowPressed(inst, arrow);
}

uint32_t keyModifiers() {
    const uint32_t none = 0;
    // GetKeyState is negative while a key is down. This asks the keyboard state and not the
    // instance's array, which navigation bar buttons can also hold.
    return (GetKeyState(VK_CONTROL) < 0 ? QE_MOD_CONTROL : none) |
           (GetKeyState(VK_SHIFT) < 0 ? QE_MOD_SHIFT : none) |
           (GetKeyState(VK_ALT) < 0 ? QE_MOD_ALT : none);
}

// The key event: reaches no handler; kept beside the gesture it must not
// disturb.
void keyEvent(QeMouseState *m, uint32_t kind, int vk, long time) {
    // The time is split into whole seconds and leftover milliseconds: 12345 becomes 12 and 345.
    if (!m) return;
    m->keyEvent = {kind, 0, 0, 0, float(m->x), float(m->y), keyModifiers(), qeInputKeyCode(vk),
                   nullptr, int32_t(time / 1000), int32_t(time % 1000)};
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

uint32_t qeInputKeyCode(int vk) {
    for (const auto &k : keyCodes)
        if (k.vk == vk) return k.code;
    return OTHER_KEY_CODE;
}

void qeWFkeyEvent(QeInstance *inst, unsigned message, WPARAM vk, LPARAM) {
    // The limit also keeps vk a valid index into the key-state array.
    if (!inst || vk > 255) return; // codes past the key bytes are no keys of the keyboard
    if (message == WM_KEYDOWN) qeKeyPressed(inst, int(vk), GetMessageTime());
    if (message == WM_KEYUP) qeKeyReleased(inst, int(vk), GetMessageTime());
}

void qeKeyPressed(QeInstance *inst, int vk, long time) {
    if (!inst) return;
    // Modifiers come first so that an arrow key lights the button for the Shift and Control really
    // held. The key's own byte is set before buttonsForPress, which for Shift tests that very
    // byte.
    qeInputSyncModifiers(inst, vk);
    QeMouseState *m = qeGetMouseState(inst);
    qeInputPickAndChooseCursor(m);
    qeInputKeyDown(inst, vk);
    buttonsForPress(inst, vk);
    keyEvent(m, QE_GESTURE_KEY_DOWN, vk, time);
    QeWorld *world = inst->currentWorld;
    if (qeInputKeyCode(vk) == TAB_CODE && world && world->personRoot)
        qeNavStartAutoTurn(world->personRoot, TAB_TURN);
}

void qeKeyReleased(QeInstance *inst, int vk, long time) {
    if (!inst) return;
    qeInputSyncModifiers(inst, vk);
    qeInputKeyUp(inst, vk);
    buttonsForRelease(inst, vk);
    keyEvent(inst->mouseState, QE_GESTURE_KEY_UP, vk, time);
}

void qeInputSyncModifiers(QeInstance *inst, int ownKey) {
    QeMainPanel *panel = inst ? inst->mainPanel : nullptr;
    // A held navigation bar button sets modifiers that the keyboard does not show as down, so
    // syncing now would clear them. Without a panel the sync still runs.
    if (!inst || (panel && std::ranges::any_of(panel->groupHeld, [](int h) { return h != 0; })))
        return;
    for (int vk : modifierKeys) {
        const bool down = GetKeyState(vk) < 0;
        // The default ownKey of 0 matches no modifier, so all three are then compared. Only a
        // difference is acted on: Shift marked held but up on the keyboard gets a key-up, and a
        // held arrow returns to its plain button.
        if (vk == ownKey || down == held(inst, vk)) continue;
        if (down) {
            qeInputKeyDown(inst, vk);
            buttonsForPress(inst, vk);
        } else {
            qeInputKeyUp(inst, vk);
            buttonsForRelease(inst, vk);
        }
    }
}

void qeInputForgetKeys(QeInstance *inst) {
    if (!inst) return;
    for (int vk = 0; vk < 256; ++vk)
        qeInputKeyUp(inst, vk);
    // Done directly and not through buttonsForRelease, as no arrow may light again here.
    qeInputReleaseArrowButtons(inst);
}

void qeInputShowDragDirection(QeInstance *inst, QeMouseState *m) {
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!world || !m || world->navigationType == 1 || world->navigationType == 3) return;
    // Window y grows downward, so a negative dy means up: a press at y 100 dragged to y 60 gives
    // -40 and sign -1. The axes are judged separately, so one drag can light two arrows.
    const int dx = m->x - m->pressX, dy = m->y - m->pressY;
    const int v = qeNavRatioOverThird(float(dx), float(dy)) ? sign(dy) : 0;
    const int h = qeNavRatioUnderTriple(float(dx), float(dy)) ? sign(dx) : 0;
    // Buttons are touched only when the direction changes, not on every mouse move. A stored 100
    // matches no direction (-1, 0 or 1) and so forces a refresh. Both arrows of the axis go out
    // first, which clears the old one when the drag reverses or stops.
    if (v != m->shownV || m->shownV == 100) {
        releaseButtonsOf(inst, VK_DOWN);
        releaseButtonsOf(inst, VK_UP);
        if (v) arrowPressed(inst, v < 0 ? VK_UP : VK_DOWN);
    }
    if (h != m->shownH || m->shownH == 100) {
        releaseButtonsOf(inst, VK_LEFT);
        releaseButtonsOf(inst, VK_RIGHT);
        if (h) arrowPressed(inst, h < 0 ? VK_LEFT : VK_RIGHT);
    }
    m->shownH = h;
    m->shownV = v;
}

void qeInputReleaseArrowButtons(QeInstance *inst) {
    for (int b = 0; b < QE_ARROW_BUTTONS; ++b)
        release(inst, {b});
}

// Asks the button window itself, so a push from any source counts. An unknown or missing button
// gives 0.
int qeInputArrowButtonShown(QeInstance *inst, int button) {
    HWND w = windowOf(inst, button);
    return w && (SendMessageA(w, BM_GETSTATE, 0, 0) & BST_PUSHED) ? 1 : 0;
}
