// winatom.h: the system-wide count of live frames that a global atom kept:
// a lock file held shared by every live frame of every process (flock). The
// first holder finds it free and gets it exclusively until it shares it; a
// process that dies drops its hold with it, so a crashed frame never keeps
// the count up.
#pragma once

// Opens (making it when missing) and locks path: exclusively when no one else
// holds it (*alone = 1), else shared (*alone = 0). The lock, or -1 when the
// file cannot be opened.
int qeWinHoldAtom(const char *path, int *alone);
// Turns an exclusive hold into a shared one.
void qeWinShareAtom(int lock);
// Lets the hold go; -1 is ignored.
void qeWinReleaseAtom(int lock);
