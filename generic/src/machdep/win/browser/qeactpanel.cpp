// qeactpanel.cpp: reading a world's action-panel definitions.
#include "qeactpanel.h"

#include "funmf.h"
#include "message.h"
#include "msgtable.h"
#include "objext.h"
#include "objseam.h"
#include "qealloc.h"
#include "sjis.h"
#include "urlhash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Turns the strings of a world's action field into a list of panels that can be hung on an object.
// A string is either an inline definition or the name of a file holding one; both are converted to
// Shift-JIS and end in the same parser, which cuts the text into items of five fields. One counter
// passes through all these steps to number unnamed items. Bad items and unreadable files are
// logged and skipped, so the rest of the list still appears. The last function puts creation and
// deletion into the object seam, through which they are reached.
constexpr const char kPrefix[] = "DazuActionPanel:"; // an inline definition
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr const char kGesture[] = "zezezaroruv:"; // the built-in gestures' scheme
constexpr size_t kGestureLength = sizeof kGesture - 1;

// The gestures a definition may name.
const char *const gestures[] = {"zezezaroruv:Hello", "zezezaroruv:Smile", "zezezaroruv:Wao",
                                "zezezaroruv:Umm",   "zezezaroruv:Wooo",  "zezezaroruv:Bye"};
// The extensions of action images.
const char *const imageExtensions[] = {"bmp", "gif", "jpg"};

// A numbered message in the verbose log: the label, the message's text
// (filled with arg) and, when given, the text refused.
void verbose(int number, const char *label, const char *arg, const char *refused = nullptr) {
    char format[512] = "";
    qeGFgetMessage(number, format, sizeof format);
    const std::string text = qeFormatMessage(format, arg ? arg : "");
    if (refused)
        qeLogVerbose("%s: %s (%s)", label, text.c_str(), refused);
    else
        qeLogVerbose("%s: %s", label, text.c_str());
}

char *copyOf(const char *s, const char *who) {
    char *c = qeStrdup(s);
    if (!c) qeLogWarning("%s: %s", who, "Cannot allocate memory.");
    return c;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// How reading a field ended.
enum FieldEnd { FIELD_OK, FIELD_MISSING, FIELD_OPEN_QUOTE };

// Reads one field ending in sep from *p: its text into out, *p past the
// separator. A quoted field (\"...\") is taken unchanged.
FieldEnd readField(const char **p, char sep, std::string *out) {
    // On failure *p also moves: past an opening quote that is never closed, onto the character
    // found instead of the separator, or to the end of the text. The parser looks for the next
    // item from there.
    const char *s = *p;
    while (isBlank(*s))
        ++s;
    out->clear();
    // The quote mark is two characters, a backslash and a double quote. Separators between two
    // such marks are plain text, so \"a,b;c\" is the single field a,b;c with its blanks kept.
    if (s[0] == '\\' && s[1] == '"') {
        const char *end = std::strstr(s + 2, "\\\"");
        if (!end) {
            *p = s + 2;
            return FIELD_OPEN_QUOTE;
        }
        out->assign(s + 2, end);
        s = end + 2;
        while (isBlank(*s))
            ++s;
        // Only blanks may stand between the closing quote and the separator; \"a\"x, counts as a
        // missing separator.
        if (*s != sep) {
            *p = s;
            return FIELD_MISSING;
        }
        *p = s + 1;
        return FIELD_OK;
    }
    // Searching byte by byte is enough for ',' and ';': the second byte of a Shift-JIS character
    // is 0x40 or higher, and these two are 0x2C and 0x3B.
    const char *end = std::strchr(s, sep);
    if (!end) {
        *p = s + std::strlen(s);
        return FIELD_MISSING;
    }
    const char *last = end;
    while (last > s && isBlank(last[-1]))
        --last;
    out->assign(s, last);
    *p = end + 1;
    return FIELD_OK;
}

bool isGesture(const std::string &action) {
    for (const char *g : gestures)
        if (action == g) return true;
    return false;
}

bool isImage(const std::string &action) {
    // Only the text after the last dot counts, and case matters: a.b.gif passes, while a.GIF and
    // a.gif?1 don't.
    const size_t dot = action.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = action.substr(dot + 1);
    for (const char *e : imageExtensions)
        if (ext == e) return true;
    return false;
}

// The action's cache entry, or null (said why when it is refused).
QeUrlHash *actionOf(const std::string &action, QeUrlHash *parent, const char *label) {
    // An empty action is allowed and not logged; the item is then made without one.
    if (action.empty()) return nullptr;
    // This test comes before the image test, so a name with the gesture scheme is refused even if
    // it ends in .gif. The bare scheme, exactly 12 characters, isn't longer than kGestureLength
    // and falls through to the general refusal below.
    if (!isGesture(action) && action.size() > kGestureLength &&
        action.compare(0, kGestureLength, kGesture) == 0) {
        verbose(234, label, nullptr, action.c_str());
        return nullptr;
    }
    if (!isGesture(action) && !isImage(action)) {
        verbose(235, label, nullptr, action.c_str());
        return nullptr;
    }
    return qeWwwLoadFile(action.c_str(), parent);
}

int scopeOf(const std::string &scope, const char *label) {
    if (scope == "Local") return QE_ACTION_LOCAL;
    // A missing scope silently means Remote; an unknown word means Remote too, but is logged.
    if (scope.empty() || scope == "Remote") return QE_ACTION_REMOTE;
    verbose(236, label, nullptr, scope.c_str());
    return QE_ACTION_REMOTE;
}

// The item of the five fields, defaults filled in; null without memory.
QeCustomActionPanelItem *makeItem(std::string fields[5], QeUrlHash *parent, const char *label,
                                  int *counter) {
    // The name must be settled before the event value, which falls back to it. With the counter at
    // 1, the item ,zezezaroruv:Hello,,,; gets the name Act1, the event dazuAvatarPosture, the
    // value Act1 and the scope Remote. Named items don't advance the counter.
    if (fields[0].empty()) fields[0] = "Act" + std::to_string((*counter)++);
    if (fields[2].empty()) fields[2] = "dazuAvatarPosture";
    if (fields[3].empty()) fields[3] = fields[0];
    QeCustomActionPanelItem *item = qeGFnewQeCustomActionPanelItem();
    if (!item) return nullptr;
    // A refused action leaves null here, but the item is still kept.
    item->action = actionOf(fields[1], parent, label);
    item->scope = scopeOf(fields[4], label);
    const char *who = "qeGFparseQeCustomActionPanel";
    item->name = copyOf(fields[0].c_str(), who);
    item->eventName = copyOf(fields[2].c_str(), who);
    item->eventValue = copyOf(fields[3].c_str(), who);
    if (!item->name || !item->eventName || !item->eventValue) {
        qeGFdeleteQeCustomActionPanelItem(item);
        return nullptr;
    }
    return item;
}

// Reads the file whole after one leading blank; false on failure (logged).
bool readWhole(const char *path, const char *label, std::string *text) {
    const char *who = "parseQeCustomActionPanelList";
    struct stat st {};
    if (stat(path, &st) != 0) {
        qeLogWarning("%s: stat: %s", who, std::strerror(errno));
        return false;
    }
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        verbose(62, label, path);
        return false;
    }
    text->assign(1, ' ');
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text->append(buffer, n);
    // fread returns 0 both at the end of the file and on an error, so the stream has to be asked,
    // and before it is closed. After an error the part already read is not parsed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) qeLogWarning("%s: %s", who, "freadAction: Fail to read.");
    return !failed;
}

// The text in Shift-JIS, or as it is when it does not convert (logged).
std::string toSjis(const char *utf8, const char *who) {
    char *sjis = qeUtf8ToSjis(utf8);
    if (!sjis) {
        // An empty text that yields no conversion is no failure and isn't logged.
        if (*utf8) qeLogWarning("%s: %s", who, "Cannot convert utf8 to sjis.");
        return utf8;
    }
    std::string out = sjis;
    qeFree(sjis);
    return out;
}

// One action text's panel into *panel (null: nothing to show).
void panelOfText(const char *text, QeCustomActionPanelList *list, QeUrlHash *parent,
                 const char *label, int *counter, QeCustomActionPanel **panel) {
    const char *who = "qeGFcreateQeCustomActionPanelList";
    *panel = nullptr;
    if (std::strlen(text) >= kPrefixLength && std::strncmp(text, kPrefix, kPrefixLength) == 0) {
        // The prefix is ASCII and takes 16 bytes in either encoding, so it can be skipped after
        // the conversion.
        const std::string sjis = toSjis(text, who);
        *panel = qeGFparseQeCustomActionPanel(sjis.c_str() + kPrefixLength, parent, label, counter);
        return;
    }
    QeUrlHash *entry = qeWwwLoadFile(text, parent);
    // A string that can't be loaded only leaves *panel null; the caller goes on with the next one.
    if (!entry) {
        qeLogWarning("%s: %s: %s", who, text, "qeWwwLoadFile( ) failed.");
        return;
    }
    // When several strings name files, the list keeps the entry of the last one loaded.
    list->entry = entry;
    const char *file = qeGetLocalFile(entry);
    if (!file || !*file) {
        verbose(10, label, text);
        return;
    }
    // The status isn't needed: an unreadable file leaves *panel null, which the caller takes as
    // nothing to show.
    parseQeCustomActionPanelList(file, parent, label, counter, panel);
}

} // namespace

QeCustomActionPanelList *qeGFnewQeCustomActionPanelList() {
    auto *list = qeNew<QeCustomActionPanelList>();
    if (!list) qeLogWarning("qeGFnewQeCustomActionPanelList: Cannot allocate memory.");
    return list;
}

QeCustomActionPanel *qeGFnewQeCustomActionPanel() {
    auto *panel = qeNew<QeCustomActionPanel>();
    if (!panel) qeLogWarning("qeGFnewQeCustomActionPanel: Cannot allocate memory.");
    return panel;
}

QeCustomActionPanelItem *qeGFnewQeCustomActionPanelItem() {
    auto *item = qeNew<QeCustomActionPanelItem>();
    if (!item) {
        qeLogWarning("qeGFnewQeCustomActionPanelItem: Cannot allocate memory.");
        return nullptr;
    }
    item->scope = QE_ACTION_REMOTE;
    return item;
}

void qeGFdeleteQeCustomActionPanelItem(QeCustomActionPanelItem *item) {
    if (!item) return;
    // Only the three copied strings belong to the item. Its action is an entry of the URL cache
    // and is left alone.
    qeFree(item->name);
    qeFree(item->eventName);
    qeFree(item->eventValue);
    qeFree(item);
}

void qeGFdeleteQeCustomActionPanel(QeCustomActionPanel *panel) {
    if (!panel) return;
    qeFreeSlist(&panel->items, [](void *item) {
        qeGFdeleteQeCustomActionPanelItem(static_cast<QeCustomActionPanelItem *>(item));
    });
    qeFree(panel);
}

void qeGFdeleteQeCustomActionPanelList(QeCustomActionPanelList *list) {
    if (!list) return;
    qeFreeSlist(&list->panels, [](void *panel) {
        qeGFdeleteQeCustomActionPanel(static_cast<QeCustomActionPanel *>(panel));
    });
    qeFree(list);
}

int qeGFaddQeCustomActionPanelList(QeCustomActionPanelList *list, QeCustomActionPanel *panel) {
    // On failure the panel still belongs to the caller, who must delete it; the same holds for an
    // item that can't be added to a panel.
    if (!list || !panel || !qeAppendSlist(&list->panels, panel)) {
        qeLogWarning("%s: %s", "qeGFaddQeCustomActionPanelList", "Fail to add QeCustomActionPanel.");
        return -1;
    }
    return 0;
}

int qeGFaddQeCustomActionPanel(QeCustomActionPanel *panel, QeCustomActionPanelItem *item) {
    if (!panel || !item || !qeAppendSlist(&panel->items, item)) {
        qeLogWarning("%s: %s", "qeGFaddQeCustomActionPanel", "Fail to add QeCustomActionPanelItem.");
        return -1;
    }
    return 0;
}

QeCustomActionPanel *qeGFparseQeCustomActionPanel(const char *text, QeUrlHash *parent,
                                                  const char *label, int *counter) {
    // The fifth field ends in a semicolon, so the last item of a text needs one as well.
    // Hi,zezezaroruv:Hello,,,Local; is one complete item.
    static const char seps[5] = {',', ',', ',', ',', ';'};
    QeCustomActionPanel *panel = qeGFnewQeCustomActionPanel();
    if (!panel || !text) return qeGFdeleteQeCustomActionPanel(panel), nullptr;
    const char *p = text;
    for (;;) {
        // Blanks are skipped before the end test; otherwise a newline after the last semicolon
        // would be read as another, broken item.
        while (isBlank(*p))
            ++p;
        if (!*p) break;
        std::string fields[5];
        FieldEnd end = FIELD_OK;
        for (int i = 0; i < 5 && end == FIELD_OK; ++i)
            end = readField(&p, seps[i], &fields[i]);
        if (end != FIELD_OK) {
            verbose(end == FIELD_MISSING ? 232 : 233, label, nullptr);
            // Reading resumes after the next semicolon and the items made so far stay. An unquoted
            // field without its separator has already moved p to the end of the text, so it finds
            // none and ends the loop.
            const char *next = std::strchr(p, ';');
            if (!next) break;
            p = next + 1;
            continue;
        }
        QeCustomActionPanelItem *item = makeItem(fields, parent, label, counter);
        if (item && qeGFaddQeCustomActionPanel(panel, item) != 0)
            qeGFdeleteQeCustomActionPanelItem(item);
    }
    // A panel without items is never returned; null tells the callers there is nothing to show.
    if (!panel->items) {
        qeGFdeleteQeCustomActionPanel(panel);
        return nullptr;
    }
    return panel;
}

int parseQeCustomActionPanelList(const char *path, QeUrlHash *parent, const char *label,
                                 int *counter, QeCustomActionPanel **out) {
    *out = nullptr;
    std::string text;
    if (!readWhole(path, label, &text)) return -1;
    // The text is handed on as a C string, so a zero byte in the file ends the definition there.
    const std::string sjis = toSjis(text.c_str(), "parseQeCustomActionPanelList");
    *out = qeGFparseQeCustomActionPanel(sjis.c_str(), parent, label, counter);
    // The status only says that the file was read; *out may still be null when it held no usable
    // item.
    return 0;
}

int qeGFcreateQeCustomActionPanelList(QeCustomActionPanelList **out, const QeMFString *action,
                                      QeUrlHash *parent, const char *label) {
    *out = nullptr;
    if (!action || action->count <= 0) {
        verbose(237, label, label);
        return 0;
    }
    QeCustomActionPanelList *list = qeGFnewQeCustomActionPanelList();
    if (!list) return -5;
    // Shared by every string of the action field, so generated names don't repeat within a list:
    // if the first panel used Act1 and Act2, the next one starts at Act3.
    int counter = 1;
    for (int i = 0; i < action->count; ++i) {
        const char *text = action->values[i];
        if (!text || !*text) continue;
        QeCustomActionPanel *panel = nullptr;
        panelOfText(text, list, parent, label, &counter, &panel);
        if (panel && qeGFaddQeCustomActionPanelList(list, panel) != 0) {
            // The panel never got into the list, so deleting the list wouldn't free it.
            qeGFdeleteQeCustomActionPanel(panel);
            qeGFdeleteQeCustomActionPanelList(list);
            return -1;
        }
    }
    // An empty list is dropped, and the caller gets null with status 0, as for a missing action
    // field.
    if (!list->panels) {
        verbose(237, label, label);
        qeGFdeleteQeCustomActionPanelList(list);
        return 0;
    }
    *out = list;
    return 0;
}

int qeGFsetQeCustomActionPanelListInQeObjExtension(QeObj *obj, QeCustomActionPanelList *list) {
    // A null list is the normal result for an object without panels, so having nothing to attach
    // counts as success.
    if (!obj || !list) return 0;
    if (qeRegisterObjExtension(obj, QE_EXT_ACTION_PANEL, list) != 0) {
        qeLogWarning("%s: %s", "qeGFsetQeCustomActionPanelListInQeObjExtension",
                     "Fail to register QeCustomActionPanelList.");
        return -1;
    }
    return 0;
}

QeCustomActionPanelList *qeGFgetQeCustomActionPanelListInQeObjExtension(const QeObj *obj) {
    return obj ? static_cast<QeCustomActionPanelList *>(qeGetObjExtension(obj, QE_EXT_ACTION_PANEL))
               : nullptr;
}

void qeGFregisterActionPanels() {
    QeObjSeam seam = qeObjSeam(); // the other parts' functions stay
    seam.createCustomActionPanelList = [](void **list, const QeMFString *action, QeUrlHash *entry,
                                          uint32_t line) {
        const std::string label = "Dazu_BindSharedNode (line " + std::to_string(line) + ")";
        // A typed local takes the result because the seam's parameter is a void pointer. It is
        // copied out on failure too, so *list is then null.
        QeCustomActionPanelList *made = nullptr;
        const int status = qeGFcreateQeCustomActionPanelList(&made, action, entry, label.c_str());
        *list = made;
        return status;
    };
    seam.deleteCustomActionPanelList = [](void *list) {
        qeGFdeleteQeCustomActionPanelList(static_cast<QeCustomActionPanelList *>(list));
    };
    qeSetObjSeam(&seam);
}
