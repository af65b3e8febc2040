// timeout.cpp: the timers of a world and the wake-up task.
#include "timeout.h"

#include "evhandler.h"
#include "frametime.h"
#include "message.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeftime.h"
#include "timesensor.h"
#include "urlhash.h"
#include "world.h"

namespace {

// A frame period from which the continuous TimeSensor update is skipped.
constexpr uint32_t kSlowFrameMs = 1000;

// A due time as one number, for comparing.
uint64_t dueKey(uint32_t seconds, uint32_t millis) {
    return uint64_t{seconds} * 1000u + millis;
}
uint64_t dueKey(const QeTimeOutHandlerList *h) {
    return dueKey(h->dueSeconds, h->dueMillis);
}
uint64_t nowKey(const QeFtime &now) {
    return dueKey(static_cast<uint32_t>(now.seconds), static_cast<uint32_t>(now.milliseconds));
}

// Sets the due time to from + interval ms, milliseconds carried into seconds.
void setDue(QeTimeOutHandlerList *h, uint32_t seconds, uint32_t millis) {
    const uint64_t ms = uint64_t{millis} + h->interval;
    h->dueSeconds = seconds + static_cast<uint32_t>(ms / 1000);
    h->dueMillis = static_cast<uint32_t>(ms % 1000);
}

QeWorld *worldOf(const QeNode *object) {
    return object ? object->world : nullptr;
}

bool isScriptType(int type) {
    return type == 0 || type == 1;
}

// Unlinks the handler from the world's list; false when it is not there.
bool unlink(QeWorld *world, QeTimeOutHandlerList *handler) {
    for (QeTimeOutHandlerList **at = &world->timeOutHandlers; *at; at = &(*at)->next) {
        if (*at != handler) continue;
        *at = handler->next;
        handler->next = nullptr;
        ++world->timeOutRemovals;
        return true;
    }
    return false;
}

// Puts the handler in the list after the first place the rule allows,
// starting the walk at `from` when given: a handler of the list due strictly
// earlier than this one, so that every handler before it is passed by the
// walk from the head too. Answers the handler it was put after, null for the
// head.
QeTimeOutHandlerList *insertFrom(QeWorld *world, QeTimeOutHandlerList *handler,
                                 QeTimeOutHandlerList *from) {
    QeTimeOutHandlerList *head = world->timeOutHandlers;
    const uint64_t due = dueKey(handler);
    if (!head || due < dueKey(head)) {
        handler->next = head;
        world->timeOutHandlers = handler;
        return nullptr;
    }
    QeTimeOutHandlerList *prev = (from && dueKey(from) < due) ? from : head;
    while (prev->next && dueKey(prev->next) < due)
        prev = prev->next;
    handler->next = prev->next;
    prev->next = handler;
    return prev;
}

// Gives up a handler whose registration failed half-way.
QeTimeOutHandlerList *giveUp(QeTimeOutHandlerList *h) {
    qeFree(h->userData);
    qeReleaseUrlHashEntry(h->scriptEntry);
    qeFree(h);
    return nullptr;
}

// Stores what the type asks for; false when the handler is given up.
bool storeFunction(QeTimeOutHandlerList *h, int type, const void *function, uint32_t mode) {
    if (isScriptType(type)) {
        h->function = qeStrdup(static_cast<const char *>(function));
        if (!h->function) {
            qeFatalError("qeAddTimeOutHandler: can't allocate memory for function");
            return false;
        }
    } else if (type == QE_TIMEOUT_NATIVE) {
        if (mode == QE_TIMEOUT_ONCE || mode == QE_TIMEOUT_PERIODIC)
            h->native = reinterpret_cast<QeTimeOutFn>(const_cast<void *>(function));
    } else if (type == QE_TIMEOUT_INLINE) {
        qeLogWarning("qeAddTimeOutHandler: inline script type is not supported");
    } else {
        qeLogWarning("qeAddTimeOutHandler: unknown script type");
        return false;
    }
    return true;
}

// Runs one handler taken off the list; *result is its function's answer.
// False when the handler was deleted here (an unknown kind) and the pass goes
// on with the next one; a failed script call sets *scriptFailed.
bool run(QeWorld *world, QeTimeOutHandlerList *h, const QeFtime &now, int *result,
         bool *scriptFailed) {
    QeObjEvent event{};
    event.kind = QE_EVENT_TIMER;
    event.time = now;
    *result = 0;
    if (h->type >= 0 && h->type <= 2) {
        const char *answer = nullptr;
        if (qeObjSeam().scriptCallHandler(world, h->type, 1, h->function,
                                          reinterpret_cast<QeObj *>(h->object), &event, "",
                                          h->userData, &answer) != 0) {
            *scriptFailed = true;
            return false;
        }
        return true;
    }
    if (h->type != QE_TIMEOUT_NATIVE) {
        qeDeleteTimeOutHandler(h);
        qeLogWarning("qeWakeUpTask: unknown script type");
        return false;
    }
    if (h->mode == QE_TIMEOUT_ONCE || h->mode == QE_TIMEOUT_PERIODIC) {
        // A handler registered without a function has nothing to call again.
        *result = h->native ? h->native(h->object, &event, h->userData) : -1;
        return true;
    }
    if (h->mode == QE_TIMEOUT_INLINE) {
        qeLogWarning("qeAddTimeOutHandler: inline script type is not supported");
        return true;
    }
    qeDeleteTimeOutHandler(h);
    qeLogWarning("qeWakeUpTask: unknown task type for executing");
    return false;
}

// Where a wake-up pass put its last re-armed handler: re-arming the handlers
// of one pass, which mostly share their intervals, walks on from there rather
// than from the head, so a pass costs the same per handler however many there
// are. Valid while no call unlinked a handler and the place is not the one
// the pass took off.
struct PassPlace {
    QeTimeOutHandlerList *after = nullptr; // the handler the last one was put after
    uint32_t removals = 0;                 // the world's removal count it was taken at
};

// After its call: deleted, or re-armed from its own due time.
void dispose(QeWorld *passWorld, PassPlace *place, QeTimeOutHandlerList *h, int result) {
    if (h->mode == QE_TIMEOUT_PERIODIC && result == 0) {
        setDue(h, h->dueSeconds, h->dueMillis);
        QeWorld *world = worldOf(h->object);
        if (world == passWorld) {
            place->after = insertFrom(world, h, place->after);
            return;
        }
        if (world) {
            qeInsertTimeOutHandler(world, h);
            return;
        }
    } else if (h->mode != QE_TIMEOUT_ONCE && h->mode != QE_TIMEOUT_PERIODIC) {
        qeLogWarning("qeWakeUpTask: unknown task type for deleting");
    }
    qeDeleteTimeOutHandler(h);
}

void updateTimeSensors(QeWorld *world) {
    uint32_t period = 0;
    qeGetTimerValues(nullptr, nullptr, &period);
    if (period >= kSlowFrameMs) return;
    for (slist *c = nullptr; (c = qeNextSlist(world->timeSensorNodes, c));)
        qeGFinvokeTimeSensorForNonDiscrete(static_cast<QeTimeSensor *>(c->data));
}

} // namespace

QeTimeOutHandlerList *qeAddTimeOutHandler(QeNode *object, const char *scriptFile,
                                          uint32_t interval, int type, const void *function,
                                          const char *userData, uint32_t mode) {
    auto *h = qeNew<QeTimeOutHandlerList>();
    if (!h) {
        qeFatalError("qeAddTimeOutHandler: can't allocate memory for QeTimeOutHandlerList");
        return nullptr;
    }
    QeWorld *world = worldOf(object);
    h->scriptEntry = world ? qeObjSeam().loadScriptFile(world, scriptFile, type) : nullptr;
    if (!h->scriptEntry) {
        qeFatalError("qeAddTimeOutHandler: qeRegisterAndEvalScriptFile error %s",
                     scriptFile ? scriptFile : "");
        qeFree(h);
        return nullptr;
    }
    if (userData && !(h->userData = qeStrdup(userData))) {
        qeLogWarning("qeAddTimeOutHandler : fail to copy user_data.");
        return giveUp(h);
    }
    if (!storeFunction(h, type, function, mode)) return giveUp(h);
    h->object = object;
    h->type = type;
    h->mode = mode;
    h->interval = (mode == QE_TIMEOUT_PERIODIC && interval == 0) ? 1 : interval;
    QeFtime now{};
    qeGetCurrentFtime(&now);
    setDue(h, static_cast<uint32_t>(now.seconds), static_cast<uint32_t>(now.milliseconds));
    qeInsertTimeOutHandler(world, h);
    return h;
}

void qeDeleteTimeOutHandler(QeTimeOutHandlerList *handler) {
    if (!handler) {
        qeLogWarning("qeDeleteTimeOutHandler:null specified");
        return;
    }
    qeFree(handler->userData);
    if (isScriptType(handler->type))
        qeFree(handler->function);
    else if (handler->type == QE_TIMEOUT_INLINE)
        qeLogWarning("qeAddTimeOutHandler: inline script type is not supported");
    else if (handler->type != QE_TIMEOUT_NATIVE)
        qeLogWarning("qeDeleteTimeOutHandler: unknown script type");
    qeReleaseUrlHashEntry(handler->scriptEntry);
    qeFree(handler);
}

void qeRemoveTimeOutHandler(QeNode *object, QeTimeOutHandlerList *handler) {
    QeWorld *world = worldOf(object);
    if (world && handler && unlink(world, handler))
        qeDeleteTimeOutHandler(handler);
}

void qeRemoveTimeOutHandlersOfObj(QeNode *object) {
    QeWorld *world = worldOf(object);
    if (!world) return;
    for (QeTimeOutHandlerList **at = &world->timeOutHandlers; *at;) {
        QeTimeOutHandlerList *h = *at;
        if (h->object != object) {
            at = &h->next;
            continue;
        }
        *at = h->next;
        ++world->timeOutRemovals;
        qeDeleteTimeOutHandler(h);
    }
}

void qeVisitTimeOutHandlersOfObj(QeNode *object, void (*visit)(const QeTimeOutView *, void *),
                                 void *arg) {
    QeWorld *world = worldOf(object);
    if (!world) return;
    for (const QeTimeOutHandlerList *h = world->timeOutHandlers; h; h = h->next) {
        if (h->object != object) continue;
        const QeTimeOutView view{h->type,
                                 h->function,
                                 h->userData,
                                 static_cast<int>(h->dueSeconds),
                                 static_cast<int>(h->dueMillis),
                                 static_cast<int>(h->interval),
                                 static_cast<int>(h->mode)};
        visit(&view, arg);
    }
}

int qeFreeTimeOutHandlerList(QeTimeOutHandlerList *first) {
    while (first) {
        QeTimeOutHandlerList *next = first->next;
        qeDeleteTimeOutHandler(first);
        first = next;
    }
    return 0;
}

int qeResetTimeOutHandlers(QeWorld *world) {
    if (!world || !world->timeOutHandlers) return -1;
    QeFtime now{};
    qeGetCurrentFtime(&now);
    QeTimeOutHandlerList *old = world->timeOutHandlers;
    world->timeOutHandlers = nullptr;
    ++world->timeOutRemovals;
    while (old) {
        QeTimeOutHandlerList *h = old;
        old = h->next;
        h->next = nullptr;
        setDue(h, static_cast<uint32_t>(now.seconds), static_cast<uint32_t>(now.milliseconds));
        qeInsertTimeOutHandler(world, h);
    }
    return 0;
}

void qeInsertTimeOutHandler(QeWorld *world, QeTimeOutHandlerList *handler) {
    insertFrom(world, handler, nullptr);
}

int qeWakeUpTask(QeWorld *world) {
    if (!world) return -1;
    QeFtime now{};
    qeGetCurrentFtime(&now);
    const uint64_t nowMs = nowKey(now);
    PassPlace place{nullptr, world->timeOutRemovals};
    while (QeTimeOutHandlerList *h = world->timeOutHandlers) {
        if (dueKey(h) > nowMs) break;
        world->timeOutHandlers = h->next;
        h->next = nullptr;
        if (h == place.after) place.after = nullptr;
        int result = 0;
        bool scriptFailed = false;
        if (!run(world, h, now, &result, &scriptFailed)) {
            if (!scriptFailed) continue;
            // Off the list and never to run again: nothing else would free it.
            qeDeleteTimeOutHandler(h);
            return -1;
        }
        if (world->timeOutRemovals != place.removals)
            place = PassPlace{nullptr, world->timeOutRemovals};
        dispose(world, &place, h, result);
    }
    updateTimeSensors(world);
    return 0;
}
