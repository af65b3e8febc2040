// qewfreg.h: the system's values in the per-user key store, under the key
// "Software\Dazu\Vereze Rerudez\<section>" (see registry.h), and the path
// notation that stores strings several levels deep: "A\B\C" names the value
// "C" of the sub-key "A\B" or, when there is no such value, the sub-key
// "A\B\C" itself, whose value names are listed. Only backslashes separate
// levels: a world's URL may be one level, slashes and all.
//
// Results: 0, or -1 (a missing key or value when reading; a reported failure
// when writing).
#pragma once

#include <cstddef>

// The most data bytes a value may have to be read: a longer value gives -1.
// A text's padding after its terminating zero does not count.
enum { QE_WFREG_MAX_DATA = 256 };

// Copies the value name (compared exactly) of section into buffer: at most
// size bytes, the rest of the buffer zeroed. The value is taken whatever type
// it was stored with; a caller that expects a text (REG_SZ) gets -1 unless
// the buffer then holds its terminating zero.
int qeWFregGetValue(const char *section, const char *name, void *buffer, size_t size,
                    unsigned type);
// Creates the section's key when missing ("qeWFregSetValue: CreateKey failure")
// and sets the value to size bytes of data ("qeWFregSetValue: RegSetValueEx
// failure").
int qeWFregSetValue(const char *section, const char *name, const void *data, size_t size,
                    unsigned type);
// Reads a path: its one text value (*count 1, a list of one string), or the
// value names of the sub-key it names, in stored order (*count their number;
// no list for 0). The list is null-terminated, its strings and itself
// allocated with qeMalloc (qeWFregFreeValues frees them). -1 without a
// backslash, or when neither value nor sub-key exists.
int qeWFregGetValues(const char *path, char ***list, int *count);
void qeWFregFreeValues(char **list);
// Stores the string (with its terminating zero, REG_SZ) as the value the path
// names, creating the sub-keys.
int qeWFregSetString(const char *path, const char *string);
