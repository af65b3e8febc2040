// qediriupcall.cpp: the shared-world server's messages turned into changes
// of the current world, and the posture senders.
#include "qediriupcall.h"

#include "activeobj.h"
#include "codec.h"
#include "dispatch.h"
#include "frametime.h"
#include "funmf.h"
#include "idcounter.h"
#include "instance.h"
#include "kinobj.h"
#include "message.h"
#include "msgtable.h"
#include "objext.h"
#include "objfind.h"
#include "objseam.h"
#include "objtrans.h"
#include "pfparse.h"
#include "qealloc.h"
#include "qedirichat.h"
#include "qediri.h"
#include "qedirisend.h"
#include "qescript.h"
#include "urlhash.h"
#include "vrml.h"
#include "worldload.h"
#include "world.h"
#include "worldnodes.h"

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void logChatText(QeObj *speaker, const char *text) {
    const char *name = speaker ? speaker->node.comment[1] : nullptr;
    qeLogMessage("qeUFchatAddText: %s: %s", name ? name : "", text ? text : "");
}
void logPeopleCount(int count) {
    qeLogMessage("qeUFupdatePeopleCount: %d", count);
}
DiriUpcallHost host = {logChatText, logPeopleCount};

QeObj *objectById(QeWorld *world, uint32_t id) {
    const QeId qid = QeId(id);
    return world && qeIsValidQeId(&qid) ? qeLookupQeObjById(world, &qid) : nullptr;
}

// The object of that id in the current world, or null with the handler's line.
QeObj *targetOf(uint32_t id, const char *missing) {
    QeObj *obj = objectById(qeGetCurrentWorld(), id);
    if (!obj) qeLogMessage("%s", missing);
    return obj;
}

// [the object's current world position, pos]: what a world's script needs to
// animate an avatar from where it is to where the server says.
int handToNode(QeObj *obj, const float pos[3]) {
    QeRotateTrans now;
    getQeObjWRT(&now, obj);
    QeSFVec3f both[2] = {now.t, {pos[0], pos[1], pos[2]}};
    QeMFVec3f vector{};
    vector.count = 2;
    vector.values = both;
    return diriSetObjMFVec3fField(obj, "dazuAvatarVector", &vector);
}

// Whether the object's node can have a field of that name: a PROTO or a
// Script declares its own; a node of a built-in type (the Group of the
// example's avatar) has only the fields the vocabulary names.
bool mayHaveField(const QeObj *obj, const char *name) {
    if (obj->node.protoInstance) return true;
    std::string reduced(std::strlen(name) + 1, '\0');
    return qeGFgetEventFieldId(obj->node.vrmlType, name, reduced.data()) != 0;
}

int replaceName(QeObj *obj, const char *name) {
    return qeSetQeObjName(obj, name ? name : "") ? 0 : -1;
}

// A URL through the world's cache: its entry and local file, or null.
struct Fetched {
    QeUrlHash *entry; // the cache entry
    const char *file; // its local file
};
Fetched fetch(const char *url, const char *who) {
    if (!url || !*url || !qeDIRImayFetch(url, who)) return {nullptr, nullptr};
    QeUrlHash *entry = qeWwwLoadFile(url, nullptr);
    return {entry, entry ? qeGetLocalFile(entry) : nullptr};
}

// Reads file into new top objects of the current world, their ids out of
// [first, last]: the first is the shared object, and what the read built
// goes with it. No top when the reader fails (the counter popped).
QeSharedBuild readShared(const char *who, QeUrlHash *entry, QeId first, QeId last) {
    QeWorld *world = qeGetCurrentWorld();
    if (qePushIdCounter(&first, &last, 1) != 0) {
        qeLogMessage("%s: qePushIdCounter() failed.", who);
        return {};
    }
    QeWorldNodeMark mark;
    qeMarkWorldNodeLists(world, &mark);
    QeObj *camera = nullptr;
    QeTopObjList *cell = qePFinCameraVRML(world, entry, &camera);
    qePopIdCounter();
    if (!cell) return {};
    QeSharedBuild read{cell->obj, world->topObjTail->obj, {}};
    // Without the list of its records they stay with the world.
    qeWorldNodesSince(world, &mark, &read.records);
    return read;
}

// The installation's own avatar, for a person whose avatar file did not come
// or does not read (why says which): they are still there, listed, heard and
// seen. It stands for people alone: the server names a person, and a shared
// object that is no person (a door, a ball) comes without a name, and is only
// what its own file holds.
Fetched standIn(const char *url, const char *name, const char *why) {
    qeLogNote("The avatar %s of %s %s: a stand-in shows them.", url ? url : "", name ? name : "",
              why);
    std::string path;
    QeUrlHash *entry = qeRuntimeFileEntry(qeGetCurrentWorld(), "avatar.wrl", &path);
    return {entry, entry ? qeGetLocalFile(entry) : nullptr};
}

// The object's file as fetched; for a person whose file cannot be had, the
// stand-in.
Fetched avatarFile(const char *url, const char *name) {
    Fetched got = fetch(url, "diriUpcallAddObjects");
    if (got.file && access(got.file, R_OK) != 0) {
        qeLogMessage("diriUpcallAddObjects: The file cannot be fetched.");
        got = {};
    }
    return got.file || !name ? got : standIn(url, name, "did not come");
}

// Reads the object into the world; a person's file that does not read gives
// way to the stand-in, which *got then names.
QeSharedBuild readAvatar(const char *url, const char *name, Fetched *got, QeId first, QeId last) {
    static const char *const who = "diriUpcallAddObjects";
    QeSharedBuild read = readShared(who, got->entry, first, last);
    if (read.top) return read;
    qeLogMessage("diriUpcallAddObjects: qePFinCameraVRML failed.");
    if (!name) return {}; // no person: nothing stands in for it
    const Fetched other = standIn(url, name, "is no VRML world the browser can read");
    if (!other.file || other.entry == got->entry) return {};
    *got = other;
    return readShared(who, got->entry, first, last);
}

// What the server built for the id before goes: a removed person leaves
// nothing behind. An object the world itself has, or the user's own, is
// only hidden and loses the id.
void dropBuilt(QeWorld *world, QeObj *old, QeId id) {
    diriSwitchOffSharedObj(old);
    if (qeDeleteSharedObj(world, id) != 1) diriReleaseObjId(old);
}

// A server-chosen id range the client can hold: first <= last, both valid.
bool rangeOk(const char *who, int64_t first, int64_t last) {
    if (first >= 0 && first <= last && last <= INT32_MAX) return true;
    qeLogMessage("%s: refused id range [%lld, %lld].", who, (long long)first, (long long)last);
    return false;
}

} // namespace

int diriSwitchOffSharedObj(QeObj *obj) {
    if (!obj) return -1;
    obj->obj_flags &= ~QE_OBJ_SHARED_SHOWN;
    return qeTurnOffQeObj(obj);
}

int diriReleaseObjId(QeObj *obj) {
    if (!obj) return -1;
    if (qeIsValidQeId(&obj->id)) qeForgetQeObjId(obj);
    return 0;
}

int diriUpcallSys1(const uint8_t *packet, int size) {
    uint32_t id = 0;
    uint8_t step = 0;
    if (diriUnpackSys1(packet, size, nullptr, nullptr, &id, &step) != 0) return -1;
    QeObj *obj = targetOf(id, "diriUpcallSys1: myself is not found.");
    if (!obj || !qeGetObjExtension(obj, QE_EXT_KIN_BODY)) return -1;
    if (step == 1) return qeKinSetNextFrame(obj) == 0 ? 0 : -1;
    if (step == 255) return qeKinSetPrevFrame(obj) == 0 ? 0 : -1;
    return -1;
}

int diriUpcallSys2(const uint8_t *packet, int size) {
    uint32_t id = 0;
    float pos[3];
    if (diriUnpackSys2(packet, size, nullptr, nullptr, &id, pos, nullptr) != 0) return -1;
    QeObj *obj = objectById(qeGetCurrentWorld(), id);
    if (!obj) {
        qeLogMessage("diriUpcallSys2: object id=%d not found.", int(id));
        return -1;
    }
    if (handToNode(obj, pos) == 0) return 0;
    const QeSFVec3f to = {pos[0], pos[1], pos[2]};
    qeObjectTranslate(obj, &to, QE_COORD_WORLD, 0);
    qeNoteWorldChange(); // the view shows the avatar where it went
    return 0;
}

int diriUpcallRotTrans(const uint8_t *packet, int size) {
    uint32_t id = 0;
    QeRotateTrans rt{};
    float t[3];
    if (diriUnpackRotTrans(packet, size, &id, rt.r.m, t) != 0) return -1;
    QeObj *obj = targetOf(id, "diriUpcallRotTrans: target obj is not found.");
    if (!obj) return -1;
    rt.t = {t[0], t[1], t[2]};
    qeNoteWorldChange(); // the view shows the object where it went
    if (handToNode(obj, t) == 0) return qeObjectRotate(obj, &rt.r, QE_COORD_WORLD, 0) == 0 ? 0 : -1;
    return qeObjectRotateTrans(obj, &rt, QE_COORD_WORLD, 0) == 0 ? 0 : -1;
}

int diriUpcallChannelId(const uint8_t *packet, int size) {
    uint32_t channel = 0;
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst || diriUnpackChannelId(packet, size, &channel) != 0) return -1;
    inst->diriChannelId = channel;
    return 0;
}

int diriUpcallAddObjects(const uint8_t *packet, int size) {
    static const char *const who = "diriUpcallAddObjects";
    uint32_t id = 0, end = 0;
    const char *url = nullptr, *name = nullptr;
    if (diriUnpackAddObject(packet, size, &id, &end, &url, &name, nullptr) != 0) return -1;
    QeWorld *world = qeGetCurrentWorld();
    if (!world || !rangeOk(who, int64_t(int32_t(id)), int64_t(int32_t(end)))) return -1;
    Fetched got = avatarFile(url, name);
    if (!got.file) return -1;
    if (QeObj *old = objectById(world, id)) {
        const char *builtFrom = qeGetSharedObjFile(world, int(id));
        if (!builtFrom) return -1;
        if (std::strcmp(builtFrom, got.file) == 0) {
            old->obj_flags |= QE_OBJ_SHARED_SHOWN;
            if (qeTurnOnQeObj(old) != 0 || replaceName(old, name) != 0) return -1;
            if (qeIsActiveObj(old) != 0) qeAddActiveObj(old);
            return 0;
        }
        if (old == world->personRoot) return qeIsActiveObj(old) != 0 ? qeAddActiveObj(old) : 0;
        dropBuilt(world, old, QeId(id));
    }
    QeSharedBuild read = readAvatar(url, name, &got, QeId(id), QeId(end));
    QeObj *obj = read.top;
    if (!obj) return -1;
    // Recorded first, so that the tree and its records go with the id
    // whatever happens next.
    const int recorded = qeSetSharedObjBuilt(world, int(id), got.file, &read);
    qeForgetWorldNodes(&read.records);
    if (recorded != 0) return -1;
    if (qeAddObjToViewer(obj) != 0) {
        qeLogMessage("diriUpcallAddObjects: qeConstructPartInViewer failed.");
        return -1;
    }
    // A file without a shared binding of its own is still the server's
    // object: its top takes the id the server named it by.
    const QeId given = QeId(id);
    if (!qeIsValidQeId(&obj->id) && qeObjAssignId(obj, &given) != 0) return -1;
    obj->obj_flags |= QE_OBJ_SHARED_SHOWN;
    if (replaceName(obj, name) != 0) return -1;
    // A new avatar of someone listed takes their entry (it is by id): a
    // second one would keep them in the world after they left.
    if (qeIsActiveObj(obj) != 0) qeAddActiveObj(obj);
    return 0;
}

int diriUpcallRemoveObject(const uint8_t *packet, int size) {
    uint32_t id = 0;
    if (diriUnpackRemoveObject(packet, size, &id) != 0) return -1;
    QeWorld *world = qeGetCurrentWorld();
    QeObj *obj = objectById(world, id);
    if (!obj) return -1;
    diriChatPartnerLeft(obj);
    qeRemoveActiveObj(obj);
    qeObjSeam().labelWinDeleteObjLabels(obj);
    diriSwitchOffSharedObj(obj);
    // Every arrival has a fresh id: one that left comes back built anew.
    if (qeIsActiveObj(obj) != 0) qeDeleteSharedObj(world, QeId(id));
    return 0;
}

// The socket of the connection whose notice was shown in a box, on this
// instance's task thread: a server's later notices go to the log, so that a
// flood of them is not a flood of boxes.
static thread_local QeSocket noticeShownFor = QE_INVALID_SOCKET;

int diriUpcallControlCode(const uint8_t *packet, int size) {
    uint8_t code = 0;
    if (diriUnpackControlCode(packet, size, &code) != 0) return -1;
    switch (code) {
    case 2:
        return qeDIRIExit() == 0 ? 0 : -1;
    case 6:
    case 8:
        return 0;
    case 7: {
        const QeInstance *inst = qeGetCurrentInstance();
        const QeSocket socket = inst ? inst->diriSocket : QE_INVALID_SOCKET;
        if (socket != QE_INVALID_SOCKET && socket == noticeShownFor) {
            qeGFmessageLog(11);
            return -1;
        }
        noticeShownFor = socket;
        qeGFmessageBox(__LINE__, __FILE__, 1, 11);
        return -1;
    }
    }
    return -1;
}

int diriUpcallMaster(const uint8_t *packet, int size) {
    uint8_t master = 0;
    QeWorld *world = qeGetCurrentWorld();
    if (!world || diriUnpackMaster(packet, size, &master) != 0 || master > 1) return -1;
    world->masterFlag = master;
    return 0;
}

int diriUpcallRedirect(const uint8_t *packet, int size) {
    const char *url = nullptr;
    if (diriUnpackRedirect(packet, size, &url, nullptr) != 0) return -1;
    if (!qeDIRImayFetch(url, "diriUpcallRedirect")) return -1;
    return qeDIRIhost().requestLoadURL(qeGetCurrentInstance(), url) == 0 ? 0 : -1;
}

int diriUpcallStatusList(const uint8_t *packet, int size) {
    QeWorld *world = qeGetCurrentWorld();
    int count = 0;
    uint8_t kind = 0;
    uint32_t value = 0;
    diriReadStatusEntry(packet, size, 0, &count, &kind, &value);
    for (int i = 0; i < count; ++i) {
        diriReadStatusEntry(packet, size, i, nullptr, &kind, &value);
        if (kind != 1) continue;
        if (world) world->peopleCount = value;
        host.updatePeopleCount(int(value));
        break;
    }
    return 0;
}

int diriUpcallEcho(const uint8_t *packet, int size) {
    uint8_t kind = 0;
    const uint8_t *payload = nullptr;
    int n = 0;
    if (diriUnpackEcho(packet, size, &kind, &payload, &n) != 0) return -1;
    if (kind != 1) diriSendEcho(n, payload);
    return 0;
}

int diriUpcallApplSendText(const uint8_t *packet, int size) {
    uint32_t id = 0;
    const char *text = nullptr;
    if (diriUnpackSendText(packet, size, &id, &text, nullptr) != 0) return -1;
    QeObj *obj = targetOf(id, "diriUpcallApplSendText: target object is not found.");
    if (!obj) return -1;
    host.chatAddText(obj, text);
    return 0;
}

int diriUpcallApplEvent(const uint8_t *packet, int size) {
    uint32_t id = 0, subtype = 0;
    uint8_t flag = 0;
    if (diriUnpackApplHeader(packet, size, &id, &subtype, &flag) != 0) return -1;
    targetOf(id, "diriUpcallApplEvent: target object is not found.");
    return -1; // no event of an object is taken from the server
}

int diriUpcallApplSpecific(const uint8_t *packet, int size) {
    uint32_t id = 0;
    const char *first = nullptr, *second = nullptr;
    if (diriUnpackApplSpecific(packet, size, &id, &first, &second, nullptr) != 0) return -1;
    QeObj *obj = targetOf(id, "diriUpcallApplSpecific: target object is not found.");
    if (!obj || !first) return -1;
    if (first[0] == 2)
        return diriSetObjStringField(obj, first + 1, second ? second : "") == 0 ? 0 : -1;
    return qeScriptCallHandler(obj->node.world, 1, 1, first, obj, nullptr, "", second, nullptr) == 0
               ? 0
               : -1;
}

int diriUpcallAvatarAttribute(const uint8_t *packet, int size) {
    uint32_t id = 0;
    const char *text = nullptr;
    if (diriUnpackAvatarAttribute(packet, size, &id, &text, nullptr) != 0) return -1;
    QeObj *obj = targetOf(id, "diriUpcallApplSendText: target object is not found.");
    if (!obj) return -1;
    // Every user who enters tells the others its attribute: an avatar that
    // shows none takes it as nothing to do.
    static const char *const field = "dazuAvatarAttribute";
    if (!mayHaveField(obj, field)) return 0;
    return diriSetObjStringField(obj, field, text ? text : "") == 0 ? 0 : -1;
}

int diriUpcallApplName(const uint8_t *packet, int size) {
    uint32_t id = 0;
    const char *name = nullptr;
    if (diriUnpackApplName(packet, size, &id, &name, nullptr) != 0) return -1;
    QeObj *obj = targetOf(id, "diriUpcallApplName: target obj is not found.");
    if (!obj) return -1;
    const bool partner = diriChatIsPartner(obj);
    if (replaceName(obj, name) != 0) return -1;
    if (partner) diriChatPartnerRenamed(obj, name ? name : "");
    return 0;
}

int diriUpcallApplChangeURL(const uint8_t *packet, int size) {
    static const char *const who = "diriUpcallApplChangeURL";
    uint32_t id = 0;
    const char *url = nullptr;
    if (diriUnpackApplChangeURL(packet, size, &id, &url, nullptr) != 0) return -1;
    QeObj *old = targetOf(id, "diriUpcallApplChageURL: target obj is not found.");
    if (!old) return -1;
    const QeId oldId = old->id;
    if (!rangeOk(who, int64_t(oldId), int64_t(oldId) + 1000)) return -1;
    const Fetched got = fetch(url, who);
    if (!got.file) return -1;
    QeSharedBuild read = readShared(who, got.entry, oldId, oldId + 1000);
    QeObj *obj = read.top;
    if (!obj) {
        qeLogMessage("diriUpcallApplChageURL: qePFinCameraVRML failed.");
        return -1;
    }
    if (qeAddObjToViewer(obj) != 0) {
        qeLogMessage("diriUpcallApplName: qeConstructPartInViewer failed.");
        qeForgetWorldNodes(&read.records);
        return -1;
    }
    qeTurnOffQeObj(obj);
    QeRotateTrans local;
    getQeObjRT(&local, old);
    qeObjectRotateTrans(obj, &local, QE_COORD_OWN, 0);
    replaceName(obj, old->node.comment[1]);
    // The avatar replaced goes, as a person who left does.
    QeWorld *world = obj->node.world;
    dropBuilt(world, old, oldId);
    const int assigned = qeObjAssignId(obj, &oldId);
    qeSetSharedObjBuilt(world, oldId, got.file, &read);
    qeForgetWorldNodes(&read.records);
    if (assigned != 0) return -1;
    obj->obj_flags |= QE_OBJ_SHARED_SHOWN;
    qeTurnOnQeObj(obj);
    return 0;
}

int diriNextPostureAndSend(QeObj *obj) {
    if (!obj || !qeGetObjExtension(obj, QE_EXT_KIN_BODY) || qeKinSetNextFrame(obj) != 0) return -1;
    return diriSendSys1(obj, 0);
}

int diriPrevPostureAndSend(QeObj *obj) {
    if (!obj || !qeGetObjExtension(obj, QE_EXT_KIN_BODY) || qeKinSetPrevFrame(obj) != 0) return -1;
    return diriSendSys1(obj, 1);
}

void diriSetUpcallHost(const DiriUpcallHost *h) {
    host = DiriUpcallHost{logChatText, logPeopleCount};
    if (!h) return;
    if (h->chatAddText) host.chatAddText = h->chatAddText;
    if (h->updatePeopleCount) host.updatePeopleCount = h->updatePeopleCount;
}

const DiriUpcallHost &diriGetUpcallHost() {
    return host;
}

void diriRegisterUpcalls() {
    static const struct {
        DiriUpcallSlot slot;
        DiriUpcall fn;
    } table[] = {
        {DIRI_UPCALL_SYS1, diriUpcallSys1},
        {DIRI_UPCALL_SYS2, diriUpcallSys2},
        {DIRI_UPCALL_CHANNEL_ID, diriUpcallChannelId},
        {DIRI_UPCALL_ADD_OBJECTS, diriUpcallAddObjects},
        {DIRI_UPCALL_REMOVE_OBJECT, diriUpcallRemoveObject},
        {DIRI_UPCALL_MYSELF, diriUpcallMyself},
        {DIRI_UPCALL_CONTROL_CODE, diriUpcallControlCode},
        {DIRI_UPCALL_MASTER, diriUpcallMaster},
        {DIRI_UPCALL_REDIRECT, diriUpcallRedirect},
        {DIRI_UPCALL_STATUS_LIST, diriUpcallStatusList},
        {DIRI_UPCALL_ECHO, diriUpcallEcho},
        {DIRI_UPCALL_ROT_TRANS, diriUpcallRotTrans},
        {DIRI_UPCALL_SEND_TEXT, diriUpcallApplSendText},
        {DIRI_UPCALL_APPL_SPECIFIC, diriUpcallApplSpecific},
        {DIRI_UPCALL_AVATAR_ATTRIBUTE, diriUpcallAvatarAttribute},
        {DIRI_UPCALL_APPL_NAME, diriUpcallApplName},
        {DIRI_UPCALL_APPL_CHANGE_URL, diriUpcallApplChangeURL},
        {DIRI_UPCALL_PRIVATE_CHAT, diriUpcallPrivateChat},
    };
    for (const auto &e : table)
        diriSetUpcall(e.slot, e.fn);
}
