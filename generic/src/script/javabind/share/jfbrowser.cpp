// jfbrowser.cpp: the browser and script natives over the Script model, the
// reader, the URL cache and the route lists.
#include "jfbrowser.h"

#include "frametime.h"

#include "funmf.h"
#include "jfguard.h"
#include "jfhandle.h"
#include "jfscript.h"
#include "message.h"
#include "msgtable.h"
#include "mwscript.h"
#include "node.h"
#include "pfparse.h"
#include "pfroute.h"
#include "qealloc.h"
#include "qejf.h"
#include "qeobj.h"
#include "qewwwurl.h"
#include "route.h"
#include "tempfile.h"
#include "urlhash.h"
#include "wwwanchor.h"
#include "vrml.h"
#include "world.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Slash-form class names for qeJFthrowNew. Natives below that answer with a handle return 0 beside
// the exception.
const char *kSyntax = "vrml/InvalidVRMLSyntaxException";
const char *kRoute = "vrml/InvalidRouteException";
const char *kIo = "java/io/IOException";

// These defaults let the natives call through the table without testing for null. Each reports
// failure in its own result: -1 for a load, null for a file or nodes.
int noLoad(const char *, const char *) {
    return -1;
}
void noCommand(int) {}
char *noFile(const char *, QeUrlHash *, QeWorld *) {
    return nullptr;
}
QeMFNode *noNodes(const char *, QeUrlHash *, QeWorld *) {
    return nullptr;
}

QeJFBrowserServices browser = {noLoad, noCommand, noFile, noNodes};

// A Java string's copy, freed with the holder.
struct Text {
    char *text; // qeMalloc copy; null for a null string
    // A null reference never reaches qeJFgetStringCopy, so text stays null. Callers test text
    // itself before use.
    explicit Text(jref s) : text(s ? qeJFgetStringCopy(qeJFgetEnv(), s) : nullptr) {}
    ~Text() { qeFree(text); }
    // Two holders of one pointer would free it twice, so copying is ruled out.
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;
};

// Only marks the exception as pending. Control comes back here, so a native must still return a
// value itself after calling this.
void raise(const char *className, const char *message = nullptr) {
    qeJFthrowNew(qeJFgetEnv(), className, message);
}

// Null text becomes a null Java reference, not an empty string.
jref javaString(const char *text) {
    return text ? qeJFnewString(qeJFgetEnv(), text, static_cast<int>(std::strlen(text))) : nullptr;
}

QeNode *nodeOf(int32_t handle) {
    return static_cast<QeNode *>(qeJFrecordOf(handle, QE_JF_HANDLE_NODE, nullptr));
}

// The cast is valid only after the vrmlType test, and relies on the Script record beginning with
// its QeNode. A handle to another kind of node gives null, which the natives treat as having no
// script.
QeMwScript *scriptOf(int32_t handle) {
    QeNode *node = nodeOf(handle);
    return node && node->vrmlType == qeGEvrmlScript ? reinterpret_cast<QeMwScript *>(node)
                                                    : nullptr;
}

// The entry of the VRML file holding the Script node: the base of relative
// URLs met while building nodes for it.
QeUrlHash *contextOf(const QeMwScript *script) {
    // urlEntry is the Script's own entry; its parent is the file the node was written in.
    // qeWwwGetFile uses urlEntry itself as the base instead.
    return script && script->urlEntry ? qeGetParentOfUrlHash(script->urlEntry) : nullptr;
}

// The local file of url against base for the Script's world, a qeMalloc copy.
// The wait for the network is the browser's: it counts against no script's
// time bound.
char *localFileOf(const char *url, QeUrlHash *base, QeWorld *world) {
    if (!world) return nullptr;
    // Lives until the function returns, so it covers both the request to the other thread and the
    // direct load below.
    QeJFScriptPause waiting;
    if (!qeJFisWorldThread(world)) return browser.requestLocalFile(url, base, world);
    // Reached only on one of the world's own threads, where the load can be made directly rather
    // than handed to the task thread.
    QeUrlHash *entry = qeWwwLoadFileWithWorld(url, base, world);
    const char *local = entry ? qeGetLocalFile(entry) : nullptr;
    // The name belongs to the cache entry, so it is copied. Both branches then give the caller a
    // string to release with qeFree.
    return local ? qeStrdup(local) : nullptr;
}

// The handle Java gets for an MFNode value made for script: the value is
// kept by the Script node, and its objects by the world until addChildren
// takes them into the scene.
int32_t handOut(QeMwScript *script, QeMFNode *nodes) {
    // 0 stands for no value, so callers can pass the reader's result straight in and test only the
    // handle.
    if (!nodes) return 0;
    QeWorld *world = script->node.world;
    // Held across the membership test and the add, so that the two act on the same state of the
    // detached list.
    QeJFObjectsHeld held(world);
    for (int32_t i = 0; world && i < nodes->count; ++i) {
        auto *obj = static_cast<QeObj *>(nodes->values[i]);
        // An object with a parent is already held by it, and one already in the list must not be
        // entered twice.
        if (obj && !obj->parent && !qeIsQeObjInQeMFObj(&world->detachedObjs, obj))
            qeAddQeObjToQeMFObj(&world->detachedObjs, obj);
    }
    // The handle is made only once the Script node keeps the value. If the append fails the value
    // is freed here, and no handle to it ever exists.
    if (!qeAppendSlist(&script->madeNodes, nodes)) {
        qeGFfreeScriptValue(qeGEmfNode, nodes);
        return 0;
    }
    return qeJFrecordHandle(nodes, QE_JF_HANDLE_VALUE, &script->node, qeGEmfNode);
}

// Removes path on every way out.
struct TempFile {
    char path[2048] = {}; // the file's path; empty when none was made
    ~TempFile() {
        if (path[0]) unlink(path);
    }
};

int writeVrml(const char *path, const char *text) {
    // The reader needs the header line, which is put in front of the script's text below.
    std::FILE *f = std::fopen(path, "wb");
    if (!f) return -1;
    bool ok = std::fputs("#VRML V2.0 utf8\n", f) >= 0 && std::fputs(text, f) >= 0;
    // The flush stands left of && so that it runs even after a failed write. The close below is
    // placed first for the same reason: the file is closed on each path.
    ok = std::fflush(f) == 0 && ok;
    return std::fclose(f) == 0 && ok ? 0 : -1;
}

// The URL strings of a Java array, each copied (a null element as null).
int arrayLength(jref array) {
    return array ? qeJFgetArrayLength(qeJFgetEnv(), array, QE_JF_OBJECT_REF) : 0;
}
char *elementCopy(jref array, int index) {
    jref element = nullptr;
    // element starts as null, so a null array slot yields a null copy.
    qeJFgetObjectArrayElement(qeJFgetEnv(), array, index, &element);
    return element ? qeJFgetStringCopy(qeJFgetEnv(), element) : nullptr;
}

} // namespace

void qeJFsetBrowserServices(const QeJFBrowserServices *s) {
    if (!s) {
        browser = QeJFBrowserServices{noLoad, noCommand, noFile, noNodes};
        return;
    }
    // Members are taken one by one, so separate callers can each install their part. No member
    // ever becomes null, which the natives count on.
    if (s->loadURL) browser.loadURL = s->loadURL;
    if (s->menuCommand) browser.menuCommand = s->menuCommand;
    if (s->requestLocalFile) browser.requestLocalFile = s->requestLocalFile;
    if (s->requestNodes) browser.requestNodes = s->requestNodes;
}

const QeJFBrowserServices &qeJFbrowserServices() {
    return browser;
}

QeMFNode *qeJFcreateVrmlFromFile(const char *file, QeMwScript *script) {
    QeWorld *world = script ? script->node.world : nullptr;
    if (!world || !file) return nullptr;
    QeUrlHash *context = contextOf(script);
    return qeJFisWorldThread(world) ? qePFcreateVrmlFromUrl(world, file, context)
                                    : browser.requestNodes(file, context, world);
}

int qeJFfindRoute(QeNode *source, const char *eventOut, QeNode *destination, const char *eventIn) {
    QeNode *from = nullptr, *to = nullptr;
    int fromId = 0, toId = 0, fromType = 0, toType = 0;
    const QeDictionaryEntry *fromName = nullptr, *toName = nullptr;
    // Resolves each event name to the node that really owns it, with its id, name entry and type.
    // The owner can differ from the node passed in, so the index returned counts in from->routes,
    // not in source->routes.
    if (qePFsrhEventForRoute(source, eventOut, &from, &fromId, &fromName, &fromType) != 0 ||
        qePFsrhEventForRoute(destination, eventIn, &to, &toId, &toName, &toType) != 0 || !from)
        return -1;
    for (int i = 0; i < from->routes.count; ++i) {
        // Names are compared as dictionary entry pointers, not as text. Both ends and the data
        // type must agree; if the two events differ in type nothing matches and the result is -1.
        // With matches at 2 and 5, the answer is 2.
        const QeRoute &r = from->routes.routes[i];
        if (r.srcFieldId == fromId && r.srcName == fromName && r.pRefDstObj == to &&
            r.dstFieldId == toId && r.dstName == toName && r.dataType == fromType &&
            fromType == toType)
            return i;
    }
    return -1;
}

// ---- the natives ----

int32_t native_dazu_diri_QeApi_qeGetField(QeJNIEnv, jref, jref name, int32_t purpose,
                                          int32_t node) {
    Text text(name);
    QeMwScript *script = scriptOf(node);
    QeMwScriptField *field = nullptr;
    if (script && text.text) {
        // The purpose selects which of the Script's lists is searched. Any other value leaves
        // field null and ends in the exception below.
        if (purpose == QE_JF_EVENT_OUT) field = qeGFlookupScriptEventOut(script, text.text);
        if (purpose == QE_JF_EVENT_IN) field = qeGFlookupScriptEventIn(script, text.text);
        if (purpose == QE_JF_FIELD) field = qeGFlookupScriptField(script, text.text);
    }
    if (field) return qeJFfieldHandle(field, script);
    qeLogWarning("vrml_Script_qeGetField: can't get reference to %s",
                 text.text ? text.text : "(null)");
    // The exception class follows the purpose; a value that is neither eventOut nor field is
    // reported as an invalid eventIn.
    raise(purpose == QE_JF_EVENT_OUT ? "vrml/InvalidEventOutException"
          : purpose == QE_JF_FIELD   ? "vrml/InvalidFieldException"
                                     : "vrml/InvalidEventInException",
          text.text);
    return 0;
}

int32_t native_dazu_diri_QeApi_qeGetFieldType(QeJNIEnv, jref, int32_t field) {
    int type = 0;
    // The record serves only as proof that the handle is a field's; the type comes through the
    // last argument. Otherwise the answer is 0.
    return qeJFrecordOf(field, QE_JF_HANDLE_FIELD, nullptr, &type) ? type : 0;
}

jref native_dazu_diri_QeApi_getBaseNodeInstFromQeNode(QeJNIEnv, jref, int32_t node) {
    return node ? qeJFgetScriptObject(scriptOf(node)) : nullptr;
}

jref native_dazu_diri_QeApi_browserGetName(QeJNIEnv, jref) {
    return javaString("Vereze Rerudez");
}

// The product's version, as the About box shows it.
jref native_dazu_diri_QeApi_getVersion(QeJNIEnv, jref) {
    return javaString(QE_PRODUCT_VERSION);
}

float native_dazu_diri_QeApi_getCurrentSpeed(QeJNIEnv, jref) {
    // No node handle is passed, so this reads the current world, which need not be the one holding
    // the calling script.
    QeWorld *world = qeGetCurrentWorld();
    return world ? world->navigationSpeed : 0.0f;
}

// The rate the 3-D view counted last; 0 before it counted one.
float native_dazu_diri_QeApi_getCurrentFrameRate(QeJNIEnv, jref) {
    return qeGetFrameRate();
}

jref native_dazu_diri_QeApi_getWorldURL(QeJNIEnv, jref) {
    QeWorld *world = qeGetCurrentWorld();
    return world ? javaString(world->url) : nullptr;
}

void native_dazu_diri_QeApi_replaceWorld(QeJNIEnv, jref, jref) {}

int32_t native_dazu_diri_QeApi_createVrmlFromString(QeJNIEnv, jref, jref text, int32_t node) {
    Text vrml(text);
    if (!vrml.text) {
        raise(kSyntax, "no VRML text");
        return 0;
    }
    // Declared before the reading starts, so the file outlives the reader and is removed on every
    // return below.
    TempFile tmp;
    if (!qeMFmakeTempFileName(tmp.path, sizeof tmp.path) || writeVrml(tmp.path, vrml.text) != 0) {
        qeLogVerbose("vrml.Browser.createVrmlFromString: Internal error. Can't open tmp file:%s",
                     tmp.path);
        return 0;
    }
    QeMwScript *script = scriptOf(node);
    // What the reader says of the text names the world whose script gave it,
    // not a temporary file.
    const char *world = script && script->node.world ? script->node.world->url : nullptr;
    const std::string shown = std::string("the text of a script of ") + (world ? world : "the world");
    // The replacement name must be set before reading and withdrawn right after, or later messages
    // about a file with the same temporary path would carry this label.
    qePFnameFileInMessages(tmp.path, shown.c_str());
    QeMFNode *nodes = script ? qeJFcreateVrmlFromFile(tmp.path, script) : nullptr;
    qePFnameFileInMessages(tmp.path, nullptr);
    // No script, no nodes and a failed handOut all come out as 0 and fall through to the syntax
    // exception.
    if (int32_t handle = nodes ? handOut(script, nodes) : 0) return handle;
    raise(kSyntax, "the text gave no nodes");
    return 0;
}

int32_t native_dazu_diri_QeApi_createVrmlFromURL(QeJNIEnv, jref, jref urls, int32_t, jref,
                                                 int32_t node) {
    QeMwScript *script = scriptOf(node);
    // Without a script the count is 0, so the loop is skipped and the exception is raised.
    const int n = script ? arrayLength(urls) : 0;
    for (int i = 0; i < n; ++i) {
        // The string copies come from qeMalloc, hence qeFree as the deleter.
        std::unique_ptr<char, void (*)(void *)> url(elementCopy(urls, i), qeFree);
        if (!url) continue;
        // Releases the path string only; the local file itself is left in place.
        std::unique_ptr<char, void (*)(void *)> file(
            localFileOf(url.get(), contextOf(script), script->node.world), qeFree);
        if (!file) { // the next URL may still give the nodes
            qeLogWarning("createVrmlFromURL:getLocalFile: %s failed", url.get());
            continue;
        }
        // The first URL that gives a handle wins. With a null element, a failed fetch and a
        // readable file, the third supplies the nodes and no exception is raised.
        if (int32_t handle = handOut(script, qeJFcreateVrmlFromFile(file.get(), script)))
            return handle;
    }
    raise(kSyntax, "no URL gave nodes");
    return 0;
}

void native_dazu_diri_QeApi_addRoute(QeJNIEnv, jref, int32_t from, jref eventOut, int32_t to,
                                     jref eventIn) {
    Text out(eventOut), in(eventIn);
    QeNode *source = nodeOf(from), *destination = nodeOf(to);
    // A route that already exists is accepted silently, so adding it twice leaves one entry.
    if (source && destination && out.text && in.text &&
        qeJFfindRoute(source, out.text, destination, in.text) >= 0)
        return;
    // The null tests come first, so qeGFaddRoute gets only complete arguments. Missing input and a
    // refused route raise the same exception.
    if (!source || !destination || !out.text || !in.text ||
        qeGFaddRoute(source, out.text, destination, in.text) != 0)
        raise(kRoute, out.text);
}

void native_dazu_diri_QeApi_deleteRoute(QeJNIEnv, jref, int32_t from, jref eventOut, int32_t to,
                                        jref eventIn) {
    Text out(eventOut), in(eventIn);
    QeNode *source = nodeOf(from), *destination = nodeOf(to);
    // Incomplete arguments are ignored here, whereas addRoute raises an exception for them.
    if (!source || !destination || !out.text || !in.text) return;
    const int index = qeJFfindRoute(source, out.text, destination, in.text);
    QeNode *owner = nullptr;
    int id = 0, type = 0;
    const QeDictionaryEntry *word = nullptr;
    // The source event is resolved again to obtain the owner, because index counts in the owner's
    // route list. Deleting from source's own list could remove a different route.
    if (index < 0 || qePFsrhEventForRoute(source, out.text, &owner, &id, &word, &type) != 0) {
        raise(kRoute, out.text);
        return;
    }
    qeGFdeleteRoute(&owner->routes, index);
}

void native_dazu_diri_QeApi_loadURL(QeJNIEnv, jref, jref urls, jref params, int32_t node) {
    if (arrayLength(urls) < 1) return;
    // Only the first URL is used; later elements are not tried as alternatives.
    std::unique_ptr<char, void (*)(void *)> url(elementCopy(urls, 0), qeFree);
    // Parameters are optional: a null or empty array passes null on to the service.
    std::unique_ptr<char, void (*)(void *)> param(
        arrayLength(params) > 0 ? elementCopy(params, 0) : nullptr, qeFree);
    if (!url) return;
    const char *target = url.get();
    QeMwScript *script = scriptOf(node);
    const char *base = qeGetAbsUrlOfUrlHash(contextOf(script));
    if (base) {
        // When resolving gives nothing, the URL goes out as the script wrote it.
        const char *resolved = qeDdeParseAnchor(base, url.get());
        if (resolved) target = resolved;
    }
    // target may point at a string this function does not own, so the service is given a private
    // copy.
    std::unique_ptr<char, void (*)(void *)> copy(qeStrdup(target), qeFree);
    if (copy) browser.loadURL(copy.get(), param.get());
}

void native_dazu_diri_QeApi_setDescription(QeJNIEnv, jref, jref text) {
    Text description(text);
    if (description.text) qeUFshow3DMessage(description.text, 0);
}

void native_dazu_diri_QeApi_backwardMenu(QeJNIEnv, jref) {
    browser.menuCommand(5);
}

void native_dazu_diri_QeApi_setBrowserJavaConsoleMenu(QeJNIEnv, jref, uint8_t) {
    browser.menuCommand(29);
}

jref native_dazu_diri_QeApi_qeWwwGetFile(QeJNIEnv, jref, jref urlText, jref, int32_t node) {
    Text url(urlText);
    QeMwScript *script = scriptOf(node);
    // Class files resolve against the Script's own URL entry, not against the VRML file holding
    // the node.
    std::unique_ptr<char, void (*)(void *)> file(
        url.text && script ? localFileOf(url.text, script->urlEntry, script->node.world) : nullptr,
        qeFree);
    if (!file) {
        qeLogVerbose("Can't get access to url [%s].", url.text ? url.text : "(null)");
        raise("java/io/FileNotFoundException", url.text);
        return nullptr;
    }
    struct stat st {};
    if (stat(file.get(), &st) != 0) {
        qeLogWarning("dazu_diri_QeApi_qeWwwGetFile: Internal error. %s [%s] stat failed", url.text,
                     file.get());
        raise(kIo, url.text);
        return nullptr;
    }
    // Accepts 1 to 67108864 bytes (64 << 20). This bound also keeps the narrowing to int and the
    // size + 1 below from overflowing.
    if (st.st_size <= 0 || st.st_size > QE_JF_MAX_CLASS_FILE) {
        raise(kIo, st.st_size <= 0 ? "empty file" : "file too large");
        return nullptr;
    }
    const auto size = static_cast<int>(st.st_size);
    std::unique_ptr<char, void (*)(void *)> bytes(static_cast<char *>(qeMalloc(size + 1)), qeFree);
    // A failed allocation skips the open, so the single test of f covers both failures.
    std::FILE *f = bytes ? std::fopen(file.get(), "rb") : nullptr;
    if (!f) {
        raise(kIo, url.text);
        return nullptr;
    }
    const auto got = static_cast<int>(std::fread(bytes.get(), 1, static_cast<size_t>(size), f));
    std::fclose(f);
    // The array has the length actually read, which may be less than stat reported. Reading
    // nothing gives null and an I/O exception.
    jref array = got > 0 ? qeJFnewArrayOf(qeJFgetEnv(), QE_JF_BYTE, bytes.get(), got) : nullptr;
    if (!array) raise(kIo, url.text);
    return array;
}

namespace {

// Builds the Java name and the C++ function from one word: addRoute gives "addRoute" and
// native_dazu_diri_QeApi_addRoute.
#define QE_NATIVE(name, sig)                                                                       \
    { #name, sig, reinterpret_cast<void *>(native_dazu_diri_QeApi_##name) }
const JRINativeMethod browserNatives[] = {
    QE_NATIVE(qeGetField, "(Ljava/lang/String;II)I"),
    QE_NATIVE(qeGetFieldType, "(I)I"),
    QE_NATIVE(getBaseNodeInstFromQeNode, "(I)Ljava/lang/Object;"),
    QE_NATIVE(browserGetName, "()Ljava/lang/String;"),
    QE_NATIVE(getVersion, "()Ljava/lang/String;"),
    QE_NATIVE(getCurrentSpeed, "()F"),
    QE_NATIVE(getCurrentFrameRate, "()F"),
    QE_NATIVE(getWorldURL, "()Ljava/lang/String;"),
    QE_NATIVE(replaceWorld, "([Ljava/lang/Object;)V"),
    QE_NATIVE(createVrmlFromString, "(Ljava/lang/String;I)I"),
    QE_NATIVE(createVrmlFromURL, "([Ljava/lang/String;ILjava/lang/String;I)I"),
    QE_NATIVE(addRoute, "(ILjava/lang/String;ILjava/lang/String;)V"),
    QE_NATIVE(deleteRoute, "(ILjava/lang/String;ILjava/lang/String;)V"),
    QE_NATIVE(loadURL, "([Ljava/lang/String;[Ljava/lang/String;I)V"),
    QE_NATIVE(setDescription, "(Ljava/lang/String;)V"),
    QE_NATIVE(backwardMenu, "()V"),
    QE_NATIVE(setBrowserJavaConsoleMenu, "(Z)V"),
    QE_NATIVE(qeWwwGetFile, "(Ljava/lang/String;Ldazu/diri/QeClassLoader;I)[B"),
};
#undef QE_NATIVE

} // namespace

const JRINativeMethod *qeJFbrowserNatives(int *count) {
    *count = static_cast<int>(std::size(browserNatives));
    // The table is static, so the pointer stays valid after the call.
    return browserNatives;
}
