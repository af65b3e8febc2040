// diriserver: runs the loopback test server of the shared-world protocol
// until SIGINT or SIGTERM (or --for seconds), printing its port first and
// then one line for everything a client does.
#include "diriserver_fake.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Set by the signal handlers and polled by main's waiting loop; volatile sig_atomic_t is a type
// that a handler may write.
volatile std::sig_atomic_t stopAsked = 0;

const char usage[] =
    "usage: diriserver [options]\n"
    "  --role world|location|socks   what to serve (world)\n"
    "  --port N                      port on 127.0.0.1 (0: a free one, printed)\n"
    "  --for SECONDS                 stop after that long (else at SIGINT/SIGTERM)\n"
    "world:\n"
    "  --answer hello|reject|garbage|silent|close   the answer to the hello\n"
    "  --reason N                    the reason of a reject (0)\n"
    "  --no-greeting                 no channel id, myself, master, status, users\n"
    "  --raw HEX                     bytes sent after the login (e.g. 03ff)\n"
    "  --raw-file FILE               bytes sent after the login, as FILE holds them\n"
    "  --trickle MS                  the raw bytes one every MS milliseconds\n"
    "  --close-after-raw             close once the raw bytes went\n"
    "location:\n"
    "  --answer TEXT                 an answer (repeat for the next queries)\n"
    "socks:\n"
    "  --code N                      the reply code (90 granted)\n";

// Appends the bytes that pairs of hex digits spell: "03ff" gives 0x03 and 0xff. An odd length is
// refused before anything is added, but a bad pair such as "0g" leaves the bytes before it in out,
// so a caller must not use out after false.
bool hexBytes(const char *s, std::vector<uint8_t> *out) {
    const size_t n = std::strlen(s);
    if (n % 2) return false;
    for (size_t i = 0; i < n; i += 2) {
        char pair[3] = {s[i], s[i + 1], 0};
        char *end = nullptr;
        const long v = std::strtol(pair, &end, 16);
        if (*end) return false;
        out->push_back(uint8_t(v));
    }
    return true;
}

// Appends the bytes of a file (a crowd of people too large for the command
// line, say); false when it cannot be read.
bool fileBytes(const char *path, std::vector<uint8_t> *out) {
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        out->insert(out->end(), chunk, chunk + n);
    // fread gives 0 both at the end of the file and on an error; only ferror tells them apart, and
    // it must be asked before the stream is closed.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Returns the exit status of a usage error, so that main can return the call itself. Status 1 is
// kept for a port that cannot be listened on.
int fail(const char *what) {
    std::fprintf(stderr, "diriserver: %s\n%s", what, usage);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    DiriRole role = DiriRole::World;
    // The role is looked for in a pass of its own, since the server is built with it and the
    // meaning of --answer depends on it. So --role may stand after the options it governs; of
    // several, the last one counts.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--role") != 0) continue;
        const std::string r = argv[i + 1];
        if (r == "location")
            role = DiriRole::Location;
        else if (r == "socks")
            role = DiriRole::Socks;
        else if (r != "world")
            return fail("unknown role");
    }
    DiriTestServer server(role);
    long port = 0, seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Reads the option's value as a decimal number and steps over it. A missing value,
        // trailing characters ("80x") or a number outside low..high gives false; one too large for
        // a long is clamped by strtol and so fails the range too.
        auto number = [&](long low, long high, long *out) {
            char *end = nullptr;
            *out = v ? std::strtol(v, &end, 10) : -1;
            ++i;
            return v && !*end && *out >= low && *out <= high;
        };
        long n = 0;
        if (a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--role") {
            // The first pass has read the role; only its value is stepped over here.
            ++i;
        } else if (a == "--port") {
            if (!number(0, 65535, &port)) return fail("bad port");
        } else if (a == "--for") {
            // At least 1, because 0 in seconds means no time limit.
            if (!number(1, 86400, &seconds)) return fail("bad time");
        } else if (a == "--answer" && v && role == DiriRole::Location) {
            // Location answers are free text and pile up in the order given. This branch has to
            // come before the next one, which would take the text for one of the world's keywords.
            server.answers.push_back(v), ++i;
        } else if (a == "--answer" && v) {
            const std::string w = v;
            ++i;
            if (w == "hello") server.answer = DiriAnswer::Hello;
            else if (w == "reject") server.answer = DiriAnswer::Reject;
            else if (w == "garbage") server.answer = DiriAnswer::Garbage;
            else if (w == "silent") server.answer = DiriAnswer::Silent;
            else if (w == "close") server.answer = DiriAnswer::Close;
            else return fail("unknown answer");
        } else if (a == "--reason") {
            // The range is that of one byte, so the cast below loses nothing.
            if (!number(0, 255, &n)) return fail("bad reason");
            server.rejectReason = uint8_t(n);
        } else if (a == "--no-greeting") {
            server.greet = false;
        } else if (a == "--raw") {
            // --raw and --raw-file append to the same bytes, so they can be repeated and mixed,
            // and the bytes keep the order of the command line: --raw 03ff --raw 00 gives 03 ff
            // 00.
            if (!v || !hexBytes(v, &server.rawAfterLogin)) return fail("bad hex bytes");
            ++i;
        } else if (a == "--raw-file") {
            if (!v || !fileBytes(v, &server.rawAfterLogin)) return fail("cannot read the raw file");
            ++i;
        } else if (a == "--trickle") {
            if (!number(1, 10000, &n)) return fail("bad trickle");
            server.trickleMs = int(n);
        } else if (a == "--close-after-raw") {
            server.closeAfterRaw = true;
        } else if (a == "--code") {
            if (!number(0, 255, &n)) return fail("bad code");
            server.socksCode = uint8_t(n);
        } else {
            return fail(("unknown option " + a).c_str());
        }
    }
    // Set before the start, so that no client's line is missed. Each line is flushed because
    // stdout into a pipe is buffered, and a reader there would otherwise wait for it.
    server.log = [](const std::string &line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    if (server.start(uint16_t(port)) != 0) {
        std::fprintf(stderr, "diriserver: cannot listen on 127.0.0.1:%ld\n", port);
        return 1;
    }
    // Asks the server for its port, since with --port 0 the number in port is not the one in use.
    std::printf("diriserver: listening on 127.0.0.1:%u\n", unsigned(server.port()));
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { stopAsked = 1; });
    std::signal(SIGTERM, [](int) { stopAsked = 1; });
    // Each turn sleeps a tenth of a second, so --for 5 makes 50 turns. With seconds at 0 only a
    // signal ends the loop, which sees the flag at its next check.
    for (long t = 0; !stopAsked && (seconds == 0 || t < seconds * 10); ++t) usleep(100000);
    server.stop();
    std::printf("diriserver: stopped\n");
    return 0;
}
