// diriserver_fake_test.cpp: the world server as its clients see it, through
// plain sockets: who hears what another client says.
#include "diriserver_fake.h"

#include "codec.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A client of the server: logged in, it reads whole packets.
struct RawClient {
    int fd = -1;
    Bytes in;            // read, not yet a whole packet
    uint32_t myself = 0; // the object id the server named its own

    RawClient(uint16_t port, const char *name) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return;
        uint8_t b[DIRI_MAX_PACKET];
        diriPackClientHello(b, sizeof b, 1, 0);
        send(b, DIRI_CLIENT_HELLO_SIZE);
        uint8_t answer[DIRI_SERVER_ANSWER_SIZE];
        for (size_t got = 0; got < sizeof answer;) {
            const ssize_t n = recv(fd, answer + got, sizeof answer - got, 0);
            if (n <= 0) return;
            got += size_t(n);
        }
        diriPackHeader(b, sizeof b, 0, 0, 0);
        send(b, diriPackLogin(b, sizeof b, name, "file:///person.wrl"));
        // The greeting names the client's own avatar.
        for (Bytes p; !myself && next(&p);) {
            uint32_t type = 0;
            diriUnpackHeader(p.data(), int(p.size()), nullptr, nullptr, nullptr, &type, nullptr);
            if (type == DIRI_T_MYSELF) diriUnpackMyself(p.data(), int(p.size()), &myself);
        }
    }
    ~RawClient() {
        if (fd >= 0) close(fd);
    }
    void send(const uint8_t *b, int n) const {
        ASSERT_GT(n, 0);
        ASSERT_EQ(::send(fd, b, size_t(n), MSG_NOSIGNAL), n);
    }
    // An application message from this client to the target.
    void say(uint32_t target, DiriSubtype subtype, const char *text) const {
        uint8_t b[DIRI_MAX_PACKET];
        diriPackHeader(b, sizeof b, 0, 0, 77);
        diriPackApplHeader(b, sizeof b, target);
        send(b, subtype == DIRI_S_PRIVATE_CHAT ? diriPackPrivateChat(b, sizeof b, myself, text)
                                               : diriPackSendText(b, sizeof b, text));
    }
    // The user's own new name or avatar (subtype 13 or 14), told to the server.
    void tell(DiriSubtype subtype, const char *text) const {
        uint8_t b[DIRI_MAX_PACKET];
        diriPackHeader(b, sizeof b, 0, 0, 77);
        diriPackApplHeader(b, sizeof b, myself);
        send(b, subtype == DIRI_S_APPL_NAME ? diriPackApplName(b, sizeof b, text)
                                            : diriPackApplChangeURL(b, sizeof b, text));
    }
    // The name and avatar URL an add-object message gives the id, as
    // "name url"; "(none)" when none came.
    std::string addedAs(uint32_t id) {
        for (Bytes p; next(&p);) {
            uint32_t type = 0, added = 0;
            const char *url = nullptr, *name = nullptr;
            diriUnpackHeader(p.data(), int(p.size()), nullptr, nullptr, nullptr, &type, nullptr);
            if (type == DIRI_T_ADD_OBJECT &&
                diriUnpackAddObject(p.data(), int(p.size()), &added, nullptr, &url, &name,
                                    nullptr) == 0 &&
                added == id)
                return std::string(name ? name : "") + " " + (url ? url : "");
        }
        return "(none)";
    }
    // The next whole packet, within three seconds; false when none came.
    bool next(Bytes *packet) {
        for (int rounds = 0; rounds < 30; ++rounds) {
            const int n = diriPacketSize(in.data(), int(in.size()));
            if (n > 0) {
                packet->assign(in.begin(), in.begin() + n);
                in.erase(in.begin(), in.begin() + n);
                return true;
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            uint8_t b[512];
            const ssize_t got = recv(fd, b, sizeof b, 0);
            if (got <= 0) return false;
            in.insert(in.end(), b, b + got);
        }
        return false;
    }
    // The texts of the application messages heard until the public text
    // `until` (which is not among them), as "subtype:target:text".
    std::vector<std::string> heardUntil(const std::string &until) {
        std::vector<std::string> heard;
        for (Bytes p; next(&p);) {
            uint32_t type = 0, sub = 0, target = 0;
            diriUnpackHeader(p.data(), int(p.size()), nullptr, nullptr, nullptr, &type, nullptr);
            if (type != DIRI_T_APPLICATION ||
                diriUnpackApplHeader(p.data(), int(p.size()), &target, &sub, nullptr) != 0)
                continue;
            const char *text = nullptr;
            if (sub == DIRI_S_SEND_TEXT) {
                diriUnpackSendText(p.data(), int(p.size()), nullptr, &text, nullptr);
                if (text && until == text) return heard;
            } else if (sub == DIRI_S_PRIVATE_CHAT) {
                diriUnpackPrivateChat(p.data(), int(p.size()), nullptr, nullptr, &text, nullptr);
            }
            heard.push_back(std::to_string(sub) + ":" + std::to_string(target) + ":" +
                            (text ? text : ""));
        }
        heard.push_back("(no " + until + ")");
        return heard;
    }
};

// Three users; each step of a private chat between two of them reaches the
// one it names (by its avatar, or by a part of it) and nobody else, while a
// public text reaches everyone. Each client's public text comes after its
// private ones: a client that has heard it has heard everything before it.
TEST(DiriTestServerWorld, APrivateChatReachesOnlyTheOwnerOfItsTarget) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    RawClient a(server.port(), "a"), b(server.port(), "b"), c(server.port(), "c");
    RawClient *users[] = {&a, &b, &c};
    for (RawClient *u : users)
        ASSERT_NE(u->myself, 0u);
    struct Step {
        int from, to;     // users[from] speaks to users[to]'s avatar
        uint32_t part;    // plus this: an object of the avatar's range
        const char *text; // what is said
    };
    const Step steps[] = {
        {1, 2, 0, "%%REQ"},   {2, 1, 0, "%%RINGING"}, {2, 1, 0, "%%ACCEPT"},
        {0, 2, 0, "%%REQ"},   {2, 0, 0, "%%BUSY"},    {2, 0, 0, "%%REJECT"},
        {1, 2, 5, "hello c"}, {2, 1, 99, "hi b"},     {1, 2, 0, "%%END"},
    };
    for (const Step &s : steps) {
        const uint32_t target = users[s.to]->myself + s.part;
        users[s.from]->say(target, DIRI_S_PRIVATE_CHAT, s.text);
        users[s.from]->say(users[s.from]->myself, DIRI_S_SEND_TEXT, "public");
        for (int i = 0; i < 3; ++i) {
            if (i == s.from) continue;
            const std::vector<std::string> heard = users[i]->heardUntil("public");
            const std::vector<std::string> wanted =
                i == s.to ? std::vector<std::string>{"15:" + std::to_string(target) + ":" + s.text}
                          : std::vector<std::string>{};
            EXPECT_EQ(heard, wanted)
                << s.from << " to " << s.to << ": " << s.text << ", heard by " << i;
        }
    }
    // A target nobody owns reaches nobody.
    b.say(c.myself + 100, DIRI_S_PRIVATE_CHAT, "%%REQ");
    b.say(b.myself, DIRI_S_SEND_TEXT, "public");
    EXPECT_TRUE(a.heardUntil("public").empty());
    EXPECT_TRUE(c.heardUntil("public").empty());
}

// A user who took another name or avatar is named to those who come later
// as they are now, not as they logged in.
TEST(DiriTestServerWorld, ThoseWhoComeLaterSeeTheNameAndAvatarTakenSince) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    RawClient a(server.port(), "root");
    ASSERT_NE(a.myself, 0u);
    RawClient b(server.port(), "b");
    EXPECT_EQ(b.addedAs(a.myself), "root file:///person.wrl");
    a.tell(DIRI_S_APPL_NAME, "alice");
    a.tell(DIRI_S_APPL_CHANGE_URL, "file:///green.wrl");
    // b, there, hears the change as it is said; what the server keeps is
    // known once b has heard it.
    a.say(a.myself, DIRI_S_SEND_TEXT, "public");
    b.heardUntil("public");
    RawClient c(server.port(), "c");
    EXPECT_EQ(c.addedAs(a.myself), "alice file:///green.wrl");
}

} // namespace
