// qedirisend.cpp: the senders of the shared-world client and the field
// setters its senders and handlers share.
#include "qedirisend.h"

#include "codec.h"
#include "funmf.h"
#include "instance.h"
#include "jfdiri.h"
#include "message.h"
#include "nodefield.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qedict.h"
#include "qediri.h"
#include "qeproto.h"
#include "qetask.h"
#include "vrml.h"
#include "world.h"

#include <cstdio>
#include <cstring>

namespace {

// The default hook answers 0, so diriSendAvatarAttribute writes "sleep:0 " until diriSetSendHost
// installs another.
int notSleeping() {
    return 0;
}
// Null is a valid answer here: the attribute text then carries the sleep part alone.
char *noColour() {
    return nullptr;
}
// Both hooks are filled, which is why callers use the members of host without a null check.
const DiriSendHost defaults = {notSleeping, noColour};
DiriSendHost host = defaults;

// The current instance when it is connected, else null.
QeInstance *connected() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst && inst->diriState == QE_DIRI_CONNECTED ? inst : nullptr;
}

// The id is how a packet names its object, so one without a valid id cannot be a target.
bool hasId(const QeObj *obj) {
    return obj && qeIsValidQeId(&obj->id);
}

// A packet under construction for the instance; a packer refuses what would
// not fit its 200 bytes.
struct Packet {
    // Must be set, by ready() or by hand, before begin() or finish(), which use it unchecked.
    QeInstance *inst;               // whose connection it goes out on
    uint8_t bytes[DIRI_MAX_PACKET]; // the packet
};

// The header of a class-0 message, with the application head for target.
void begin(Packet &p, const QeObj *target) {
    // Both heads go in before the subtype's packer runs on the same buffer. A null target leaves
    // the application head out, as diriSendEcho does.
    diriPackHeader(p.bytes, sizeof p.bytes, 0, p.inst->diriClientId, p.inst->diriChannelId);
    if (target) diriPackApplHeader(p.bytes, sizeof p.bytes, uint32_t(target->id));
}

// The connection could not take a packet: from now on it counts as broken,
// and the task thread is asked to leave it (a socket message of its own).
void markBroken(QeInstance *inst) {
    // exchange returns the old value, so only the first failure posts the message; later ones
    // return here until the flag is cleared.
    if (inst->diriBroken.exchange(1)) return;
    qeLogVerbose("diriSend: the connection failed, it is closed.");
    qePostSocketMessage(inst, inst->frameWindow ? inst->frameWindow->hwnd : nullptr,
                        QE_WM_DIRI_SOCKET, 0, QE_FD_CLOSE);
}

// Sends what the packer built (n bytes, or -1 when it did not fit).
int finish(const char *who, Packet &p, int n) {
    // The length counts from the start of the buffer, heads included. A negative one is the
    // packer's refusal and says nothing about the connection, which stays up.
    if (n < 0) {
        qeLogVerbose("%s: the packet would pass %d bytes; nothing is sent.", who, DIRI_MAX_PACKET);
        return -1;
    }
    // Only a full send counts: with n = 40, a result of 39 is a failure just like -1.
    if (diriSendPacket(p.inst, p.bytes, n) == n) return 0;
    if (p.inst->diriState == QE_DIRI_CONNECTED) markBroken(p.inst);
    return -1;
}

// The connected instance and the object's id; false (nothing to send) else.
bool ready(Packet &p, const QeObj *obj) {
    // The connection is checked before the id. Callers test their own arguments first and call
    // this last in the condition, so p.inst is set whenever they go on to begin().
    p.inst = connected();
    return p.inst && hasId(obj);
}

// The object's world transform, its translation also as three floats.
QeRotateTrans worldOf(QeObj *obj, float t[3]) {
    QeRotateTrans rt;
    getQeObjWRT(&rt, obj);
    t[0] = rt.t.x;
    t[1] = rt.t.y;
    t[2] = rt.t.z;
    return rt;
}

// Accepts a null instance because diriSendPair and diriSendAttributeByte pass the current one
// unchecked; the null person that results is then refused by ready().
QeObj *personOf(QeInstance *inst) {
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    return world ? world->personRoot : nullptr;
}

// Sets a field by name on either kind of node. A proto instance is looked up by dictionary entry
// and tried first, whatever its vrmlType; any other node needs a positive vrmlType and is looked
// up by the string.
int setObjField(QeObj *obj, const char *fieldName, int dataType, void *value) {
    if (!obj || !fieldName) return -1;
    const QeDictionaryEntry *word = qeRegisterWord(fieldName);
    if (!word) return -1;
    QeNode *node = &obj->node;
    if (node->protoInstance)
        return qeGFsetProtoInstanceFieldOrEventInOut(node->protoInstance, word, dataType, value);
    if (node->vrmlType <= 0) return -1;
    return qeGFsetNodeFieldNamedWithString(node, fieldName, dataType, value);
}

// Shared by both application-specific senders. A non-null flag sends the caller's value; null
// sends the current world's master flag instead, false when there is no world. Kind 2 differs from
// kind 1 only by a byte of value 2 put before the name, so "abc" travels as four characters.
int applSpecific(const char *who, QeObj *obj, const char *name, const char *text, int kind,
                 const int *flag) {
    Packet p;
    if ((kind != 1 && kind != 2) || !name || !text || !ready(p, obj)) return -1;
    QeObj *person = personOf(p.inst);
    // A missing person does not stop the message; it goes out with 0 as the sender's id.
    const uint32_t personId = person ? uint32_t(person->id) : 0;
    // The two spare bytes hold the kind prefix and the terminator. snprintf returns the length it
    // wanted, so a result of 202 or more means the name was cut, and it is refused rather than
    // sent shortened.
    char first[DIRI_MAX_PACKET + 2];
    const int room = std::snprintf(first, sizeof first, "%s%s", kind == 2 ? "\x02" : "", name);
    if (room < 0 || size_t(room) >= sizeof first) return finish(who, p, -1);
    begin(p, obj);
    const int n =
        flag ? diriPackApplSpecificWithFlag(p.bytes, sizeof p.bytes, uint8_t(*flag), first, text,
                                            personId)
             : diriPackApplSpecific(p.bytes, sizeof p.bytes,
                                    p.inst->currentWorld && p.inst->currentWorld->masterFlag, first,
                                    text, personId);
    return finish(who, p, n);
}

// A sender of one text in a subtype of the object.
int textTo(const char *who, QeObj *obj, const char *text,
           int (*pack)(uint8_t *, int, const char *)) {
    Packet p;
    if (!text || !ready(p, obj)) return -1;
    begin(p, obj);
    return finish(who, p, pack(p.bytes, sizeof p.bytes, text));
}

} // namespace

// Without an instance, or with the connection idle, the client is alone and counts as master. In
// any other state, connected or not, the world's flag decides, and no world means 0.
int diriAmIMaster() {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst || inst->diriState == QE_DIRI_IDLE) return 1;
    QeWorld *world = inst->currentWorld;
    return world && world->masterFlag ? 1 : 0;
}

int diriGetMaxTextLength() {
    return DIRI_MAX_TEXT;
}

int diriSendObjRotTransPacket(QeObj *obj) {
    Packet p;
    if (!ready(p, obj)) return -1;
    float trans[3];
    const QeRotateTrans rt = worldOf(obj, trans);
    begin(p, obj);
    return finish("diriSendObjRotTrans", p,
                  diriPackRotTrans(p.bytes, sizeof p.bytes, rt.r.m, trans));
}

// The packer takes the client and channel ids itself, so begin() is not called. Any nonzero
// previous is sent as 255, zero as 1.
int diriSendSys1(QeObj *obj, int previous) {
    Packet p;
    if (!ready(p, obj)) return -1;
    const int n = diriPackSys1(p.bytes, sizeof p.bytes, p.inst->diriClientId, p.inst->diriChannelId,
                               uint32_t(obj->id), previous ? 255 : 1);
    return finish("diriSendSys1", p, n);
}

// Returns 0 only once the packet is out: sendPositionWhenMoved records the position as sent on
// that result and otherwise tries again at its next check.
int diriSendPersonPosition(QeObj *person) {
    Packet p;
    if (!ready(p, person)) return -1;
    float pos[3];
    const QeRotateTrans rt = worldOf(person, pos);
    const int n = diriPackSys2(p.bytes, sizeof p.bytes, p.inst->diriClientId, p.inst->diriChannelId,
                               uint32_t(person->id), pos, 1);
    if (finish("diriSendPersonPosition", p, n) != 0) return -1;
    // The local copy of the user's avatar follows as the remote ones do.
    QeWorld *world = p.inst->currentWorld;
    // The field gets the avatar's present place and then the person's: with the avatar at (0,0,0)
    // and the person at (2,0,0), the two values are (0,0,0) and (2,0,0). A failure here does not
    // change the result, as the packet has already gone.
    if (QeObj *avatar = world ? world->avatarObj : nullptr) {
        QeRotateTrans at;
        getQeObjWRT(&at, avatar);
        QeSFVec3f both[2] = {at.t, rt.t};
        QeMFVec3f vector{};
        vector.count = 2;
        vector.values = both;
        diriSetObjMFVec3fField(avatar, "dazuAvatarVector", &vector);
    }
    return 0;
}

int diriSendTaggedText(QeObj *obj, uint32_t value, const char *text) {
    Packet p;
    if (!text || !ready(p, obj)) return -1;
    begin(p, obj);
    return finish("diriSendTaggedText", p,
                  diriPackTaggedText(p.bytes, sizeof p.bytes, value, text));
}

int diriSendText(QeObj *obj, const char *text) {
    return textTo("diriSendText", obj, text, diriPackSendText);
}

int diriSendApplSpecificMsg(QeObj *obj, const char *name, const char *text, int kind) {
    return applSpecific("diriSendApplSpecificMsg", obj, name, text, kind, nullptr);
}

int diriSendApplSpecificMsgWithDist(QeObj *obj, const char *name, const char *text, int distance,
                                    int kind) {
    return applSpecific("diriSendApplSpecificMsgWithDist", obj, name, text, kind, &distance);
}

int diriSendSetAttribute(QeObj *obj, const char *text) {
    return textTo("diriSendSetAttribute", obj, text, diriPackAvatarAttribute);
}

// Builds one text from the two host hooks, sends it for the person and sets it on the local avatar
// object, if there is one.
int diriSendAvatarAttribute() {
    QeWorld *world = qeGetCurrentWorld();
    if (!world) return -1;
    // The hook hands over ownership: the string is released with qeFree on both paths below, so it
    // must come from the matching allocator.
    char *colour = host.currentAvatarColour();
    const char *sleep = host.isSleepOn() ? "sleep:1 " : "sleep:0 ";
    // For the colour "red" this is 8 + 3 + 1 = 12 bytes, the last for the terminator.
    const size_t size = std::strlen(sleep) + (colour ? std::strlen(colour) : 0) + 1;
    auto *text = static_cast<char *>(qeMalloc(size));
    if (!text) {
        qeFree(colour);
        qeFatalError("diriSendAvatarAttribute: qeMalloc failed.");
        return -1;
    }
    std::snprintf(text, size, "%s%s", sleep, colour ? colour : "");
    qeFree(colour);
    // The result is not looked at, so the local avatar is updated and 0 returned even when nothing
    // could be sent.
    diriSendSetAttribute(world->personRoot, text);
    if (world->avatarObj) diriSetObjStringField(world->avatarObj, "dazuAvatarAttribute", text);
    qeFree(text);
    return 0;
}

// Builds the packet without sending it or checking the connection state. No size is passed, so buf
// must have room for DIRI_MAX_PACKET bytes; only the low byte of code is used.
int diriPackControlCodeOf(const QeInstance *inst, uint8_t *buf, int code) {
    diriPackHeader(buf, DIRI_MAX_PACKET, 0, inst->diriClientId, inst->diriChannelId);
    return diriPackControlCode(buf, DIRI_MAX_PACKET, uint8_t(code));
}

int diriSendControlCode(int code) {
    Packet p;
    p.inst = connected();
    if (!p.inst) return -1;
    return finish("diriSendControlCode", p, diriPackControlCodeOf(p.inst, p.bytes, code));
}

int diriSendApplName(QeObj *obj, const char *name) {
    return textTo("diriSendApplName", obj, name, diriPackApplName);
}

int diriSendApplChangeURL(QeObj *obj, const char *url) {
    return textTo("diriSendApplChangeURL", obj, url, diriPackApplChangeURL);
}

// An empty echo may have a null payload; a negative length, or a null payload with a positive
// length, is refused.
int diriSendEcho(int length, const uint8_t *payload) {
    Packet p;
    p.inst = connected();
    if (!p.inst || length < 0 || (length > 0 && !payload)) return -1;
    begin(p, nullptr);
    return finish("diriSendEcho", p, diriPackEcho(p.bytes, sizeof p.bytes, 1, payload, length));
}

// The head names the partner and the body the person, so both need a valid id before anything is
// packed.
int diriSendPrivateChat(QeObj *partner, const char *text) {
    Packet p;
    if (!text || !ready(p, partner)) return -1;
    QeObj *person = personOf(p.inst);
    if (!hasId(person)) return -1;
    begin(p, partner);
    const int n = diriPackPrivateChat(p.bytes, sizeof p.bytes, uint32_t(person->id), text);
    return finish("diriSendPrivateChat", p, n);
}

int diriSendPair(uint32_t value32, uint16_t value16) {
    Packet p;
    QeObj *person = personOf(qeGetCurrentInstance());
    if (!ready(p, person)) return -1;
    begin(p, person);
    return finish("diriSendPair", p, diriPackPair(p.bytes, sizeof p.bytes, value32, value16));
}

int diriSendAttributeByte(uint8_t value) {
    Packet p;
    QeObj *person = personOf(qeGetCurrentInstance());
    if (!ready(p, person)) return -1;
    begin(p, person);
    return finish("diriSendAttributeByte", p, diriPackAttrByte(p.bytes, sizeof p.bytes, 1, value));
}

int diriSetObjStringField(QeObj *obj, const char *fieldName, const char *text) {
    return setObjField(obj, fieldName, qeGEsfString, const_cast<char *>(text));
}

// value must point to a QeMFVec3f, as the one built in diriSendPersonPosition; the void pointer
// lets no compiler check it.
int diriSetObjMFVec3fField(QeObj *obj, const char *fieldName, void *value) {
    return setObjField(obj, fieldName, qeGEmfVec3f, value);
}

// Refers to the live table, so a later diriSetSendHost shows through it.
const DiriSendHost &diriGetSendHost() {
    return host;
}

// Each call starts again from the defaults, so a hook left null goes back to its default instead
// of keeping the one set before. Null for h resets both. The pointers are copied, so h need not
// outlive the call.
void diriSetSendHost(const DiriSendHost *h) {
    host = defaults;
    if (!h) return;
    if (h->isSleepOn) host.isSleepOn = h->isSleepOn;
    if (h->currentAvatarColour) host.currentAvatarColour = h->currentAvatarColour;
}

void diriRegisterJavaServices() {
    // Filled by position: the order must follow the struct's declaration, and two entries of the
    // same type could be swapped without a compile error.
    const QeJFSharedWorldServices java = {diriAmIMaster,           diriGetSockState,
                                          diriSendControlCode,     diriSendApplSpecificMsg,
                                          diriSendApplSpecificMsgWithDist, diriSendSetAttribute};
    qeJFsetSharedWorldServices(&java);
}
