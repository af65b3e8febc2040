// winversion.h: the version record of this system's modules, as the
// version-information calls give it: a block read for a module file, and its
// values named by a path. Every file of the system carries the same record;
// its version comes from the build.
//
// The values, under "\StringFileInfo\040904E4\": "ProductName",
// "ProductVersion", "FileVersion", "LegalCopyright", "CompanyName",
// "FileDescription".
#pragma once

// The bytes of the record of file (a file that exists), 0 when it has none;
// *handle is set to 0.
unsigned long GetFileVersionInfoSizeA(const char *file, unsigned long *handle);
// Copies the record (at most size bytes) into data: 1, or 0 when the file has
// none or size is too small.
int GetFileVersionInfoA(const char *file, unsigned long handle, unsigned long size, void *data);
// The value the path names inside the record: *value points into data, and
// *length counts its characters with the terminator. 1, or 0 for a path that
// names nothing.
int VerQueryValueA(const void *data, const char *path, void **value, unsigned *length);
