// qewfavatar.cpp: the avatar table, the chosen avatar and its colours.
#include "qewfavatar.h"

#include "boundcube.h"
#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "qealloc.h"
#include "qemaindlg.h"
#include "qemainmenu.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "qeobj.h"
#include "qeplugin.h"
#include "qewfreg.h"
#include "urlhash.h"
#include "world.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr float kEyeShare = 0.9411765f; // eyes at 16/17 of the avatar's height

// An instance's avatars and its choice (kept beside the instance record).
struct Table {
    QeAvatarEntry *entries = nullptr; // count entries, owned
    int count = 0;                    // entries in the table
    const char *current = nullptr;    // the chosen entry's path, or null
};
std::mutex tableLock;                 // the map: instances of several threads
std::map<const QeInstance *, Table> tables;

Table &tableOf(const QeInstance *inst) {
    std::lock_guard<std::mutex> hold(tableLock);
    return tables[inst];
}

// The one value a path holds: true with it in *out; a path holding several
// is told as corrupted.
bool oneValue(const std::string &path, std::string *out, const char *who) {
    char **list = nullptr;
    int count = 0;
    if (qeWFregGetValues(path.c_str(), &list, &count) != 0) return false;
    const bool one = count == 1 && list && list[0];
    if (one) *out = list[0];
    qeWFregFreeValues(list);
    if (!one && count > 1) qeLogWarning("%s: registry corrupted", who);
    return one;
}

std::string avatarPath(const char *world, const char *last) {
    return std::string("AvatarData\\") + world + "\\" + last;
}

char *copyOf(const std::string &text, const char *who) {
    char *copy = qeStrdup(text.c_str());
    if (!copy) qeLogWarning("%s: qeMalloc failed.", who);
    return copy;
}

void freeEntries(Table &t) {
    for (int i = 0; i < t.count; ++i) {
        qeFree(t.entries[i].path);
        qeFree(t.entries[i].image);
    }
    qeFree(t.entries);
    t = Table{};
}

// A list of the world's folder: its file open for reading, or null.
FILE *openList(QeWorld *world, const char *url) {
    QeUrlHash *entry = qeWwwLoadFile(url, world->ownUrlHash);
    const char *file = entry ? qeGetLocalFile(entry) : nullptr; // fetched when need be
    return file ? std::fopen(file, "r") : nullptr;
}

// "&Select Avatar..." offers the chooser only with avatars to choose from.
void offerChooser(QeInstance *inst, bool on) {
    QeMainPanel *panel = inst->mainPanel;
    QeWTMenuNode *item = panel && panel->menu ? panel->menu->slots[QE_MENU_SELECT_AVATAR] : nullptr;
    if (item && item->enabled != int(on)) qeUFenableMenuNodeWT(item, on);
}

// The two lists read into the table: -1 on any failure (nothing kept).
int readInto(QeWorld *world, Table &t) {
    FILE *images = openList(world, "avtimg/imglist.txt");
    FILE *files = openList(world, "avtwrl/wrllist.txt");
    char image[QE_AVATAR_LINE + 1], path[QE_AVATAR_LINE + 1];
    int count = 0, status = images && files ? 0 : -1;
    while (status == 0) {
        const size_t a = qeWFreadAvatarLine(images, image), b = qeWFreadAvatarLine(files, path);
        if (!a && !b) break;
        if (!a || !b) status = -1; // one list is longer
        ++count;
    }
    if (status == 0 && count > 0) {
        std::rewind(images);
        std::rewind(files);
        t.entries = qeNew<QeAvatarEntry>(size_t(count));
        status = t.entries ? 0 : -1;
        for (int i = 0; status == 0 && i < count; ++i) {
            qeWFreadAvatarLine(images, image);
            qeWFreadAvatarLine(files, path);
            QeAvatarEntry &e = t.entries[i];
            const std::string file = std::string("avtwrl/") + path;
            e.path = qeStrdup(file.c_str());
            e.image = qeStrdup(image);
            t.count = i + 1;
            e.entry = qeWwwLoadFile(file.c_str(), world->ownUrlHash);
            e.imageEntry = qeWwwLoadFile((std::string("avtimg/") + image).c_str(), world->ownUrlHash);
            if (!e.path || !e.image || !e.entry || !e.imageEntry) status = -1;
        }
    }
    if (images) std::fclose(images);
    if (files) std::fclose(files);
    if (status != 0) freeEntries(t);
    return status;
}

// The other parts' instance teardown, which this one chains to.
void (*otherTerm)(QeInstance *) = nullptr;

void termParts(QeInstance *inst) {
    qeWFfreeAvatarTable(inst);
    {
        std::lock_guard<std::mutex> hold(tableLock);
        tables.erase(inst);
    }
    if (otherTerm) otherTerm(inst);
}

} // namespace

size_t qeWFreadAvatarLine(void *file, char *line) {
    auto *f = static_cast<FILE *>(file);
    size_t n = 0;
    line[0] = '\0';
    if (!f) return 0;
    int c = std::fgetc(f);
    while (c != EOF && c < 32)
        c = std::fgetc(f);
    for (; c != EOF && c >= 32; c = std::fgetc(f))
        if (n < QE_AVATAR_LINE) line[n++] = char(c); // the rest of a long line is dropped
    line[n] = '\0';
    return n;
}

int qeWFreadAvatarLists(QeInstance *inst) {
    if (!inst || !inst->currentWorld) return -1;
    Table &t = tableOf(inst);
    int status = -1;
    if (!t.entries) status = readInto(inst->currentWorld, t);
    offerChooser(inst, t.count != 0);
    return status;
}

void qeWFfreeAvatarTable(QeInstance *inst) {
    if (inst) freeEntries(tableOf(inst));
}

int qeSetCurrentAvatar(QeInstance *inst) {
    Table &t = tableOf(inst);
    t.current = nullptr;
    QeWorld *world = inst->currentWorld;
    if (!world || !world->url || t.count == 0) return -1;
    const std::string key = avatarPath(world->url, "CurrentAvatar");
    std::string chosen;
    if (oneValue(key, &chosen, "qeSetCurrentAvatar"))
        for (int i = 0; i < t.count && !t.current; ++i)
            if (chosen == t.entries[i].path) t.current = t.entries[i].path;
    if (!t.current) {
        t.current = t.entries[0].path;
        if (qeWFregSetString(key.c_str(), t.current) != 0)
            qeLogWarning("qeSetCurrentAvatar: qeSetRegistry failed.");
    }
    return 0;
}

int qeWFenterAvatarWorld(QeInstance *inst) {
    if (!inst || !inst->currentWorld || qeMainSvc().isMultiUserWorld(inst->currentWorld) != 1) {
        if (inst) offerChooser(inst, false);
        return 0;
    }
    qeWFfreeAvatarTable(inst);
    if (qeWFreadAvatarLists(inst) != 0) return -1;
    qeSetCurrentAvatar(inst);
    return 0;
}

void qeWFleaveAvatarWorld(QeInstance *inst) {
    if (!inst) return;
    offerChooser(inst, false);
    qeWFfreeAvatarTable(inst);
}

const char *qeGetCurrentAvatar() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst ? tableOf(inst).current : nullptr;
}

int qeWFopenColorRoom(QeInstance *inst) {
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!world || !world->url || !tableOf(inst).current) return -1;
    const std::string name = world->url;
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return -1;
    if (qeWFregSetString("ColorRoomArg\\World", name.c_str()) != 0) return -1;
    return qePluginOpenURL((name.substr(0, slash + 1) + "avtroom.wrl").c_str());
}

char *qeWFGetAvtroomAvatarColorString() {
    const char *who = "qeWFGetAvtroomAvatarColorString";
    std::string world, avatar, colour;
    if (!oneValue("ColorRoomArg\\World", &world, who) ||
        !oneValue(avatarPath(world.c_str(), "CurrentAvatar"), &avatar, who) ||
        !oneValue(avatarPath(world.c_str(), avatar.c_str()), &colour, who))
        return nullptr;
    return copyOf(colour, who);
}

int qeWFSetAvtroomAvatarColorString(const char *colour) {
    const char *who = "qeWFSetAvtroomAvatarColorString";
    std::string world, avatar;
    if (!colour || !oneValue("ColorRoomArg\\World", &world, who) ||
        !oneValue(avatarPath(world.c_str(), "CurrentAvatar"), &avatar, who))
        return -1;
    if (qeWFregSetString(avatarPath(world.c_str(), avatar.c_str()).c_str(), colour) != 0) {
        qeLogWarning("%s: qeSetRegistry failed.", who);
        return -1;
    }
    return 0;
}

char *qeWFGetAvtroomAvatarURL() {
    const char *who = "qeWFGetAvtroomAvatarURL";
    std::string world, avatar;
    if (!oneValue("ColorRoomArg\\World", &world, who) ||
        !oneValue(avatarPath(world.c_str(), "CurrentAvatar"), &avatar, who))
        return nullptr;
    return copyOf(avatar, who);
}

char *qeWFGetCurrentAvatarColorString() {
    QeInstance *inst = qeGetCurrentInstance();
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    const char *current = inst ? tableOf(inst).current : nullptr;
    std::string colour;
    if (!world || !world->url || !current ||
        !oneValue(avatarPath(world->url, current), &colour, "qeWFGetAvtroomAvatarColorString"))
        return nullptr;
    return copyOf(colour, "qeWFGetCurrentAvatarColorString");
}

int qeWFavatarHeight(QeWorld *world, float *height) {
    QeBoundingCube *box = world ? qeGetBoundingCubeChecked(world->avatarObj) : nullptr;
    if (!box || !height) return -1;
    *height = box->local_max.y - box->local_min.y;
    return 0;
}

int qeWFavatarEyeHeight(QeWorld *world, float *height) {
    if (qeWFavatarHeight(world, height) != 0) return -1;
    *height *= kEyeShare;
    return 0;
}

void qeWFregisterAvatars() {
    QeMainServices svc{};
    if (qeMainSvc().termInstanceParts != termParts) otherTerm = qeMainSvc().termInstanceParts;
    svc.termInstanceParts = termParts;
    svc.refreshAvatarChooser = [](QeInstance *inst) { qeWFenterAvatarWorld(inst); };
    qeSetMainServices(&svc);
    QeMainDialogs dialogs{};
    dialogs.openColorRoom = [](QeInstance *inst) { qeWFopenColorRoom(inst); };
    qeSetMainDialogs(&dialogs);
}
