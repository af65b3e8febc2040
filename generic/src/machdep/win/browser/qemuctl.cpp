// qemuctl.cpp: the navigation control and the people menu.
#include "qemuctl.h"

#include "qealloc.h"
#include "qedirichat.h"
#include "qeobj.h"

#include <iterator>

namespace {

// One image button of the control: its place, size and images.
struct NavButton {
    // Used unchecked as array indexes by addButton, so they must stay below QE_NAV_GROUPS and
    // QE_NAV_BUTTONS.
    int group, button; // its place in QeNavControl::buttons
    int width, height; // as made (a flow gives it its panel's height)
    const char *images[3];
    int pressReport; // reports presses too (else only releases)
};

// The final 0 makes RETURN report only its release, unlike the other buttons, which act while
// held.
const NavButton returnButton = {0, 2, 12, 0, {"RETURN1", "RETURN2", "RETURN3"}, 0};
const NavButton tiltUp = {0, 0, 0, 6, {"TILT_UP1", "TILT_UP2", "TILT_UP3"}, 1};
const NavButton tiltDown = {0, 1, 0, 6, {"TILT_DOWN1", "TILT_DOWN2", "TILT_DOWN3"}, 1};
// Left to right, with 4 x 4 spacers between.
const NavButton moveButtons[] = {
    {1, 2, 20, 20, {"LT1", "LT2", "LT3"}, 1},
    {1, 0, 20, 20, {"FW1", "FW2", "FW3"}, 1},
    {1, 1, 20, 20, {"BK1", "BK2", "BK3"}, 1},
    {1, 3, 20, 20, {"RT1", "RT2", "RT3"}, 1},
};
const NavButton slideLeft = {2, 2, 12, 0, {"SLIDE_L1", "SLIDE_L2", "SLIDE_L3"}, 1};
const NavButton elevationUp = {2, 0, 13, 8, {"ELV_UP1", "ELV_UP2", "ELV_UP3"}, 1};
const NavButton elevationDown = {2, 1, 13, 8, {"ELV_DOWN1", "ELV_DOWN2", "ELV_DOWN3"}, 1};
const NavButton slideRight = {2, 3, 12, 0, {"SLIDE_R1", "SLIDE_R2", "SLIDE_R3"}, 1};

// The height is passed as 0 because the flow around the sub-panel sets it.
QeWTPanel *subPanel(QeWTComponent *parent, int width, QeWTLayout *layout, void *userData) {
    return qeUFnewLayoutPanelWT(parent, width, 0, layout, userData);
}

// Adds a sub-panel to its container; false (deleted) when it cannot be placed.
bool place(QeWTComponent *container, QeWTPanel *child, const char *side) {
    // Accepting null lets callers pass a fresh subPanel result straight in and test once.
    if (!child) return false;
    if (qeUFaddComponentWT(container, &child->head, side) == 0) return true;
    // A child that was not placed has no container to delete it, so it has to go here.
    qeUFdeleteComponentWT(&child->head);
    return false;
}

bool addButton(QeNavControl *nav, QeWTComponent *container, const NavButton &b, const char *side) {
    QeWTImageButton *button = qeUFnewImageButtonWT(container, b.width, b.height, nav->userData);
    if (!button) return false;
    qeUFaddImageSetWT(button, b.images[0], b.images[1], b.images[2]);
    qeUFsetImageButtonPressWT(button, b.pressReport);
    if (qeUFaddComponentWT(container, &button->head, side) != 0) {
        qeUFdeleteComponentWT(&button->head);
        return false;
    }
    // Recorded only once placed, so the table never points to a button deleted above.
    nav->buttons[b.group][b.button] = button;
    return true;
}

bool addSpacer(QeWTComponent *container, int width, int height, const char *side, void *userData) {
    QeWTSpacer *s = qeUFnewSpacerWT(container, width, height, userData);
    if (s && qeUFaddComponentWT(container, &s->head, side) == 0) return true;
    // The test keeps the address of a member from being formed from a null spacer.
    qeUFdeleteComponentWT(s ? &s->head : nullptr);
    return false;
}

// RETURN, then the tilt buttons above and below each other, each 3 from its edge.
bool buildReturnTilt(QeNavControl *nav) {
    QeWTComponent *p = &nav->returnTilt->head;
    if (!addButton(nav, p, returnButton, nullptr)) return false;
    // RETURN's 12 and these 21 fill the 33 of the sub-panel.
    QeWTPanel *tilt = subPanel(p, 21, qeUFnewBorderLayoutWT(), nav->userData);
    if (!place(p, tilt, nullptr)) return false;
    QeWTComponent *t = &tilt->head;
    // On each side the spacer goes in before the button, which puts it at the outer edge. In a bar
    // 27 high, TILT_UP covers 3 to 9 and TILT_DOWN 18 to 24.
    return addSpacer(t, 0, 3, "North", nav->userData) && addButton(nav, t, tiltUp, "North") &&
           addSpacer(t, 0, 3, "South", nav->userData) && addButton(nav, t, tiltDown, "South");
}

// Four buttons of 20 and three gaps of 4 take 92 of the panel's 120. Centring leaves 14 at each
// end, so the buttons start at 14, 38, 62 and 86.
bool buildMove(QeNavControl *nav) {
    QeWTComponent *p = &nav->move->head;
    for (size_t i = 0; i < std::size(moveButtons); ++i) {
        if (i > 0 && !addSpacer(p, 4, 4, nullptr, nav->userData)) return false;
        if (!addButton(nav, p, moveButtons[i], nullptr)) return false;
    }
    return true;
}

bool buildSlideElevation(QeNavControl *nav) {
    QeWTComponent *p = &nav->slideElevation->head;
    if (!addButton(nav, p, slideLeft, nullptr)) return false;
    // The widths 12, 13 and 12 add up to the 37 of the sub-panel, so a change to one button's
    // width has to be matched in the panel's.
    QeWTPanel *elevation = subPanel(p, 13, qeUFnewBorderLayoutWT(), nav->userData);
    if (!place(p, elevation, nullptr)) return false;
    // The right slide button is added last because the flow places its children in the order they
    // are added.
    return addButton(nav, &elevation->head, elevationUp, "North") &&
           addButton(nav, &elevation->head, elevationDown, "South") &&
           addButton(nav, p, slideRight, nullptr);
}

} // namespace

QeNavControl *qeUFnewNavControlWT(QeWTComponent *parent, void *userData) {
    auto *nav = qeNew<QeNavControl>();
    QeWTLayout *flow = qeUFnewFlowLayoutWT();
    if (!nav || !flow || !qeUFinitPanelWT(&nav->panel, parent, 0, 0, 0, userData)) {
        // Up to here the panel does not have the layout, so both allocations are freed directly;
        // after this point a failure is undone by deleting the panel component.
        qeFree(flow);
        qeFree(nav);
        return nullptr;
    }
    qeUFsetLayoutWT(&nav->panel.head, flow);
    // Set before any builder runs, since they pass it on to each button and spacer.
    nav->userData = userData;
    QeWTComponent *self = &nav->panel.head;
    nav->returnTilt = subPanel(self, 33, qeUFnewFlowLayoutWT(), userData);
    // The chain stops at the first part that fails. The three sub-panels are placed first, left to
    // right, 33 + 120 + 37 = 190 wide together, and are filled only once all of them stand in the
    // control.
    const bool made = place(self, nav->returnTilt, nullptr) &&
                      (nav->move = subPanel(self, 120, qeUFnewFlowLayoutWT(), userData)) &&
                      place(self, nav->move, nullptr) &&
                      (nav->slideElevation = subPanel(self, 37, qeUFnewFlowLayoutWT(), userData)) &&
                      place(self, nav->slideElevation, nullptr) && buildReturnTilt(nav) &&
                      buildMove(nav) && buildSlideElevation(nav);
    if (!made) {
        qeUFdeleteComponentWT(self);
        return nullptr;
    }
    return nav;
}

QeUserList *qeUFnewUserListWT() {
    auto *list = qeNew<QeUserList>();
    if (!list) return nullptr;
    list->menu = qeUFnewListMenuWT(nullptr, "UserList");
    // A list is handed out only with its menu, so a non-null result can be used without testing
    // the menu.
    if (!list->menu) {
        qeFree(list);
        return nullptr;
    }
    return list;
}

void qeUFdeleteUserListWT(QeUserList *list) {
    if (!list) return;
    // The menu goes first, as the record holds the pointer to it.
    qeUFdeleteMenuNodeWT(list->menu);
    qeFree(list);
}

int qeUFrefreshUserListWT(QeUserList *list) {
    if (!list || !list->menu) return 0;
    // Cleared before the table is asked for, so a return of 0 for a missing table leaves no stale
    // names behind.
    qeUFclearListWT(list->menu);
    int count = 0;
    QeObj **table = diriGetActiveObjTable(&count);
    if (!table) return 0;
    // The heading takes the first place, so object i of the table stands at entry i + 1.
    qeUFaddListEntryWT(list->menu, qeUFnewMenuItemWT(list->menu, "< Neighbours >"));
    for (int i = 0; i < count; ++i) {
        // An empty slot in the table still gets an entry, "(someone)", as does an object whose
        // name is null or empty; this keeps entries and table in step.
        const char *name = table[i] ? table[i]->node.comment[1] : nullptr;
        qeUFaddListEntryWT(list->menu,
                           qeUFnewMenuItemWT(list->menu, name && *name ? name : "(someone)"));
    }
    return 1;
}
