// qelocal.h: where local files are: the installation folders, and the rules
// between local paths of this system and "file:" URLs.
//
// The installation and program folders are found by qepath (QE_HOME, else the
// folder the installer recorded, else the folder of this code). The
// installation folder's sub-folders are named by kind, always ending in
// '/':
//   0 "bin/"  1 "lib/"  2 "lib/java/"  3 "lib/ppm/"  4 "lib/tcl7.5/"  5 "lib/tk/"
//   6 "lib/runtime/" (the numbered-message file)  7 "tmp/" (files the system makes)
//   8 "snapshot/"  9 "usrfiles/"
//
// A local path is an absolute path of this system. Its URL is "file://"
// followed by the path, with '%', ':', '|', blanks and control characters
// written as %XX, so that every path comes back unchanged:
//   "/home/u/x.wrl" <-> "file:///home/u/x.wrl".
// Back from a URL, the scheme is matched without regard to case, the host must
// be empty or "localhost", a drive ("/C|" or "/C:", written by worlds made on
// another system) is dropped, and %XX is decoded; "%00" is refused.
#pragma once

#include <cstddef>
#include <string>

// The full path of the library that holds this code into buffer; its length,
// or 0 with an empty buffer when it cannot be found or does not fit.
int qeMFgetModuleFileName(char *buffer, size_t size);
// The program folder with its closing '/' into buffer; its length, or 0 with
// an empty buffer.
int qeMFgetProgramDirName(char *buffer, size_t size);

// Writes the installation folder followed by the sub-folder of kind into
// buffer and returns the length; 0 with an empty buffer for a kind outside
// 0-9, a text that does not fit, or an installation folder that cannot be
// found (warning "qeMFgetTzDirName : Cannot Get Install Directory").
int qeMFgetTzDirName(int kind, char *buffer, size_t size);
// The same folder into *out, created (with its parents) when missing: 0, or
// -1 with out empty.
int qeMFmakeTzDir(int kind, std::string *out);

// The "file:" URL of an absolute local path; null (with a warning) for a null
// or relative path. The text is the calling instance's path result.
const char *qePathToFileUrl(const char *path);
// The local path of a "file:" URL; null (with a warning) for another scheme,
// another host or an encoded zero byte. The text is the calling instance's
// path result.
const char *qeFileUrlToPath(const char *url);
