// qeavifile.h: opening a downloaded AVI file for reading through libavformat.
// A world names the file, and its bytes are whatever the world's server sent:
// left to itself libavformat guesses the container from the bytes, and some
// containers (playlists, concatenation lists) name further files and URLs
// that it then opens. Here the file is read as AVI alone, through the local
// file protocol alone: bytes of any other kind fail to open, and nothing but
// the named file is ever opened.
#pragma once

struct AVFormatContext;

// Opens the local file at path as an AVI file into *context (the caller
// closes it with avformat_close_input); 0, or -1 with *context null.
int qeAviFileOpen(AVFormatContext **context, const char *path);
