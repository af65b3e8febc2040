// toolrun.h: the front end a development tool runs under: an instance of the
// tool's own answered as the current instance, every log line and box written
// to the tool's output text, the "warning" category on and the numbered
// messages loaded, and the key store kept in memory (the user's preferences
// are read, never written). One run at a time.
#pragma once

#include <string>

struct QeInstance;

// Starts a run: inst is the current instance, lines go to out.
void qeToolRunBegin(QeInstance *inst, std::string *out);
// Ends it: the front end, the flags and the message table as before.
void qeToolRunEnd();
// Writes a line to the run's output (a newline is added when missing).
void qeToolRunWrite(const std::string &text);
// Registers what the plug-in's start-up registers for a load: the node
// records' and objects' field access (IS values, routes), the stand-in node
// classes, and the Inline and Anchor records. Every tool that loads a world
// calls it, so that a tool reads and shows a world as the browser does.
void qeToolRunRegisterLoad();
