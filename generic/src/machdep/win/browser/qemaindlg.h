// qemaindlg.h: the menu commands that belong to the avatar, bookmark and
// preference parts, which register them here: the avatar chooser, the colour
// room, the bookmark list, the object scouter, the preference dialog and the
// thumbnail of a new bookmark. Until a part registers, its command writes one
// log line naming what is missing and does nothing else.
#pragma once

struct QeInstance;

struct QeMainDialogs {
    void (*viewAvatar)(QeInstance *);        // "&Select Avatar...": the avatar chooser
    void (*openColorRoom)(QeInstance *);     // "&Edit Avatar...": enters the colour room
    void (*viewBookmark)(QeInstance *);      // "&Edit Bookmarks...": the bookmark list
    void (*setScouter)(QeInstance *, int on); // "S&couter" switched on (1) or off (0)
    int (*preference)(QeInstance *);         // "&Preferences...": 0, or -1 cancelled
    int (*saveBookmarkImage)(QeInstance *);  // the newest bookmark's thumbnail: 0 or -1
};

// Takes over the non-null members; null restores every default.
void qeSetMainDialogs(const QeMainDialogs *dialogs);
// The functions in force.
const QeMainDialogs &qeMainDialogs();
