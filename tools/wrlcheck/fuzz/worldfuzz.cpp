// worldfuzz.cpp: the fuzz entry of the whole world reader: the bytes are a
// world file, loaded as the checking tool loads it (the plug-in's own world
// load: scanner, reader, PROTO and EXTERNPROTO expansion, node modules, world
// building, gzip unpacking) and freed. The bytes after the first NUL are a
// second file, "lib.wrl" beside the world, which EXTERNPROTO and Inline URLs
// may name (and which may name "world.wrl" back). Anything read outside what
// the reader owns is the sanitizers' finding; a broken promise traps.
#include "fuzzcheck.h"
#include "wrlcheck.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char folder[] = "/tmp/qe_worldfuzz_XXXXXX";
    qeFuzzRequire(mkdtemp(folder) != nullptr);
    const std::string world = std::string(folder) + "/world.wrl";
    const std::string lib = std::string(folder) + "/lib.wrl";
    const auto *nul = size ? static_cast<const uint8_t *>(std::memchr(data, 0, size)) : nullptr;
    const size_t worldSize = nul ? size_t(nul - data) : size;
    qeFuzzRequire(qeFuzzWriteFile(world, data, worldSize));
    if (nul) qeFuzzRequire(qeFuzzWriteFile(lib, nul + 1, size - worldSize - 1));
    std::string out, err;
    const int status = wrlCheckRun({world}, &out, &err);
    // Read or not, the tool answers with its summary line, and a refusal
    // says why.
    qeFuzzRequire(status == 0 || status == 1);
    qeFuzzRequire(out.find("top=") != std::string::npos);
    qeFuzzRequire(status == 0 || !err.empty());
    unlink(world.c_str());
    if (nul) unlink(lib.c_str());
    qeFuzzRequire(rmdir(folder) == 0);
    return 0;
}
