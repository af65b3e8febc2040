// qedirisend.h: the senders that turn the user's avatar, gestures, chat and
// application events into packets for the shared-world server, the person's
// two periodic updates while connected, and the field setters with which the
// client hands values to a shared object's node.
//
// Every sender answers -1 and sends nothing when the current instance is not
// connected, when the object it names has no valid id, or when its packet
// would pass 200 bytes (a log line says which). A packet goes out whole under
// the instance's send lock, so senders on the browser, task and Java threads
// never interleave; a send that fails marks the connection broken and the
// task thread leaves it.
#pragma once

#include <cstdint>

struct QeInstance;
struct QeObj;

// 1 when the current world's master flag is set or the client is not
// connected (state 0), else 0.
int diriAmIMaster();
// The longest chat text: 173 bytes.
int diriGetMaxTextLength();

// Subtype 2: the object's world rotation and translation.
int diriSendObjRotTransPacket(QeObj *obj);
// Sys1 of the object: step 255 when previous is nonzero, else 1.
int diriSendSys1(QeObj *obj, int previous);
// Sys2 of the person: its world position; the avatar object's
// "dazuAvatarVector" then gets [avatar's translation, that position].
int diriSendPersonPosition(QeObj *person);
// Subtype 11: a value and a text.
int diriSendTaggedText(QeObj *obj, uint32_t value, const char *text);
// Subtype 9: chat text of at most diriGetMaxTextLength () bytes.
int diriSendText(QeObj *obj, const char *text);
// Subtype 10000 with the person's id: kind 2 sends the name with a byte 2 in
// front (a field of the receivers' node), kind 1 the name as it is (a script
// handler); other kinds send nothing. Flag 4 when this client is master,
// else 2; the distance form sends the distance as the flag.
int diriSendApplSpecificMsg(QeObj *obj, const char *name, const char *text, int kind);
int diriSendApplSpecificMsgWithDist(QeObj *obj, const char *name, const char *text, int distance,
                                    int kind);
// Subtype 12: an attribute text.
int diriSendSetAttribute(QeObj *obj, const char *text);
// Subtype 12 for the person: "sleep:1 " or "sleep:0 " and the current
// avatar's colour string, also set on the avatar object's
// "dazuAvatarAttribute". -1 without a world.
int diriSendAvatarAttribute();
// Type 7: 3 when leaving, 5 asleep, 4 awake.
int diriSendControlCode(int code);
// Builds the type-7 packet of the instance into buf (200 bytes); its size.
int diriPackControlCodeOf(const QeInstance *inst, uint8_t *buf, int code);
// Subtype 13: the user's new name.
int diriSendApplName(QeObj *obj, const char *name);
// Subtype 14: the user's new avatar URL.
int diriSendApplChangeURL(QeObj *obj, const char *url);
// Type 12, kind 1: the answer to the server's echo.
int diriSendEcho(int length, const uint8_t *payload);
// Subtype 15 to the partner object, carrying the person's id.
int diriSendPrivateChat(QeObj *partner, const char *text);
// Subtype 16 for the person: both values little-endian.
int diriSendPair(uint32_t value32, uint16_t value16);
// Subtype 18 for the person: one entry, tag 1, the byte.
int diriSendAttributeByte(uint8_t value);

// While connected (state 2): the person's periodic timers, every 5,000 ms its
// rotation and translation, every 1,000 ms its position when its world
// transform changed since the last sending. Starting while started does
// nothing. 0, or -1 when not started.
int diriStartPersonUpdate(QeObj *person, QeInstance *inst);
// Removes both timers and frees the last-sent transform; 0.
int diriStopPersonUpdate(QeObj *person, QeInstance *inst);
// The server's "myself" (type 4): the person takes the id; an object that
// held it becomes the hidden avatar object. Then the person's transform and
// the avatar attribute go out. 0, or -1 without a world or person.
int diriUpcallMyself(const uint8_t *packet, int size);

// Sets a field of the object's node (its PROTO's interface when it is an
// instance of one) with SFString (13) or MFVec3f (20): the setter's status,
// or -1 when the name cannot be registered or the object has no node type.
int diriSetObjStringField(QeObj *obj, const char *fieldName, const char *text);
int diriSetObjMFVec3fField(QeObj *obj, const char *fieldName, void *value);

// What the senders need of other parts, registered by them; a null member
// keeps the default.
struct DiriSendHost {
    // The multi-user window's sleep toggle is pressed; default 0.
    int (*isSleepOn)();
    // A new copy (qeMalloc) of the current avatar's colour string, or null;
    // default null.
    char *(*currentAvatarColour)();
};
void diriSetSendHost(const DiriSendHost *host);

// Gives Java's shared-world natives the master flag, the socket state and
// the senders of this client (jfdiri.h).
void diriRegisterJavaServices();
// The members in force, for a part that registers one and keeps the others.
const DiriSendHost &diriGetSendHost();
