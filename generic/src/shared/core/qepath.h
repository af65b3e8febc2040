// qepath.h: local file paths on this system, and the installation folder.
//
// Worlds, URLs and browser file names name local files with drive letters and
// backslashes ("C:\worlds\a.wrl", "C|/worlds/a.wrl" once decoded). Every such
// path goes through qePathToLocal before it reaches the file system, so the
// rules that turn them into paths of this system live here and nowhere else:
// a leading drive ("C:" or "C|") is dropped and every backslash becomes a slash.
//
// The program folder is the folder of the library that holds this code (the
// plug-in, or a test program). The installation folder is the one the
// installer recorded in the preference "Directory_plugin" (a path of the
// system the installer ran on, put through qePathToLocal), else the program
// folder. The environment variable QE_HOME stands for a whole installation,
// program included: when set it is both folders (tests, moved installations).
#pragma once

#include <cstddef>

enum { QE_MAX_PATH = 4096 }; // room for a local path with its terminator

// The local form of path into out (size bytes); 0, or -1 for a null path or
// one that does not fit (out is then empty).
int qePathToLocal(const char *path, char *out, size_t size);

// The absolute local form of path into out: a relative path is taken from the
// folder cwd (itself absolute); "." steps are dropped and ".." steps climb.
// 0, or -1 (out empty) for a null path, a relative cwd, a path that climbs
// above the root or a result that does not fit.
int qePathAbsolute(const char *path, const char *cwd, char *out, size_t size);

// The installation folder (no trailing slash) into out; 0, or -1 (out empty)
// when it can't be found or does not fit.
int qePathInstallDir(char *out, size_t size);
// The program folder (no trailing slash) into out; 0, or -1 (out empty).
int qePathProgramDir(char *out, size_t size);
// The full path of the library that holds this code into out; 0, or -1.
int qePathModuleFile(char *out, size_t size);
