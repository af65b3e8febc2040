// decompress.cpp: gzip unpacking over zlib.
#include "decompress.h"

#include "madefile.h"
#include "message.h"
#include "qelocal.h"
#include "tempfile.h"
#include "qewwwurl.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

std::atomic<uint64_t> unpackLimit{QE_DECOMPRESS_DEFAULT_LIMIT}; // bytes an unpacked file may have

enum { QE_CHUNK = 64 * 1024, QE_NAME_TRIES = 1000 };

// The unpacked name of a packed file name (see decompress.h).
std::string unpackedName(std::string base, int kind) {
    size_t dot = base.rfind('.');
    bool gz = dot != std::string::npos && strcasecmp(base.c_str() + dot, ".gz") == 0;
    if (dot != std::string::npos && !gz) return base;
    if (gz) base.erase(dot);
    size_t sep = base.find_last_of(".~_");
    if (sep != std::string::npos)
        base[sep] = '.';
    else
        base += qeGetExtensionOfMimeType(kind);
    return base;
}

// Creates the first free name of folder + [n_] + base; the open file or null.
FILE *createFree(const std::string &wanted, std::string *made) {
    size_t slash = wanted.rfind('/');
    std::string folder = wanted.substr(0, slash + 1), base = wanted.substr(slash + 1);
    for (int n = 0; n < QE_NAME_TRIES; ++n) {
        *made = n == 0 ? wanted : folder + std::to_string(n) + "_" + base;
        int fd = open(made->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) return fdopen(fd, "wb");
        if (errno != EEXIST) break;
    }
    made->clear();
    return nullptr;
}

// Reads more of the source behind what is left unread; false at the end.
bool refill(FILE *in, z_stream &z, unsigned char *buffer) {
    if (z.avail_in) std::memmove(buffer, z.next_in, z.avail_in);
    size_t n = std::fread(buffer + z.avail_in, 1, QE_CHUNK - z.avail_in, in);
    z.next_in = buffer;
    z.avail_in += static_cast<uInt>(n);
    return n > 0;
}

// After a member ends: true when another gzip member follows (anything else
// behind the first member, zeros included, is ignored as gzip does).
bool anotherMember(FILE *in, z_stream &z, unsigned char *buffer) {
    if (z.avail_in < 2) refill(in, z, buffer);
    return z.avail_in >= 2 && z.next_in[0] == 0x1F && z.next_in[1] == 0x8B;
}

// Inflates every member of in into out; "" or the reason of the failure.
std::string inflateAll(FILE *in, FILE *out) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return "zlib failure";
    // On the heap: worker threads may run on small stacks.
    std::vector<unsigned char> inputBuffer(QE_CHUNK), outputBuffer(QE_CHUNK);
    unsigned char *input = inputBuffer.data(), *output = outputBuffer.data();
    uint64_t total = 0, limit = unpackLimit;
    std::string reason;
    bool whole = false; // a member has ended: what was unpacked is a file
    z.next_in = input;
    for (;;) {
        if (z.avail_in == 0 && !refill(in, z, input)) {
            reason = "truncated gzip data";
            break;
        }
        z.next_out = output;
        z.avail_out = QE_CHUNK;
        int ret = inflate(&z, Z_NO_FLUSH);
        size_t produced = QE_CHUNK - z.avail_out;
        total += produced;
        if (total > limit) {
            reason = "unpacked size over the limit";
            break;
        }
        if (produced && std::fwrite(output, 1, produced, out) != produced) {
            reason = "write error";
            break;
        }
        if (ret == Z_STREAM_END) {
            whole = true;
            if (!anotherMember(in, z, input)) break;
            inflateReset(&z);
        } else if (ret != Z_OK && ret != Z_BUF_ERROR) {
            reason = z.msg ? z.msg : "not in gzip format";
            break;
        }
    }
    inflateEnd(&z);
    // Damaged data behind whole members (garbage that looks like the start
    // of another) costs the world nothing it had: it is left out, with a
    // message.
    if (whole && !reason.empty() && reason != "unpacked size over the limit" &&
        reason != "write error") {
        qeLogWarning("Decompress() : %s after the gzip data; the rest is left out.",
                     reason.c_str());
        reason.clear();
    }
    return reason;
}

} // namespace

uint64_t qeGetDecompressLimit() {
    return unpackLimit.load();
}

uint64_t qeSetDecompressLimit(uint64_t bytes) {
    return unpackLimit.exchange(bytes ? bytes : QE_DECOMPRESS_DEFAULT_LIMIT);
}

const char *MakeGzipName(int ignored, const char *source, std::string *out, int kind) {
    out->clear();
    std::string path = source ? source : "";
    std::string base = path.substr(path.rfind('/') + 1);
    if (base.empty()) {
        qeLogWarning("MakeGzipName: invalid filename");
        return nullptr;
    }
    std::string folder;
    if (qeMFmakeOwnTempDir(&folder) != 0) return nullptr;
    *out = folder + unpackedName(base, kind);
    return out->c_str();
}

int Decompress(int deleteFlag, QeHwnd window, const char *source, std::string *out, int kind) {
    std::string wanted;
    FILE *in = MakeGzipName(0, source, &wanted, kind) ? std::fopen(source, "rb") : nullptr;
    out->clear();
    if (!in) {
        qeLogWarning("GZIP: Can not find file %s\n", source ? source : "");
        return -1;
    }
    std::string made;
    FILE *unpacked = createFree(wanted, &made);
    if (!unpacked) {
        std::fclose(in);
        qeLogWarning("GZIP: cannot create work file.");
        return -1;
    }
    std::string reason = inflateAll(in, unpacked);
    std::fclose(in);
    if (std::fclose(unpacked) != 0 && reason.empty()) reason = "write error";
    if (!reason.empty()) {
        std::remove(made.c_str());
        qeLogWarning("%s : %s : [%s]", "Decompress()", reason.c_str(), source);
        return -1;
    }
    qeMarkMadeFile(made.c_str());
    *out = made;
    return 0;
}
