// unlha.cpp: the LHA library stand-in: archives read through liblhasa,
// members written through files we open ourselves, checked against their CRC-16.
#include "unlha.h"

extern "C" {
#include <lhasa.h>
}

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// An archive opened for a search: its members' records, in archive order.
struct QeUnlhaArchive {
    // Filled when the archive is opened, so a search reads this list and not the file.
    std::vector<INDIVIDUALINFO> members; // the regular files
    std::string pattern;                 // the search's pattern
    size_t next = 0;                     // the next to look at
    bool searching = false;              // FindFirst was called
};

namespace {

// Cap on the bytes one command writes, shared by the whole process; 0 means none. writeMember
// loads it afresh for each member.
std::atomic<uint64_t> limit{0};

// One reader over a file; both freed together.
struct Reader {
    LHAInputStream *stream = nullptr;
    LHAReader *reader = nullptr;
    explicit Reader(const char *file) {
        // Either step can leave its pointer null, so callers test reader before use.
        stream = lha_input_stream_from(const_cast<char *>(file));
        if (stream) reader = lha_reader_new(stream);
    }
    ~Reader() {
        // The reader draws on the stream, so it is freed first.
        if (reader) lha_reader_free(reader);
        if (stream) lha_input_stream_free(stream);
    }
};

uint16_t crcTable[256];
// Filled during static initialisation; the flag exists only to run the loop. Entry 1 goes through
// 0xA001, 0xF001, 0xD801 and on to 0xC0C1.
const bool tableMade = [] {
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? c >> 1 ^ 0xA001 : c >> 1;
        crcTable[i] = uint16_t(c);
    }
    return true;
}();

// Takes the running value and gives the next, so a member can be fed in blocks, the first starting
// from 0.
uint16_t crc16(uint16_t crc, const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        crc = uint16_t(crc >> 8 ^ crcTable[(crc ^ p[i]) & 0xFF]);
    return crc;
}

// A regular file's member name; empty for folders and links.
std::string memberName(const LHAFileHeader *h) {
    if (!h->filename || h->symlink_target || std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) == 0)
        return "";
    // Nothing is put between the two, so path has to bring its own closing '/'.
    return std::string(h->path ? h->path : "") + h->filename;
}

INDIVIDUALINFO infoOf(const LHAFileHeader *h, const std::string &name) {
    INDIVIDUALINFO info{};
    info.dwOriginalSize = uint32_t(h->length);
    info.dwCompressedSize = uint32_t(h->compressed_length);
    info.dwCRC = h->crc;
    info.uOSType = h->os_type;
    // 300 packed bytes of 1200 give 250. An empty member gives 0 instead of dividing by zero, and
    // the bound of 65535 keeps a large ratio from wrapping in 16 bits.
    info.wRatio = h->length ? uint16_t(std::min<size_t>(h->compressed_length * 1000 / h->length, 65535)) : 0;
    info.wDate = uint16_t(h->timestamp >> 16);
    info.wTime = uint16_t(h->timestamp & 0xFFFF);
    // A name longer than FNAME_MAX32 is cut, and the search matches against the cut name.
    std::snprintf(info.szFileName, sizeof info.szFileName, "%s", name.c_str());
    std::snprintf(info.szAttribute, sizeof info.szAttribute, "-------");
    std::snprintf(info.szMode, sizeof info.szMode, "%.5s", h->compress_method);
    return info;
}

// The members of an archive; false when the file is no archive. A file
// holding only the end mark is an archive without members.
bool readMembers(const char *file, std::vector<INDIVIDUALINFO> *out) {
    if (!file) return false;
    Reader r(file);
    if (!r.reader) return false;
    bool any = false;
    while (LHAFileHeader *h = lha_reader_next_file(r.reader)) {
        // Set for folders and links too, so an archive of nothing else still counts as one, with
        // no members.
        any = true;
        const std::string name = memberName(h);
        if (!name.empty()) out->push_back(infoOf(h, name));
    }
    if (any) return true;
    // Without a header, an empty archive and a foreign file look the same to the loop above. A
    // single zero byte is the end mark alone and passes; a file of 0 bytes fails.
    struct stat st {};
    if (stat(file, &st) != 0 || st.st_size != 1) return false;
    FILE *f = std::fopen(file, "rb");
    const int c = f ? std::fgetc(f) : EOF;
    if (f) std::fclose(f);
    return c == 0;
}

// The command's words: quoted words keep their blanks.
std::vector<std::string> wordsOf(const char *line) {
    // The line x -cm "a b.lzh" "out/" gives four words. Empty quotes give an empty word, and an
    // unclosed quote runs to the end of the line.
    std::vector<std::string> words;
    for (const char *p = line; *p;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p) break;
        std::string w;
        if (*p == '"') {
            for (++p; *p && *p != '"'; ++p)
                w.push_back(*p);
            if (*p) ++p;
        } else {
            for (; *p && *p != ' ' && *p != '\t'; ++p)
                w.push_back(*p);
        }
        words.push_back(w);
    }
    return words;
}

// Makes the folders of a member below the folder.
bool makeFolders(const std::string &folder, const std::string &name) {
    // Works from the outside in, as mkdir makes one level at a time: a/b/c.txt makes a, then a/b.
    // A folder left by an earlier member is no failure.
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        const std::string dir = folder + name.substr(0, slash);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Writes the member the reader stands at to path; 0 or a code. *written
// counts the bytes against the cap.
int writeMember(LHAReader *reader, const LHAFileHeader *h, const std::string &path, uint64_t *written) {
    const uint64_t cap = limit.load();
    // Refused on the declared length before the file is opened: with a cap of 1000 and 600
    // written, a member of 600 would reach 1200.
    if (cap && *written + h->length > cap) return ERROR_DISK_SPACE;
    // O_NOFOLLOW makes the open fail when the last part of path is a symbolic link; an existing
    // regular file is emptied and overwritten.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return ERROR_FILE_OPEN;
    uint8_t buffer[64 * 1024];
    uint16_t crc = 0;
    size_t total = 0;
    int code = 0;
    for (size_t n; (n = lha_reader_read(reader, buffer, sizeof buffer)) > 0;) {
        total += n;
        // Tested before the block is written, as the header's length is only a claim and the data
        // may unpack to more.
        if (total > h->length || (cap && *written + total > cap)) {
            code = ERROR_DISK_SPACE;
            break;
        }
        crc = crc16(crc, buffer, n);
        if (write(fd, buffer, n) != ssize_t(n)) {
            code = ERROR_CANNOT_WRITE;
            break;
        }
    }
    // close can report a write error that came late. The first failure keeps its code, so a wrong
    // length is reported before a CRC mismatch.
    if (close(fd) != 0 && !code) code = ERROR_CANNOT_WRITE;
    if (!code && total != h->length) code = ERROR_CANNOT_READ;
    if (!code && crc != h->crc) code = ERROR_FILE_CRC;
    *written += total;
    return code;
}

// The folder has to exist and end in '/': it is not created here, and member names are appended to
// it directly.
int extract(const std::string &archive, const std::string &folder) {
    Reader r(archive.c_str());
    if (!r.reader) return ERROR_NOT_ARC_FILE;
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_MAKEDIRECTORY;
    // One count for all members, so the cap holds for the whole command.
    uint64_t written = 0;
    while (LHAFileHeader *h = lha_reader_next_file(r.reader)) {
        const std::string name = memberName(h);
        // Skipped without a code, so the command can return 0 with such members left out.
        if (name.empty() || !qeUnlhaSafeName(name.c_str())) continue;
        if (!makeFolders(folder, name)) return ERROR_MAKEDIRECTORY;
        const std::string path = folder + name;
        if (int code = writeMember(r.reader, h, path, &written); code != 0) {
            // Takes away the incomplete member; those finished before it stay.
            unlink(path.c_str());
            return code;
        }
    }
    return 0;
}

// *.* bypasses fnmatch, which would want a dot and miss a name like README. With flags 0 a * also
// spans '/', so *.gif finds tex/wood.gif.
bool matches(const std::string &pattern, const char *name) {
    return pattern == "*.*" || pattern == "*" || fnmatch(pattern.c_str(), name, 0) == 0;
}

int findFrom(HARC a, INDIVIDUALINFO *info) {
    while (a->next < a->members.size()) {
        // next moves on before the test, so the following call resumes after this member and a
        // finished search keeps giving QE_UNLHA_NO_MORE.
        const INDIVIDUALINFO &m = a->members[a->next++];
        if (!matches(a->pattern, m.szFileName)) continue;
        if (info) *info = m;
        return 0;
    }
    return QE_UNLHA_NO_MORE;
}

} // namespace

int qeUnlhaSafeName(const char *name) {
    if (!name || !*name || name[0] == '/' || name[0] == '\\') return 0;
    if (std::strlen(name) >= 2 && name[1] == ':') return 0; // a drive
    std::string part;
    // Runs through the closing null so that the last part is tested too. Only a whole part equal
    // to .. is refused: a..b/c passes, a/../../x does not.
    for (const char *p = name;; ++p) {
        if (!*p || *p == '/' || *p == '\\') {
            if (part == "..") return 0;
            part.clear();
            if (!*p) break;
        } else {
            part.push_back(*p);
        }
    }
    return 1;
}

uint64_t qeUnlhaSetLimit(uint64_t bytes) {
    return limit.exchange(bytes);
}

int Unlha(void *, const char *commandLine, char *output, unsigned size) {
    if (output && size) *output = '\0';
    const std::vector<std::string> w = wordsOf(commandLine ? commandLine : "");
    // A null or empty line has no words and ends here. The test of w[3] also keeps back() below
    // off an empty string.
    if (w.size() != 4 || w[0] != "x" || w[1] != "-cm" || w[3].empty()) return ERROR_COMMAND_NAME;
    std::string folder = w[3];
    if (folder.back() != '/') folder.push_back('/');
    return extract(w[2], folder);
}

int UnlhaCheckArchive(const char *archive, int) {
    std::vector<INDIVIDUALINFO> members;
    return readMembers(archive, &members) ? 1 : 0;
}

int UnlhaGetFileCount(const char *archive) {
    std::vector<INDIVIDUALINFO> members;
    return readMembers(archive, &members) ? int(members.size()) : -1;
}

HARC UnlhaOpenArchive(void *, const char *archive, unsigned) {
    auto a = std::make_unique<QeUnlhaArchive>();
    if (!readMembers(archive, &a->members)) return nullptr;
    // The caller owns the record from here and gives it back through UnlhaCloseArchive; on the
    // failure above, the unique_ptr frees it.
    return a.release();
}

int UnlhaCloseArchive(HARC archive) {
    if (!archive) return ERROR_HARC_ISNOT_OPENED;
    delete archive;
    return 0;
}

int UnlhaFindFirst(HARC archive, const char *pattern, INDIVIDUALINFO *info) {
    if (!archive) return ERROR_HARC_ISNOT_OPENED;
    archive->pattern = pattern && *pattern ? pattern : "*.*";
    archive->next = 0;
    // Set even when nothing matches, so a later UnlhaFindNext gives QE_UNLHA_NO_MORE and not
    // ERROR_NOT_SEARCH_MODE.
    archive->searching = true;
    return findFrom(archive, info);
}

int UnlhaFindNext(HARC archive, INDIVIDUALINFO *info) {
    if (!archive) return ERROR_HARC_ISNOT_OPENED;
    if (!archive->searching) return ERROR_NOT_SEARCH_MODE;
    return findFrom(archive, info);
}

void *qeUnlhaProc(int ordinal) {
    struct Entry {
        int ordinal; // as the importer names it
        void *proc;  // the function
    };
    // The void pointer drops the signature, so the caller has to cast back to the function type
    // that belongs to the ordinal.
    static const Entry entries[] = {
        {QE_UNLHA_COMMAND, reinterpret_cast<void *>(&Unlha)},
        {QE_UNLHA_CHECK_ARCHIVE, reinterpret_cast<void *>(&UnlhaCheckArchive)},
        {QE_UNLHA_GET_FILE_COUNT, reinterpret_cast<void *>(&UnlhaGetFileCount)},
        {QE_UNLHA_OPEN_ARCHIVE, reinterpret_cast<void *>(&UnlhaOpenArchive)},
        {QE_UNLHA_CLOSE_ARCHIVE, reinterpret_cast<void *>(&UnlhaCloseArchive)},
        {QE_UNLHA_FIND_FIRST, reinterpret_cast<void *>(&UnlhaFindFirst)},
        {QE_UNLHA_FIND_NEXT, reinterpret_cast<void *>(&UnlhaFindNext)},
    };
    for (const Entry &e : entries)
        if (e.ordinal == ordinal) return e.proc;
    return nullptr;
}
