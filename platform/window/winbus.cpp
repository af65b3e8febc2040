// winbus.cpp: asking the session bus whether it answers, over a socket of our
// own with a deadline on every wait.
#include "winbus.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How far the asking got.
enum class Asked {
    UNREACHED, // nothing took the connection: the library gives up as fast
    ANSWERED,  // the bus said something, or closed the connection
    SILENT,    // the bus took the connection and the bound passed
};

// One entry of an address: "transport:key=value,key=value".
struct BusEntry {
    std::string transport;                                 // "unix", "tcp", ...
    std::vector<std::pair<std::string, std::string>> keys; // values unescaped
    // The key's value, null when the entry has none.
    const std::string *value(const char *key) const {
        for (const auto &k : keys)
            if (k.first == key) return &k.second;
        return nullptr;
    }
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value as the address escapes it: "%2f" is '/'.
std::string unescape(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const int hi = s[i] == '%' && i + 2 < s.size() ? hexValue(s[i + 1]) : -1;
        const int lo = hi >= 0 ? hexValue(s[i + 2]) : -1;
        if (lo < 0) {
            out += s[i];
            continue;
        }
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::vector<std::string> split(const std::string &s, char by) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = s.find(by, from)) != std::string::npos; from = at + 1)
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

std::vector<BusEntry> parseAddress(const std::string &address) {
    std::vector<BusEntry> entries;
    for (const std::string &text : split(address, ';')) {
        const size_t colon = text.find(':');
        if (text.empty() || colon == std::string::npos) continue;
        BusEntry e;
        e.transport = text.substr(0, colon);
        for (const std::string &pair : split(text.substr(colon + 1), ',')) {
            const size_t eq = pair.find('=');
            if (eq != std::string::npos)
                e.keys.emplace_back(pair.substr(0, eq), unescape(pair.substr(eq + 1)));
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

int msLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits until the socket is ready for events; false once the deadline passed.
bool ready(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, msLeft(deadline));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// Connects fd to the address: true once connected, false with *asked set
// when it cannot be (a connection still pending at the deadline is silence).
bool connectOne(int fd, const sockaddr_storage &address, socklen_t length,
                Clock::time_point deadline, Asked *asked) {
    const auto *a = reinterpret_cast<const sockaddr *>(&address);
    int result = connect(fd, a, length);
    // A local listener whose queue is full makes a waiting connect wait for
    // as long as it takes no connection: tried again until the deadline.
    while (result != 0 && errno == EAGAIN && msLeft(deadline) > 0) {
        poll(nullptr, 0, std::min(20, msLeft(deadline)));
        result = connect(fd, a, length);
    }
    if (result == 0) return true;
    const int failed = errno;
    if (failed == EAGAIN || (failed == EINPROGRESS && !ready(fd, POLLOUT, deadline))) {
        *asked = Asked::SILENT;
        return false;
    }
    int error = -1;
    socklen_t size = sizeof error;
    return failed == EINPROGRESS && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
           error == 0;
}

// A socket connected to the first of addresses that takes it, non-blocking;
// -1 with *asked telling why not.
int connectTo(const std::vector<std::pair<sockaddr_storage, socklen_t>> &addresses,
              Clock::time_point deadline, Asked *asked) {
    *asked = Asked::UNREACHED;
    for (const auto &[address, length] : addresses) {
        const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        if (connectOne(fd, address, length, deadline, asked)) return fd;
        close(fd);
        if (*asked == Asked::SILENT) return -1;
    }
    return -1;
}

// The socket addresses of a unix or tcp entry; none for anything else.
std::vector<std::pair<sockaddr_storage, socklen_t>> addressesOf(const BusEntry &e) {
    std::vector<std::pair<sockaddr_storage, socklen_t>> out;
    if (e.transport == "unix") {
        const std::string *path = e.value("path"), *abstract = e.value("abstract");
        const std::string *runtime = e.value("runtime");
        const char *dir = std::getenv("XDG_RUNTIME_DIR");
        std::string name;
        if (path)
            name = *path;
        else if (abstract)
            name = std::string(1, '\0') + *abstract;
        else if (runtime && *runtime == "yes" && dir && *dir)
            name = std::string(dir) + "/bus";
        sockaddr_storage s{};
        auto *un = reinterpret_cast<sockaddr_un *>(&s);
        if (name.empty() || name.size() >= sizeof un->sun_path) return out;
        un->sun_family = AF_UNIX;
        std::memcpy(un->sun_path, name.data(), name.size());
        out.emplace_back(
            s, socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + (name[0] ? 1 : 0)));
    } else if (e.transport == "tcp") {
        const std::string *host = e.value("host"), *port = e.value("port");
        const std::string *family = e.value("family");
        if (!port) return out;
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_family = !family ? AF_UNSPEC : *family == "ipv6" ? AF_INET6 : AF_INET;
        addrinfo *found = nullptr;
        if (getaddrinfo(host ? host->c_str() : "localhost", port->c_str(), &hints, &found) != 0)
            return out;
        for (addrinfo *a = found; a; a = a->ai_next) {
            sockaddr_storage s{};
            if (a->ai_addrlen > sizeof s) continue;
            std::memcpy(&s, a->ai_addr, a->ai_addrlen);
            out.emplace_back(s, a->ai_addrlen);
        }
        freeaddrinfo(found);
    }
    return out;
}

// Sends all of bytes; false when the bus went or the deadline passed
// (*asked says which).
bool sendAll(int fd, const std::string &bytes, Clock::time_point deadline, Asked *asked) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (ready(fd, POLLOUT, deadline)) continue;
            *asked = Asked::SILENT;
            return false;
        }
        *asked = Asked::ANSWERED; // it closed the connection: no wait there
        return false;
    }
    return true;
}

// Reads into *got until done(*got) holds; false when the bus closed the
// connection or the deadline passed (*asked says which).
template <class Done>
bool receive(int fd, std::string *got, Done done, Clock::time_point deadline, Asked *asked) {
    char buffer[512];
    while (!done(*got)) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            got->append(buffer, size_t(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (ready(fd, POLLIN, deadline)) continue;
            *asked = Asked::SILENT;
            return false;
        }
        *asked = Asked::ANSWERED;
        return false;
    }
    return true;
}

// The bus's Hello, the first call of every client: a method call (little
// endian, serial 1, no body) with its path, destination, interface and member.
std::string helloMessage() {
    std::string m;
    const auto pad = [&m](size_t to) { m.append((to - m.size() % to) % to, '\0'); };
    const auto u32 = [&m](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m += char(v >> (8 * i) & 0xFF);
    };
    m += 'l';     // little endian
    m += char(1); // a method call
    m += char(0); // no flags
    m += char(1); // the protocol's version
    u32(0);       // body length
    u32(1);       // serial
    const size_t lengthAt = m.size();
    u32(0); // the fields' length, set below
    const size_t fieldsFrom = m.size();
    const struct {
        char code, type;
        const char *text;
    } fields[] = {{1, 'o', "/org/freedesktop/DBus"},
                  {6, 's', "org.freedesktop.DBus"},
                  {2, 's', "org.freedesktop.DBus"},
                  {3, 's', "Hello"}};
    for (const auto &f : fields) {
        pad(8);
        m += f.code;
        m += '\1';
        m += f.type;
        m += '\0';
        pad(4);
        u32(uint32_t(std::strlen(f.text)));
        m += f.text;
        m += '\0';
    }
    const uint32_t length = uint32_t(m.size() - fieldsFrom);
    for (int i = 0; i < 4; ++i)
        m[lengthAt + size_t(i)] = char(length >> (8 * i) & 0xFF);
    pad(8);
    return m;
}

// The client's first words: a zero byte, then the EXTERNAL authentication
// as this user (its number in hexadecimal digits of its decimal text).
std::string authentication() {
    std::string line(1, '\0');
    line += "AUTH EXTERNAL ";
    static const char digits[] = "0123456789abcdef";
    for (unsigned char c : std::to_string(geteuid())) {
        line += digits[c >> 4];
        line += digits[c & 0xF];
    }
    return line + "\r\n";
}

// Asks the bus on a connected socket; *stage names what it was asked last.
Asked ask(int fd, Clock::time_point deadline, const char **stage) {
    Asked asked = Asked::ANSWERED;
    std::string got;
    *stage = "authentication";
    if (!sendAll(fd, authentication(), deadline, &asked) ||
        !receive(
            fd, &got, [](const std::string &s) { return s.find("\r\n") != std::string::npos; },
            deadline, &asked))
        return asked;
    // Another answer than OK leads the library to other ways in: the bus is there.
    if (got.rfind("OK ", 0) != 0) return Asked::ANSWERED;
    *stage = "Hello";
    got.clear();
    if (!sendAll(fd, "BEGIN\r\n" + helloMessage(), deadline, &asked) ||
        !receive(
            fd, &got, [](const std::string &s) { return s.size() >= 16; }, deadline, &asked))
        return asked;
    return Asked::ANSWERED; // a message's fixed head: the reply
}

} // namespace

int qeWinBusSilent(const char *address, int boundMs, std::string *why) {
    if (!address || !*address) return 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    for (const BusEntry &e : parseAddress(address)) {
        if (e.transport != "unix" && e.transport != "tcp") return 0; // the library's to try
        Asked asked = Asked::UNREACHED;
        const char *stage = "connection";
        const int fd = connectTo(addressesOf(e), deadline, &asked);
        if (fd >= 0) {
            asked = ask(fd, deadline, &stage);
            close(fd);
        }
        if (asked == Asked::UNREACHED) continue;
        if (asked == Asked::ANSWERED) return 0;
        if (why)
            *why = "the session bus at " + std::string(address) + " did not answer its " + stage +
                   " within " + std::to_string(boundMs) + " ms";
        return 1;
    }
    return 0;
}
