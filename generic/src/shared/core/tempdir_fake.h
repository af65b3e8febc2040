// tempdir_fake.h: test helpers: a temporary folder removed afterwards, an
// environment variable set for one test, and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// A fresh folder under /tmp, removed with everything in it on destruction.
struct TempDir {
    std::filesystem::path path; // the folder
    TempDir();
    ~TempDir();
    // path / name as a text.
    std::string file(const std::string &name) const { return (path / name).string(); }
};

// Sets (or, for null, unsets) an environment variable until destruction.
struct EnvGuard {
    std::string name;                 // the variable
    std::optional<std::string> saved; // its value before, none when it was unset
    EnvGuard(const char *name, const char *value);
    ~EnvGuard();
};

std::string readFile(const std::string &path);
// Writes bytes to path, making its folder; returns path.
std::string writeFile(const std::string &path, const std::string &bytes);
// The gzip form of bytes (one member, as the gzip program writes it).
std::string gzipOf(const std::string &bytes);
