// jfdiri.cpp: the shared-world natives over the client's registered
// services, and the colour-room values in the key store until the avatar
// chooser registers its own.
#include "jfdiri.h"

#include "diriobj.h"
#include "jffield.h"
#include "jfshape.h"
#include "message.h"
#include "qealloc.h"
#include "qejf.h"
#include "qeobj.h"
#include "qewfreg.h"
#include "world.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

// ---- the client's defaults: not connected ----

int master() {
    // A lone client counts as master. amIMaster therefore answers true in Java until the
    // shared-world client installs its own function.
    return 1;
}
int idle() {
    return 0;
}
int refuseCode(int) {
    return -1;
}
int refuseMessage(QeObj *, const char *, const char *, int) {
    return -1;
}
int refuseMessageWithDist(QeObj *, const char *, const char *, int, int) {
    return -1;
}
int refuseAttribute(QeObj *, const char *) {
    return -1;
}

// The initialisers are positional and must follow the member order of QeJFSharedWorldServices.
// master and idle have the same type, so the compiler would not notice the two being swapped.
const QeJFSharedWorldServices notConnected = {master,        idle,
                                              refuseCode,    refuseMessage,
                                              refuseMessageWithDist, refuseAttribute};
// A working copy: installing services overwrites its members one by one, and notConnected stays
// intact to restore from.
QeJFSharedWorldServices shared = notConnected;

// ---- the colour room in the key store ----

enum { REG_SZ_TYPE = 1, VALUE_MAX = 2048 }; // a string value; the longest read

// The string value of the key store, or "" when there is none.
std::string storedText(const std::string &section, const char *name) {
    char buffer[VALUE_MAX];
    // Any non-zero status, such as a missing section or value, reads as the empty string, so
    // callers cannot tell an absent value from one stored empty.
    if (qeWFregGetValue(section.c_str(), name, buffer, sizeof buffer, REG_SZ_TYPE) != 0) return {};
    // The terminator is forced into the last byte because the stored bytes need not end in one,
    // and the return below builds a std::string by scanning for it.
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

// The section of the colour room's world and its avatar's path; false after
// the caller's warning when either is not stored.
bool colourRoom(const char *caller, std::string *section, std::string *avatar) {
    // Two lookups in sequence: the world's name builds the section, and that section holds the
    // avatar. With the world "lobby" the section becomes "AvatarData\lobby" and the avatar is its
    // "CurrentAvatar" value.
    const std::string world = storedText("ColorRoomArg", "World");
    if (!world.empty()) {
        *section = "AvatarData\\" + world;
        *avatar = storedText(*section, "CurrentAvatar");
    }
    // When no world is stored, both outputs are left as the caller passed them, so they mean
    // something only after a true answer.
    if (world.empty() || avatar->empty()) {
        qeLogWarning("%s: no colour room was entered.", caller);
        return false;
    }
    return true;
}

// An empty text becomes null, which the natives pass on to Java as a null string. The copy belongs
// to the caller, who releases it with qeFree.
char *copyOrNull(const std::string &text) {
    return text.empty() ? nullptr : qeStrdup(text.c_str());
}

char *storedColour() {
    std::string section, avatar;
    if (!colourRoom("qeWFGetAvtroomAvatarColorString", &section, &avatar)) return nullptr;
    // The avatar's path serves as the value's name here, so each avatar of a world keeps a colour
    // of its own.
    return copyOrNull(storedText(section, avatar.c_str()));
}

int storeColour(const char *colour) {
    std::string section, avatar;
    if (!colourRoom("qeWFSetAvtroomAvatarColorString", &section, &avatar)) return -1;
    // The length counts the terminator: "0.5 0.2 1" is stored as 10 bytes. An empty colour is
    // stored as a single zero byte and reads back as null through copyOrNull.
    if (qeWFregSetValue(section.c_str(), avatar.c_str(), colour, std::strlen(colour) + 1,
                        REG_SZ_TYPE) == 0)
        return 0;
    qeLogWarning("qeWFSetAvtroomAvatarColorString: qeSetRegistry failed.");
    return -1;
}

char *storedAvatar() {
    std::string section, avatar;
    if (!colourRoom("qeWFGetAvtroomAvatarURL", &section, &avatar)) return nullptr;
    return copyOrNull(avatar);
}

// Positional like notConnected: storedColour and storedAvatar have the same type, so only their
// order tells the colour from the URL.
const QeJFAvatarRoomServices keyStore = {storedColour, storeColour, storedAvatar};
QeJFAvatarRoomServices avatarRoom = keyStore;

// ---- Java strings ----

// A Java string's copy for the senders; a null string is an empty text.
// Running out of memory is fatal, with the native's message.
struct SentText {
    char *text; // qeMalloc copy; null only when the copy failed
    SentText(jref s, const char *native) {
        text = s ? qeJFgetStringCopy(qeJFgetEnv(), s) : qeStrdup("");
        // The natives still test text afterwards, so should qeFatalError return, they give up
        // instead of passing a null pointer to a sender.
        if (!text) qeFatalError("%s : can't alloc memory", native);
    }
    ~SentText() { qeFree(text); }
    SentText(const SentText &) = delete;
    SentText &operator=(const SentText &) = delete;
};

// Takes over the copy and frees it once the Java string is made, so a service must hand out a
// fresh qeMalloc block and never a pointer it keeps.
jref javaTextOf(char *copy) {
    if (!copy) return nullptr;
    jref s = qeJFnewString(qeJFgetEnv(), copy, static_cast<int>(std::strlen(copy)));
    qeFree(copy);
    return s;
}

template <class F> void install(F *slot, F given) {
    // A null function leaves the slot alone. The table therefore never holds a null pointer as
    // long as the defaults have none, and the natives call through it without a check.
    if (given) *slot = given;
}

} // namespace

void qeJFsetSharedWorldServices(const QeJFSharedWorldServices *s) {
    if (!s) {
        shared = notConnected;
        return;
    }
    // Members are merged, not replaced as a block: a table with only sockState set changes that
    // one function and keeps the other five. The caller's struct is not referred to after the
    // return.
    install(&shared.amIMaster, s->amIMaster);
    install(&shared.sockState, s->sockState);
    install(&shared.sendControlCode, s->sendControlCode);
    install(&shared.sendApplSpecificMsg, s->sendApplSpecificMsg);
    install(&shared.sendApplSpecificMsgWithDist, s->sendApplSpecificMsgWithDist);
    install(&shared.sendSetAttribute, s->sendSetAttribute);
}

const QeJFSharedWorldServices &qeJFsharedWorldServices() {
    return shared;
}

void qeJFsetAvatarRoomServices(const QeJFAvatarRoomServices *s) {
    if (!s) {
        avatarRoom = keyStore;
        return;
    }
    install(&avatarRoom.getColor, s->getColor);
    install(&avatarRoom.setColor, s->setColor);
    install(&avatarRoom.getURL, s->getURL);
}

const QeJFAvatarRoomServices &qeJFavatarRoomServices() {
    return avatarRoom;
}

jref native_dazu_diri_QeApi_getPerson(QeJNIEnv, jref) {
    QeWorld *world = qeGetCurrentWorld();
    QeObj *person = world ? world->personRoot : nullptr;
    // A missing world or person is caught here, so it gives a plain null without the warning that
    // qeJFallocJavaNodeInstance logs for a null node.
    return person ? qeJFallocJavaNodeInstance(&person->node) : nullptr;
}

uint8_t native_dazu_diri_QeApi_amIMaster(QeJNIEnv, jref) {
    // Any non-zero answer of the service is reduced to 1, the value Java expects for a true
    // boolean.
    return shared.amIMaster() ? 1 : 0;
}

int32_t native_dazu_diri_QeApi_getSockState(QeJNIEnv, jref) {
    return shared.sockState();
}

void native_dazu_diri_QeApi_sendKeepConnection(QeJNIEnv, jref, uint8_t keep) {
    // Code 5 keeps the connection and code 4 lets it go to sleep. The service's 0 or -1 is
    // dropped, since the Java method returns nothing.
    shared.sendControlCode(keep ? 5 : 4);
}

void native_dazu_diri_QeApi_updateObject(QeJNIEnv, jref, int32_t obj) {
    if (!obj) return;
    QeJFHeldObject held(obj, "qe_Diri_updateObject", QeJFWants::Object);
    // Object placement goes through diriSendObjRotTrans and not through the shared table, so
    // qeJFsetSharedWorldServices has no influence on it.
    if (held.obj()) diriSendObjRotTrans(held.obj());
}

void native_dazu_diri_QeApi_sendApplSpecificMsg(QeJNIEnv, jref, int32_t obj, jref name,
                                                jref text) {
    if (!obj) return;
    const char *native = "qe_Diri_sendApplSpecificMsg";
    // The texts are copied before the object is held. Being declared earlier, they are also
    // destroyed after it, so they stay valid for the whole send.
    SentText first(name, native), second(text, native);
    if (!first.text || !second.text) return;
    QeJFHeldObject held(obj, native, QeJFWants::Object);
    if (held.obj()) shared.sendApplSpecificMsg(held.obj(), first.text, second.text, 2);
}

void native_dazu_diri_QeApi_sendApplSpecificMsgWithDist(QeJNIEnv, jref, int32_t obj, jref name,
                                                        jref text, int32_t distance) {
    if (!obj) return;
    const char *native = "qe_Diri_sendApplSpecificMsgWithDist";
    SentText first(name, native), second(text, native);
    if (!first.text || !second.text) return;
    QeJFHeldObject held(obj, native, QeJFWants::Object);
    // The distance goes before the kind, and both are plain ints, so swapping them would compile.
    if (held.obj())
        shared.sendApplSpecificMsgWithDist(held.obj(), first.text, second.text, distance, 2);
}

void native_dazu_diri_QeApi_sendSetAttribute(QeJNIEnv, jref, int32_t obj, jref text) {
    if (!obj) return;
    const char *native = "qe_Diri_sendSetAttribute";
    SentText attribute(text, native);
    if (!attribute.text) return;
    QeJFHeldObject held(obj, native, QeJFWants::Object);
    if (held.obj()) shared.sendSetAttribute(held.obj(), attribute.text);
}

void native_dazu_diri_QeApi_setAvtroomAvatarColor(QeJNIEnv, jref, jref colour) {
    SentText copy(colour, "qe_Diri_setAvtroomAvatarColor");
    // A null Java colour arrives here as "", so it overwrites the stored colour with an empty one,
    // and the next read gives null.
    if (copy.text) avatarRoom.setColor(copy.text);
}

jref native_dazu_diri_QeApi_getAvtroomAvatarColor(QeJNIEnv, jref) {
    return javaTextOf(avatarRoom.getColor());
}

jref native_dazu_diri_QeApi_getAvtroomAvatarURL(QeJNIEnv, jref) {
    return javaTextOf(avatarRoom.getURL());
}

namespace {

#define QE_NATIVE(name, sig)                                                                       \
    { #name, sig, reinterpret_cast<void *>(native_dazu_diri_QeApi_##name) }
const JRINativeMethod diriNatives[] = {
    QE_NATIVE(getPerson, "()Lvrml/node/Node;"),
    QE_NATIVE(amIMaster, "()Z"),
    QE_NATIVE(getSockState, "()I"),
    QE_NATIVE(sendKeepConnection, "(Z)V"),
    QE_NATIVE(updateObject, "(I)V"),
    QE_NATIVE(sendApplSpecificMsg, "(ILjava/lang/String;Ljava/lang/String;)V"),
    QE_NATIVE(sendApplSpecificMsgWithDist, "(ILjava/lang/String;Ljava/lang/String;I)V"),
    QE_NATIVE(sendSetAttribute, "(ILjava/lang/String;)V"),
    QE_NATIVE(setAvtroomAvatarColor, "(Ljava/lang/String;)V"),
    QE_NATIVE(getAvtroomAvatarColor, "()Ljava/lang/String;"),
    QE_NATIVE(getAvtroomAvatarURL, "()Ljava/lang/String;"),
};
#undef QE_NATIVE

} // namespace

const JRINativeMethod *qeJFdiriNatives(int *count) {
    *count = static_cast<int>(std::size(diriNatives));
    // The table is static and stays owned here; the caller only reads it, for as long as it likes.
    return diriNatives;
}
