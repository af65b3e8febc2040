// registry.h: the per-user key store, a stand-in for the registry of the
// platform the system was written for.
//
// Keys are paths such as "Software\Dazu\Vereze Rerudez\Options"; each holds
// named values of a type (REG_SZ 1, REG_BINARY 3) and a row of bytes. The
// store is one text file, by default "vereze-rerudez/registry" under
// $XDG_CONFIG_HOME (or ~/.config), read anew by every call so that changes of
// other processes are seen, and replaced as a whole through a temporary file
// and a rename so that a crash never leaves half a store behind.
//
// File format, one line each: "[key]" opens a key; "name<TAB>type<TAB>hex
// bytes" is a value of the key above it. In keys and names the characters %,
// tab, line feed, carriage return and '[' are written as %XX. A store holding
// a line it cannot read is still read (that line is ignored) but never
// written, so that nothing in it is lost.
//
// Results: 0 success, -1 failure.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum : uint32_t {
    REG_SZ = 1,     // a text, stored with whatever padding the writer gave it
    REG_BINARY = 3, // raw bytes
};

// One value of a key.
struct QeRegValue {
    uint32_t type;                   // REG_SZ or REG_BINARY (any number is kept as given)
    std::vector<unsigned char> data; // the value's bytes, exactly as set
};

// The path of the store file in force: the one set by qeRegSetStorePath, else
// the default above; "" when no configuration folder can be found.
std::string qeRegStorePath();
// Makes path the store file (tests put it in a temporary folder); null or ""
// goes back to the default.
void qeRegSetStorePath(const char *path);

// on 1: the store file is read once and never written; the changes made
// since last in memory until on 0 (which drops them and goes back to the
// file). A tool that only checks a world writes nothing of the user's.
void qeRegKeepInMemory(int on);

// 1 when the key exists, else 0.
int qeRegKeyExists(const char *key);
// Creates the key (and the store's folder) unless it exists: 0, or -1 when the
// store cannot be read, is damaged, or cannot be written.
int qeRegCreateKey(const char *key);
// The value name of key into *out: 0, or -1 when the key or value is missing.
int qeRegQueryValue(const char *key, const char *name, QeRegValue *out);
// Sets (adds or replaces) the value name of an existing key: 0, or -1 when the
// key is missing or the store cannot be read, is damaged, or cannot be written.
int qeRegSetValue(const char *key, const char *name, uint32_t type, const void *data,
                  uint32_t size);

// A key's values as they lie in the store (the order they were first set),
// the count, and the longest name and data in bytes.
struct QeRegKeyInfo {
    std::vector<std::pair<std::string, QeRegValue>> values; // name and value, in stored order
    uint32_t longestName;                                    // bytes of the longest name
    uint32_t longestData;                                    // bytes of the longest data
};
// The values of key into *out: 0, or -1 when the key is missing.
int qeRegEnumValues(const char *key, QeRegKeyInfo *out);
