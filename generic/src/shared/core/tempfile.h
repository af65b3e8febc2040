// tempfile.h: the program's temporary folder, the process's own folder of
// made files in the installation's "tmp/", unique temporary file names there,
// and touching a file.
//
// The temporary folder is "<TMPDIR or /tmp>/Vereze RerudezLib". Its path is
// made once per process and kept; the folder itself is made again whenever it
// has gone. Since the parent is shared with every user of the machine, a
// folder of that name that is a link, not a folder, or another user's is
// refused rather than used.
//
// Every browser started from one installation shares its "tmp/". Each process
// keeps the files it makes (converted and unpacked pictures, extracted
// archives, temporary names) in a folder of its own there, "tmp/<process
// id>/", beside its lock file "tmp/<process id>.lock", which it holds locked
// while it lives: files of the same name made by two browsers never meet, and
// one browser's end removes only its own. A folder whose lock no live process
// holds is a dead process's, and goes at the next sweep.
#pragma once

#include <cstddef>
#include <string>

// The temporary folder (no closing '/'), made when missing; null after the
// fatal report "can not make temp directory".
const char *qeMFgetTempDirName();
// Test hook: forgets the kept path, so the next call reads TMPDIR again.
void qeMFforgetTempDirName();

// The process's own folder of made files, with its closing '/', into *out:
// made on first use (after a sweep of "tmp/") and made again when it has
// gone; 0, or -1 with out empty when it cannot be had.
int qeMFmakeOwnTempDir(std::string *out);
// Removes the process's own folder with its files and lets its lock go (at
// the process's end, which does it by itself; a forked child never does).
void qeMFreleaseOwnTempDir();
// Removes from folder (absolute) whatever belongs to no live process: the
// folders and lock files of processes that have ended, and loose files. The
// folders of running processes stay untouched. 0, or -1 for a folder that is
// not one.
int qeMFsweepTempDir(const char *folder);

// A new, empty file "tzXXXXXX" (six characters chosen to make it unique) in
// the process's own folder of "tmp/", created by this call alone, its path in
// buffer: buffer, or null with an empty buffer when the folder cannot be had
// or the name does not fit in size, or after the fatal report "can not make
// tmp file".
char *qeMFmakeTempFileName(char *buffer, size_t size);

// Creates path, or empties it, and closes it again: 0, or -1 when it cannot be
// opened (a symbolic link is not followed) or closed.
int qeMFtouchFile(const char *path);
