// evhandler.cpp: event handlers of scene objects and their dispatch.
#include "evhandler.h"

#include "message.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeobj.h"
#include "urlhash.h"
#include "world.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Entry i of qeWorldEventKinds and array i of QeWorld::handlerObjs belong together, so the kinds
// may not be reordered or extended without the arrays. The assertion below catches a differing
// count, but not a differing order.
constexpr int kWorldKinds = static_cast<int>(std::size(qeWorldEventKinds));
static_assert(sizeof(QeWorld::handlerObjs) == kWorldKinds * sizeof(QeMFObj),
              "one object array per world kind");
constexpr int kEventArgs = static_cast<int>(std::size(QeObjEvent{}.args));
// The four words before the arguments are the kind, the target and the two halves of the time: 4 +
// 9 = 13. qeObjEventFromWords relies on this layout.
static_assert(kEventArgs + 4 == QE_OBJ_EVENT_WORDS, "the words of a queued event");

// Type 3 is neither a script language nor native (4) or inline (5), so it ends in the unknown-type
// branches.
bool isScriptLanguage(int type) {
    return type >= 0 && type <= 2;
}

// The index of a world kind in QeWorld::handlerObjs, or -1.
int worldKindIndex(uint32_t kind) {
    // The whole value is compared, not single bits: 16384 gives 2, while 512 | 1024 matches no
    // entry and gives -1.
    for (int i = 0; i < kWorldKinds; ++i)
        if (qeWorldEventKinds[i] == kind) return i;
    return -1;
}

bool sameText(const char *a, const char *b) {
    // strcmp needs two real texts. With a null on either side, the texts are equal only if both
    // are null.
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

// Absent and empty second texts are the same: the record keeps neither.
const char *storedSecond(const char *text) {
    return text && *text ? text : nullptr;
}

// Native functions travel through the same const void * parameter as script function names. The
// handler's type alone tells which of the two it is, so test the type before calling this.
QeEventHandlerFn nativeOf(const void *function) {
    return reinterpret_cast<QeEventHandlerFn>(const_cast<void *>(function));
}

// What a handler is compared by.
struct HandlerKey {
    uint32_t mask;        // kinds asked for
    int type;             // script type
    // Compared by pointer, so two keys match only if the seam gave the same cache entry for both.
    QeUrlHash *file;      // script file entry
    const char *userData; // user data text
    const char *second;   // second text as stored
    const void *function; // function name or native function
};

// Handlers need only share one kind to be equal; their masks need not match. Against a handler for
// 1 | 2, a key with mask 2 | 8 passes the mask test and one with mask 4 does not. The type is
// known to agree once the first test is passed, so k.type decides how the function is compared:
// names by text, native functions by address.
bool equalHandler(const QeEventHandler *h, const HandlerKey &k) {
    if (!(h->kindMask & k.mask) || h->scriptType != k.type || h->scriptFile != k.file ||
        !sameText(h->userData, k.userData) || !sameText(h->secondText, k.second))
        return false;
    if (isScriptLanguage(k.type))
        return sameText(h->function, static_cast<const char *>(k.function));
    if (k.type == QE_HANDLER_NATIVE) return h->native == nativeOf(k.function);
    if (k.type == QE_HANDLER_INLINE)
        qeLogWarning("qeEventHandlerEq: inline script type is not supported");
    else
        qeLogWarning("%s %d", "qeEventHandlerEq: no such a script type", k.type);
    return false;
}

// Serves stored handlers, half-filled ones from a failed add and the copies made for a dispatch.
// An odd type is only logged; the record is freed all the same.
void freeHandler(QeEventHandler *h) {
    if (!h) return;
    if (h->scriptType == QE_HANDLER_INLINE)
        qeLogWarning("qeDeleteEventHandler: inline script type is not supported");
    else if (!isScriptLanguage(h->scriptType) && h->scriptType != QE_HANDLER_NATIVE)
        qeLogWarning("qeDeleteEventHandlerItself: unknown script type");
    qeFree(h->function);
    qeFree(h->userData);
    qeFree(h->secondText);
    qeReleaseUrlHashEntry(h->scriptFile);
    qeFree(h);
}

struct HandlerFree {
    void operator()(QeEventHandler *h) const { freeHandler(h); }
};
using HandlerCopy = std::unique_ptr<QeEventHandler, HandlerFree>;

// Fills a new record from the key: 0, -1 for an unknown type, -5 out of memory.
int fillHandler(QeEventHandler *h, const HandlerKey &k) {
    // The record must arrive zeroed, because fields not set here, such as the function name of a
    // native handler, are later read and freed. The script file is stored before anything can
    // fail, so freeHandler releases it together with a half-filled record.
    h->scriptType = k.type;
    h->kindMask = k.mask;
    h->scriptFile = k.file;
    h->userData = qeStrdup(k.userData);
    if (k.second) h->secondText = qeStrdup(k.second);
    bool copied = h->userData && (!k.second || h->secondText);
    if (isScriptLanguage(k.type)) {
        if (k.function) h->function = qeStrdup(static_cast<const char *>(k.function));
        copied = copied && (!k.function || h->function);
    } else if (k.type == QE_HANDLER_NATIVE) {
        h->native = nativeOf(k.function);
    } else if (k.type == QE_HANDLER_INLINE) {
        // An inline handler is still stored, and 0 is returned if its texts could be copied;
        // runHandlers will only log it.
        qeLogWarning("qeSetEventHandler: inline script type is not supported");
    } else {
        // Returns before the allocation check, so an unknown type gives -1 even if a text copy
        // failed as well.
        qeLogWarning("qeSetEventHandler: unknown script type");
        return -1;
    }
    if (!copied) {
        qeLogWarning("qeSetEventHandler: can't allocate memory");
        return -5;
    }
    return 0;
}

// A private copy for one dispatch: the handler itself may be removed while
// its copy runs.
QeEventHandler *copyHandler(const QeEventHandler *h) {
    auto *copy = qeNew<QeEventHandler>();
    if (!copy) return nullptr;
    *copy = *h;
    // The copy stands alone; the link would point into a list that handlers may change.
    copy->next = nullptr;
    // The assignment above left the copy pointing at the original's texts. All three must be
    // replaced before freeHandler may see the copy, or it would free texts the object still uses;
    // that is why the allocation check comes after the last of them.
    copy->userData = qeStrdup(h->userData);
    copy->function = h->function ? qeStrdup(h->function) : nullptr;
    copy->secondText = h->secondText ? qeStrdup(h->secondText) : nullptr;
    if (!copy->userData || (h->function && !copy->function) ||
        (h->secondText && !copy->secondText)) {
        freeHandler(copy);
        return nullptr;
    }
    return copy;
}

// Puts obj into the world's arrays of the world kinds in mask where it is not
// yet; on failure takes it out of those it was just put into. 0 or -1.
int cacheInWorld(QeObj *obj, uint32_t mask) {
    QeWorld *world = obj->node.world;
    if (!world) {
        qeLogWarning("qeCacheQeObjHasEventHandlerToWorld: NULL world");
        return -1;
    }
    // Marks only the arrays this call put the object into. If it already stood in the 512 array,
    // was added to the 1024 array and then failed on 16384, only the 1024 entry is undone, and the
    // older handler keeps its place.
    bool added[kWorldKinds] = {};
    for (int i = 0; i < kWorldKinds; ++i) {
        if (!(mask & qeWorldEventKinds[i]) || qeIsQeObjInQeMFObj(&world->handlerObjs[i], obj))
            continue;
        if (qeAddQeObjToQeMFObj(&world->handlerObjs[i], obj) != 0) {
            for (int j = 0; j < i; ++j)
                if (added[j]) qeRemoveQeObjFromQeMFObj(&world->handlerObjs[j], obj);
            return -1;
        }
        added[i] = true;
    }
    return 0;
}

uint32_t maskOf(const QeEventHandler *list) {
    uint32_t mask = 0;
    for (; list; list = list->next)
        mask |= list->kindMask;
    return mask;
}

// Runs private copies of obj's handlers of the event's kind, oldest first;
// none: 1. A copy left unrun by an early end is freed with the vector.
int runHandlers(QeObj *obj, QeObjEvent *event) {
    // Every copy is made before the first handler runs, so running handlers may add or remove
    // handlers without disturbing this walk.
    std::vector<HandlerCopy> copies;
    for (const QeEventHandler *h = obj->qeEventHandlerList; h; h = h->next) {
        if (!(h->kindMask & event->kind)) continue;
        QeEventHandler *copy = copyHandler(h);
        // No handler has run yet at this point, so the event is either given to all matching
        // handlers or to none.
        if (!copy) {
            qeFatalError("qeCallEventHandler: can not allocate memory");
            return -1;
        }
        copies.emplace_back(copy);
    }
    // 1 tells qeCallEventHandler to go on to the parent; 0 means the event was handled here.
    if (copies.empty()) return 1;
    // The list is newest first, and handlers run in the order they were added.
    std::reverse(copies.begin(), copies.end());
    // Set for each object that handles the event, so after bubbling a handler sees its own object
    // and not the one the event was sent to.
    event->target = obj;
    for (HandlerCopy &h : copies) {
        if (isScriptLanguage(h->scriptType)) {
            const char *result = nullptr;
            if (qeObjSeam().scriptCallHandler(obj->node.world, h->scriptType, 1, h->function, obj,
                                              event, "", h->userData, &result) != 0)
                return -1;
        } else if (h->scriptType == QE_HANDLER_NATIVE) {
            if (h->native) h->native(obj, event, h->userData);
        } else if (h->scriptType == QE_HANDLER_INLINE) {
            // Only logged: the loop goes on and the event still counts as handled, so it does not
            // reach the parent.
            qeLogWarning("qeCallEventHandler: inline script type is not supported");
        } else {
            qeLogWarning("qeCallEventHandler: unknown script type");
        }
        // Frees this copy as soon as it has run instead of keeping it until the last handler is
        // done.
        h.reset();
    }
    return 0;
}

} // namespace

int qeAddEventHandler(QeObj *obj, const char *scriptUrl, uint32_t kindMask, int scriptType,
                      const void *function, const char *userData, const char *secondText) {
    if (!userData) {
        qeLogWarning("qeAddEventHandler: user_data = NULL");
        return -1;
    }
    // Fetched before the comparison below because the file's entry is part of what makes handlers
    // equal.
    QeUrlHash *file = qeObjSeam().loadScriptFile(obj->node.world, scriptUrl, scriptType);
    if (!file) {
        qeLogWarning("qeAddEventHandler: qeRegisterAndEvalScriptFile error");
        return -1;
    }
    const HandlerKey key{kindMask, scriptType, file, userData, storedSecond(secondText), function};
    // One shared kind refuses the whole request: with 1 | 2 present, adding 2 | 8 does not add
    // kind 8 either.
    for (const QeEventHandler *h = obj->qeEventHandlerList; h; h = h->next)
        if (equalHandler(h, key)) return -1;
    auto *h = qeNew<QeEventHandler>();
    if (!h) {
        qeFatalError("qeAddEventHandler: can not allocate memory\n");
        // No record holds the entry yet, so it is released directly; the later failures leave that
        // to freeHandler.
        qeReleaseUrlHashEntry(file);
        return -5;
    }
    if (int status = fillHandler(h, key); status != 0) {
        freeHandler(h);
        return status;
    }
    // The last step that can fail, done before the handler is linked, so a failure leaves the
    // object's list and mask as they were.
    if (cacheInWorld(obj, kindMask) != 0) {
        freeHandler(h);
        return -1;
    }
    h->next = obj->qeEventHandlerList;
    obj->qeEventHandlerList = h;
    obj->eventHandlerMask |= kindMask;
    return 0;
}

int qeRemoveEventHandler(QeObj *obj, const char *scriptUrl, uint32_t kindMask, int scriptType,
                         const void *function, const char *userData, const char *secondText) {
    if (!userData) {
        qeLogWarning("qeRemoveEventHandler: user_data = NULL");
        return -1;
    }
    QeWorld *world = obj->node.world;
    if (!world) {
        qeLogWarning("qeRemoveEventHandler: world is NULL");
        return -1;
    }
    // Uses the same key rules as adding. The file is looked up rather than loaded, and must be the
    // entry the handler was stored with.
    const HandlerKey key{kindMask,
                         scriptType,
                         qeObjSeam().findScriptFile(world, scriptUrl),
                         userData,
                         storedSecond(secondText),
                         function};
    // Points at the link to the current handler, so the head of the list is unlinked like any
    // other.
    QeEventHandler **link = &obj->qeEventHandlerList;
    while (*link && !equalHandler(*link, key))
        link = &(*link)->next;
    QeEventHandler *h = *link;
    if (!h) return -1;
    // Kinds the handler lacks are ignored: removing 1 | 4 from 1 | 2 leaves 2 and keeps the
    // handler.
    h->kindMask &= ~kindMask;
    if (h->kindMask == 0) {
        *link = h->next;
        freeHandler(h);
    }
    // Rebuilt from the list, as another handler may still have a removed kind; clearing the bits
    // would lose it.
    obj->eventHandlerMask = maskOf(obj->qeEventHandlerList);
    // The object stays in a kind's array while another handler still has it.
    for (int i = 0; i < kWorldKinds; ++i) {
        const uint32_t kind = qeWorldEventKinds[i];
        if ((kindMask & kind) && !(obj->eventHandlerMask & kind))
            qeRemoveQeObjFromQeMFObj(&world->handlerObjs[i], obj);
    }
    return 0;
}

int qeDeleteAllEventHandlers(QeObj *obj) {
    while (QeEventHandler *h = obj->qeEventHandlerList) {
        // Unlinked before it is freed, so the list never starts with a freed record.
        obj->qeEventHandlerList = h->next;
        freeHandler(h);
    }
    obj->eventHandlerMask = 0;
    return 0;
}

void qeForgetEventHandlerObj(QeObj *obj) {
    QeWorld *world = obj->node.world;
    if (!world) return;
    // Tries each array without asking the object's mask, which qeDeleteAllEventHandlers may have
    // cleared while the object still stands in them.
    for (QeMFObj &list : world->handlerObjs)
        if (list.count > 0) qeRemoveQeObjFromQeMFObj(&list, obj);
}

int qeCallEventHandler(QeObj *obj, QeObjEvent *event) {
    for (QeObj *o = obj; o; o = o->parent) {
        // The mask spares a walk of the list for objects without such a handler.
        if (event->kind & o->eventHandlerMask) {
            const int status = runHandlers(o, event);
            // Any result but 1 ends the climb, so the nearest object with a handler keeps the
            // event from its parents.
            if (status != 1) return status;
        }
        // Tested after the object's own handlers had their chance, so a local kind is tried on the
        // first object only.
        if (event->kind & (QE_EVENT_NO_BUBBLE_1 | QE_EVENT_NO_BUBBLE_2)) return 0;
    }
    return 0;
}

void qeObjEventFromWords(const intptr_t *words, QeObjEvent *event) {
    event->kind = uint32_t(words[0]);
    event->target = reinterpret_cast<QeObj *>(words[1]);
    event->time = {int32_t(words[2]), int32_t(words[3])};
    // The arguments are words 4 to 12.
    for (int i = 0; i < kEventArgs; ++i)
        event->args[i] = uintptr_t(words[4 + i]);
}

int qeCallWorldEventHandlers(QeWorld *world, QeObjEvent *event) {
    const int i = worldKindIndex(event->kind);
    if (i < 0 || !world) return 0;
    // Indexed afresh each time: a handler may change the array.
    const QeMFObj &list = world->handlerObjs[i];
    // A failing handler of one object keeps the event from the objects after it.
    for (int32_t k = 0; k < list.count; ++k)
        if (int status = qeCallEventHandler(list.objs[k], event); status != 0) return status;
    return 0;
}
