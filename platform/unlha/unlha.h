// unlha.h: our stand-in for the LHA extraction library the system imports by
// ordinal (qeUnlhaProc gives the entry of an ordinal), over liblhasa.
//
// Members are regular files; folders and links in an archive are neither
// listed nor extracted. Extraction ("x -cm", the only command taken) writes
// each member under the folder given, making its sub-folders, checks each
// against its CRC-16, and stops at the first failure with its code. A member
// whose name is absolute or climbs with ".." is never written (the caller
// tells the user: qeUnlhaSafeName), and the bytes written by one command are
// capped (qeUnlhaSetLimit), so that a small hostile archive cannot fill the disk.
#pragma once

#include <cstdint>

typedef struct QeUnlhaArchive *HARC;

enum { FNAME_MAX32 = 512 };

// What the search reports of a member.
struct INDIVIDUALINFO {
    uint32_t dwOriginalSize;          // unpacked bytes
    uint32_t dwCompressedSize;        // packed bytes
    uint32_t dwCRC;                   // its CRC-16
    unsigned uFlag;                   // 0
    unsigned uOSType;                 // the header's system byte
    uint16_t wRatio;                  // packed per mille of unpacked
    uint16_t wDate;                   // DOS date
    uint16_t wTime;                   // DOS time
    char szFileName[FNAME_MAX32 + 1]; // its path in the archive, '/' between folders
    char dummy1[3];
    char szAttribute[8]; // "-------"
    char szMode[8];      // the method, "-lh5-"
};

// Results of the command (0 is success) and of the search.
enum : int {
    ERROR_MAKEDIRECTORY = 267,
    ERROR_DISK_SPACE = 0x8005, // also: the cap on written bytes was reached
    ERROR_FILE_CRC = 0x800C,
    ERROR_FILE_OPEN = 0x800D,
    ERROR_CANNOT_WRITE = 0x8013,
    ERROR_NOT_ARC_FILE = 0x8019,
    ERROR_CANNOT_READ = 0x801A,
    ERROR_UNKNOWN_TYPE = 0x801B,
    ERROR_COMMAND_NAME = 0x801C,
    ERROR_HARC_ISNOT_OPENED = 0x8021,
    ERROR_NOT_SEARCH_MODE = 0x8022,
    QE_UNLHA_NO_MORE = -1, // the search found no (further) member
};

// The ordinals of the entries.
enum : int {
    QE_UNLHA_COMMAND = 1,
    QE_UNLHA_CHECK_ARCHIVE = 11,
    QE_UNLHA_GET_FILE_COUNT = 17,
    QE_UNLHA_OPEN_ARCHIVE = 21,
    QE_UNLHA_CLOSE_ARCHIVE = 22,
    QE_UNLHA_FIND_FIRST = 23,
    QE_UNLHA_FIND_NEXT = 24,
};

typedef int (*QeUnlhaCommandFn)(void *window, const char *commandLine, char *output, unsigned size);
typedef int (*QeUnlhaCheckArchiveFn)(const char *archive, int mode);
typedef int (*QeUnlhaGetFileCountFn)(const char *archive);
typedef HARC (*QeUnlhaOpenArchiveFn)(void *window, const char *archive, unsigned mode);
typedef int (*QeUnlhaCloseArchiveFn)(HARC archive);
typedef int (*QeUnlhaFindFirstFn)(HARC archive, const char *pattern, INDIVIDUALINFO *info);
typedef int (*QeUnlhaFindNextFn)(HARC archive, INDIVIDUALINFO *info);

// The entry of an ordinal above (cast to its type), null for any other.
void *qeUnlhaProc(int ordinal);

// ordinal 1: runs `x -cm "archive" "folder"` (the folder ending in '/'); 0,
// or the failure's code; ERROR_COMMAND_NAME for any other command. The
// output buffer is left empty.
int Unlha(void *window, const char *commandLine, char *output, unsigned size);
// 11: 1 when the file is an LHA archive (one holding nothing too), else 0.
int UnlhaCheckArchive(const char *archive, int mode);
// 17: the members, -1 when the file is no archive.
int UnlhaGetFileCount(const char *archive);
// 21: the archive opened for a search, null when it is no archive.
HARC UnlhaOpenArchive(void *window, const char *archive, unsigned mode);
// 22: 0, or ERROR_HARC_ISNOT_OPENED.
int UnlhaCloseArchive(HARC archive);
// 23, 24: the first (next) member whose name matches the pattern ("*.*" and
// "*" match every name): 0 with *info filled, QE_UNLHA_NO_MORE, or
// ERROR_HARC_ISNOT_OPENED / ERROR_NOT_SEARCH_MODE.
int UnlhaFindFirst(HARC archive, const char *pattern, INDIVIDUALINFO *info);
int UnlhaFindNext(HARC archive, INDIVIDUALINFO *info);

// 1 when a member's name stays inside the folder it is extracted to: not
// empty, not absolute (nor a drive), no ".." among its parts ('/' or '\').
int qeUnlhaSafeName(const char *name);
// Caps the bytes one command writes (0: no cap); the cap before.
uint64_t qeUnlhaSetLimit(uint64_t bytes);
