// lhaseam.h: the unpacking of the LHA archives that worlds name (the Info
// keyword "Archive", the archive field of Dazu_WorldInfo): the archive is
// fetched through the world's URL cache relative to the file being read, and
// every file it holds is entered in that cache, so that the world's later URLs
// find them.
//
// The front end registers the unpacker here; until it does no archive can be
// unpacked: the default logs a warning and answers -1.
#pragma once

struct QeUrlHash;

// (archive URL, URL entry of the file being read or null) -> 0 or a failure.
using QeExtractLhaFn = int (*)(const char *url, QeUrlHash *base);

// Installs the unpacker; null restores the default.
void qeSetExtractLha(QeExtractLhaFn fn);
// Unpacks the archive through the unpacker in force: its answer.
int qeExtractLha(const char *url, QeUrlHash *base);
