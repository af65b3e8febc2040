// decompress.h: unpacking gzip files in the process (zlib), into new files in
// the installation's "tmp/" folder.
//
// The unpacked file is named after the packed one: "world.wrl.gz" gives
// "world.wrl", "world_wrl.gz" "world.wrl", and "world.gz" "world" with the
// extension of the media kind. A name already taken in the folder gets a
// number in front ("1_world.wrl"), so that no file is ever overwritten. The
// unpacked size is capped, so that a small hostile file cannot fill the disk.
#pragma once

#include "frontend.h"

#include <cstdint>
#include <string>

// Unpacks the gzip file source into a new file whose name goes to *out: 0, or
// -1 with out empty (every failure is logged). The made file is marked as made.
// The delete flag and the window are the caller's: the source is not touched.
int Decompress(int deleteFlag, QeHwnd window, const char *source, std::string *out, int kind);
// The name gzip would give the unpacked copy of source, in the "tmp/" folder;
// null with "MakeGzipName: invalid filename" when source has no file name.
const char *MakeGzipName(int ignored, const char *source, std::string *out, int kind);

enum : uint64_t { QE_DECOMPRESS_DEFAULT_LIMIT = 256ull << 20 }; // the cap on an unpacked file

// Sets the cap on an unpacked file (0: the default); the previous cap.
uint64_t qeSetDecompressLimit(uint64_t bytes);
// The cap in force; archives are held to it too.
uint64_t qeGetDecompressLimit();
