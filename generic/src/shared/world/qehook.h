// qehook.h: clean-up hooks: a process-wide table of functions run at
// shutdown, and one table per world run when the world's contents go.
//
// Each table holds at most ten functions; they run from the last registered to
// the first, and running does not empty the table.
#pragma once

#include <cstdint>

struct QeWorld;

enum { QE_MAX_HOOKS = 10 }; // functions a table holds

typedef void (*QeHookFn)();
typedef void (*QeWorldHookFn)(QeWorld *world);

// Empty the process table / the world's table.
void qeInitHooks();
void qeInitWorldHooks(QeWorld *world);
// Append a function; -1 when the table is full (or the world or function is
// null), else 0.
int qeAddHook(QeHookFn fn);
int qeAddWorldHook(QeWorld *world, QeWorldHookFn fn);
// Run the process functions without arguments / the world's with the world.
void qeCallHooks();
void qeCallWorldHooks(QeWorld *world);
