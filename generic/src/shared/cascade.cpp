// cascade.cpp: sending, delivering and processing events, with the outputs
// already fired in the current top-level send and the nesting depth kept per
// thread.
#include "cascade.h"

#include "event.h"
#include "message.h"
#include "node.h"
#include "nodefield.h"
#include "qeassert.h"
#include "vrml.h"

#include <cstddef>
#include <vector>

namespace {

// One output of a node: what may fire once per top-level send.
struct Output {
    const QeNode *node;            // the sending node
    const QeDictionaryEntry *name; // its name word, null for a built-in field
    int fieldId;                   // its field id
    bool operator==(const Output &) const = default;
};

// The cascade's state on this thread.
struct CascadeState {
    int active = 0;            // cascade calls under way; 0 between top-level sends
    int depth = 0;             // receivers being processed, nested
    std::vector<Output> fired; // outputs fired in this top-level send; capacity is kept
};

thread_local CascadeState state;

// Marks the thread as inside the cascade for the life of a call; the
// outermost call begins a new top-level send. Every public entry opens one,
// since sensors and scripts may start the cascade at any of them.
class Entry {
  public:
    Entry() {
        if (state.active++ == 0) state.fired.clear();
    }
    ~Entry() { --state.active; }
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;
};

// Whether the output is among fired[begin, end). A linear search: a send
// fires a handful of outputs, and the vector needs no allocation per hop.
bool firedIn(size_t begin, size_t end, const Output &out) {
    for (size_t i = begin; i < end; ++i)
        if (state.fired[i] == out) return true;
    return false;
}

// Records the output; false when it has already fired in this send.
bool claim(const Output &out) {
    if (firedIn(0, state.fired.size(), out)) return false;
    state.fired.push_back(out);
    return true;
}

bool matches(const QeRoute &route, const QeMwEvent &event, const Output &out) {
    return route.srcName == out.name && route.srcFieldId == out.fieldId &&
           route.dataType == event.dataType;
}

// Raises the nesting depth for the life of a receiver's processing.
class Nesting {
  public:
    Nesting() { ++state.depth; }
    ~Nesting() { --state.depth; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;
};

} // namespace

int qeGFsendEvent(QeNode *sender, QeMwEvent *event) {
    if (!sender || !event) return -1;
    Entry entry;
    event->sender = sender;
    if (sender->routes.count == 0) return 0;
    const Output out{sender, event->name, event->fieldId};
    if (!claim(out)) return 0;
    int result = 0;
    // By index and by value: a setter down the cascade may add routes to the
    // sender, which moves its array.
    for (int i = 0; i < sender->routes.count; ++i) {
        const QeRoute route = sender->routes.routes[i];
        if (!matches(route, *event, out)) continue;
        if (qeGFdeliverEventAlongRoute(sender, &route, event) != 0) result = -1;
    }
    return result;
}

int qeGFsendEventsWithCreateFunc(QeNode *sender, QeEventCreateFunc createFunc) {
    QE_ASSERT(sender != nullptr && createFunc != nullptr);
    Entry entry;
    // The sender's outputs are claimed before anything is delivered, so that a
    // cycle back into one of them ends there; one that fired earlier in an
    // enclosing send is not fired again.
    const size_t before = state.fired.size();
    for (int i = 0; i < sender->routes.count; ++i) {
        const QeRoute &route = sender->routes.routes[i];
        claim({sender, route.srcName, route.srcFieldId});
    }
    QeMwEvent event;
    qeGFinitQeMwEvent(&event);
    int result = 0;
    for (int i = 0; i < sender->routes.count; ++i) {
        const QeRoute route = sender->routes.routes[i];
        if (firedIn(0, before, {sender, route.srcName, route.srcFieldId})) continue;
        event.sender = sender;
        event.name = route.srcName;
        event.fieldId = route.srcFieldId;
        if (createFunc(sender, &event) != 0) continue;
        if (qeGFdeliverEventAlongRoute(sender, &route, &event) != 0) result = -1;
    }
    // The record is local: what the last fill stored would otherwise leak.
    qeGFreleaseQeMwEventValue(&event);
    return result;
}

int qeGFdeliverEventAlongRoute(QeNode *sender, const QeRoute *route, QeMwEvent *event) {
    QE_ASSERT(sender != nullptr && route != nullptr && event != nullptr);
    QE_ASSERT(sender->world != nullptr && route->pRefDstObj != nullptr);
    Entry entry;
    event->name = route->dstName;
    event->fieldId = route->dstFieldId;
    return qeGFprocessEvent(route->pRefDstObj, event);
}

int qeGFprocessEvent(QeNode *receiver, QeMwEvent *event) {
    QE_ASSERT(receiver != nullptr && event != nullptr);
    Entry entry;
    if (state.depth >= QE_EVENT_MAX_DEPTH) {
        qeLogWarning("qeGFprocessEvent : route cascade deeper than %d receivers, branch stopped.",
                     QE_EVENT_MAX_DEPTH);
        return -1;
    }
    void *value = qeGFgetEventValue(event);
    // An event without a value (logged by the getter) has nothing to set.
    if (!value && event->dataType != qeGEsfNode) return -1;
    Nesting nesting;
    const int status =
        qeGFsetNodeField(receiver, event->name, event->fieldId, event->dataType, value);
    if (status != 0) return status;
    return qeGFsendEvent(receiver, event);
}
