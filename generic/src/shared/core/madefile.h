// madefile.h: the local files the system made itself (downloads, unpacked
// copies, converted images and their masks).
//
// Each such file is marked when it is made; only marked files are ever
// deleted by the URL cache, so that a user's own file is never removed,
// whatever its URL or name looks like.
#pragma once

// Marks path as made by the system.
void qeMarkMadeFile(const char *path);
// 1 when path is marked.
int qeIsMadeFile(const char *path);
// Deletes path when it is marked and forgets the mark: 0; -1 when it is not
// marked (nothing is touched) or cannot be deleted.
int qeDeleteMadeFile(const char *path);
// Deletes path, a file its caller owns, and forgets any mark: 0 or -1.
int qeRemoveOwnedFile(const char *path);
