// bookmark.cpp: the bookmark list and its file.
#include "bookmark.h"

#include "camera.h"
#include "coreseam.h"
#include "message.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qelocal.h"
#include "qepath.h"
#include "world.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// Keeps the user's remembered views in one linked list in memory and mirrors them to an HTML file
// in the snapshot folder. Adding and removing mark the list changed and save at once; saving turns
// the whole list into one text, writes it beside the old file and renames it over that file.
// Reading drops the list and rebuilds it line by line, with the same line pattern that writing
// uses. Going to an entry works through a host of function pointers, which has to be installed
// first. All of it shares one list object without locking.
constexpr int kSnapshotFolder = 8;
constexpr const char *kFileName = "landmark.htm";
constexpr const char *kHeader =
    "<TITLE>Personal 3D Bookmarks</TITLE>\n<H1>Personal 3D Bookmarks</H1>\n<DL><P>\n";
constexpr const char *kTrailer = "</DL><P>\n";
constexpr const char *kLine =
    "\t<DT><A HREF=\"%s\" LOC=\"%f %f %f %f %f %f %f %f %f %f %f %f\">%s\n";
// Has to equal the number of line feeds in kHeader: the reader skips this many lines without
// comparing their text.
constexpr int kHeaderLines = 3;
// Three translation values and nine rotation values; kLine has to hold exactly as many "%f",
// because the scanner fills an array of this size without a bound of its own.
constexpr int kViewWords = 12;

// The program-wide list.
struct List {
    // first and last are both null or both set, last->next is null, and lastIndex is -1 for the
    // empty list. Whoever links or unlinks an entry has to keep all of these in step.
    QeBookmark *first = nullptr;
    QeBookmark *last = nullptr;
    int lastIndex = -1;    // count - 1
    std::string path;      // the file, once known
    bool changed = false;  // changed since read or saved
} gList;

// Navigation and the front end. Apart from the list and constant-initialized:
// the plug-in registers it while the library loads, maybe before the list
// (which holds a string) is constructed, which would clear it again.
constinit QeBookmarkHost gHost{};

// Order of the twelve LOC values: the translation, then the rotation column by
// column (indices into QeMat3::m, row by row).
const int kRotationOrder[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};

// Word 4, for example, is i = 1 and so m[3], the first value of the second row.
void viewToWords(const QeRotateTrans &view, float *words) {
    words[0] = view.t.x;
    words[1] = view.t.y;
    words[2] = view.t.z;
    for (int i = 0; i < 9; ++i)
        words[3 + i] = view.r.m[kRotationOrder[i]];
}

// The inverse of viewToWords through the same index table, so the two cannot drift apart; changing
// the table, though, would misread files already written.
void wordsToView(const float *words, QeRotateTrans *view) {
    view->t = {words[0], words[1], words[2]};
    for (int i = 0; i < 9; ++i)
        view->r.m[kRotationOrder[i]] = words[3 + i];
}

// The characters a title's text cannot hold as they are in the file, and
// their HTML form; '&' first, so that reading undoes the others first.
const struct {
    char c;             // the character
    const char *entity; // how the file holds it
} kTitleEntities[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}};

// A title as the file holds it: on one line (line breaks become blanks), and
// HTML text that no title can close its link or open an element with.
std::string fileTitle(const char *title) {
    // A null title gives an empty text.
    std::string s;
    for (const char *p = title ? title : ""; *p; ++p) {
        const char c = *p == '\n' || *p == '\r' ? ' ' : *p;
        const char *entity = nullptr;
        // A character matches at most one entry, so going on after the match does no harm.
        for (const auto &e : kTitleEntities)
            if (e.c == c) entity = e.entity;
        if (entity)
            s += entity;
        else
            s += c;
    }
    return s;
}

// The title of the file's text: the entities above back to their characters.
std::string titleOfFile(const std::string &text) {
    std::string s;
    // One pass that does not look again at what it has put out. "&amp;lt;" gives '&' for its first
    // five characters and then copies "lt;", so a title that really contained "&lt;" comes back as
    // that and not as '<'.
    for (size_t i = 0; i < text.size();) {
        bool taken = false;
        for (const auto &e : kTitleEntities) {
            const size_t n = std::strlen(e.entity);
            if (text.compare(i, n, e.entity) != 0) continue;
            s += e.c;
            i += n;
            taken = true;
            break;
        }
        // An '&' that starts none of the known entities is copied as it stands, as is any other
        // character.
        if (!taken) s += text[i++];
    }
    return s;
}

// A URL that cannot end its attribute or its line early.
std::string attributeUrl(const char *url) {
    // Reading does not undo these escapes: a URL written with "%22" is held with "%22" in the list
    // after the next read.
    std::string s;
    for (const char *p = url ? url : ""; *p; ++p) {
        if (*p == '"')
            s += "%22";
        else if (*p == '\n')
            s += "%0A";
        else if (*p == '\r')
            s += "%0D";
        else
            s += *p;
    }
    return s;
}

void append(QeBookmark *bookmark) {
    // The entry becomes the tail, so any link it carried from elsewhere has to be cut here.
    bookmark->next = nullptr;
    (gList.last ? gList.last->next : gList.first) = bookmark;
    gList.last = bookmark;
    ++gList.lastIndex;
    // Callers that append what they read from the file have to reset this afterwards.
    gList.changed = true;
}

// Looks the folder up only while the path is empty, and does not ask for the folder to be made,
// unlike qeSaveBookmark. The file name is joined on directly, so the folder text has to end with
// its separator.
bool knowPath() {
    if (!gList.path.empty()) return true;
    char folder[QE_MAX_PATH];
    if (qeMFgetTzDirName(kSnapshotFolder, folder, sizeof folder) == 0) return false;
    gList.path = std::string(folder) + kFileName;
    return true;
}

struct FileCloser {
    // unique_ptr does not call its deleter for a null pointer, so a failed fopen can be put into a
    // File and tested afterwards.
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The next line with its line feed into *line; false at the end of the file
// (a last line without line feed is given with its text and no feed).
bool readLine(std::FILE *f, std::string *line) {
    line->clear();
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(f)) != EOF;) {
        *line += static_cast<char>(c);
        if (c == '\n') return true;
    }
    return !line->empty();
}

// The text of the whole list.
std::string listText() {
    // An empty list gives no header and no trailer either. qeReadBookmark recognizes this state by
    // the file size of 0.
    if (gList.lastIndex < 0 || !gList.first || !gList.last) return "";
    std::string text = kHeader;
    for (QeBookmark *b = gList.first; b; b = b->next) {
        float w[kViewWords];
        viewToWords(b->view, w);
        const std::string url = attributeUrl(b->url);
        const std::string title = fileTitle(b->title);
        // The first call has no buffer and only measures. A line of 150 characters gives 150, the
        // buffer gets 151 for the terminating zero that snprintf writes, and the resize takes that
        // zero off again.
        const int size = std::snprintf(nullptr, 0, kLine, url.c_str(), w[0], w[1], w[2], w[3],
                                       w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11],
                                       title.c_str());
        std::string line(size_t(size) + 1, '\0');
        std::snprintf(line.data(), line.size(), kLine, url.c_str(), w[0], w[1], w[2], w[3], w[4],
                      w[5], w[6], w[7], w[8], w[9], w[10], w[11], title.c_str());
        line.resize(size_t(size));
        text += line;
    }
    return text + kTrailer;
}

// Writes text beside path and renames it over path: true when all went.
bool replaceFile(const std::string &path, const std::string &text) {
    const std::string fresh = path + ".new";
    // Binary mode keeps the line feeds as they are, which reading in "rb" and comparing with
    // kTrailer rely on.
    std::FILE *f = std::fopen(fresh.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Each call stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, a short write would leave the file open. A full disk may show only at the flush or
    // the close, so both results count.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(fresh.c_str(), path.c_str()) == 0) return true;
    // Reached when writing or renaming failed; the unfinished copy goes and the file at path has
    // not been touched.
    std::remove(fresh.c_str());
    return false;
}

// A bookmark from one line of the file; null when the line cannot be read.
QeBookmark *bookmarkOfLine(const std::string &line) {
    float words[kViewWords] = {};
    // kLine has two "%s", so the scanner needs room for two texts. Only the first, the URL, is
    // used from here.
    std::string texts[2];
    if (qeScanBookmarkLine(line, kLine, words, texts) < 0) return nullptr;
    // The title is taken after the last '>' of the line. In lines written here that is the end of
    // the link's tag, since fileTitle turns a '>' of the title into "&gt;". A raw "T>wo" from
    // elsewhere is cut to "wo".
    const size_t gt = line.rfind('>');
    std::string title = gt == std::string::npos ? std::string() : line.substr(gt + 1);
    // Has to come before the entities are decoded, while the line's own ending is still at the
    // back; a carriage return before the line feed goes too.
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
        title.pop_back();
    title = titleOfFile(title);
    auto *b = qeNew<QeBookmark>();
    if (!b) {
        qeFatalError("qeAddBookmark: qeMalloc failed");
        return nullptr;
    }
    b->url = qeStrdup(texts[0].c_str());
    b->title = qeStrdup(title.c_str());
    // The two copies are tested together, so either may have succeeded; both go, and then the
    // bookmark, before the failure is reported.
    if (!b->url || !b->title) {
        qeFree(b->url);
        qeFree(b->title);
        qeFree(b);
        qeFatalError("qeAddBookmark: qeMalloc failed");
        return nullptr;
    }
    wordsToView(words, &b->view);
    return b;
}

// Forgets the entries without freeing them, and leaves path and changed alone.
void emptyList() {
    gList.first = gList.last = nullptr;
    gList.lastIndex = -1;
}

} // namespace

QeBookmarkHost qeBookmarkHostInForce() {
    return gHost;
}

void qeSetBookmarkHost(const QeBookmarkHost *host) {
    gHost = host ? *host : QeBookmarkHost{};
}

const char *qeAddBookmark(QeWorld *world) {
    if (!world) {
        qeLogWarning("qeAddBookmark: NULL world");
        return nullptr;
    }
    QeObj *camera = qeGetActiveCamera(world);
    if (!camera) {
        qeLogWarning("qeAddBookmark: NULL camera");
        return nullptr;
    }
    auto *b = qeNew<QeBookmark>();
    if (!b) {
        qeFatalError("qeAddBookmark: qeMalloc failed");
        return nullptr;
    }
    // A failing qeSetBookmark leaves no string behind, so only the struct itself has to be freed.
    if (qeSetBookmark(b, world, camera) != 0) {
        qeFree(b);
        return nullptr;
    }
    append(b);
    // The result is not passed on: if saving fails the bookmark still stands in the list, and
    // changed stays true so that qeSaveChangedBookmarks tries again.
    qeSaveBookmark();
    // The list owns this text; it is valid only until the bookmark is deleted.
    return b->title;
}

int qeSetBookmark(QeBookmark *bookmark, QeWorld *world, QeObj *camera) {
    if (!bookmark || !world || !camera) return -1;
    getQeObjWRT(&bookmark->view, camera);
    bookmark->next = nullptr;
    // Tested before anything is allocated. The view and next have been written by then, even
    // though the call fails.
    if (!world->url) {
        qeLogWarning("qeSetBookmark: url is NULL");
        return -1;
    }
    bookmark->title = qeStrdup(world->title ? world->title : "Unknown World");
    if (!bookmark->title) return -1;
    bookmark->url = qeStrdup(world->url);
    if (!bookmark->url) {
        qeFree(bookmark->title);
        // Nulled so that the caller does not find a pointer to freed memory.
        bookmark->title = nullptr;
        return -1;
    }
    return 0;
}

int qeRemoveBookmark(int index) {
    QeBookmark *previous = nullptr;
    QeBookmark *b = qeGetBookmarkEntry(index, &previous);
    if (!b) return -1;
    const bool wasFirst = b == gList.first;
    if (wasFirst)
        gList.first = b->next;
    else
        previous->next = b->next;
    // For the first entry previous is the entry itself, so it cannot serve as the new tail. An
    // entry that is both first and last was the only one, and the list becomes empty.
    if (b == gList.last) gList.last = wasFirst ? nullptr : previous;
    --gList.lastIndex;
    // Only after unlinking, because b->next is read above and the entry is freed here.
    qeDeleteBookmark(b);
    gList.changed = true;
    qeSaveBookmark();
    return 0;
}

int qeGoToBookmark(int index) {
    QeBookmark *b = qeGetBookmarkEntry(index, nullptr);
    if (!b) return -1;
    QeWorld *world = qeGetCurrentWorld();
    // The URLs have to match character by character for a glide; any other spelling counts as
    // another world.
    if (world && world->url && b->url && std::strcmp(world->url, b->url) == 0) {
        const QeSFVec3f position = b->view.t;
        // The third row of the rotation is the camera's z axis in the world, and the camera looks
        // along its negative. With no rotation the row is (0, 0, 1) and the direction (0, 0, -1).
        const QeSFVec3f direction = {-b->view.r.m[6], -b->view.r.m[7], -b->view.r.m[8]};
        if (gHost.setAutoMove && world->personRoot)
            gHost.setAutoMove(world->personRoot, &position, &direction);
        return 0;
    }
    // A current world that cannot be left, or a host without exitWorld, ends it here before any
    // load is requested. With no current world there is nothing to leave.
    if (world && (!gHost.exitWorld || gHost.exitWorld() != 0)) return -1;
    // The bookmark is read again after exitWorld returned, so the host must not drop the list
    // while it leaves the world.
    const QeRotateTrans view = b->view;
    return gHost.requestLoadURL ? gHost.requestLoadURL(b->url, &view) : -1;
}

QeBookmark *qeGetBookmarkEntry(int index, QeBookmark **previous) {
    if (index < 0 || index > gList.lastIndex) return nullptr;
    QeBookmark *before = gList.first;
    QeBookmark *b = gList.first;
    for (int i = 0; b && i < index; ++i) {
        // For index 2, before ends at entry 1 and b at entry 2; for index 0 the loop does not run
        // and both are the first entry.
        before = b;
        b = b->next;
    }
    // *previous is written only when an entry was found.
    if (b && previous) *previous = before;
    return b;
}

int qeGetBookmarkNum() {
    return gList.lastIndex + 1;
}

QeBookmark *qeReadBookmark() {
    qeDeleteAllBookmarks();
    // Cleared before the first early return, so that a read that fails does not lead to an empty
    // list being saved over the file at shutdown.
    gList.changed = false;
    // Makes knowPath ask for the folder again instead of using a path from an earlier read.
    gList.path.clear();
    if (!knowPath()) {
        qeLogWarning("qeReadBookmark: qeMFgetTzDirName failed");
        return nullptr;
    }
    const char *path = gList.path.c_str();
    struct stat st{};
    if (stat(path, &st) != 0) return nullptr; // no file yet: no bookmarks
    if (getFileSize(path) == 0) {
        qeLogWarning("qeReadBookmark: %s file is empty.", path);
        return nullptr;
    }
    File f(std::fopen(path, "rb"));
    if (!f) {
        qeLogWarning("qeReadBookmark: can not open bookmark file\n%s", path);
        return nullptr;
    }
    std::string line;
    for (int i = 0; i < kHeaderLines; ++i)
        if (!readLine(f.get(), &line)) return nullptr;
    while (readLine(f.get(), &line) && line != kTrailer) {
        QeBookmark *b = bookmarkOfLine(line);
        if (!b) break;
        append(b);
    }
    // append has set the flag for each entry read. Without this reset a file read only in part
    // would be written back short, and its unread lines would be lost.
    gList.changed = false;
    return gList.first;
}

int qeSaveBookmark() {
    // The folder is made when it is missing.
    std::string folder;
    // When the folder cannot be made, a path known from an earlier read or save is still tried.
    if (qeMFmakeTzDir(kSnapshotFolder, &folder) == 0) gList.path = folder + kFileName;
    if (gList.path.empty()) {
        qeLogWarning("qeSaveBookmark: maybe disk full, %s", kFileName);
        return -1;
    }
    if (!replaceFile(gList.path, listText())) {
        qeLogWarning("qeSaveBookmark: maybe disk full, %s", gList.path.c_str());
        return -1;
    }
    // Reached only after the rename, so a failed save stays pending.
    gList.changed = false;
    return 0;
}

int qeSaveChangedBookmarks() {
    return gList.changed ? qeSaveBookmark() : 0;
}

void qeDeleteAllBookmarks() {
    for (QeBookmark *b = gList.first; b;) {
        // Fetched first, because the entry is freed before the loop moves on.
        QeBookmark *next = b->next;
        qeDeleteBookmark(b);
        b = next;
    }
    // changed is not set, so dropping the list is not itself a reason to write an empty file.
    emptyList();
}

void qeDeleteBookmark(QeBookmark *bookmark) {
    if (!bookmark) return;
    // A missing string is only reported; the rest is freed all the same.
    if (!bookmark->url) qeLogWarning("qeDeleteBookmark: irregal bookmark. url is null");
    if (!bookmark->title) qeLogWarning("qeDeleteBookmark: irregal bookmark. title is null");
    qeFree(bookmark->url);
    qeFree(bookmark->title);
    qeFree(bookmark);
}

const std::string &qeGetBookmarkPath() {
    return gList.path;
}

long getFileSize(const char *path) {
    if (!path || !*path) {
        qeLogWarning("getFileSize: file name is null.");
        return 0;
    }
    struct stat st{};
    if (stat(path, &st) != 0) {
        qeLogWarning("getFileSize: fail to stat.");
        return 0;
    }
    return static_cast<long>(st.st_size);
}

int qeScanBookmarkLine(const std::string &line, const char *pattern, float *floats,
                       std::string *texts) {
    // The caller has to give as many floats and texts as the pattern has "%f" and "%s"; nothing
    // here checks the room.
    int values = 0, nf = 0, ns = 0;
    size_t at = 0;
    for (const char *p = pattern; *p && at < line.size();) {
        // Plain characters are skipped without comparing them. In kLine the 14 characters before
        // the URL are passed over this way, so the URL starts at index 14 of the line.
        if (p[0] != '%' || (p[1] != 'f' && p[1] != 's')) {
            ++p;
            ++at;
            continue;
        }
        const char kind = p[1];
        const char delimiter = p[2];
        if (!delimiter) return -1;
        const size_t end = line.find(delimiter, at);
        if (end == std::string::npos) return -1;
        const std::string run = line.substr(at, end - at);
        if (kind == 'f')
            floats[nf++] = static_cast<float>(std::atof(run.c_str()));
        else
            texts[ns++] = run;
        ++values;
        // Steps over the delimiter in the line as well, matching the three pattern characters '%',
        // kind and delimiter.
        at = end + 1;
        p += 3;
    }
    return values;
}

void qeRegisterBookmarks() {
    // Takes the seam in force, changes three members and installs it again, so hooks that others
    // registered survive.
    QeCoreSeam seam = qeCoreSeam();
    seam.readBookmark = [] { qeReadBookmark(); };
    // Saves only pending changes. This has to run before deleteAllBookmarks, which empties the
    // list that would be written.
    seam.saveBookmark = [] { qeSaveChangedBookmarks(); };
    seam.deleteAllBookmarks = qeDeleteAllBookmarks;
    qeSetCoreSeam(&seam);
}
