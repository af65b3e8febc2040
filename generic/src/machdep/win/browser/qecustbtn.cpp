// qecustbtn.cpp: custom action buttons from action-panel items.
#include "qecustbtn.h"

#include "message.h"
#include "qeactpanel.h"
#include "qealloc.h"
#include "qewtimgbtn.h"
#include "urlhash.h"

#include <cstring>

namespace {

constexpr const char kGesture[] = "zezezaroruv:"; // the built-in gestures' scheme
// sizeof counts the terminating null too, so one is taken off: 12 characters.
constexpr size_t kGestureLength = sizeof kGesture - 1;

// The built-in gestures' images, chosen by the start of the gesture's name.
const struct {
    // No prefix is the start of another, so at most one row matches a gesture. Keep that when
    // adding rows, because the search does not stop at a match.
    const char *prefix; // compared for its own length
    const char *images[3];
} gestureImages[] = {
    {"Hello", {"HELLO1", "HELLO2", "HELLO3"}}, {"Smile", {"SMILE1", "SMILE2", "SMILE3"}},
    {"Wao", {"WAO1", "WAO2", "WAO3"}},         {"Umm", {"UMM1", "UMM2", "UMM3"}},
    {"Wooo", {"WOOO1", "WOOO2", "WOOO3"}},     {"Bye", {"BYE1", "BYE2", "BYE3"}},
};

bool isGesture(const char *url) {
    return url && std::strncmp(url, kGesture, kGestureLength) == 0;
}

// Says why the conversion failed, and leaves nothing behind.
QeCustomActionButton *fail(QeCustomActionButton *b, const char *text) {
    qeLogWarning("%s: %s", "QeCustomActionPanelItem2QeCustomActionButton", text);
    qeUFdeleteQeCustomActionButton(b);
    return nullptr;
}

// A null source counts as success and leaves the target as it was; false therefore means only that
// memory ran out.
bool copy(const char *from, char **to) {
    if (!from) return true;
    *to = qeStrdup(from);
    return *to != nullptr;
}

// The file image of an entry's local file, else the name's text image.
HBITMAP imageOf(QeUrlHash *entry, const char *name, int state) {
    const char *file = entry ? qeGetLocalFile(entry) : nullptr;
    if (HBITMAP b = qeUFfileImageWT(file)) return b;
    return qeUFtextImageWT(name, state);
}

} // namespace

QeCustomActionButtonList *qeUFnewQeCustomActionButtonList() {
    auto *list = qeNew<QeCustomActionButtonList>();
    if (!list) qeLogWarning("qeUFnewQeCustomActionButtonList: Cannot allocate memory.");
    return list;
}

// On failure the button still belongs to the caller, who has to delete it.
int qeUFaddQeCustomActionButtonList(QeCustomActionButtonList *list, QeCustomActionButton *b) {
    if (!list || !b || !qeAppendSlist(&list->buttons, b)) {
        qeLogWarning("%s: %s", "qeUFaddQeCustomActionButtonList", "Fail to add QeCustomActionButton.");
        return -1;
    }
    return 0;
}

void qeUFclearQeCustomActionButtonList(QeCustomActionButtonList *list) {
    if (!list) return;
    qeFreeSlist(&list->buttons, [](void *b) {
        qeUFdeleteQeCustomActionButton(static_cast<QeCustomActionButton *>(b));
    });
}

void qeUFdeleteQeCustomActionButtonList(QeCustomActionButtonList *list) {
    qeUFclearQeCustomActionButtonList(list);
    qeFree(list);
}

QeCustomActionButton *qeUFnewQeCustomActionButton() {
    auto *b = qeNew<QeCustomActionButton>();
    if (!b) qeLogWarning("qeUFnewQeCustomActionButton: Cannot allocate memory.");
    return b;
}

// Frees only the three copied strings. The action and the two icons are cache entries and are left
// alone, as is the image button.
void qeUFdeleteQeCustomActionButton(QeCustomActionButton *b) {
    if (!b) return;
    qeFree(b->name);
    qeFree(b->eventName);
    qeFree(b->eventValue);
    qeFree(b);
}

// Puts the digit before the last dot: "img/wave.gif" with '1' gives "img/wave1.gif". Without a
// dot, or with the only dot in front, it goes at the end: "wave" gives "wave1", ".gif" gives
// ".gif1".
std::string qeUFiconUrl(const char *url, char digit) {
    std::string out = url ? url : "";
    const size_t dot = out.rfind('.');
    if (dot == std::string::npos || dot == 0)
        out += digit;
    else
        out.insert(dot, 1, digit);
    return out;
}

QeCustomActionButton *QeCustomActionPanelItem2QeCustomActionButton(
    const QeCustomActionPanelItem *item) {
    if (!item) return nullptr;
    QeCustomActionButton *b = qeUFnewQeCustomActionButton();
    if (!b) return nullptr;
    if (!copy(item->name, &b->name)) return fail(b, "Cannot allocate memory.");
    QeUrlHash *action = item->action;
    // An entry without a URL counts as no action, and the button will then show its name as text.
    if (action && action->url) {
        b->action = action;
        const char *url = action->url;
        // A gesture has its images built in; "zezezaroruv:" alone is an image URL.
        if (!(std::strlen(url) > kGestureLength && isGesture(url))) {
            // The icon URLs are derived from the action's URL, so a relative one must be resolved
            // against the same parent as the action was.
            QeUrlHash *base = action->parent ? action->parent : nullptr;
            // The action's own image serves the normal state, the one with '1' the pressed state
            // and the one with '2' the disabled state. If either load gives no entry, the whole
            // button is given up.
            b->pushedIcon = qeWwwLoadFile(qeUFiconUrl(url, '1').c_str(), base);
            if (!b->pushedIcon) return fail(b, "iconUrlPushed: qeWwwLoadFile( ) failed.");
            b->disabledIcon = qeWwwLoadFile(qeUFiconUrl(url, '2').c_str(), base);
            if (!b->disabledIcon) return fail(b, "iconUrlDisabled: qeWwwLoadFile( ) failed.");
        }
    }
    if (!copy(item->eventName, &b->eventName) || !copy(item->eventValue, &b->eventValue))
        return fail(b, "Cannot allocate memory.");
    b->scope = item->scope;
    return b;
}

QeCustomActionButtonList *qeUFcreateQeCustomActionButtonList(const QeCustomActionPanel *panel) {
    if (!panel) return nullptr;
    QeCustomActionButtonList *list = qeUFnewQeCustomActionButtonList();
    if (!list) return nullptr;
    for (slist *c = panel->items; c; c = c->next) {
        QeCustomActionButton *b = QeCustomActionPanelItem2QeCustomActionButton(
            static_cast<const QeCustomActionPanelItem *>(c->data));
        // An item that gives no button is skipped and the others are kept. A button that could not
        // be appended is still owned here and would leak if not deleted.
        if (b && qeUFaddQeCustomActionButtonList(list, b) != 0) qeUFdeleteQeCustomActionButton(b);
    }
    // An empty list is turned into null, which lets qeUFgetQeCustomActionButtonList go on to the
    // next panel.
    if (!list->buttons) {
        qeUFdeleteQeCustomActionButtonList(list);
        return nullptr;
    }
    return list;
}

// The first panel that yields a button wins, and the panels after it are not converted. Null means
// that no panel gave one, or that there was no list.
QeCustomActionButtonList *qeUFgetQeCustomActionButtonList(const QeCustomActionPanelList *list) {
    for (slist *c = list ? list->panels : nullptr; c; c = c->next)
        if (QeCustomActionButtonList *buttons = qeUFcreateQeCustomActionButtonList(
                static_cast<const QeCustomActionPanel *>(c->data)))
            return buttons;
    return nullptr;
}

void qeUFsetActionButtonImagesWT(QeCustomActionButton *b) {
    if (!b || !b->button) return;
    QeWTImageButton *button = b->button;
    const char *url = b->action ? b->action->url : nullptr;
    if (url && isGesture(url)) {
        // Steps over the scheme, so "zezezaroruv:Hello" is compared as "Hello".
        const char *gesture = url + kGestureLength;
        for (const auto &g : gestureImages)
            if (std::strncmp(gesture, g.prefix, std::strlen(g.prefix)) == 0)
                qeUFaddImageSetWT(button, g.images[0], g.images[1], g.images[2]);
    } else if (url) {
        // Each state falls back to text separately: if only the pressed icon has no usable local
        // file, that state shows the name while the other two keep their images.
        qeUFaddImageSetBitmapsWT(button, imageOf(b->action, b->name, QE_WT_IMAGE_NORMAL),
                                 imageOf(b->pushedIcon, b->name, QE_WT_IMAGE_PRESSED),
                                 imageOf(b->disabledIcon, b->name, QE_WT_IMAGE_DISABLED));
    } else {
        qeUFaddImageSetBitmapsWT(button, qeUFtextImageWT(b->name, QE_WT_IMAGE_NORMAL),
                                 qeUFtextImageWT(b->name, QE_WT_IMAGE_PRESSED),
                                 qeUFtextImageWT(b->name, QE_WT_IMAGE_DISABLED));
    }
    button->stretch = 0;
}
