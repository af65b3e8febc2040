// Tests of the packet codec: every kind packs and unpacks to the same fields,
// the bytes are the protocol's, and hostile packets are refused without a
// read outside them (the packets under test sit in buffers of their exact size).
#include "codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Sender, channel and target have no byte value in common, so swapped fields, a reversed byte
// order or a shifted offset change the compared bytes.
constexpr uint32_t SENDER = 0x01020304;
constexpr uint32_t CHANNEL = 0x0A0B0C0D;
constexpr uint32_t TARGET = 0x11223344;
// Outside the range of a class byte, so a handshake row can't be taken for class 0, 1 or 2.
constexpr int NONE = -1;

using Bytes = std::vector<uint8_t>;

// The heads as the senders write them before a message or subtype packer.
int head(uint8_t *b, int cap) {
    // The message packers called afterwards rely on this header being in the buffer already: they
    // only set its type and body length.
    return diriPackHeader(b, cap, 0, SENDER, CHANNEL);
}
// Gives 26 on success. The header has to come first because diriPackApplHeader changes its type
// and body length; when the header doesn't fit, the second packer isn't run on a buffer without
// one.
int appl(uint8_t *b, int cap) {
    return head(b, cap) < 0 ? -1 : diriPackApplHeader(b, cap, TARGET);
}

// What a float becomes on the way: packed x65535, unpacked /65536.
void expectWire(const float *out, std::initializer_list<float> in) {
    // The scales differ on purpose, so the result is compared with v * 65535 / 65536 and not with
    // v. The tolerance is one fixed-point step, since truncation loses less than that: 0.5 becomes
    // 32767.5, is sent as 32767 and comes back as 0.4999847, half a step below the expected
    // 0.4999924.
    int i = 0;
    // The index has already advanced when a failure is printed, so the message shows the position
    // counted from 1.
    for (float v : in)
        EXPECT_NEAR(out[i++], v * 65535.0 / 65536.0, 1.0 / 65536) << i;
}

// Shifts by 24, 16, 8 and 0, so 0x01020304 is stored as 1, 2, 3, 4 on any host. Being separate
// from the codec, it can also write lengths that the packers would refuse.
void put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

// A class-0 packet built byte by byte: header, type, announced body length, body bytes.
Bytes message(uint32_t type, uint32_t length, const Bytes &body) {
    // The vector is exactly one header long, which is all the room diriPackHeader needs. The body
    // is appended only after the header fields are set.
    Bytes b(DIRI_HEADER_SIZE);
    head(b.data(), DIRI_HEADER_SIZE);
    // The header is packed with type 0 and length 0; offsets 9 and 13 are overwritten here. The
    // length is a separate argument so that a test can announce more or fewer bytes than the body
    // really has.
    put32(&b[9], type);
    put32(&b[13], length);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// An application message: target, subtype, flag 1, then data.
Bytes application(uint32_t subtype, const Bytes &data) {
    // 4 bytes of target, 4 of subtype and 1 of flag. The announced length is the true one, 9 plus
    // the data, so only the data itself can be malformed.
    Bytes body(9);
    put32(&body[0], TARGET);
    put32(&body[4], subtype);
    body[8] = 1;
    body.insert(body.end(), data.begin(), data.end());
    return message(DIRI_T_APPLICATION, uint32_t(body.size()), body);
}

// Without the NUL only the characters are copied, which gives the unterminated texts of the
// malformed packets.
Bytes text(const char *s, bool nul = true) {
    return Bytes(s, s + std::strlen(s) + (nul ? 1 : 0));
}

// The first argument is taken by value and extended, so shared pieces such as the id bytes can be
// used again in the next packet.
Bytes cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One packet kind of the round trip.
struct Kind {
    // Shown through SCOPED_TRACE, so a failure in the shared loop names its row.
    const char *name;
    int cls;                                         // class byte, NONE for handshake packets
    uint32_t type;                                   // class 0: message type
    uint32_t subtype;                                // type 6: subtype
    int flag;                                        // type 6: flag byte
    int size;                                        // packed size
    std::function<int(uint8_t *, int)> pack;         // builds the packet within cap bytes
    // Each function is run twice, on the whole packet and on one cut by a byte. It therefore has
    // to hand back the -1 of the second run without failing an expectation on fields that were not
    // delivered; most rows do so by returning before their checks.
    std::function<int(const uint8_t *, int)> unpack; // unpacks and checks; the unpacker's result
};

// Used for the rotation and also as the nine floats of subtype 1. The rows repeat these values in
// their expectWire lists, so a change here has to be made there too.
const float ROT[9] = {1, 0, 0, 0, 0.5f, -0.5f, 0, 0.25f, -1};
const float TRANS[3] = {10, -20.5f, 3};

// Reads the three entries the attribute-list row packs.
int readAttributes(const uint8_t *p, int n) {
    // All expectations stand after the last read, so a refused packet leaves with -1 and reports
    // no false mismatch.
    uint8_t byte = 0;
    uint32_t word = 0;
    char s[8] = "";
    // Null when the packet is not whole; that is how the row fails for the packet cut by one byte.
    const uint8_t *e = diriFirstAttr(p, n), *next = nullptr;
    // A null next would mean that the list ended after the first entry, and there would be nothing
    // to hand to the following reader.
    if (!e || diriReadAttrByte(p, n, e, &byte, &next) < 0 || !next) return -1;
    // The same variable is the entry to read and the place for the following one. The entry is
    // passed by value, so overwriting the variable during the call does no harm.
    if (diriReadAttr32(p, n, next, &word, &next) < 0 || !next) return -1;
    if (diriReadAttrString(p, n, next, s, sizeof s, &next) < 0) return -1;
    EXPECT_EQ(byte, 5);
    EXPECT_EQ(word, 0xCAFEBABEu);
    EXPECT_STREQ(s, "txt");
    // The text is the last of the three entries, so its reader must report that nothing follows.
    EXPECT_EQ(next, nullptr);
    return 0;
}

// Every kind the codec knows, one row each.
std::vector<Kind> kinds() {
    // Sizes are written as sums of their parts: 17 for the header or 26 with the application head,
    // then the fields in bytes, each text counted with its NUL. The login is 17 + 5 + 16 for
    // "nick" and a URL of 15 characters. A new packet kind needs only a row here to go through all
    // the checks of the round trip.
    return {
        {"client hello", NONE, 0, 0, 0, 7,
         [](uint8_t *b, int cap) { return diriPackClientHello(b, cap, 1, 1); },
         [](const uint8_t *p, int n) {
             uint8_t a = 0, c = 0;
             int rc = diriUnpackClientHello(p, n, &a, &c);
             if (rc) return rc;
             // Both bytes were packed as 1. The sum alone can't tell them apart; the exact bytes
             // are compared in BytesAreTheProtocols.
             EXPECT_EQ(a + c, 2);
             return rc;
         }},
        {"server hello", NONE, 0, 0, 0, 14,
         [](uint8_t *b, int cap) { return diriPackServerHello(b, cap, 0xDEADBEEF, 0xC0FFEE); },
         [](const uint8_t *p, int n) {
             uint32_t h = 0, c = 0;
             int rc = diriUnpackServerHello(p, n, &h, &c);
             if (rc) return rc;
             EXPECT_EQ(h, 0xDEADBEEFu);
             EXPECT_EQ(c, 0xC0FFEEu);
             return rc;
         }},
        {"server reject", NONE, 0, 0, 0, 14,
         [](uint8_t *b, int cap) { return diriPackServerReject(b, cap, 3); },
         [](const uint8_t *p, int n) {
             uint8_t r = 0;
             int rc = diriUnpackServerReject(p, n, &r);
             if (rc) return rc;
             EXPECT_EQ(r, 3);
             return rc;
         }},
        {"Sys1", 1, 0, 0, 0, 14,
         [](uint8_t *b, int cap) { return diriPackSys1(b, cap, SENDER, CHANNEL, 77, 255); },
         [](const uint8_t *p, int n) {
             uint32_t c = 0, ch = 0, o = 0;
             uint8_t step = 0;
             int rc = diriUnpackSys1(p, n, &c, &ch, &o, &step);
             if (rc) return rc;
             EXPECT_EQ(c, SENDER);
             EXPECT_EQ(ch, CHANNEL);
             EXPECT_EQ(o, 77u);
             EXPECT_EQ(step, 255);
             return rc;
         }},
        {"Sys2", 2, 0, 0, 0, 27,
         [](uint8_t *b, int cap) {
             // Covers both signs and a fraction: 1.5 is 98302.5 in fixed point and travels as
             // 98302, -2.25 is -147453.75 and travels as -147453, each cut toward zero.
             const float pos[3] = {1.5f, -2.25f, 1000};
             return diriPackSys2(b, cap, SENDER, CHANNEL, 78, pos, 1);
         },
         [](const uint8_t *p, int n) {
             uint32_t c = 0, ch = 0, o = 0;
             uint16_t t = 0;
             float pos[3] = {};
             int rc = diriUnpackSys2(p, n, &c, &ch, &o, pos, &t);
             if (rc) return rc;
             EXPECT_EQ(c, SENDER);
             EXPECT_EQ(ch, CHANNEL);
             EXPECT_EQ(o, 78u);
             expectWire(pos, {1.5f, -2.25f, 1000});
             EXPECT_EQ(t, 1);
             return rc;
         }},
        {"type 0 login", 0, 0, 0, 0, 17 + 5 + 16,
         [](uint8_t *b, int cap) {
             return head(b, cap) < 0 ? -1 : diriPackLogin(b, cap, "nick", "http://x/av.wrl");
         },
         [](const uint8_t *p, int n) {
             const char *name = nullptr, *url = nullptr;
             int last = -1;
             int rc = diriUnpackLogin(p, n, &name, &url, &last);
             if (rc) return rc;
             EXPECT_STREQ(name, "nick");
             EXPECT_STREQ(url, "http://x/av.wrl");
             // The length without the NUL, though the packet size counts it: 15 here against 16 in
             // the row's size.
             EXPECT_EQ(last, 15);
             return 0;
         }},
        {"type 1 channel id", 0, 1, 0, 0, 21,
         [](uint8_t *b, int cap) {
             return head(b, cap) < 0 ? -1 : diriPackChannelId(b, cap, 0x55667788);
         },
         [](const uint8_t *p, int n) {
             uint32_t id = 0;
             int rc = diriUnpackChannelId(p, n, &id);
             // This check runs for the cut packet too: on a refusal the id must be 0, its starting
             // value, so no partly read field reaches the caller.
             EXPECT_EQ(id, rc ? 0 : 0x55667788u);
             return rc;
         }},
        {"type 2 add object", 0, 2, 0, 0, 17 + 8 + 8 + 5,
         [](uint8_t *b, int cap) {
             return head(b, cap) < 0 ? -1 : diriPackAddObject(b, cap, 42, 1042, "obj.wrl", "cube");
         },
         [](const uint8_t *p, int n) {
             uint32_t id = 0, end = 0;
             const char *url = nullptr, *name = nullptr;
             int last = -1;
             int rc = diriUnpackAddObject(p, n, &id, &end, &url, &name, &last);
             if (rc) return rc;
             EXPECT_EQ(id, 42u);
             EXPECT_EQ(end, 1042u);
             EXPECT_STREQ(url, "obj.wrl");
             EXPECT_STREQ(name, "cube");
             EXPECT_EQ(last, 4);
             return 0;
         }},
        {"type 3 remove object", 0, 3, 0, 0, 21,
         [](uint8_t *b, int cap) {
             return head(b, cap) < 0 ? -1 : diriPackRemoveObject(b, cap, 43);
         },
         [](const uint8_t *p, int n) {
             uint32_t id = 0;
             int rc = diriUnpackRemoveObject(p, n, &id);
             EXPECT_EQ(id, rc ? 0 : 43u);
             return rc;
         }},
        {"type 4 myself", 0, 4, 0, 0, 21,
         [](uint8_t *b, int cap) { return head(b, cap) < 0 ? -1 : diriPackMyself(b, cap, 44); },
         [](const uint8_t *p, int n) {
             uint32_t id = 0;
             int rc = diriUnpackMyself(p, n, &id);
             EXPECT_EQ(id, rc ? 0 : 44u);
             return rc;
         }},
        {"type 5", 0, 5, 0, 0, 17 + 8 + 3,
         [](uint8_t *b, int cap) {
             return head(b, cap) < 0 ? -1 : diriPackType5(b, cap, 1, 2, "no");
         },
         [](const uint8_t *p, int n) {
             uint32_t a = 0, c = 0;
             const char *s = nullptr;
             int last = -1;
             int rc = diriUnpackType5(p, n, &a, &c, &s, &last);
             if (rc) return rc;
             EXPECT_EQ(a, 1u);
             EXPECT_EQ(c, 2u);
             EXPECT_STREQ(s, "no");
             EXPECT_EQ(last, 2);
             return 0;
         }},
        {"type 7 control code", 0, 7, 0, 0, 18,
         [](uint8_t *b, int cap) { return head(b, cap) < 0 ? -1 : diriPackControlCode(b, cap, 5); },
         [](const uint8_t *p, int n) {
             uint8_t code = 0;
             int rc = diriUnpackControlCode(p, n, &code);
             EXPECT_EQ(code, rc ? 0 : 5);
             return rc;
         }},
        {"type 8 master", 0, 8, 0, 0, 18,
         [](uint8_t *b, int cap) { return head(b, cap) < 0 ? -1 : diriPackMaster(b, cap, 1); },
         [](const uint8_t *p, int n) {
             uint8_t m = 0;
             int rc = diriUnpackMaster(p, n, &m);
             EXPECT_EQ(m, rc ? 0 : 1);
             return rc;
         }},
        {"type 9", 0, 9, 0, 0, 17,
         [](uint8_t *b, int cap) { return head(b, cap) < 0 ? -1 : diriPackType9(b, cap); },
         [](const uint8_t *p, int n) { return diriUnpackType9(p, n); }},
        {"type 10 redirect", 0, 10, 0, 0, 17 + 18,
         [](uint8_t *b, int cap) {
             return head(b, cap) < 0 ? -1 : diriPackRedirect(b, cap, "http://w/next.wrl");
         },
         [](const uint8_t *p, int n) {
             const char *url = nullptr;
             int last = -1;
             int rc = diriUnpackRedirect(p, n, &url, &last);
             if (rc) return rc;
             EXPECT_STREQ(url, "http://w/next.wrl");
             EXPECT_EQ(last, 17);
             return 0;
         }},
        {"type 11 status list", 0, 11, 0, 0, 17 + 10,
         [](uint8_t *b, int cap) {
             // The kinds are not in rising order and one value has all its bits set, so a mixed-up
             // index or a narrowed value is noticed.
             const uint8_t k[] = {7, 1};
             const uint32_t v[] = {0xFFFFFFFF, 12};
             return head(b, cap) < 0 ? -1 : diriPackStatusList(b, cap, k, v, 2);
         },
         [](const uint8_t *p, int n) {
             int count = 0;
             uint8_t kind = 0;
             uint32_t value = 0;
             // A packet that is cut short is an error, unlike an index outside the list or a body
             // that is not a multiple of 5, which succeed with kind 255.
             if (diriReadStatusEntry(p, n, 0, &count, &kind, &value) < 0) return -1;
             EXPECT_EQ(count, 2);
             EXPECT_EQ(kind, 7);
             EXPECT_EQ(value, 0xFFFFFFFFu);
             if (diriReadStatusEntry(p, n, 1, &count, &kind, &value) < 0) return -1;
             EXPECT_EQ(kind, 1);
             EXPECT_EQ(value, 12u);
             return 0;
         }},
        {"type 12 echo", 0, 12, 0, 0, 17 + 4,
         [](uint8_t *b, int cap) {
             // The zero in the middle shows that the payload is measured by the body length, 1
             // kind byte and 3 more, and not ended at a NUL as a text would be.
             const uint8_t payload[] = {9, 0, 7};
             return head(b, cap) < 0 ? -1 : diriPackEcho(b, cap, 0, payload, 3);
         },
         [](const uint8_t *p, int n) {
             // Starts at 1 because the packed kind is 0; an unpacker that left it alone would be
             // noticed.
             uint8_t kind = 1;
             const uint8_t *payload = nullptr;
             int len = -1;
             int rc = diriUnpackEcho(p, n, &kind, &payload, &len);
             if (rc) return rc;
             EXPECT_EQ(kind, 0);
             EXPECT_EQ(Bytes(payload, payload + len), (Bytes{9, 0, 7}));
             return 0;
         }},
        {"subtype 0", 0, 6, 0, 1, 26 + 12,
         [](uint8_t *b, int cap) {
             const float v[3] = {0.5f, -0.5f, 2};
             return appl(b, cap) < 0 ? -1 : diriPackSub0(b, cap, v);
         },
         [](const uint8_t *p, int n) {
             uint32_t t = 0;
             float v[3] = {};
             int rc = diriUnpackSub0(p, n, &t, v);
             if (rc) return rc;
             EXPECT_EQ(t, TARGET);
             expectWire(v, {0.5f, -0.5f, 2});
             return 0;
         }},
        {"subtype 1", 0, 6, 1, 1, 26 + 36,
         [](uint8_t *b, int cap) { return appl(b, cap) < 0 ? -1 : diriPackSub1(b, cap, ROT); },
         [](const uint8_t *p, int n) {
             float v[9] = {};
             // The target is passed as null here and in several rows below, which also tests that
             // a skipped field doesn't disturb those after it.
             int rc = diriUnpackSub1(p, n, nullptr, v);
             if (rc) return rc;
             expectWire(v, {1, 0, 0, 0, 0.5f, -0.5f, 0, 0.25f, -1});
             return 0;
         }},
        {"subtype 2 RotTrans", 0, 6, 2, 1, 26 + 48,
         [](uint8_t *b, int cap) {
             return appl(b, cap) < 0 ? -1 : diriPackRotTrans(b, cap, ROT, TRANS);
         },
         [](const uint8_t *p, int n) {
             uint32_t t = 0;
             float r[9] = {}, tr[3] = {};
             int rc = diriUnpackRotTrans(p, n, &t, r, tr);
             if (rc) return rc;
             EXPECT_EQ(t, TARGET);
             expectWire(r, {1, 0, 0, 0, 0.5f, -0.5f, 0, 0.25f, -1});
             expectWire(tr, {10, -20.5f, 3});
             return 0;
         }},
        {"subtype 9 SendText", 0, 6, 9, 0, 26 + 10,
         [](uint8_t *b, int cap) {
             return appl(b, cap) < 0 ? -1 : diriPackSendText(b, cap, "hello all");
         },
         [](const uint8_t *p, int n) {
             uint32_t t = 0;
             const char *s = nullptr;
             int rc = diriUnpackSendText(p, n, &t, &s, nullptr);
             if (rc) return rc;
             EXPECT_EQ(t, TARGET);
             EXPECT_STREQ(s, "hello all");
             return 0;
         }},
        {"subtype 10000 ApplSpecific", 0, 6, 10000, 2, 26 + 7 + 4 + 4,
         [](uint8_t *b, int cap) {
             // An octal escape takes at most three digits, so the text is the byte 2 followed by
             // "color", 6 characters and a NUL. A hex escape would swallow the c as a digit. The 0
             // for isMaster leads to the flag 2 of this row.
             return appl(b, cap) < 0 ? -1 : diriPackApplSpecific(b, cap, 0, "\002color", "red", 99);
         },
         [](const uint8_t *p, int n) {
             uint32_t t = 0, person = 0;
             const char *a = nullptr, *c = nullptr;
             int rc = diriUnpackApplSpecific(p, n, &t, &a, &c, &person);
             if (rc) return rc;
             EXPECT_EQ(t, TARGET);
             EXPECT_STREQ(a, "\002color");
             EXPECT_STREQ(c, "red");
             EXPECT_EQ(person, 99u);
             return 0;
         }},
        {"subtype 10000 as master", 0, 6, 10000, 4, 26 + 6 + 1 + 4,
         [](uint8_t *b, int cap) {
             // With isMaster set the flag is 4. The empty second text still takes one byte, its
             // NUL, so the person id behind it moves by that much.
             return appl(b, cap) < 0 ? -1 : diriPackApplSpecific(b, cap, 1, "onTap", "", 5);
         },
         [](const uint8_t *p, int n) {
             const char *a = nullptr, *c = nullptr;
             uint32_t person = 0;
             int rc = diriUnpackApplSpecific(p, n, nullptr, &a, &c, &person);
             if (rc) return rc;
             EXPECT_STREQ(a, "onTap");
             EXPECT_STREQ(c, "");
             EXPECT_EQ(person, 5u);
             return 0;
         }},
        {"subtype 10000 explicit flag", 0, 6, 10000, 1, 26 + 5 + 2 + 4,
         [](uint8_t *b, int cap) {
             // Flag 1 can't come from the isMaster form, which yields 4 or 2, so this row shows
             // that the given flag is used as it is.
             return appl(b, cap) < 0 ? -1 : diriPackApplSpecificWithFlag(b, cap, 1, "wave", "1", 6);
         },
         [](const uint8_t *p, int n) {
             const char *a = nullptr;
             int rc = diriUnpackApplSpecific(p, n, nullptr, &a, nullptr, nullptr);
             if (rc) return rc;
             EXPECT_STREQ(a, "wave");
             return 0;
         }},
        {"subtype 11", 0, 6, 11, 0, 26 + 4 + 4,
         [](uint8_t *b, int cap) {
             return appl(b, cap) < 0 ? -1 : diriPackTaggedText(b, cap, 7, "tag");
         },
         [](const uint8_t *p, int n) {
             uint32_t v = 0;
             const char *s = nullptr;
             int rc = diriUnpackTaggedText(p, n, nullptr, &v, &s, nullptr);
             if (rc) return rc;
             EXPECT_EQ(v, 7u);
             EXPECT_STREQ(s, "tag");
             return 0;
         }},
        {"subtype 12 avatar attribute", 0, 6, 12, 1, 26 + 9,
         [](uint8_t *b, int cap) {
             return appl(b, cap) < 0 ? -1 : diriPackAvatarAttribute(b, cap, "sleep:0 ");
         },
         [](const uint8_t *p, int n) {
             const char *s = nullptr;
             int last = -1;
             int rc = diriUnpackAvatarAttribute(p, n, nullptr, &s, &last);
             if (rc) return rc;
             EXPECT_STREQ(s, "sleep:0 ");
             // The trailing space belongs to the text: 8 characters, 9 bytes with the NUL.
             EXPECT_EQ(last, 8);
             return 0;
         }},
        {"subtype 13 ApplName", 0, 6, 13, 1, 26 + 4,
         [](uint8_t *b, int cap) {
             return appl(b, cap) < 0 ? -1 : diriPackApplName(b, cap, "bob");
         },
         [](const uint8_t *p, int n) {
             const char *s = nullptr;
             int rc = diriUnpackApplName(p, n, nullptr, &s, nullptr);
             if (rc) return rc;
             EXPECT_STREQ(s, "bob");
             return 0;
         }},
        {"subtype 14 ApplChangeURL", 0, 6, 14, 1, 26 + 6,
         [](uint8_t *b, int cap) {
             return appl(b, cap) < 0 ? -1 : diriPackApplChangeURL(b, cap, "a.wrl");
         },
         [](const uint8_t *p, int n) {
             const char *s = nullptr;
             int rc = diriUnpackApplChangeURL(p, n, nullptr, &s, nullptr);
             if (rc) return rc;
             EXPECT_STREQ(s, "a.wrl");
             return 0;
         }},
        {"subtype 15 private chat", 0, 6, 15, 2, 26 + 4 + 5,
         [](uint8_t *b, int cap) {
             return appl(b, cap) < 0 ? -1 : diriPackPrivateChat(b, cap, 99, "psst");
         },
         [](const uint8_t *p, int n) {
             uint32_t person = 0;
             const char *s = nullptr;
             int rc = diriUnpackPrivateChat(p, n, nullptr, &person, &s, nullptr);
             if (rc) return rc;
             EXPECT_EQ(person, 99u);
             EXPECT_STREQ(s, "psst");
             return 0;
         }},
        {"subtype 16", 0, 6, 16, 2, 26 + 6,
         [](uint8_t *b, int cap) {
             return appl(b, cap) < 0 ? -1 : diriPackPair(b, cap, 0x01020304, 0x0506);
         },
         [](const uint8_t *p, int n) {
             uint32_t a = 0;
             uint16_t c = 0;
             int rc = diriUnpackPair(p, n, nullptr, &a, &c);
             if (rc) return rc;
             // Reading the value back would succeed with any byte order used on both sides; the
             // little-endian order itself is fixed in BytesAreTheProtocols.
             EXPECT_EQ(a, 0x01020304u);
             EXPECT_EQ(c, 0x0506);
             return 0;
         }},
        {"subtype 17", 0, 6, 17, 2, 26 + 6,
         [](uint8_t *b, int cap) {
             const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
             return appl(b, cap) < 0 ? -1 : diriPackPairCopy(b, cap, six);
         },
         [](const uint8_t *p, int n) {
             const uint8_t *six = nullptr;
             int rc = diriUnpackPairCopy(p, n, nullptr, &six);
             if (rc) return rc;
             EXPECT_EQ(Bytes(six, six + 6), (Bytes{1, 2, 3, 4, 5, 6}));
             return 0;
         }},
        {"subtype 18 attribute list", 0, 6, 18, 1, 26 + 6 + 9 + 9,
         [](uint8_t *b, int cap) {
             // The first entry is packed with diriPackAttrByte, which starts the list; the others
             // are appended. Each costs 5 bytes for tag and length plus its value: 6, 9 and 9, the
             // last one for "txt" with its NUL.
             if (appl(b, cap) < 0 || diriPackAttrByte(b, cap, 1, 5) < 0 ||
                 diriAppendAttr32(b, cap, 2, 0xCAFEBABE) < 0)
                 return -1;
             return diriAppendAttrString(b, cap, 3, "txt");
         },
         readAttributes},
    };
}

// Runs each row of kinds() through the same steps: pack with room to spare, compare the size and
// the heads, unpack from a copy of the exact size, unpack with the last byte missing, and pack
// into a buffer one byte too small.
TEST(Codec, EveryKindRoundTripsWithinItsSize) {
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.name);
        // Larger than the 200 bytes the packer is told about and filled with a marker, so a write
        // behind the packet shows up as a changed byte.
        std::array<uint8_t, 256> buf;
        buf.fill(0xAA);
        // An assertion, because the later steps cut the buffer at k.size and would make no sense
        // with another result.
        ASSERT_EQ(k.pack(buf.data(), DIRI_MAX_PACKET), k.size);
        for (size_t i = k.size; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], 0xAA) << i;
        // Handshake packets have no class byte, so diriPacketSize can't be asked about them: it
        // would take the first letter for a class.
        if (k.cls != NONE) {
            // All 200 bytes are offered, not k.size, so the answer has to come from the class or
            // the body length and not from the bytes held.
            EXPECT_EQ(diriPacketSize(buf.data(), DIRI_MAX_PACKET), k.size);
        }
        if (k.cls == 0) {
            // The type starts at 99 because 0 is a valid type: the login row would otherwise pass
            // even if the field were never filled in.
            uint32_t sender = 0, channel = 0, type = 99, length = 0;
            ASSERT_EQ(
                diriUnpackHeader(buf.data(), k.size, nullptr, &sender, &channel, &type, &length),
                0);
            EXPECT_EQ(sender, SENDER);
            EXPECT_EQ(channel, CHANNEL);
            EXPECT_EQ(type, k.type);
            EXPECT_EQ(length, uint32_t(k.size - DIRI_HEADER_SIZE));
        }
        // The flag is compared here and not in the rows, since the subtype unpackers don't deliver
        // it. This also shows that the subtype packers replace the subtype 0 and flag 1 left by
        // diriPackApplHeader.
        if (k.cls == 0 && k.type == DIRI_T_APPLICATION) {
            uint32_t target = 0, subtype = 99;
            uint8_t flag = 99;
            ASSERT_EQ(diriUnpackApplHeader(buf.data(), k.size, &target, &subtype, &flag), 0);
            EXPECT_EQ(target, TARGET);
            EXPECT_EQ(subtype, k.subtype);
            EXPECT_EQ(flag, k.flag);
        }
        Bytes exact(buf.begin(), buf.begin() + k.size);
        EXPECT_EQ(k.unpack(exact.data(), k.size), 0);
        // One byte short: the packet is not all there, and nothing past it is read.
        Bytes shortBy1(buf.begin(), buf.begin() + k.size - 1);
        EXPECT_EQ(k.unpack(shortBy1.data(), k.size - 1), -1);
        // A buffer one byte too small is refused and not written past.
        buf.fill(0xAA);
        EXPECT_EQ(k.pack(buf.data(), k.size - 1), -1);
        // Checked from the first byte outside the permitted size. The bytes before it may have
        // changed, as the heads can be written before the last packer refuses.
        for (size_t i = k.size - 1; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], 0xAA) << i;
    }
}

// The round trip can't notice a mistake that packer and unpacker share, so here the packed bytes
// are compared with ones written out by hand.
TEST(Codec, BytesAreTheProtocols) {
    // SENDER and CHANNEL in big-endian order, written out rather than computed; they must follow
    // those constants.
    const Bytes ids = {0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x0C, 0x0D};
    const Bytes head17 = cat(cat({0}, ids), Bytes(8, 0));
    // On the wire 1 is 65535 or 00 00 FF FF, -1 is -65535 or FF FF 00 01, and 0 is four zero
    // bytes.
    const float pos[3] = {1, -1, 0};
    struct Case {
        const char *name;
        std::function<int(uint8_t *)> pack;
        Bytes expect; // the bytes on the wire
    };
    // The three handshake texts end differently: the client's hello has no NUL and is followed by
    // its two bytes, the server's hello keeps its NUL (6 + 8 bytes), and reject has none (also 6 +
    // 8). Both server answers are thus 14 bytes long.
    const Case cases[] = {
        {"header", [](uint8_t *b) { return head(b, DIRI_MAX_PACKET); }, head17},
        {"Sys1", [](uint8_t *b) { return diriPackSys1(b, DIRI_MAX_PACKET, SENDER, CHANNEL, 7, 1); },
         cat(cat({1}, ids), {0, 0, 0, 7, 1})},
        {"Sys2",
         [&pos](uint8_t *b) { return diriPackSys2(b, DIRI_MAX_PACKET, SENDER, CHANNEL, 8, pos, 1); },
         cat(cat({2}, ids), {0, 0, 0, 8, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 0, 0, 0, 1})},
        {"application head", [](uint8_t *b) { return appl(b, DIRI_MAX_PACKET); },
         cat(cat({0}, ids), {0, 0, 0, 6, 0, 0, 0, 9, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, 1})},
        {"client hello", [](uint8_t *b) { return diriPackClientHello(b, DIRI_MAX_PACKET, 1, 1); },
         {'h', 'e', 'l', 'l', 'o', 1, 1}},
        {"server hello",
         [](uint8_t *b) { return diriPackServerHello(b, DIRI_MAX_PACKET, 0x0A0B0C0D, 0x01020304); },
         cat(text("hello"), {10, 11, 12, 13, 1, 2, 3, 4})},
        {"server reject", [](uint8_t *b) { return diriPackServerReject(b, DIRI_MAX_PACKET, 0); },
         cat(text("reject", false), Bytes(8, 0))},
        {"subtype 16, little-endian whatever the host",
         [](uint8_t *b) {
             // The expected body length is 15: 9 for the application head and 6 for the pair. The
             // flag in the head changes from 1 to the 2 of this subtype.
             appl(b, DIRI_MAX_PACKET);
             return diriPackPair(b, DIRI_MAX_PACKET, 0x01020304, 0x0506);
         },
         cat(cat(cat({0}, ids), {0, 0, 0, 6, 0, 0, 0, 15, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 16, 2}),
             {4, 3, 2, 1, 6, 5})},
        {"subtype 18 entries",
         [](uint8_t *b) {
             // The expected body length is 32: the head's 9, then entries of 6, 9 and 8 bytes. The
             // text "ab" has length 3 in its entry because its NUL is counted.
             appl(b, DIRI_MAX_PACKET);
             diriPackAttrByte(b, DIRI_MAX_PACKET, 1, 9);
             diriAppendAttr32(b, DIRI_MAX_PACKET, 2, 0x01020304);
             return diriAppendAttrString(b, DIRI_MAX_PACKET, 3, "ab");
         },
         cat(cat(cat({0}, ids), {0, 0, 0, 6, 0, 0, 0, 32, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 18, 1}),
             {1, 0, 0, 0, 1, 9, 2, 0, 0, 0, 4, 1, 2, 3, 4, 3, 0, 0, 0, 3, 'a', 'b', 0})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t b[DIRI_MAX_PACKET];
        int n = c.pack(b);
        // Must hold before the next line, which uses n as the end of a range.
        ASSERT_GT(n, 0);
        EXPECT_EQ(Bytes(b, b + n), c.expect);
    }
}

// The table covers the conversion itself; the Sys2 packet below shows that a packer uses the same
// one.
TEST(Codec, FixedPointKeepsItsScalesAndClampsWhatDoesNotFit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        // 0.5 gives 32767.5 and is cut to 32767, and -0.5 to -32767, not rounded down to -32768.
        // The clamp is symmetric: the lower limit is -INT32_MAX, not INT32_MIN.
        float in;
        int32_t out;
    } cases[] = {
        {1.0f, 65535},     {-1.0f, -65535},     {0.5f, 32767},    {-0.5f, -32767},
        {1e6f, INT32_MAX}, {-1e6f, -INT32_MAX}, {inf, INT32_MAX}, {-inf, -INT32_MAX},
        {nan, 0},          {0.0f, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(diriFloatToFixed(c.in), c.out) << c.in;
    EXPECT_FLOAT_EQ(diriFixedToFloat(65535), 0.9999847f);
    // Packing stops at -INT32_MAX, but a received packet can hold any 32 bits, so the lowest value
    // must unpack too: -2147483648 / 65536 is -32768.
    EXPECT_FLOAT_EQ(diriFixedToFloat(INT32_MIN), -32768.0f);

    // On the wire, in a Sys2 position.
    uint8_t b[DIRI_SYS2_SIZE];
    const float pos[3] = {1.0f, 1e6f, nan};
    ASSERT_EQ(diriPackSys2(b, sizeof b, 0, 0, 0, pos, 1), 27);
    // The position starts at offset 13, after the class byte and three ids of 4 bytes. The three
    // groups of four are 1.0 as 65535, 1e6 clamped to INT32_MAX, and NaN as 0.
    EXPECT_EQ(Bytes(b + 13, b + 25), (Bytes{0, 0, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
}

// The two messages report a missing last text differently, an empty string for the login and null
// for the add-object name. A caller has to handle each in its own way.
TEST(Codec, OptionalTrailingTexts) {
    // A login that ends after the name: empty avatar URL.
    Bytes login = message(DIRI_T_LOGIN, 4, text("bob"));
    const char *name = nullptr, *url = nullptr;
    // Starts at -1 so that the 0 for a missing text must really have been written.
    int last = -1;
    ASSERT_EQ(diriUnpackLogin(login.data(), int(login.size()), &name, &url, &last), 0);
    EXPECT_STREQ(name, "bob");
    EXPECT_STREQ(url, "");
    EXPECT_EQ(last, 0);

    // An add-object body that the URL ends has no name; one more text is the name.
    uint8_t b[DIRI_MAX_PACKET];
    head(b, sizeof b);
    ASSERT_EQ(diriPackAddObject(b, sizeof b, 1, 2, "u.wrl", nullptr), 17 + 8 + 6);
    // The name starts as a real text, so the null below can only come from the unpacker.
    const char *u = nullptr, *n = "unset";
    ASSERT_EQ(diriUnpackAddObject(b, 31, nullptr, nullptr, &u, &n, &last), 0);
    EXPECT_STREQ(u, "u.wrl");
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(last, 0);
    // The header is not packed again: the packer replaces the body length itself, 14 bytes before
    // and 17 with the name.
    ASSERT_EQ(diriPackAddObject(b, sizeof b, 1, 2, "u.wrl", "me"), 17 + 8 + 6 + 3);
    ASSERT_EQ(diriUnpackAddObject(b, 34, nullptr, nullptr, &u, &n, &last), 0);
    EXPECT_STREQ(n, "me");
    EXPECT_EQ(last, 2);
}

// Being outside the list is not a failure: the call returns 0 and says so through the kind, and
// the count is still given.
TEST(Codec, StatusListEntriesOutsideTheListAreKind255) {
    int count = -1;
    uint8_t kind = 0;
    uint32_t value = 9;
    // A 7-byte body is not a list of 5-byte entries: no index has a kind.
    Bytes odd = message(DIRI_T_STATUS_LIST, 7, {1, 0, 0, 0, 3, 1, 0});
    // The first 5 bytes would make a proper entry, yet index 0 is turned down as well: one odd
    // length spoils the whole list. The count is still 7 / 5 = 1.
    for (int i : {0, 1}) {
        ASSERT_EQ(diriReadStatusEntry(odd.data(), int(odd.size()), i, &count, &kind, &value), 0);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(kind, 255) << i;
    }
    Bytes two = message(DIRI_T_STATUS_LIST, 10, {1, 0, 0, 0, 3, 2, 0, 0, 0, 4});
    // The nearest indexes on either side of a list of two.
    for (int i : {-1, 2}) {
        ASSERT_EQ(diriReadStatusEntry(two.data(), int(two.size()), i, &count, &kind, &value), 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(kind, 255) << i;
    }
    // The same packet with a valid index, which shows that the answers above were due to the index
    // and not to the list.
    ASSERT_EQ(diriReadStatusEntry(two.data(), int(two.size()), 1, &count, &kind, &value), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(value, 4u);
}

TEST(Codec, ReceivedKindsStayWithin200Bytes) {
    // Well above 200 bytes, so a refusal below comes from the packet limit and not from the
    // buffer.
    uint8_t b[512];
    std::string chat(DIRI_MAX_TEXT, 'x');
    ASSERT_EQ(appl(b, sizeof b), 26);
    // The longest text fits exactly: 26 for the heads, 173 characters and the NUL make 200.
    EXPECT_EQ(diriPackSendText(b, sizeof b, chat.c_str()), 200);
    Bytes before(b, b + sizeof b);
    chat += 'x';
    EXPECT_EQ(diriPackSendText(b, sizeof b, chat.c_str()), -1);
    // The refused call must leave the earlier message whole, including its body length; otherwise
    // the sender could not go on using it.
    EXPECT_EQ(Bytes(b, b + sizeof b), before);
    // The login only goes to servers: the buffer is its only bound.
    std::string name(300, 'n');
    // Starts a new message over the application one, since the login needs only the plain header.
    head(b, sizeof b);
    EXPECT_EQ(diriPackLogin(b, sizeof b, name.c_str(), "a"), 17 + 301 + 2);
}

// Fills a list up to just below the limit, then tries entries of 9, 7 and 6 bytes, of which only
// the last fits.
TEST(Codec, AttributeListStopsAt200BytesAndLeavesTheMessageAlone) {
    uint8_t b[DIRI_MAX_PACKET + 50];
    appl(b, sizeof b);
    // An entry is 5 bytes of tag and length, 40 characters and the NUL.
    std::string chunk(40, 's'); // 46 bytes an entry
    diriPackAttrString(b, sizeof b, 1, chunk.c_str());
    diriAppendAttrString(b, sizeof b, 1, chunk.c_str());
    diriAppendAttrString(b, sizeof b, 1, chunk.c_str());
    // Three entries bring the packet from 26 to 164 bytes, and this one adds 5 + 24 + 1 = 30. That
    // leaves room for exactly 6 more.
    ASSERT_EQ(diriAppendAttrString(b, sizeof b, 1, std::string(24, 't').c_str()), 194);
    Bytes before(b, b + sizeof b);
    EXPECT_EQ(diriAppendAttr32(b, sizeof b, 2, 1), -1);       // 203
    EXPECT_EQ(diriAppendAttrString(b, sizeof b, 1, "a"), -1); // 201
    EXPECT_EQ(Bytes(b, b + sizeof b), before);
    // The smallest of these entries takes 6 bytes and reaches 200 exactly: the limit itself is
    // still allowed, and the two refusals before it did no damage.
    EXPECT_EQ(diriAppendAttrByte(b, sizeof b, 1, 1), 200);
    // A list started in a smaller buffer is bounded by that buffer.
    appl(b, sizeof b);
    // The entry ends at 26 + 9 = 35, so a size of 34 is one too few. The refusal leaves the heads
    // as they were, which is why the next line can try again without packing them anew.
    EXPECT_EQ(diriPackAttr32(b, 34, 2, 1), -1);
    EXPECT_EQ(diriPackAttr32(b, 35, 2, 1), 35);
}

// Follows one list from reader to reader and into a second message. The next pointer set by each
// reader is the only way to the second entry, so the order of the calls matters.
TEST(Codec, AttributeReadersCopyBoundedAndEntriesCopyBetweenMessages) {
    uint8_t src[DIRI_MAX_PACKET], dst[DIRI_MAX_PACKET];
    appl(src, sizeof src);
    diriPackAttrString(src, sizeof src, 9, "a longer text");
    // The first entry takes 5 + 14 bytes and this one 6, so srcLen is 26 + 19 + 6 = 51.
    int srcLen = diriAppendAttrByte(src, sizeof src, 4, 200);
    char small[5] = "????";
    const uint8_t *entry = diriFirstAttr(src, srcLen), *next = nullptr;
    // The destination holds 5 bytes, so 4 characters and a NUL are stored. Even though the text is
    // cut, next points behind the whole entry, which the following check relies on.
    ASSERT_EQ(diriReadAttrString(src, srcLen, entry, small, sizeof small, &next), 0);
    EXPECT_STREQ(small, "a lo");
    uint8_t tag = 0;
    uint32_t length = 0;
    ASSERT_EQ(diriAttrEntry(src, srcLen, next, &tag, &length), 0);
    EXPECT_EQ(tag, 4);
    EXPECT_EQ(length, 1u);
    // A byte entry is not a 32-bit one.
    uint32_t word;
    EXPECT_EQ(diriReadAttr32(src, srcLen, next, &word, nullptr), -1);

    appl(dst, sizeof dst);
    // The copied entry starts the list of the new message: 26 bytes of heads and the 6 of the byte
    // entry. The text entry in front of it is not taken along.
    ASSERT_EQ(diriPackAttrCopy(dst, sizeof dst, src, srcLen, next), 26 + 6);
    uint8_t byte = 0;
    // This overwrites next, which pointed into src until now, with the null that marks the end of
    // the list in dst.
    ASSERT_EQ(diriReadAttrByte(dst, 32, diriFirstAttr(dst, 32), &byte, &next), 0);
    EXPECT_EQ(byte, 200);
    EXPECT_EQ(next, nullptr);
    // An entry address that is not inside the source packet is refused.
    EXPECT_EQ(diriAppendAttrCopy(dst, sizeof dst, src, srcLen, dst + 26), -1);
    // This address lies inside the source packet but in the channel field of its header, far
    // before the first entry at offset 26. Read as an entry, its length would be 0x0B0C0D00.
    EXPECT_EQ(diriAppendAttrCopy(dst, sizeof dst, src, srcLen, src + 5), -1);
}

// Each case breaks one rule and expects -1. The unpackers mostly get null out-parameters, which
// are allowed, so the refusal has to come from the packet or its length.
TEST(Codec, MalformedPacketsFailWithoutReadingOutside) {
    Bytes noNul = cat(message(DIRI_T_REDIRECT, 3, text("abc", false)), {0}); // a NUL just past it
    Bytes shortChannel = message(DIRI_T_CHANNEL_ID, 2, {1, 2});
    // With 32-bit arithmetic 5 + 0xFFFFFFFF wraps to 4, which would seem to fit into this list of
    // 7 bytes. The entry must be refused all the same.
    Bytes hugeEntry = application(DIRI_S_ATTRIBUTE_LIST, {1, 0xFF, 0xFF, 0xFF, 0xFF, 7, 7});
    // Announces 4 body bytes and holds 2: the packet should have 21 bytes but only 19 are there.
    Bytes announcedMore = message(DIRI_T_REMOVE_OBJECT, 4, {1, 2});
    Bytes nameNoNul = message(DIRI_T_LOGIN, 3, text("bob", false));
    // The first text is complete; the second has one character and no NUL, and the person id is
    // absent.
    Bytes oneText = application(DIRI_S_APPL_SPECIFIC, cat(text("first"), {'s'}));
    Bytes sys2Short(26, 0);
    // Marks the packet as class 2, which needs 27 bytes: one more than there are.
    sys2Short[0] = 2;
    struct Case {
        const char *name;
        // Refers to the packets declared above, which must outlive the table; the loop below makes
        // its own copy.
        const Bytes &packet;
        std::function<int(const uint8_t *, int)> unpack;
    };
    char dst[8];
    const Case cases[] = {
        {"text without NUL in the body", noNul,
         [](const uint8_t *p, int n) { return diriUnpackRedirect(p, n, nullptr, nullptr); }},
        {"type 1 with a 2-byte body", shortChannel,
         [](const uint8_t *p, int n) { return diriUnpackChannelId(p, n, nullptr); }},
        {"attribute entry of length 0xFFFFFFFF", hugeEntry,
         [](const uint8_t *p, int n) {
             return diriAttrEntry(p, n, diriFirstAttr(p, n), nullptr, nullptr);
         }},
        {"attribute byte of length 0xFFFFFFFF", hugeEntry,
         [](const uint8_t *p, int n) {
             return diriReadAttrByte(p, n, diriFirstAttr(p, n), nullptr, nullptr);
         }},
        {"attribute text of length 0xFFFFFFFF", hugeEntry,
         [&dst](const uint8_t *p, int n) {
             return diriReadAttrString(p, n, diriFirstAttr(p, n), dst, sizeof dst, nullptr);
         }},
        {"body longer than the bytes held", announcedMore,
         [](const uint8_t *p, int n) { return diriUnpackRemoveObject(p, n, nullptr); }},
        {"login name without NUL", nameNoNul,
         [](const uint8_t *p, int n) { return diriUnpackLogin(p, n, nullptr, nullptr, nullptr); }},
        {"ApplSpecific with one text", oneText,
         [](const uint8_t *p, int n) {
             return diriUnpackApplSpecific(p, n, nullptr, nullptr, nullptr, nullptr);
         }},
        {"Sys2 of 26 bytes", sys2Short,
         [](const uint8_t *p, int n) {
             return diriUnpackSys2(p, n, nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
        {"no packet", sys2Short,
         [](const uint8_t *, int) { return diriUnpackType9(nullptr, 100); }},
        {"negative length", sys2Short,
         [](const uint8_t *p, int) {
             // Only the pointer is used; the size passed in is replaced by -5, which must not be
             // taken for a large unsigned count. The case before it ignores both and passes a null
             // packet with a length of 100.
             return diriUnpackHeader(p, -5, nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes exact = c.packet; // exactly its size, so that any read past it is caught
        EXPECT_EQ(c.unpack(exact.data(), int(exact.size())), -1);
    }
    // The size query must agree with the unpackers: as long as only part of a body has arrived,
    // there is no packet to take.
    EXPECT_EQ(diriPacketSize(announcedMore.data(), int(announcedMore.size())), -1);
}

} // namespace
