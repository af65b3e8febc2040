// qewfrun.h: a program run as a process of its own, waited for.
#pragma once

// Runs the program argv[0] (found on PATH when it names no folder) with the
// arguments argv (null-terminated; no shell reads them) in the folder
// directory (null: this process's), waits for it without a time limit, and
// puts its exit code into *exitCode (128 + the signal for one ended by a
// signal). 0, or the system's error number when it cannot be started (2:
// not found).
int qeWFrunProgram(void *window, const char *const *argv, const char *directory, int ignored,
                   unsigned long *exitCode);
