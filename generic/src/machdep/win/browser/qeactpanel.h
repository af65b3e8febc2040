// qeactpanel.h: a world's own gesture buttons as it defines them: the action
// field of a Dazu_BindSharedNode holds texts, each an inline definition
// beginning "DazuActionPanel:" or the URL of a definition file. Each text
// becomes one panel of items; the list of panels hangs on the bound object
// as its action-panel extension, from which the multi-user window makes its
// custom action buttons.
//
// A definition is a sequence of items of five fields:
//   name "," action "," event name "," event value "," scope ";"
// Blanks, tabs and line ends before a field are skipped, those before a
// separator cut off; a field written \"text\" is taken unchanged, separators
// included. Empty fields take defaults: name "Act1", "Act2" ... (one counter
// for the whole list), no action, event name "dazuAvatarPosture", event value
// the name, scope Remote. An item that cannot be read is dropped and reading
// goes on after the next ';'. What is refused is said in the verbose log.
#pragma once

#include "qelist.h"

#include <cstdint>

struct QeMFString;
struct QeObj;
struct QeUrlHash;

enum { QE_ACTION_LOCAL = 1, QE_ACTION_REMOTE = 2 }; // an item's scope

// One gesture button's definition.
struct QeCustomActionPanelItem {
    char *name;        // the button's label, owned
    QeUrlHash *action; // the action URL's cache entry (gesture or image), or null
    char *eventName;   // the field set on the avatar, owned
    char *eventValue;  // the value it is set to, owned
    int scope;         // QE_ACTION_LOCAL or QE_ACTION_REMOTE
};

// The items of one definition text.
struct QeCustomActionPanel {
    slist *items; // QeCustomActionPanelItem records, owned, in the order read
};

// The panels of an object.
struct QeCustomActionPanelList {
    QeUrlHash *entry; // the cache entry of the last definition file fetched, or null
    slist *panels;    // QeCustomActionPanel records, owned
};

// ---- records ----
// Empty records; null (with "<function>: Cannot allocate memory.") without memory.
QeCustomActionPanelList *qeGFnewQeCustomActionPanelList();
QeCustomActionPanel *qeGFnewQeCustomActionPanel();
QeCustomActionPanelItem *qeGFnewQeCustomActionPanelItem();
// Every panel and item with it; null is ignored.
void qeGFdeleteQeCustomActionPanelList(QeCustomActionPanelList *list);
void qeGFdeleteQeCustomActionPanel(QeCustomActionPanel *panel);
// The name, event name and value with the record (the action is the cache's).
void qeGFdeleteQeCustomActionPanelItem(QeCustomActionPanelItem *item);
// Appends; 0, or -1 when the cell cannot be made (logged).
int qeGFaddQeCustomActionPanelList(QeCustomActionPanelList *list, QeCustomActionPanel *panel);
int qeGFaddQeCustomActionPanel(QeCustomActionPanel *panel, QeCustomActionPanelItem *item);

// ---- reading ----
// The panels of the action texts into *out, URLs resolved against parent;
// label names the caller in messages. 0 with *out null when nothing is shown
// (no text, or no text gave an item: message 237); -5 without memory, -1
// when a panel cannot be appended.
int qeGFcreateQeCustomActionPanelList(QeCustomActionPanelList **out, const QeMFString *action,
                                      QeUrlHash *parent, const char *label);
// One panel from a definition text (counter: the next "Act%d"); null when no
// item could be read.
QeCustomActionPanel *qeGFparseQeCustomActionPanel(const char *text, QeUrlHash *parent,
                                                  const char *label, int *counter);
// One panel from a definition file in UTF-8; -1 when it cannot be read, else
// 0 with *out null when it holds no item.
int parseQeCustomActionPanelList(const char *path, QeUrlHash *parent, const char *label,
                                 int *counter, QeCustomActionPanel **out);

// ---- the object's extension ----
// Hangs the list on the object; 0 (also for null arguments), -1 when it
// cannot be registered (the caller keeps the list).
int qeGFsetQeCustomActionPanelListInQeObjExtension(QeObj *obj, QeCustomActionPanelList *list);
QeCustomActionPanelList *qeGFgetQeCustomActionPanelListInQeObjExtension(const QeObj *obj);

// Registers the reading and deleting with the scene objects, so that the
// node parsers hang the lists on their objects.
void qeGFregisterActionPanels();
