// entryroom.h: the entry room, a world that shows every world of the "World"
// folder beside the program folder as a grid of Inlines, with a viewpoint
// that frames them all.
//
// A world is a sub-folder holding a readable "entry.wrl". At most 100 are
// shown, in order of the modification time of their "entry.wrl" (oldest
// first; equal times by folder name), three units and a bit apart in rows
// filled from the left, each row below the one before. Folder names are
// written inside VRML strings with '"' and '\' escaped, so that no name can
// end the string or add nodes to the room.
#pragma once

#include <string>

// Writes "<program folder>../World/entryroom.wrl" and puts its path in *path:
// 1, or 0 when the folder cannot be listed, holds no world, or the file cannot
// be written (nothing is left behind then). *path is set as soon as the
// folder is found.
int qeMFmakeEntryRoom(std::string *path);
