// sjis.h: UTF-8 to Shift-JIS conversion of texts the world file gives in
// UTF-8 (descriptions), for the parts of the system that keep Shift-JIS.
#pragma once

// A new text (the caller frees it with qeFree) holding s in Shift-JIS; null
// for a null or empty text, for a text that does not convert, or when the
// conversion cannot be set up.
char *qeUtf8ToSjis(const char *s);
