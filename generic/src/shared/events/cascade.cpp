// cascade.cpp: sending, delivering and processing events, with the outputs
// already fired in the current top-level send and the nesting depth kept per
// thread.
#include "cascade.h"

#include "event.h"
#include "message.h"
#include "node.h"
#include "nodefield.h"
#include "nodeuse.h"
#include "qeassert.h"
#include "vrml.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// One output of a node: what may fire once per top-level send.
struct Output {
    const QeNode *node;            // the sending node
    const QeDictionaryEntry *name; // its name word, null for a built-in field
    int fieldId;                   // its field id
    bool operator==(const Output &) const = default;
};

// A send under way: the sender's routes are walked one delivery at a time,
// and a receiver that sends on pushes its own frame above. The walk keeps
// its frames here rather than on the call stack, so a long chain of routes
// costs the same per hop as a short one.
struct Frame {
    QeNode *sender; // the node that sends
    QeNode *walked; // whose routes are walked: the sender's, then its other uses' in turn
    Output out;     // the output they leave from
    int next;       // the next route of walked to look at; routes are read by index, as a
                    // setter down the cascade may add routes and move the array
    int result;     // 0, or -1 once a delivery failed
};

// Up to this many fired outputs are searched one by one; beyond it a hash
// index keeps the cost of a hop flat however long the chain.
constexpr size_t kLinearFired = 16;

// The cascade's state on this thread.
struct CascadeState {
    int active = 0;              // cascade calls under way; 0 between top-level sends
    int depth = 0;               // receivers being processed, nested
    std::vector<Output> fired;   // outputs fired in this top-level send; capacity is kept
    std::vector<uint32_t> slots; // open-addressed index into fired (position + 1, 0 empty);
                                 // used once fired outgrows kLinearFired, a power of two
    bool indexed = false;        // whether slots holds every fired output of this send
    std::vector<Frame> frames;   // sends under way, innermost last; capacity is kept
};

thread_local CascadeState state;

// Marks the thread as inside the cascade for the life of a call; the
// outermost call begins a new top-level send. Every public entry opens one,
// since sensors and scripts may start the cascade at any of them.
class Entry {
  public:
    Entry() {
        if (state.active++ != 0) return;
        state.fired.clear();
        if (state.indexed) {
            std::fill(state.slots.begin(), state.slots.end(), 0u);
            state.indexed = false;
        }
    }
    ~Entry() { --state.active; }
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;
};

// Node records lie at a fixed stride, so their addresses differ only in
// middle bits: the finaliser spreads every bit over the low ones the mask keeps.
size_t hashOf(const Output &out) {
    uint64_t h = reinterpret_cast<uintptr_t>(out.node);
    h ^= reinterpret_cast<uintptr_t>(out.name) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(out.fieldId)) << 40;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

void indexAt(size_t position) {
    const size_t mask = state.slots.size() - 1;
    size_t i = hashOf(state.fired[position]) & mask;
    while (state.slots[i] != 0)
        i = (i + 1) & mask;
    state.slots[i] = static_cast<uint32_t>(position + 1);
}

// Puts every fired output into an index at most half full.
void reindex() {
    size_t size = 64;
    while (size < state.fired.size() * 2)
        size *= 2;
    if (state.slots.size() < size) state.slots.assign(size, 0u);
    else std::fill(state.slots.begin(), state.slots.end(), 0u);
    for (size_t p = 0; p < state.fired.size(); ++p)
        indexAt(p);
    state.indexed = true;
}

// The position of the output in fired, or -1 when it has not fired.
ptrdiff_t findFired(const Output &out) {
    if (!state.indexed) {
        for (size_t i = 0; i < state.fired.size(); ++i)
            if (state.fired[i] == out) return static_cast<ptrdiff_t>(i);
        return -1;
    }
    const size_t mask = state.slots.size() - 1;
    for (size_t i = hashOf(out) & mask; state.slots[i] != 0; i = (i + 1) & mask)
        if (state.fired[state.slots[i] - 1] == out) return state.slots[i] - 1;
    return -1;
}

// Whether the output is among the first `end` fired outputs.
bool firedBefore(size_t end, const Output &out) {
    const ptrdiff_t at = findFired(out);
    return at >= 0 && static_cast<size_t>(at) < end;
}

// Records the output; false when it has already fired in this send.
bool claim(const Output &out) {
    if (findFired(out) >= 0) return false;
    state.fired.push_back(out);
    if (state.indexed && state.fired.size() * 2 <= state.slots.size())
        indexAt(state.fired.size() - 1);
    else if (state.fired.size() > kLinearFired)
        reindex();
    return true;
}

// A node USEd in several places is one node, whichever of its heads sends:
// its routes are those of all of them (a ROUTE is added to the head its name
// names, and a click reaches the copy under the pointer). The heads after
// head in the sender's ring; null after the last, or when the sender stands
// alone (also once it has left its ring under way).
QeNode *nextRouteHead(const QeNode *sender, const QeNode *head) {
    QeNode *next = qeGFnextUse(head);
    return next && next != sender && qeGFnextUse(sender) ? next : nullptr;
}

bool sends(const QeNode *sender) {
    for (const QeNode *h = sender; h; h = nextRouteHead(sender, h))
        if (h->routes.count != 0) return true;
    return false;
}

bool matches(const QeRoute &route, const QeMwEvent &event, const Output &out) {
    return route.srcName == out.name && route.srcFieldId == out.fieldId &&
           route.dataType == event.dataType;
}

// Begins the sender's send as a frame; false when it has nothing to send
// (no routes, or the output fired already in this send).
bool open(QeNode *sender, QeMwEvent *event) {
    event->sender = sender;
    if (!sends(sender)) return false;
    const Output out{sender, event->name, event->fieldId};
    if (!claim(out)) return false;
    state.frames.push_back({sender, sender, out, 0, 0});
    return true;
}

// Gives the event to the receiver's setter; when that took it and the
// receiver sends on, its frame is pushed (*pushed) and it stays one level
// deeper until the frame is done. Answers the setter's status, or -1.
int enter(QeNode *receiver, QeMwEvent *event, bool *pushed) {
    *pushed = false;
    if (state.depth >= QE_EVENT_MAX_DEPTH) {
        qeLogWarning("qeGFprocessEvent : route cascade deeper than %d receivers, branch stopped.",
                     QE_EVENT_MAX_DEPTH);
        return -1;
    }
    void *value = qeGFgetEventValue(event);
    // An event without a value (logged by the getter) has nothing to set.
    if (!value && event->dataType != qeGEsfNode) return -1;
    ++state.depth;
    const int status =
        qeGFsetNodeField(receiver, event->name, event->fieldId, event->dataType, value);
    if (status == 0) *pushed = open(receiver, event);
    if (!*pushed) --state.depth;
    return status;
}

// Walks the frames from base up, depth first, until the one at base is done;
// answers its result. Frames are read by index: a setter may send events of
// its own, which grows the stack and may move it.
int run(size_t base, QeMwEvent *event) {
    for (;;) {
        const size_t top = state.frames.size() - 1;
        Frame *f = &state.frames[top];
        const QeRoute *route = nullptr;
        while (!route) {
            if (f->next < f->walked->routes.count) {
                const QeRoute &candidate = f->walked->routes.routes[f->next++];
                if (matches(candidate, *event, f->out)) route = &candidate;
                continue;
            }
            QeNode *head = nextRouteHead(f->sender, f->walked);
            if (!head) break;
            f->walked = head;
            f->next = 0;
        }
        if (!route) {
            const int result = f->result;
            state.frames.pop_back();
            if (top == base) return result;
            --state.depth; // the receiver whose send this was is done
            if (result != 0) state.frames[top - 1].result = -1;
            continue;
        }
        QE_ASSERT(route->pRefDstObj != nullptr);
        QeNode *receiver = route->pRefDstObj;
        event->name = route->dstName;
        event->fieldId = route->dstFieldId;
        bool pushed = false;
        if (enter(receiver, event, &pushed) != 0 && !pushed) state.frames[top].result = -1;
    }
}

} // namespace

int qeGFsendEvent(QeNode *sender, QeMwEvent *event) {
    if (!sender || !event) return -1;
    Entry entry;
    const size_t base = state.frames.size();
    if (!open(sender, event)) return 0;
    return run(base, event);
}

int qeGFsendEventsWithCreateFunc(QeNode *sender, QeEventCreateFunc createFunc) {
    QE_ASSERT(sender != nullptr && createFunc != nullptr);
    Entry entry;
    // The sender's outputs are claimed before anything is delivered, so that a
    // cycle back into one of them ends there; one that fired earlier in an
    // enclosing send is not fired again.
    const size_t before = state.fired.size();
    for (const QeNode *h = sender; h; h = nextRouteHead(sender, h))
        for (int i = 0; i < h->routes.count; ++i) {
            const QeRoute &route = h->routes.routes[i];
            claim({sender, route.srcName, route.srcFieldId});
        }
    QeMwEvent event;
    qeGFinitQeMwEvent(&event);
    int result = 0;
    for (const QeNode *h = sender; h; h = nextRouteHead(sender, h))
        for (int i = 0; i < h->routes.count; ++i) {
            const QeRoute route = h->routes.routes[i];
            if (firedBefore(before, {sender, route.srcName, route.srcFieldId})) continue;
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
    const size_t base = state.frames.size();
    bool pushed = false;
    const int status = enter(receiver, event, &pushed);
    if (!pushed) return status;
    const int result = run(base, event);
    --state.depth;
    return result;
}
