// tempfile.h: the program's temporary folder, unique temporary file names in
// the installation's "tmp/" folder, and touching a file.
//
// The temporary folder is "<TMPDIR or /tmp>/Vereze RerudezLib". Its path is
// made once per process and kept; the folder itself is made again whenever it
// has gone. Since the parent is shared with every user of the machine, a
// folder of that name that is a link, not a folder, or another user's is
// refused rather than used.
#pragma once

#include <cstddef>

// The temporary folder (no closing '/'), made when missing; null after the
// fatal report "can not make temp directory".
const char *qeMFgetTempDirName();
// Test hook: forgets the kept path, so the next call reads TMPDIR again.
void qeMFforgetTempDirName();

// A new, empty file "tzXXXXXX" (six characters chosen to make it unique) in
// the installation sub-folder "tmp/", created by this call alone, its path in
// buffer: buffer, or null with an empty buffer when the folder cannot be had
// or the name does not fit in size, or after the fatal report "can not make
// tmp file".
char *qeMFmakeTempFileName(char *buffer, size_t size);

// Creates path, or empties it, and closes it again: 0, or -1 when it cannot be
// opened (a symbolic link is not followed) or closed.
int qeMFtouchFile(const char *path);
