// qewfavatar.h: the avatars a shared world offers and the user's choice.
// The world's folder lists them in "avtimg/imglist.txt" (pictures) and
// "avtwrl/wrllist.txt" (VRML files), line n of one going with line n of the
// other. The choice is kept per world in the key store ("AvatarData\<world
// URL>\CurrentAvatar"), as is each avatar's colour from the colour room
// ("AvatarData\<world URL>\<avatar file>"); "ColorRoomArg\World" names the
// world whose colour room was entered last.
//
// A key store that holds two values where one belongs is told and read as
// holding none: the getters give null and the first avatar becomes current.
#pragma once

#include <cstddef>

struct QeInstance;
struct QeUrlHash;
struct QeWorld;

enum { QE_AVATAR_LINE = 259 }; // characters kept of a list's line

struct QeAvatarEntry {
    char *path;            // "avtwrl/" and the VRML file list's line (owned)
    QeUrlHash *entry;      // its cache entry (the world's cache owns it)
    char *image;           // the picture list's line (owned)
    QeUrlHash *imageEntry; // the cache entry of "avtimg/" and that line
};

// Reads the lines of a list: control characters before a line are skipped,
// the line runs to the next one (at most QE_AVATAR_LINE kept). The line's
// length, 0 at the end.
size_t qeWFreadAvatarLine(void *file, char *line);
// The instance's table from the lists of its current world: 0 (a count of 0
// makes no table), or -1 (no table; a table there already, a list missing, or
// lists of different lengths). "&Select Avatar..." follows the count.
int qeWFreadAvatarLists(QeInstance *inst);
void qeWFfreeAvatarTable(QeInstance *inst);
// The current avatar from the world's stored choice, else the first one
// (then stored): 0, or -1 without a table.
int qeSetCurrentAvatar(QeInstance *inst);
// Entering a shared world reads its lists and the choice; leaving frees them.
int qeWFenterAvatarWorld(QeInstance *inst);
void qeWFleaveAvatarWorld(QeInstance *inst);
// The current instance's chosen avatar file ("avtwrl/..."), or null.
const char *qeGetCurrentAvatar();

// "&Select Avatar...": the chooser "ViewAvatar" shows the avatars' pictures
// with the current one selected; SELECT makes the selected one current. A
// new choice is loaded (qeWFavatarView, on each task thread) in every
// instance that shows the same world.
void qeWFviewAvatar(QeInstance *inst);
// Loads the avatar file (an "avtwrl/..." path of the world's folder) as the
// user's own avatar in the instance's world: hidden from the user's own eyes,
// out of collision, announced to the shared world and stored as the world's
// choice. Only for a world with a person: 0, or -1 (told) when a step fails;
// the object id counters are as before either way.
int qeWFavatarView(QeInstance *inst, const char *path);

// Whether the instance's world offers its colour room: its world info's
// avatarRoom switch is on and the user has an avatar of the world's list to
// colour (1), else 0. "&Edit Avatar..." is enabled by it.
int qeWFcolorRoomOffered(const QeInstance *inst);
// Enters the colour room: "avtroom.wrl" beside the current world, noted in
// "ColorRoomArg\World". 0, or -1 when the world offers none
// (qeWFcolorRoomOffered) or its URL has no '/'.
int qeWFopenColorRoom(QeInstance *inst);
// The colour string of the avatar chosen for the colour room's world, its
// file, and the current avatar's colour in the current world: new strings
// (qeFree) or null.
char *qeWFGetAvtroomAvatarColorString();
int qeWFSetAvtroomAvatarColorString(const char *colour); // 0 or -1
char *qeWFGetAvtroomAvatarURL();
char *qeWFGetCurrentAvatarColorString();
// The height of the world's avatar's box, and its eyes' (0.9411765 of it):
// 0, or -1 without avatar.
int qeWFavatarHeight(QeWorld *world, float *height);
int qeWFavatarEyeHeight(QeWorld *world, float *height);
// Registers the avatar parts with the frame and the colour room's command.
void qeWFregisterAvatars();
