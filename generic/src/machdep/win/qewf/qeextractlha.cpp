// qeextractlha.cpp: LHA archives into the URL cache.
#include "qeextractlha.h"

#include "decompress.h"
#include "lhaseam.h"
#include "madefile.h"
#include "message.h"
#include "qealloc.h"
#include "qelocal.h"
#include "tempfile.h"
#include "qewwwurl.h"
#include "unlha.h"
#include "urlhash.h"
#include "world.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// Extracts an LHA archive named by a URL into a numbered folder and enters its members in the
// current world's URL cache. qeExtractLhaArchive runs the steps in order: fetch and check the
// archive, list its members, drop unsafe names, make the folder and run the library's command.
// After that the members are either entered one by one or, on a failure code, deleted with their
// folders. The folder counter is shared by all calls and atomic, so two calls at once draw
// different numbers.
std::atomic<int> nextFolder{0};

struct Message {
    int code;         // the library's result
    const char *text; // what the user is told
};
// Searched from the top by qeExtractLhaMessage. A code without a row, such as 0x8004, is legal and
// simply logs nothing.
const Message messages[] = {
    {267, "cannot make (sub)directory"},
    {0x8005, "lack of disk space."},
    {0x8006, "cannot overwrite a read-only file."},
    {0x8007, "terminated by user."},
    {0x800C, "CRC error."},
    {0x800D, "file open error."},
    {0x800E, "more fresh file exists."},
    {0x8013, "file write error."},
    {0x8014, "huffman code is broken."},
    {0x8015, "comment header is broken."},
    {0x8016, "header checksum is wrong."},
    {0x8017, "header is broken."},
    {0x8018, "cannot open the arcive file."},
    {0x8019, "there is no .LZH file."},
    {0x801A, "file read error."},
    {0x801B, "this is not archive file."},
    {0x801C, "illegal command string."},
    {0x801D, "lack of mem."},
    {0x801E, "lack of mem."},
    {0x801F, "unlha32.dll is already running."},
    {0x8020, "extracting is terminated by user."},
    {0x8021, "invalid archive handle."},
    {0x8022, "UnlhaFindNext() must be called after UnlhaFindFirst() is called."},
    {0x8023, "unsupported API is called."},
    {0x8024, "time stamp format is wrong."},
    {0x8025, "cannot open temporary file."},
    {0x8026, "directory name is too long."},
    {0x8027, "cannot modify a read-only archive."},
    {0x8028, "the same name file is already existed in the archive."},
    {0x8029, "the specified archive file is not exist."},
    {0x802A, "read error is occured in reading the response file."},
    {0x802B, "a filename is needed."},
};

// The cast checks nothing, so the function type must be the one that belongs to the ordinal at
// each use.
template <class Fn> Fn entry(int ordinal) {
    return reinterpret_cast<Fn>(qeUnlhaProc(ordinal));
}

// The members' names by the library's search; false when it cannot be opened.
bool memberNames(const std::string &archive, std::vector<std::string> *names) {
    HARC h = entry<QeUnlhaOpenArchiveFn>(QE_UNLHA_OPEN_ARCHIVE)(nullptr, archive.c_str(), 1);
    if (!h) {
        qeLogMessage("qeExtractLha: can not open file %s", archive.c_str());
        return false;
    }
    INDIVIDUALINFO info;
    auto next = entry<QeUnlhaFindNextFn>(QE_UNLHA_FIND_NEXT);
    // Any result but 0 ends the list, so a search that breaks off looks like its end; the caller
    // compares the number of names with the library's own count.
    for (int r = entry<QeUnlhaFindFirstFn>(QE_UNLHA_FIND_FIRST)(h, "*.*", &info); r == 0;
         r = next(h, &info))
        names->push_back(info.szFileName);
    // A failed close is only logged, since the names are already copied out.
    if (entry<QeUnlhaCloseArchiveFn>(QE_UNLHA_CLOSE_ARCHIVE)(h) != 0)
        qeLogMessage("qeExtractLha: can not close file %s", archive.c_str());
    return true;
}

// A folder of our own for the archive: the first number from the counter on
// that no one holds yet. Empty when none can be made.
std::string makeFolder() {
    std::string tmp;
    if (qeMFmakeOwnTempDir(&tmp) != 0) return "";
    for (int tries = 0; tries < 100000; ++tries) {
        // Each try uses up a number, taken or not: with "1/" already present, the archive after
        // "0/" goes to "2/". No separator is added, so tmp has to end in a slash.
        const std::string folder = tmp + std::to_string(nextFolder++) + "/";
        if (mkdir(folder.c_str(), 0700) == 0) return folder;
        // Only a name already taken is worth another number; any other error would come back for
        // the next one too.
        if (errno != EEXIST) break;
    }
    qeLogMessage("qeExtractLha: can not make a folder in %s", tmp.c_str());
    return "";
}

// Deletes what a failed extraction may have left: the members, then the
// folders made for them, deepest first, and the archive's own folder.
void removeMembers(const std::string &folder, const std::vector<std::string> &names) {
    std::vector<std::string> dirs;
    for (const std::string &n : names) {
        unlink((folder + n).c_str());
        // Walks up the member's path: "a/b/c.gif" gives "a/b", then "a". The test for slash > 0
        // stops at a leading slash and keeps slash - 1 from wrapping round.
        for (size_t slash = n.rfind('/'); slash != std::string::npos && slash > 0;
             slash = n.rfind('/', slash - 1))
            dirs.push_back(folder + n.substr(0, slash));
    }
    // A folder's path is longer than its parent's, so sorting by length puts the inner folders
    // first; rmdir refuses a folder that still holds something.
    std::sort(dirs.begin(), dirs.end(), [](const std::string &a, const std::string &b) {
        return a.size() > b.size();
    });
    // A folder shared by several members is listed once for each; the repeated rmdir just fails.
    for (const std::string &d : dirs)
        rmdir(d.c_str());
    rmdir(folder.c_str());
}

// Enters a member's prepared file in the world's cache under its name. An
// entry named before the archive was extracted, still without its file, gets it.
void enter(QeWorld *world, QeUrlHash *base, const std::string &folder, const std::string &name) {
    const std::string path = folder + name;
    qeMarkMadeFile(path.c_str());
    char prepared[4096];
    // The prepared path can differ from the extracted one, as for a GIF that was converted, so the
    // type below is taken from the prepared name. A member that cannot be prepared is left out of
    // the cache.
    if (qePreProcessFile(0, path.c_str(), prepared, sizeof prepared) != 0) return;
    const int kind = qeGetMimeTypeFromExtension(prepared);
    QeUrlHash *e = qeNewUrlHashEntry(world->urlHash, name.c_str(), prepared, kind, base);
    // An entry that already has a good file keeps it; only one without a file, or marked failed,
    // is filled in below.
    if (!e || (e->localFilename && !e->failed)) return;
    // Copied before the old name is freed, so that running out of memory leaves the entry as it
    // was.
    char *copy = qeStrdup(prepared);
    if (!copy) return;
    qeFree(e->localFilename);
    e->localFilename = copy;
    e->mimeType = kind;
    e->failed = 0;
}

} // namespace

int qeExtractLhaMessage(int code) {
    for (const Message &m : messages)
        if (m.code == code) {
            qeLogMessage("%s", m.text);
            return 1;
        }
    return 0;
}

int qeExtractLhaCommand(const char *archive, const char *command, const char *folder) {
    // Null arguments become empty strings. With "x -cm" the line reads: x -cm "/t/a.lzh" "/t/0/".
    const std::string line = std::string(command ? command : "") + " \"" + (archive ? archive : "") +
                             "\" \"" + (folder ? folder : "") + "\"";
    // The library's text output is not used; only the result code counts.
    char output[10];
    return entry<QeUnlhaCommandFn>(QE_UNLHA_COMMAND)(nullptr, line.c_str(), output, sizeof output);
}

int qeExtractLhaArchive(const char *url, QeUrlHash *base) {
    QeWorld *world = qeGetCurrentWorld();
    QeUrlHash *archiveEntry = url ? qeWwwLoadFile(url, base) : nullptr;
    const char *local = archiveEntry ? qeGetLocalFile(archiveEntry) : nullptr;
    if (!world || !local) return -1;
    const std::string archive = local;
    if (!entry<QeUnlhaCheckArchiveFn>(QE_UNLHA_CHECK_ARCHIVE)(archive.c_str(), 1)) {
        qeLogMessage("qeExtractLha: invalid LHA file %s", archive.c_str());
        return -1;
    }
    const int count = entry<QeUnlhaGetFileCountFn>(QE_UNLHA_GET_FILE_COUNT)(archive.c_str());
    std::vector<std::string> names;
    // The search runs only when the count is at least 1. If it cannot open the archive, names
    // stays empty and the message below follows its own.
    if (count < 1 || !memberNames(archive, &names) || names.empty()) {
        if (count < 1 || names.empty()) qeLogMessage("qeExtractLha: there is no file in %s", archive.c_str());
        return -1;
    }
    // Only a warning: from here on the listed names count, not the number.
    if (int(names.size()) != count) qeLogMessage("qeExtractLha: inconsistent number of file");
    // The remaining names are the ones entered or deleted later, so neither step builds a path
    // outside the folder.
    std::erase_if(names, [](const std::string &n) {
        if (qeUnlhaSafeName(n.c_str())) return false;
        qeLogMessage("qeExtractLha: %s would leave the archive's folder; not extracted", n.c_str());
        return true;
    });
    const std::string folder = makeFolder();
    if (folder.empty()) return -1;
    // The library's cap is set for this one command and the previous value put back whatever the
    // result.
    const uint64_t cap = qeUnlhaSetLimit(qeGetDecompressLimit());
    const int code = qeExtractLhaCommand(archive.c_str(), "x -cm", folder.c_str());
    qeUnlhaSetLimit(cap);
    // A downloaded archive has served its purpose.
    const char *worldUrl = world->url ? world->url : qeGetAbsUrlOfUrlHash(world->ownUrlHash);
    // Decided by the world's URL, not the archive's: for a file world the archive stays on disk.
    // It must come after the command, which reads the archive, and it happens on failure too.
    if (qeGetUrlProtocol(worldUrl) == QE_PROTO_HTTP) qeDeleteMadeFile(archive.c_str());
    if (code != 0) {
        qeExtractLhaMessage(code);
        removeMembers(folder, names);
        return -1;
    }
    // A member that cannot be entered is skipped without changing the result.
    for (const std::string &n : names)
        enter(world, base, folder, n);
    return 0;
}

void qeRegisterExtractLha() {
    qeSetExtractLha(qeExtractLhaArchive);
}

void qeExtractLhaRestartFolders() {
    nextFolder = 0;
}
