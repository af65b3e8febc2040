// tempdir_fake.cpp: temporary folders, environment guards and file helpers for tests.
#include "tempdir_fake.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <zlib.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/qe_test_XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    // The error_code overload reports failures without throwing, which a destructor must not do.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

EnvGuard::EnvGuard(const char *n, const char *value) : name(n) {
    // Copied before setenv, which may invalidate the pointer; saved stays empty for an unset
    // variable.
    if (const char *v = std::getenv(n)) saved = v;
    if (value)
        setenv(n, value, 1);
    else
        unsetenv(n);
}

EnvGuard::~EnvGuard() {
    if (saved)
        setenv(name.c_str(), saved->c_str(), 1);
    else
        unsetenv(name.c_str());
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // A missing or empty file adds nothing, so both give "".
    s << in.rdbuf();
    return s.str();
}

std::string writeFile(const std::string &path, const std::string &bytes) {
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream closes at the end of this statement, so the bytes are written before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string gzipOf(const std::string &bytes) {
    z_stream z{};
    // Adding 16 to the window bits selects the gzip wrapper instead of zlib's.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The output has room for the worst case, so one deflate call with Z_FINISH can complete it;
    // the resize then trims it to the bytes produced.
    std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
