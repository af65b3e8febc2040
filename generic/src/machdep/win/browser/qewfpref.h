// qewfpref.h: the preference dialog "PREFERENCE" (the SOCKS proxy's host and
// port, the nick name and the verbose switch) and the user's nick name. A
// nick name changed there is told to the shared world of every instance whose
// world has a person.
#pragma once

enum {
    QE_PREF_ID_SOCKS_HOST = 1004, // "SOCKS Host:" field
    QE_PREF_ID_SOCKS_PORT = 1006, // "Port:" field
    QE_PREF_ID_NICK_NAME = 1008,  // "Nick Name:" field
    QE_PREF_ID_VERBOSE = 1009,    // "Verbose Mode" check box
    QE_NICK_NAME_SIZE = 32,       // the nick name with its terminator
};

// Registers the dialog's template (the window layer keeps it) and the menu's
// command.
void qeWFregisterPreferenceDialog();
// Runs the dialog over the current instance's frame: 0 after OK (the four
// preferences stored), -1 after Cancel.
int qeWFpreference();
// The nick name (preference 8), read afresh; never null.
const char *qeWFgetUserName();
// Stores a new nick name (cut to 31 characters).
void qeWFsetUserName(const char *name);
