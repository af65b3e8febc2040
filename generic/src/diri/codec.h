// codec.h: the bytes of the shared-world protocol: the "hello" handshake, the
// fixed-size avatar packets (Sys1, Sys2), the class-0 messages with their
// application subtypes, and the fixed-point numbers they carry.
//
// The codec is pure: it packs into and unpacks from caller buffers and never
// touches a socket. Everything is big-endian and unpadded, except the two
// little-endian fields of subtype 16.
//
// Packers take the buffer and its size, never write past it and return the
// packet's total size, or -1 when it does not fit (a packet the client
// receives is also refused above DIRI_MAX_PACKET bytes). A class-0 message is
// built in up to three calls: diriPackHeader, diriPackApplHeader for type 6,
// then the message or subtype packer, which sets type and body length.
//
// Unpackers take the packet and the number of bytes held at it; each field is
// read only inside the packet (14, 27 or 17 + body length bytes, and never
// beyond what is held). They return 0, or -1 when a field does not fit or a
// text has no NUL inside the packet. A null out-parameter skips its field.
// Texts come back as pointers into the packet; "last" gets the length of the
// last text field (0 for a missing optional one). The class, type or subtype is not checked: the
// dispatcher routes.
#pragma once

#include <cstdint>

constexpr int DIRI_MAX_PACKET = 200;        // the largest packet the receive path takes
constexpr int DIRI_HEADER_SIZE = 17;        // DiriHeader: class, sender, channel, type, length
constexpr int DIRI_SYS1_SIZE = 14;          // class 1: avatar posture step
constexpr int DIRI_SYS2_SIZE = 27;          // class 2: avatar position
constexpr int DIRI_CLIENT_HELLO_SIZE = 7;   // "hello" and two bytes
constexpr int DIRI_SERVER_ANSWER_SIZE = 14; // server hello or reject
constexpr int DIRI_APPL_SIZE = 26;          // header and DiriApplHeader (target, subtype, flag)
constexpr int DIRI_MIN_PACKET = 14;         // the least bytes worth peeking at (smallest class)
constexpr int DIRI_MAX_TEXT = 173; // longest chat text that keeps a packet within 200 bytes

// Message types (DiriHeader offset 9).
enum DiriType : uint32_t {
    DIRI_T_LOGIN = 0,
    DIRI_T_CHANNEL_ID = 1,
    DIRI_T_ADD_OBJECT = 2,
    DIRI_T_REMOVE_OBJECT = 3,
    DIRI_T_MYSELF = 4,
    DIRI_T_TYPE5 = 5,
    DIRI_T_APPLICATION = 6,
    DIRI_T_CONTROL_CODE = 7,
    DIRI_T_MASTER = 8,
    DIRI_T_TYPE9 = 9,
    DIRI_T_REDIRECT = 10,
    DIRI_T_STATUS_LIST = 11,
    DIRI_T_ECHO = 12,
};

// Application subtypes (DiriApplHeader offset 4).
enum DiriSubtype : uint32_t {
    DIRI_S_SUB0 = 0,
    DIRI_S_SUB1 = 1,
    DIRI_S_ROT_TRANS = 2,
    DIRI_S_SEND_TEXT = 9,
    DIRI_S_TAGGED_TEXT = 11,
    DIRI_S_AVATAR_ATTRIBUTE = 12,
    DIRI_S_APPL_NAME = 13,
    DIRI_S_APPL_CHANGE_URL = 14,
    DIRI_S_PRIVATE_CHAT = 15,
    DIRI_S_PAIR = 16,
    DIRI_S_PAIR_COPY = 17,
    DIRI_S_ATTRIBUTE_LIST = 18,
    DIRI_S_APPL_SPECIFIC = 10000,
};

// Fixed point: pack x65535 truncated toward zero (clamped to +-2,147,483,647,
// NaN as 0), unpack /65536, so 1.0 comes back as 0.9999847.
int32_t diriFloatToFixed(float v);
float diriFixedToFloat(int32_t v);

// The total size of the packet at p (14 for class 1, 27 for class 2, else 17 +
// body length), or -1 when it is not whole within the len bytes held.
int diriPacketSize(const uint8_t *p, int len);

// Handshake (no class byte).
int diriPackClientHello(uint8_t *buf, int cap, uint8_t a, uint8_t b);
int diriUnpackClientHello(const uint8_t *p, int len, uint8_t *a, uint8_t *b);
int diriPackServerHello(uint8_t *buf, int cap, uint32_t handshakeId, uint32_t clientId);
int diriUnpackServerHello(const uint8_t *p, int len, uint32_t *handshakeId, uint32_t *clientId);
int diriPackServerReject(uint8_t *buf, int cap, uint8_t reason);
int diriUnpackServerReject(const uint8_t *p, int len, uint8_t *reason);

// Avatar packets; step 1 next posture frame, 255 previous; the Sys2 trailer is 1.
int diriPackSys1(uint8_t *buf, int cap, uint32_t clientId, uint32_t channelId, uint32_t objectId,
                 uint8_t step);
int diriUnpackSys1(const uint8_t *p, int len, uint32_t *clientId, uint32_t *channelId,
                   uint32_t *objectId, uint8_t *step);
int diriPackSys2(uint8_t *buf, int cap, uint32_t clientId, uint32_t channelId, uint32_t objectId,
                 const float pos[3], uint16_t trailer);
int diriUnpackSys2(const uint8_t *p, int len, uint32_t *clientId, uint32_t *channelId,
                   uint32_t *objectId, float pos[3], uint16_t *trailer);

// DiriHeader: writes type 0 and body length 0.
int diriPackHeader(uint8_t *buf, int cap, uint8_t cls, uint32_t senderId, uint32_t channelId);
int diriUnpackHeader(const uint8_t *p, int len, uint8_t *cls, uint32_t *senderId,
                     uint32_t *channelId, uint32_t *type, uint32_t *bodyLength);

// Message types 0-12 (type 6 below).
int diriPackLogin(uint8_t *buf, int cap, const char *name, const char *avatarUrl);
int diriUnpackLogin(const uint8_t *p, int len, const char **name, const char **avatarUrl,
                    int *last);
int diriPackChannelId(uint8_t *buf, int cap, uint32_t channelId);
int diriUnpackChannelId(const uint8_t *p, int len, uint32_t *channelId);
int diriPackAddObject(uint8_t *buf, int cap, uint32_t objectId, uint32_t rangeEnd, const char *url,
                      const char *name);
int diriUnpackAddObject(const uint8_t *p, int len, uint32_t *objectId, uint32_t *rangeEnd,
                        const char **url, const char **name, int *last);
int diriPackRemoveObject(uint8_t *buf, int cap, uint32_t objectId);
int diriUnpackRemoveObject(const uint8_t *p, int len, uint32_t *objectId);
int diriPackMyself(uint8_t *buf, int cap, uint32_t objectId);
int diriUnpackMyself(const uint8_t *p, int len, uint32_t *objectId);
int diriPackType5(uint8_t *buf, int cap, uint32_t a, uint32_t b, const char *text);
int diriUnpackType5(const uint8_t *p, int len, uint32_t *a, uint32_t *b, const char **text,
                    int *last);
int diriPackControlCode(uint8_t *buf, int cap, uint8_t code);
int diriUnpackControlCode(const uint8_t *p, int len, uint8_t *code);
int diriPackMaster(uint8_t *buf, int cap, uint8_t master);
int diriUnpackMaster(const uint8_t *p, int len, uint8_t *master);
int diriPackType9(uint8_t *buf, int cap);
int diriUnpackType9(const uint8_t *p, int len);
int diriPackRedirect(uint8_t *buf, int cap, const char *url);
int diriUnpackRedirect(const uint8_t *p, int len, const char **url, int *last);
int diriPackEcho(uint8_t *buf, int cap, uint8_t kind, const uint8_t *payload, int n);
int diriUnpackEcho(const uint8_t *p, int len, uint8_t *kind, const uint8_t **payload, int *n);

// Type 11: count entries of {u8 kind, u32 value}.
int diriPackStatusList(uint8_t *buf, int cap, const uint8_t *kinds, const uint32_t *values,
                       int count);
// Entry index of the list: count = body length / 5; kind 255 (value 0) when the
// body is not a multiple of 5 or the index is not within the count.
int diriReadStatusEntry(const uint8_t *p, int len, int index, int *count, uint8_t *kind,
                        uint32_t *value);

// Type 6: DiriApplHeader writes subtype 0 and flag 1 and sets the body length to 9.
int diriPackApplHeader(uint8_t *buf, int cap, uint32_t targetId);
int diriUnpackApplHeader(const uint8_t *p, int len, uint32_t *targetId, uint32_t *subtype,
                         uint8_t *flag);

// Subtypes; each unpacker also gives the target object id of the application head.
int diriPackSub0(uint8_t *buf, int cap, const float v[3]);
int diriUnpackSub0(const uint8_t *p, int len, uint32_t *targetId, float v[3]);
int diriPackSub1(uint8_t *buf, int cap, const float v[9]);
int diriUnpackSub1(const uint8_t *p, int len, uint32_t *targetId, float v[9]);
int diriPackRotTrans(uint8_t *buf, int cap, const float rot[9], const float trans[3]);
int diriUnpackRotTrans(const uint8_t *p, int len, uint32_t *targetId, float rot[9], float trans[3]);
int diriPackSendText(uint8_t *buf, int cap, const char *text);
int diriUnpackSendText(const uint8_t *p, int len, uint32_t *targetId, const char **text, int *last);
// Flag 4 when the sender is master, else 2.
int diriPackApplSpecific(uint8_t *buf, int cap, int isMaster, const char *first, const char *second,
                         uint32_t personId);
int diriPackApplSpecificWithFlag(uint8_t *buf, int cap, uint8_t flag, const char *first,
                                 const char *second, uint32_t personId);
int diriUnpackApplSpecific(const uint8_t *p, int len, uint32_t *targetId, const char **first,
                           const char **second, uint32_t *personId);
int diriPackTaggedText(uint8_t *buf, int cap, uint32_t value, const char *text);
int diriUnpackTaggedText(const uint8_t *p, int len, uint32_t *targetId, uint32_t *value,
                         const char **text, int *last);
int diriPackAvatarAttribute(uint8_t *buf, int cap, const char *text);
int diriUnpackAvatarAttribute(const uint8_t *p, int len, uint32_t *targetId, const char **text,
                              int *last);
int diriPackApplName(uint8_t *buf, int cap, const char *name);
int diriUnpackApplName(const uint8_t *p, int len, uint32_t *targetId, const char **name, int *last);
int diriPackApplChangeURL(uint8_t *buf, int cap, const char *url);
int diriUnpackApplChangeURL(const uint8_t *p, int len, uint32_t *targetId, const char **url,
                            int *last);
int diriPackPrivateChat(uint8_t *buf, int cap, uint32_t personId, const char *text);
int diriUnpackPrivateChat(const uint8_t *p, int len, uint32_t *targetId, uint32_t *personId,
                          const char **text, int *last);
// Subtype 16: both values little-endian, whatever the host order.
int diriPackPair(uint8_t *buf, int cap, uint32_t value32, uint16_t value16);
int diriUnpackPair(const uint8_t *p, int len, uint32_t *targetId, uint32_t *value32,
                   uint16_t *value16);
// Subtype 17: the 6 data bytes as the caller holds them.
int diriPackPairCopy(uint8_t *buf, int cap, const uint8_t data[6]);
int diriUnpackPairCopy(const uint8_t *p, int len, uint32_t *targetId, const uint8_t **data);

// Subtype 18, a list of entries {u8 tag, u32 length, value}: a byte value has
// length 1, a 32-bit value length 4, a text its length + 1 (with its NUL).
// diriPackAttr* start the list with one entry, diriAppendAttr* add one; an entry
// that would take the packet past 200 bytes is not added and the message stays
// as it was (-1). The Copy forms take an encoded entry of another packet
// (src, srcLen), checked to lie within it.
int diriPackAttrByte(uint8_t *buf, int cap, uint8_t tag, uint8_t value);
int diriPackAttr32(uint8_t *buf, int cap, uint8_t tag, uint32_t value);
int diriPackAttrString(uint8_t *buf, int cap, uint8_t tag, const char *text);
int diriPackAttrCopy(uint8_t *buf, int cap, const uint8_t *src, int srcLen, const uint8_t *entry);
int diriAppendAttrByte(uint8_t *buf, int cap, uint8_t tag, uint8_t value);
int diriAppendAttr32(uint8_t *buf, int cap, uint8_t tag, uint32_t value);
int diriAppendAttrString(uint8_t *buf, int cap, uint8_t tag, const char *text);
int diriAppendAttrCopy(uint8_t *buf, int cap, const uint8_t *src, int srcLen, const uint8_t *entry);
// Readers. The first entry, or null when the list is empty or the packet is not whole.
const uint8_t *diriFirstAttr(const uint8_t *p, int len);
// Tag and length of the entry; -1 unless the whole entry lies inside the packet.
int diriAttrEntry(const uint8_t *p, int len, const uint8_t *entry, uint8_t *tag, uint32_t *length);
// Values; -1 when the entry does not fit or has the wrong length. *next gets the
// following entry, or null when this one ends the packet. The string reader
// copies at most dstSize - 1 bytes and always terminates dst.
int diriReadAttrByte(const uint8_t *p, int len, const uint8_t *entry, uint8_t *value,
                     const uint8_t **next);
int diriReadAttr32(const uint8_t *p, int len, const uint8_t *entry, uint32_t *value,
                   const uint8_t **next);
int diriReadAttrString(const uint8_t *p, int len, const uint8_t *entry, char *dst, int dstSize,
                       const uint8_t **next);
