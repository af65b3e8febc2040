// qemaindlg.cpp: the registration point of the menu's dialog commands and
// their stand-ins, which say in the log that the command is not there.
#include "qemaindlg.h"

#include "message.h"

namespace {

void missing(const char *command) {
    qeLogMessage("%s : not available in this build.", command);
}

const QeMainDialogs defaults = {
    [](QeInstance *) { missing("qeWFviewAvatar"); },
    [](QeInstance *) { missing("qeWFopenColorRoom"); },
    [](QeInstance *) { missing("qeWFviewBookmark"); },
    [](QeInstance *, int) { missing("qeScouterOn"); },
    [](QeInstance *) { return missing("qeWFpreference"), -1; },
    [](QeInstance *) { return missing("qeWFsaveBookmarkImage"), -1; },
};

QeMainDialogs current = defaults;

template <class F> void take(F &slot, F value) {
    if (value) slot = value;
}

} // namespace

void qeSetMainDialogs(const QeMainDialogs *d) {
    if (!d) {
        current = defaults;
        return;
    }
    take(current.viewAvatar, d->viewAvatar);
    take(current.openColorRoom, d->openColorRoom);
    take(current.viewBookmark, d->viewBookmark);
    take(current.setScouter, d->setScouter);
    take(current.preference, d->preference);
    take(current.saveBookmarkImage, d->saveBookmarkImage);
}

const QeMainDialogs &qeMainDialogs() {
    return current;
}
