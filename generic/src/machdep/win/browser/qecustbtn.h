// qecustbtn.h: a world's gesture buttons as the multi-user window shows
// them: each item of the avatar's action panel (qeactpanel.h) becomes a
// custom action button record, whose image button shows the built-in
// gesture's images, the action's own image files (the action URL, and the
// same URL with "1" for pressed and "2" for disabled before its last '.'), or
// the item's name written on the text grounds.
#pragma once

#include "qelist.h"

#include <string>

struct QeCustomActionPanel;
struct QeCustomActionPanelItem;
struct QeCustomActionPanelList;
struct QeUrlHash;
struct QeWTImageButton;

struct QeCustomActionButton {
    char *name;              // the label, owned, or null
    QeUrlHash *action;       // the action URL's entry (the world's cache), or null
    QeUrlHash *pushedIcon;   // the pressed image's entry (the world's cache), or null
    QeUrlHash *disabledIcon; // the disabled image's entry (the world's cache), or null
    QeWTImageButton *button; // the image button showing it, set by the action panel
    char *eventName;         // the field set on the avatar, owned, or null
    char *eventValue;        // its value, owned, or null
    int scope;               // QE_ACTION_LOCAL or QE_ACTION_REMOTE
};

struct QeCustomActionButtonList {
    slist *buttons; // QeCustomActionButton records, owned, in order
};

// ---- records ----
QeCustomActionButtonList *qeUFnewQeCustomActionButtonList();
// Appends; 0, or -1 when the cell cannot be made (logged).
int qeUFaddQeCustomActionButtonList(QeCustomActionButtonList *list, QeCustomActionButton *b);
// Deletes every button (clear keeps the list; delete frees it, null allowed).
void qeUFclearQeCustomActionButtonList(QeCustomActionButtonList *list);
void qeUFdeleteQeCustomActionButtonList(QeCustomActionButtonList *list);
QeCustomActionButton *qeUFnewQeCustomActionButton();
// Frees the name, event name and value, then the record (the entries are
// the cache's, the image button its panel's).
void qeUFdeleteQeCustomActionButton(QeCustomActionButton *b);

// ---- from definitions ----
// The image URL of a state: digit inserted before url's last '.', or
// appended when it has none or only a leading one ("img/wave.gif", '1' ->
// "img/wave1.gif"; "hand" -> "hand1").
std::string qeUFiconUrl(const char *url, char digit);
// The button of an item; null (logged, nothing left) when an icon entry
// cannot be made or memory runs out.
QeCustomActionButton *QeCustomActionPanelItem2QeCustomActionButton(
    const QeCustomActionPanelItem *item);
// The buttons of every item of the panel that converts; null when none does.
QeCustomActionButtonList *qeUFcreateQeCustomActionButtonList(const QeCustomActionPanel *panel);
// The buttons of the first panel that yields any; null when none does.
QeCustomActionButtonList *qeUFgetQeCustomActionButtonList(const QeCustomActionPanelList *list);

// Gives the button's image button its image set: the gesture's named
// bitmaps, the image files, or text images of the name.
void qeUFsetActionButtonImagesWT(QeCustomActionButton *b);
