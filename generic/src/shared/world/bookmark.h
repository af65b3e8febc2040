// bookmark.h: the user's 3-D bookmarks: a world's URL with the exact view the
// user looked from, kept in one program-wide list and in the file
// "landmark.htm" of the installation's "snapshot/" folder, written as an HTML
// bookmark list a web browser can show too:
//
//   <TITLE>Personal 3D Bookmarks</TITLE>
//   <H1>Personal 3D Bookmarks</H1>
//   <DL><P>
//   \t<DT><A HREF="url" LOC="tx ty tz r00 r10 r20 r01 r11 r21 r02 r12 r22">title
//   </DL><P>
//
// (the rotation column by column, every value with six decimals); an empty
// list is an empty file. One line per bookmark can hold any title and URL: a
// line break in a title is written as a blank and a double quote in a URL as
// "%22", which a browser reads as the same URL.
//
// The file is replaced whole: the new text goes to "landmark.htm.new" first
// and is renamed over the old file only once it is complete, so a full disk
// or a read-only folder leaves the old file as it was. The list is saved
// after every add and remove, and at shutdown when it changed since.
//
// Going to a bookmark of the world shown glides the person there; another
// world is left and loaded with the bookmark's view as its starting place
// (the view travels as a copy, so the bookmark may go meanwhile).
//
// The list and its file belong to the browser's thread (start-up, menus,
// shutdown); nothing here is locked.
#pragma once

#include "qevec.h"

#include <cstdint>
#include <string>

struct QeObj;
struct QeWorld;

struct QeBookmark {
    QeBookmark *next;   // the next bookmark of the list
    char *title;        // owned
    char *url;          // owned: the world's URL
    int32_t reserved;   // always 0
    QeRotateTrans view; // world transform of the camera the user looked through
};

// What going to a bookmark needs of navigation and of the front end. A null
// member does nothing (-1 for the int ones).
struct QeBookmarkHost {
    // Glides the person of obj's world to the position, facing the direction.
    void (*setAutoMove)(QeObj *person, const QeSFVec3f *position, const QeSFVec3f *direction);
    // Leaves the current world: 0, or -1.
    int (*exitWorld)();
    // Has the front end load url with view (copied) as the starting view.
    int (*requestLoadURL)(const char *url, const QeRotateTrans *view);
};
// Installs the host (copied); null removes it.
void qeSetBookmarkHost(const QeBookmarkHost *host);
// The host in force.
QeBookmarkHost qeBookmarkHostInForce();

// Adds a bookmark of the world's active camera at the end and saves the list:
// its title, or null (logs "qeAddBookmark: NULL world", "qeAddBookmark: NULL
// camera").
const char *qeAddBookmark(QeWorld *world);
// Fills bookmark from the world (title "Unknown World" when it has none) and
// the camera's world transform: 0, or -1 (a world without URL warns
// "qeSetBookmark: url is NULL").
int qeSetBookmark(QeBookmark *bookmark, QeWorld *world, QeObj *camera);
// Unlinks and frees the bookmark at index and saves the list: 0, or -1 when
// there is none.
int qeRemoveBookmark(int index);
// Glides there (same world, 0) or leaves the world and requests the load
// (another world: the request's status); -1 for no such bookmark.
int qeGoToBookmark(int index);
// The bookmark at index (0 to count - 1), else null; *previous (when given)
// the one before it, the bookmark itself for index 0.
QeBookmark *qeGetBookmarkEntry(int index, QeBookmark **previous);
int qeGetBookmarkNum();

// Reads the file into a new list (what was listed before is dropped): the
// first bookmark, or null. Reading stops quietly at the trailer, at the end
// of the file and at the first line it cannot read (a last line without line
// feed among them); what was read before stays. An empty file logs
// "qeReadBookmark: %s file is empty.".
QeBookmark *qeReadBookmark();
// Writes the list to the file: 0, or -1 after "qeSaveBookmark: maybe disk
// full, %s" (the old file kept).
int qeSaveBookmark();
// Saves only when the list changed since it was read or last saved.
int qeSaveChangedBookmarks();
// Frees every bookmark; the list is empty afterwards.
void qeDeleteAllBookmarks();
// Frees the bookmark with its strings (a missing one logs "qeDeleteBookmark:
// irregal bookmark. url is null" / "... title is null").
void qeDeleteBookmark(QeBookmark *bookmark);
// The path of the bookmark file as last read or saved; "" before.
const std::string &qeGetBookmarkPath();

// Size of the file in bytes; 0 (with "getFileSize: file name is null." or
// "getFileSize: fail to stat.") when it cannot be told.
long getFileSize(const char *path);
// Walks pattern and line together. "%f" reads the characters up to the
// character after it in the pattern into the next of floats; "%s" the same
// into the next of texts; any other pattern character skips one line
// character. The number of values read, or -1 when a value runs to the end
// of the line before its delimiter or a conversion ends the pattern.
int qeScanBookmarkLine(const std::string &line, const char *pattern, float *floats,
                       std::string *texts);

// Registers the list with the core's start-up and shutdown (coreseam.h).
void qeRegisterBookmarks();
