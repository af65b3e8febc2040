// qewfreg.h: the system's values in the per-user key store, under the key
// "Software\Dazu\Vereze Rerudez\<section>" (see registry.h).
//
// Results: 0, or -1 (a missing key or value when reading; a reported failure
// when writing).
#pragma once

#include <cstddef>

// Copies the value name of section into buffer: at most size bytes, the rest
// of the buffer zeroed. The type is the caller's expectation; the value is
// taken whatever type it was stored with.
int qeWFregGetValue(const char *section, const char *name, void *buffer, size_t size,
                    unsigned type);
// Creates the section's key when missing ("qeWFregSetValue: CreateKey failure")
// and sets the value to size bytes of data ("qeWFregSetValue: RegSetValueEx
// failure").
int qeWFregSetValue(const char *section, const char *name, const void *data, size_t size,
                    unsigned type);
