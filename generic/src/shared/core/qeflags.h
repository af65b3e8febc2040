// qeflags.h: the named message categories that switch the system's reports.
//
// "warning", "error" and "message" start on; the debug categories start off.
// The start-up of the front end switches "warning" off.
#pragma once

enum QeFlagId : unsigned {
    QE_FLAG_WARNING = 1,
    QE_FLAG_ERROR = 2,
    QE_FLAG_MESSAGE = 3,
    QE_FLAG_QEDEBUG = 4,
    QE_FLAG_RWDEBUG = 5,
    QE_FLAG_QVDEBUG = 6,
    QE_FLAG_TKDEBUG = 7,
    QE_FLAG_AUTHDEBUG = 8,
};

void qeSetFlagByName(const char *name);
void qeClearFlagByName(const char *name);
void qeSetFlagById(unsigned id);
void qeClearFlagById(unsigned id);
unsigned qeGetFlagById(unsigned id);
// Lists of ids end with 0.
int qeAnyFlag(unsigned id, ...);
int qeAllFlags(unsigned id, ...);
// Puts every category back to its state at start (for tests and re-start).
void qeResetFlags();
