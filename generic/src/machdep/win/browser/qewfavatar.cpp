// qewfavatar.cpp: the avatar table, the chosen avatar and its colours.
#include "qewfavatar.h"

#include "boundcube.h"
#include "frontend.h"
#include "instance.h"
#include "localfile.h"
#include "message.h"
#include "qealloc.h"
#include "qemaindlg.h"
#include "qemainmenu.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "qeobj.h"
#include "qeplugin.h"
#include "idcounter.h"
#include "jfdiri.h"
#include "pfparse.h"
#include "qedirisend.h"
#include "qetask.h"
#include "qethread.h"
#include "qewfbmlist.h"
#include "qewfbmp.h"
#include "qewfreg.h"
#include "urlhash.h"
#include "windialog.h"
#include "world.h"
#include "worldload.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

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

// The choice, which an instance's task thread changes when another instance
// of its world chose, read and made under the lock.
const char *currentOf(const QeInstance *inst) {
    Table &t = tableOf(inst);
    std::lock_guard<std::mutex> hold(tableLock);
    return t.current;
}
void makeCurrent(Table &t, const char *path) {
    std::lock_guard<std::mutex> hold(tableLock);
    for (int i = 0; i < t.count; ++i)
        if (std::strcmp(t.entries[i].path, path) == 0) t.current = t.entries[i].path;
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

// A list of the world's folder: its file open for reading, or null. A world
// without lists offers no choice, which is no news.
FILE *openList(QeWorld *world, const char *url) {
    QeUrlHash *entry = qeWwwLoadFile(url, world->ownUrlHash);
    const char *file = entry ? qeFindLocalFile(entry) : nullptr; // fetched when need be
    return file ? std::fopen(file, "r") : nullptr;
}

// The entry of a line of the lists, when it lies in the world's folder: a
// line cannot lead the chooser to a file elsewhere ("../../etc/passwd").
QeUrlHash *inFolder(QeWorld *world, QeUrlHash *entry) {
    if (!entry || qeUrlInWorldFolder(world, qeGetAbsUrlOfUrlHash(entry))) return entry;
    qeLogMessage("qeWFreadAvatarList: '%s' lies outside the world's folder; the avatar lists are "
                 "not used.",
                 qeGetUrlOfUrlHash(entry));
    return nullptr;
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
            e.entry = inFolder(world, qeWwwLoadFile(file.c_str(), world->ownUrlHash));
            e.imageEntry = inFolder(
                world, qeWwwLoadFile((std::string("avtimg/") + image).c_str(), world->ownUrlHash));
            if (!e.path || !e.image || !e.entry || !e.imageEntry) status = -1;
        }
    }
    if (images) std::fclose(images);
    if (files) std::fclose(files);
    if (status != 0) freeEntries(t);
    return status;
}

// ---- the chooser ----

enum { AVATAR_LIST = 2001, PICTURE_WIDTH = 60, TEXT_ROW = 20 };

const QeDlgItem chooserItems[] = {
    {"listbox", "", AVATAR_LIST, WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY |
                                    LBS_OWNERDRAWVARIABLE,
     6, 6, 150, 160},
    {"button", "SELECT", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 162, 6, 50, 14},
    {"button", "CANCEL", IDCANCEL, WS_TABSTOP, 162, 24, 50, 14},
};
const QeDlgTemplate chooserTemplate{"ViewAvatar", "Select Avatar", 218, 172, chooserItems,
                                    int(sizeof chooserItems / sizeof chooserItems[0])};

// What the chooser works on while it runs (one modal dialog at a time).
struct Choosing {
    QeInstance *inst;   // whose avatars
    HWND frame;         // the frame window it sits on
    std::string before; // the current avatar's path when it opened
};
Choosing *choosing = nullptr;

// The avatar's picture as a bitmap; null when its file cannot be read.
HBITMAP pictureOf(const QeAvatarEntry &e) {
    const char *file = e.imageEntry ? qeGetLocalFile(e.imageEntry) : nullptr;
    HGLOBAL dib = nullptr;
    if (!file || qeWFwinbmpLoadDIB(file, &dib) != 0) return nullptr;
    HBITMAP bitmap = qeWFwinbmpDIB2DDB(dib, nullptr);
    GlobalFree(dib);
    return bitmap;
}

void freeChooserItem(QeBitmapItem *item) {
    qeFree(item->caption);
    if (item->bitmap) DeleteObject(item->bitmap);
}

// The avatar's name as the world's list gives it: its path without the
// folder the list lies in.
const char *listedName(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// One row per avatar labelled with its listed name, its picture 60 wide and
// as high as its shape gives, the rows all as high as the highest picture;
// the row of the path the chooser opened with selected, none when no avatar
// has that path.
void fillChooser(HWND dlg, const Table &t, const std::string &current) {
    std::vector<QeBitmapItem> items;
    int highest = TEXT_ROW;
    for (int i = 0; i < t.count; ++i) {
        QeBitmapItem item{PICTURE_WIDTH, TEXT_ROW, pictureOf(t.entries[i]),
                          qeStrdup(listedName(t.entries[i].path)), i};
        int w = 0, h = 0;
        if (item.bitmap && qeWinBitmapSize(item.bitmap, &w, &h) && w > 0)
            item.height = std::max(1, PICTURE_WIDTH * h / w);
        highest = std::max(highest, item.height);
        items.push_back(item);
    }
    int row = 0;
    for (QeBitmapItem &item : items) {
        item.rowHeight = highest;
        if (qeWFbitmapListAdd(dlg, &item) != 0) {
            freeChooserItem(&item);
            continue;
        }
        if (current == t.entries[item.index].path)
            SendDlgItemMessageA(dlg, AVATAR_LIST, LB_SETCURSEL, row, 0);
        ++row;
    }
}

// The list shows its rows whole: it grows, and the dialog with it, to hold
// them all, or as many whole rows as the screen has room for (the others
// come into view as the selection moves).
void showWholeRows(HWND dlg) {
    HWND list = GetDlgItem(dlg, AVATAR_LIST);
    const int n = list ? int(SendMessageA(list, LB_GETCOUNT, 0, 0)) : 0;
    RECT lr{}, dr{};
    if (n <= 0 || !GetWindowRect(list, &lr) || !GetWindowRect(dlg, &dr)) return;
    const int border = 2; // the list's frame, a pixel each side
    const int listHeight = lr.bottom - lr.top, rest = dr.bottom - dr.top - listHeight;
    const int room = GetSystemMetrics(SM_CYSCREEN) - rest - border;
    int all = 0, rows = 0; // the rows' height, and that of those the screen holds
    for (int i = 0; i < n; ++i) {
        all += std::max(0, int(SendMessageA(list, LB_GETITEMHEIGHT, WPARAM(i), 0)));
        if (all <= room) rows = all;
    }
    if (all <= listHeight - border || rows == 0) return; // whole already, or never
    POINT at{lr.left, lr.top};
    ScreenToClient(dlg, &at);
    MoveWindow(list, at.x, at.y, lr.right - lr.left, rows + border, 1);
    SetWindowPos(dlg, nullptr, 0, 0, dr.right - dr.left, rest + rows + border,
                 SWP_NOMOVE | SWP_NOZORDER);
}

// SELECT: the selected row's avatar becomes current.
void takeSelected(HWND dlg, Table &t) {
    const LRESULT row = SendDlgItemMessageA(dlg, AVATAR_LIST, LB_GETCURSEL, 0, 0);
    if (row < 0) return;
    const LRESULT at = SendDlgItemMessageA(dlg, AVATAR_LIST, LB_GETITEMDATA, WPARAM(row), 0);
    if (at >= 0 && at < t.count) makeCurrent(t, t.entries[at].path);
}

// The chooser has the dialogs' own colour around its list (white on black).
INT_PTR chooserProc(HWND dlg, unsigned message, WPARAM wparam, LPARAM) {
    if (!choosing) return 0;
    if (message == WM_INITDIALOG) {
        if (qeWFbitmapListAttach(dlg, AVATAR_LIST) == 0) {
            fillChooser(dlg, tableOf(choosing->inst), choosing->before);
            showWholeRows(dlg);
        }
        qeWFplaceDialogAtFrameBottom(dlg, choosing->frame);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    const int id = int(wparam & 0xFFFF);
    if (id != IDOK && id != IDCANCEL) return 0;
    if (id == IDOK) takeSelected(dlg, tableOf(choosing->inst));
    qeWFbitmapListDetach(dlg, freeChooserItem);
    EndDialog(dlg, id == IDOK ? 1 : 0);
    return 1;
}

// Every instance that shows the world loads the avatar on its task thread.
void loadEverywhere(const char *world, const char *path) {
    for (QeInstance *other = nullptr; (other = qeNextInstance(other));)
        if (other->currentWorld && other->currentWorld->url &&
            std::strcmp(other->currentWorld->url, world) == 0)
            qePostStringRequest(other, path);
}

// ---- loading the chosen avatar ----

// Reads the avatar file into the world in an id range of its own, which is
// left again whatever the reader did: the object, or null (told).
QeObj *readAvatar(QeWorld *world, QeUrlHash *entry) {
    const QeId none = qeGetNullQeId();
    if (qePushIdCounter(&none, &none, 0) != 0) {
        qeLogWarning("qeWFavatarView() : qePushIdCounter() failed.");
        return nullptr;
    }
    QeObj *camera = nullptr;
    QeTopObjList *cell = qePFinCameraVRML(world, entry, &camera);
    const bool popped = qePopIdCounter() == 0;
    if (!cell || !cell->obj) {
        qeLogWarning("qeWFavatarView() : qePFinCameraVRML failed.");
        return nullptr;
    }
    if (!popped) {
        qeLogWarning("qeWFavatarView() : qePopIdCounter() failed.");
        return nullptr;
    }
    if (qeAddObjToViewer(cell->obj) != 0) {
        qeLogWarning("qeWFavatarView() : qeConstructPartInViewer failed.");
        return nullptr;
    }
    qeTurnOffQeObj(cell->obj); // the user does not see their own avatar
    return cell->obj;
}

int loadAvatar(QeInstance *inst, const char *path) {
    QeWorld *world = inst->currentWorld;
    if (!world || !world->personRoot || !world->url) return -1;
    diriSendApplChangeURL(world->personRoot, path);
    // Fetched before the world is held: the frame's thread may wait on it.
    QeUrlHash *entry = qeWwwLoadFile(path, world->ownUrlHash);
    if (!entry || !qeGetLocalFile(entry)) return -1;
    qeLockInstanceObjects(inst);
    QeObj *avatar = readAvatar(world, entry);
    if (avatar) {
        avatar->obj_flags &= ~uint32_t(QE_OBJ_COLLISION);
        world->avatarObj = avatar;
    }
    qeUnlockInstanceObjects(inst);
    if (!avatar) return -1;
    makeCurrent(tableOf(inst), path); // the choice made in another instance
    if (diriSendAvatarAttribute() != 0) {
        qeLogWarning("qeWFgetAvatar: diriSendAvatarAttribute failed");
        return -1;
    }
    if (qeWFregSetString(avatarPath(world->url, "CurrentAvatar").c_str(), path) != 0) {
        qeLogWarning("qeWFgetAvatar: qeSetRegistry failed.");
        return -1;
    }
    return 0;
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
    // The pictures come with the world, so that the chooser opens at once.
    const Table &t = tableOf(inst);
    for (int i = 0; i < t.count; ++i)
        if (!qeGetLocalFile(t.entries[i].imageEntry)) break; // the chooser tries the rest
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
    return inst ? currentOf(inst) : nullptr;
}

void qeWFviewAvatar(QeInstance *inst) {
    const char *current = inst ? currentOf(inst) : nullptr;
    if (!current || choosing || !inst->currentWorld || !inst->currentWorld->url) return;
    HWND frame = inst->frame ? inst->frame->window : nullptr;
    Choosing run{inst, frame, current};
    choosing = &run;
    DialogBoxParamA(nullptr, "ViewAvatar", frame, chooserProc, 0);
    choosing = nullptr;
    qeSelectInstance(inst);
    const char *chosen = currentOf(inst);
    if (chosen && run.before != chosen) loadEverywhere(inst->currentWorld->url, chosen);
}

int qeWFavatarView(QeInstance *inst, const char *path) {
    return inst && path ? loadAvatar(inst, path) : -1;
}

int qeWFcolorRoomOffered(const QeInstance *inst) {
    const QeWorld *world = inst ? inst->currentWorld : nullptr;
    return world && world->url && world->dazuWorldInfo.avatarRoom == 1 && currentOf(inst) ? 1 : 0;
}

int qeWFopenColorRoom(QeInstance *inst) {
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!qeWFcolorRoomOffered(inst)) return -1;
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
    qeWinRegisterDialog(&chooserTemplate);
    QeMainServices svc{};
    if (qeMainSvc().termInstanceParts != termParts) otherTerm = qeMainSvc().termInstanceParts;
    svc.termInstanceParts = termParts;
    svc.refreshAvatarChooser = [](QeInstance *inst) { qeWFenterAvatarWorld(inst); };
    qeSetMainServices(&svc);
    QeMainDialogs dialogs{};
    dialogs.openColorRoom = [](QeInstance *inst) { qeWFopenColorRoom(inst); };
    dialogs.viewAvatar = qeWFviewAvatar;
    qeSetMainDialogs(&dialogs);
    // Java applets of the colour room read and set the avatar's colour here.
    const QeJFAvatarRoomServices room = {qeWFGetAvtroomAvatarColorString,
                                         qeWFSetAvtroomAvatarColorString, qeWFGetAvtroomAvatarURL};
    qeJFsetAvatarRoomServices(&room);
    // The avatar's attribute tells the server the colour stored for it.
    DiriSendHost send = diriGetSendHost();
    send.currentAvatarColour = qeWFGetCurrentAvatarColorString;
    diriSetSendHost(&send);
}
