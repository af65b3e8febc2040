// sjis.h: UTF-8 to the ANSI code page of texts the world file gives in UTF-8
// (descriptions), for the parts of the system that keep the "A" calls' text:
// Shift-JIS under the Japanese language, else Western European (codepage.h).
#pragma once

// A new text (the caller frees it with qeFree) holding s in the ANSI code
// page: s decoded from UTF-8 (utf8.h, leniently) and converted; a character
// the code page lacks becomes '?'. "" gives "". Null for a null text or
// without memory.
char *qeUtf8ToSjis(const char *s);
