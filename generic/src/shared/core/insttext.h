// insttext.h: result texts kept per plug-in instance: the last resolved URL,
// the last converted path, the URL of the world being loaded and the last
// fetched file.
//
// A function that hands back such a text returns a pointer into the calling
// instance's slot; it stays valid until the next call that fills the same slot
// of the same instance. Texts have any length. Threads without an instance
// share one further set of slots.
#pragma once

#include <string>

struct QeInstance;

enum QeInstanceText {
    QE_TEXT_ANCHOR,    // the last URL resolved against a base
    QE_TEXT_PATH,      // the last conversion between a local path and a "file:" URL
    QE_TEXT_WORLD_URL, // the URL of the world being loaded
    QE_TEXT_WORK_FILE, // the prepared local file of the last URL fetched
    QE_TEXT_COUNT
};

// Stores text in the slot of inst (null: the shared set) and returns the stored copy.
const char *qeSetInstanceText(QeInstance *inst, QeInstanceText slot, std::string text);
// The text of the slot, null when it was never set.
const char *qeGetInstanceText(QeInstance *inst, QeInstanceText slot);
// Drops every text of inst; the front end calls it when the instance ends.
void qeForgetInstanceTexts(QeInstance *inst);
