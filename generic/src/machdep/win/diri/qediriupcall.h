// qediriupcall.h: the handlers that turn the shared-world server's packets
// into changes of the current world: others' avatars appear, move, change
// and leave, chat text reaches the panel, application messages set fields or
// call script handlers. They run on the instance's task thread; each answers
// 0, or -1 when it cannot act (the dispatcher logs it). No packet, however
// made, reaches an assertion: a missing object is the handler's message.
#pragma once

#include <cstdint>

struct QeObj;

int diriUpcallSys1(const uint8_t *packet, int size);
int diriUpcallSys2(const uint8_t *packet, int size);
int diriUpcallChannelId(const uint8_t *packet, int size);
int diriUpcallAddObjects(const uint8_t *packet, int size);
int diriUpcallRemoveObject(const uint8_t *packet, int size);
int diriUpcallControlCode(const uint8_t *packet, int size);
int diriUpcallMaster(const uint8_t *packet, int size);
int diriUpcallRedirect(const uint8_t *packet, int size);
int diriUpcallStatusList(const uint8_t *packet, int size);
int diriUpcallEcho(const uint8_t *packet, int size);
int diriUpcallRotTrans(const uint8_t *packet, int size);
int diriUpcallApplSendText(const uint8_t *packet, int size);
int diriUpcallApplSpecific(const uint8_t *packet, int size);
// An object's event from the server: its target looked up (a line when it is
// missing), and refused: -1 always. No subtype is dispatched to it.
int diriUpcallApplEvent(const uint8_t *packet, int size);
// The sender's avatar attribute into its node's "dazuAvatarAttribute"; an
// avatar whose node has no such field (a plain group) takes nothing: 0.
int diriUpcallAvatarAttribute(const uint8_t *packet, int size);
int diriUpcallApplName(const uint8_t *packet, int size);
int diriUpcallApplChangeURL(const uint8_t *packet, int size);

// Hides a shared object: flag 0x100 cleared, its tree switched off. -1 for null.
int diriSwitchOffSharedObj(QeObj *obj);
// Takes a valid id out of the world's id table. -1 for null.
int diriReleaseObjId(QeObj *obj);

// Posture: the body steps one frame on (or back), then the server hears Sys1
// step 1 (or 255). -1 when the object has no body or the send fails.
int diriNextPostureAndSend(QeObj *obj);
int diriPrevPostureAndSend(QeObj *obj);

// Fills every handler slot of the dispatcher (the plug-in's start).
void diriRegisterUpcalls();

// What the handlers need of the panels; a null member keeps the default,
// which logs what it gets.
struct DiriUpcallHost {
    void (*chatAddText)(QeObj *speaker, const char *text); // chat panel line
    void (*updatePeopleCount)(int count);                  // multi-user window
};
void diriSetUpcallHost(const DiriUpcallHost *host);
// The members in force.
const DiriUpcallHost &diriGetUpcallHost();
