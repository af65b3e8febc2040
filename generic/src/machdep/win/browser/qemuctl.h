// qemuctl.h: two pieces of the panels built of the kit: the navigation
// control below the 3-D view (return and tilt; the four move buttons; slide
// and elevation, all image buttons whose presses and releases climb to the
// main panel) and the menu of the people present in the shared world.
#pragma once

#include "qewtimgbtn.h"
#include "qewtlayout.h"
#include "qewtmenu.h"

// Places of the control's buttons: [group][button], as the main panel's
// navigation buttons are kept.
enum {
    QE_NAV_GROUPS = 3,  // return and tilt; move; slide and elevation
    QE_NAV_BUTTONS = 4, // the most buttons a group has
};

// The navigation control: a windowless panel with its three sub-panels.
struct QeNavControl {
    QeWTPanel panel;                                       // kind 1, a centred horizontal flow
    QeWTPanel *returnTilt;                                 // 33 wide
    QeWTPanel *move;                                       // 120 wide
    QeWTPanel *slideElevation;                             // 37 wide
    QeWTImageButton *buttons[QE_NAV_GROUPS][QE_NAV_BUTTONS]; // by group: up, down, side, other
    void *userData;                                        // the owner's pointer
};

// The control in parent's window (the panels own their children); null
// when a part cannot be made. The groups' buttons: 0 TILT_UP, TILT_DOWN,
// RETURN; 1 FW, BK, LT, RT; 2 ELV_UP, ELV_DOWN, SLIDE_L, SLIDE_R.
QeNavControl *qeUFnewNavControlWT(QeWTComponent *parent, void *userData);

// The people menu: a list menu "UserList".
struct QeUserList {
    QeWTMenuNode *menu; // the list menu, owned
};
QeUserList *qeUFnewUserListWT();
void qeUFdeleteUserListWT(QeUserList *list);
// The menu rebuilt from the current world's shared objects: "< Neighbours >",
// then each object's name or "(someone)". 1, or 0 (emptied) without a table.
int qeUFrefreshUserListWT(QeUserList *list);
