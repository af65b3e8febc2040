// jfdiri.h: the natives of dazu/diri/QeApi through which Java applets and
// scripts use the shared world: the person, the master flag, the socket
// state, keeping the connection, object updates, application messages and
// attributes; and the colour-room avatar's colour and URL.
//
// Objects arrive as node handles (jfhandle.h): 0 sends nothing, a handle
// naming no live object sends nothing after a warning.
#pragma once

#include "jfnative.h"

struct QeObj;

// What the natives need of the shared-world client, which registers it at
// the plug-in's start. Until then the client counts as not connected: master,
// state 0, every send refused (-1).
struct QeJFSharedWorldServices {
    int (*amIMaster)();             // 1 when master or not connected
    int (*sockState)();             // 0 idle, 1 connecting, 2 connected, 3 closing
    int (*sendControlCode)(int code); // type 7 with the code; 0 or -1
    // Subtype 10000 (kind 2: a field of the receivers' node); 0 or -1.
    int (*sendApplSpecificMsg)(QeObj *obj, const char *name, const char *text, int kind);
    int (*sendApplSpecificMsgWithDist)(QeObj *obj, const char *name, const char *text,
                                       int distance, int kind);
    int (*sendSetAttribute)(QeObj *obj, const char *text); // subtype 12; 0 or -1
};
// Installs the members given (null members keep what is installed); null
// restores the defaults.
void qeJFsetSharedWorldServices(const QeJFSharedWorldServices *services);
// The functions in force (for checks that every one was registered).
const QeJFSharedWorldServices &qeJFsharedWorldServices();

// The colour room's avatar values, which the avatar chooser keeps; until it
// registers its own, the default reads and writes them in the key store:
// section "ColorRoomArg" value "World" names the world W whose colour room
// was entered last, section "AvatarData\W" value "CurrentAvatar" its avatar
// A, and value A of that section the avatar's colour string.
struct QeJFAvatarRoomServices {
    char *(*getColor)();                // a new qeMalloc copy, null when none is stored
    int (*setColor)(const char *colour); // 0, or -1 when no colour room was entered
    char *(*getURL)();                  // the avatar's path: a new copy, null when none
};
// Installs the members given (null members keep what is installed); null
// restores the defaults.
void qeJFsetAvatarRoomServices(const QeJFAvatarRoomServices *services);
// The colour-room functions in force.
const QeJFAvatarRoomServices &qeJFavatarRoomServices();

// The natives of this family, registered with the other QeApi natives.
const JRINativeMethod *qeJFdiriNatives(int *count);

// ---- the natives (Java arguments in signature order) ----
jref native_dazu_diri_QeApi_getPerson(QeJNIEnv, jref);
uint8_t native_dazu_diri_QeApi_amIMaster(QeJNIEnv, jref);
int32_t native_dazu_diri_QeApi_getSockState(QeJNIEnv, jref);
void native_dazu_diri_QeApi_sendKeepConnection(QeJNIEnv, jref, uint8_t keep);
void native_dazu_diri_QeApi_updateObject(QeJNIEnv, jref, int32_t obj);
void native_dazu_diri_QeApi_sendApplSpecificMsg(QeJNIEnv, jref, int32_t obj, jref name,
                                                jref text);
void native_dazu_diri_QeApi_sendApplSpecificMsgWithDist(QeJNIEnv, jref, int32_t obj, jref name,
                                                        jref text, int32_t distance);
void native_dazu_diri_QeApi_sendSetAttribute(QeJNIEnv, jref, int32_t obj, jref text);
void native_dazu_diri_QeApi_setAvtroomAvatarColor(QeJNIEnv, jref, jref colour);
jref native_dazu_diri_QeApi_getAvtroomAvatarColor(QeJNIEnv, jref);
jref native_dazu_diri_QeApi_getAvtroomAvatarURL(QeJNIEnv, jref);
