// mfdir.h: listing the entries of a folder, and emptying a folder tree.
//
// A listing gives every entry of the folder, "." and ".." included, in the
// order the file system keeps them. Each listing has its own state, so a
// listing may stay open while another (of a subfolder, say) runs.
//
// Emptying a tree never follows a symbolic link: a link is removed as the
// link it is, whatever it points at, so a link planted in a temporary folder
// cannot make the system delete files elsewhere.
#pragma once

#include <cstdint>
#include <dirent.h>

// The entry a listing stands on.
struct QeMFdirEntry {
    int32_t length; // bytes of name, without its terminator
    char name[256]; // the entry's name, zero-terminated
};

// One open listing.
struct QeMFdir {
    DIR *dir;           // the system's listing
    QeMFdirEntry entry; // the entry last read
};

// Opens the listing of folder (null or "" for the current folder); null when
// the folder cannot be listed.
QeMFdir *qeMFopenDir(const char *folder);
// The next entry, or null after the last; the entry lives until the next
// read or the close.
QeMFdirEntry *qeMFreadDir(QeMFdir *search);
// Ends the listing; null is ignored.
void qeMFcloseDir(QeMFdir *search);

// Removes every entry of folder (with or without its closing '/'), emptying
// subfolders first; the folder itself stays. A folder that is itself a
// symbolic link is refused. 0, or -1 after a warning naming the first entry
// that could not be removed (the others are still removed).
int qeMFremoveDirTree(const char *folder);
