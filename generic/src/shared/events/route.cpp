// route.cpp: route records, route arrays and the adding of a route between
// two named events.
#include "route.h"

#include "message.h"
#include "node.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qedict.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Routes an array of count routes has room for: the least power of two not
// below count. Every array is made that large, so an add finds room in place
// unless count is a power of two, and a node's n routes are copied O(n) times
// in all as they come (a TimeSensor fanned out to thousands of interpolators).
size_t roomFor(int count) {
    return count < 1 ? 0 : std::bit_ceil(static_cast<size_t>(count));
}

int resolveNothing(QeNode *, const char *, QeNode **, int *, const QeDictionaryEntry **, int *) {
    return -1;
}

// The reader's resolver once it is registered.
QeRouteEventResolver resolver = resolveNothing;

// ---- the index of a large array ----

// Adding a route looks for the same route among the sender's: through the
// array while it is short, through an index of it from kIndexedFrom routes on,
// so that a node's n routes cost O(n) to add in all (a TimeSensor fanned out
// to 80,000 interpolators), not O(n^2). An index is kept per array, by its
// address: only this module makes, moves and frees route arrays, and each of
// those drops the array's index. One whose count is not its array's (a
// shallow copy added to the shared array) is made again from the array.
constexpr int kIndexedFrom = 32;

// The positions of an array's routes by hash, open-addressed.
struct RouteIndex {
    int count = 0;               // routes of the array it holds
    std::vector<uint32_t> slots; // position + 1 of a route, 0 empty; a power of two, at
                                 // most half full
};

std::mutex indexLock; // Java threads add routes beside the reader
std::unordered_map<const QeRoute *, RouteIndex> indexes; // by array; under indexLock

bool sameRoute(const QeRoute &a, const QeRoute &b) {
    return a.srcName == b.srcName && a.srcFieldId == b.srcFieldId && a.pRefDstObj == b.pRefDstObj &&
           a.dstName == b.dstName && a.dstFieldId == b.dstFieldId;
}

// The words sameRoute compares, mixed: node and word addresses differ in
// their middle bits, which the finaliser spreads over the low ones.
size_t hashOf(const QeRoute &r) {
    uint64_t h = reinterpret_cast<uintptr_t>(r.pRefDstObj);
    h ^= reinterpret_cast<uintptr_t>(r.srcName) * 0x9E3779B97F4A7C15ull;
    h ^= reinterpret_cast<uintptr_t>(r.dstName) * 0xC2B2AE3D27D4EB4Full;
    h ^= (uint64_t(uint32_t(r.srcFieldId)) << 32 | uint32_t(r.dstFieldId)) * 0x165667B19E3779F9ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

void put(RouteIndex &index, const QeRoute *routes, int position) {
    const size_t mask = index.slots.size() - 1;
    size_t i = hashOf(routes[position]) & mask;
    while (index.slots[i] != 0)
        i = (i + 1) & mask;
    index.slots[i] = static_cast<uint32_t>(position) + 1;
}

void rebuild(RouteIndex &index, const QeMFRoute &mf) {
    index.slots.assign(std::bit_ceil(static_cast<size_t>(mf.count) * 2), 0u);
    for (int p = 0; p < mf.count; ++p)
        put(index, mf.routes, p);
    index.count = mf.count;
}

bool indexedHas(const QeMFRoute &mf, const QeRoute &route) {
    std::lock_guard<std::mutex> hold(indexLock);
    RouteIndex &index = indexes[mf.routes];
    if (index.count != mf.count || index.slots.empty()) rebuild(index, mf);
    const size_t mask = index.slots.size() - 1;
    for (size_t i = hashOf(route) & mask; index.slots[i] != 0; i = (i + 1) & mask)
        if (sameRoute(mf.routes[index.slots[i] - 1], route)) return true;
    return false;
}

// The route just appended at the end of mf enters the array's index, if it
// has one.
void indexAppended(const QeMFRoute &mf) {
    if (mf.count <= kIndexedFrom) return;
    std::lock_guard<std::mutex> hold(indexLock);
    auto at = indexes.find(mf.routes);
    if (at == indexes.end() || at->second.count != mf.count - 1) return;
    RouteIndex &index = at->second;
    if (static_cast<size_t>(mf.count) * 2 > index.slots.size()) {
        rebuild(index, mf);
    } else {
        put(index, mf.routes, mf.count - 1);
        index.count = mf.count;
    }
}

// The array is about to be freed, moved or changed in place: its index goes.
// An array that never held kIndexedFrom routes has none.
void dropIndex(const QeMFRoute &mf) {
    if (mf.count < kIndexedFrom || !mf.routes) return;
    std::lock_guard<std::mutex> hold(indexLock);
    indexes.erase(mf.routes);
}

// Reason of the last failed add. Per thread: Java threads add routes while
// the reader adds its own, and each caller asks about its own call.
thread_local int routeError = QE_ROUTE_OK;

// The word of a name, or none for a null name; false when it cannot be had.
bool wordOf(const char *name, const QeDictionaryEntry **word) {
    *word = nullptr;
    if (!name) return true;
    *word = qeRegisterWord(name);
    return *word != nullptr;
}

} // namespace

QeRoute *qeGFnewQeRoute(const char *srcName, int srcFieldId, QeNode *dst, const char *dstName,
                        int dstFieldId, int dataType) {
    auto *route = qeNew<QeRoute>();
    if (!route) {
        qeFatalError("qeGFnewQeRoute : can not allocate memory.");
        return nullptr;
    }
    if (qeGFinitQeRoute(route, srcName, srcFieldId, dst, dstName, dstFieldId, dataType) != 0) {
        qeGFdeleteQeRoute(route);
        return nullptr;
    }
    return route;
}

int qeGFinitQeRoute(QeRoute *route, const char *srcName, int srcFieldId, QeNode *dst,
                    const char *dstName, int dstFieldId, int dataType) {
    QE_ASSERT(route != nullptr);
    *route = QeRoute{};
    if (!wordOf(srcName, &route->srcName)) {
        qeLogWarning("qeGFinitQeRoute : fail to register the src event name.");
        return -1;
    }
    if (!wordOf(dstName, &route->dstName)) {
        qeLogWarning("qeGFinitQeRoute : fail to register the dst event name.");
        route->srcName = nullptr;
        return -1;
    }
    route->srcFieldId = srcFieldId;
    route->pRefDstObj = dst;
    route->dstFieldId = dstFieldId;
    route->dataType = dataType;
    return 0;
}

int qeGFclearQeRoute(QeRoute *route) {
    QE_ASSERT(route != nullptr);
    qeUnregisterWord(route->srcName);
    qeUnregisterWord(route->dstName);
    *route = QeRoute{};
    return 0;
}

void qeGFdeleteQeRoute(QeRoute *route) {
    if (!route) return;
    qeGFclearQeRoute(route);
    qeFree(route);
}

int qeGFcopyQeRoute(QeRoute *dst, const QeRoute *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    *dst = *src;
    return 0;
}

int qeGFshallowCopyQeRoute(QeRoute *dst, const QeRoute *src) {
    return qeGFcopyQeRoute(dst, src);
}

QeRoute *qeGFnewCopyQeRoute(const QeRoute *src) {
    QE_ASSERT(src != nullptr);
    auto *route = qeNew<QeRoute>();
    if (!route) {
        qeLogWarning("qeGFnewCopyQeRoute : can not allocate memory.");
        return nullptr;
    }
    qeGFcopyQeRoute(route, src);
    return route;
}

QeMFRoute *qeGFnewQeMFRoute(int n) {
    auto *mf = qeNew<QeMFRoute>();
    if (!mf) {
        qeLogWarning("qeGFnewQeMFRoute: can not allocate memory.");
        return nullptr;
    }
    if (qeGFinitQeMFRoute(mf, n) != 0) {
        qeFree(mf);
        return nullptr;
    }
    return mf;
}

int qeGFinitQeMFRoute(QeMFRoute *mf, int n) {
    QE_ASSERT(mf != nullptr);
    *mf = QeMFRoute{};
    if (n < 1) return 0;
    mf->routes = qeNew<QeRoute>(roomFor(n));
    if (!mf->routes) {
        qeLogWarning("qeGFinitQeMFRoute : can not allocate memory for elements.");
        return -5;
    }
    mf->count = n;
    return 0;
}

int qeGFclearQeMFRoute(QeMFRoute *mf) {
    QE_ASSERT(mf != nullptr);
    dropIndex(*mf);
    for (int i = 0; i < mf->count; ++i)
        qeGFclearQeRoute(&mf->routes[i]);
    qeFree(mf->routes);
    *mf = QeMFRoute{};
    return 0;
}

void qeGFdeleteQeMFRoute(QeMFRoute *mf) {
    if (!mf) return;
    qeGFclearQeMFRoute(mf);
    qeFree(mf);
}

int qeGFcopyQeMFRoute(QeMFRoute *dst, const QeMFRoute *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (src->count < 1) return 0;
    auto *routes = qeNew<QeRoute>(roomFor(src->count));
    if (!routes) {
        qeLogWarning("qeGFcopyQeMFRoute : can not allocate memory for elements.");
        return -1;
    }
    for (int i = 0; i < src->count; ++i)
        qeGFcopyQeRoute(&routes[i], &src->routes[i]);
    dst->routes = routes;
    dst->count = src->count;
    return 0;
}

QeMFRoute *qeGFnewCopyQeMFRoute(const QeMFRoute *src) {
    QE_ASSERT(src != nullptr);
    auto *mf = qeNew<QeMFRoute>();
    if (!mf) {
        qeLogWarning("qeGFnewCopyQeMFRoute: can not allocate memory.");
        return nullptr;
    }
    if (qeGFcopyQeMFRoute(mf, src) != 0) {
        qeFree(mf);
        return nullptr;
    }
    return mf;
}

int qeGFshallowCopyQeMFRoute(QeMFRoute *dst, const QeMFRoute *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    *dst = *src;
    return 0;
}

int qeGFcopyAndAddRoute(QeMFRoute *mf, const QeRoute *route) {
    QE_ASSERT(mf != nullptr && route != nullptr);
    if (static_cast<size_t>(mf->count) == roomFor(mf->count)) { // full
        auto *routes = qeNew<QeRoute>(roomFor(mf->count + 1));
        if (!routes) {
            qeLogWarning("qeGFcopyAndAddRoute : fail to allocate memory.");
            return -1;
        }
        dropIndex(*mf);
        for (int i = 0; i < mf->count; ++i) {
            qeGFcopyQeRoute(&routes[i], &mf->routes[i]);
            qeGFclearQeRoute(&mf->routes[i]);
        }
        qeFree(mf->routes);
        mf->routes = routes;
    }
    qeGFcopyQeRoute(&mf->routes[mf->count], route);
    ++mf->count;
    indexAppended(*mf);
    return 0;
}

int qeGFdeleteRoute(QeMFRoute *mf, int index) {
    QE_ASSERT(mf != nullptr);
    // The index comes from Java's search among the routes: one that is not
    // there must not reach past the array.
    if (index < 0 || index >= mf->count) return -1;
    dropIndex(*mf);
    qeGFclearQeRoute(&mf->routes[index]);
    for (int i = index + 1; i < mf->count; ++i)
        qeGFcopyQeRoute(&mf->routes[i - 1], &mf->routes[i]);
    --mf->count;
    return 0;
}

void qeGFsetRouteEventResolver(QeRouteEventResolver r) {
    resolver = r ? r : resolveNothing;
}

namespace {

// One resolved end of a route.
struct RouteEnd {
    QeNode *node = nullptr;                  // the node that owns the event
    int fieldId = 0;                         // its field id
    const QeDictionaryEntry *name = nullptr; // its user-defined name word, or none
    int dataType = 0;                        // its data type
};

bool hasRoute(const QeMFRoute &routes, const QeRoute &route) {
    if (routes.count >= kIndexedFrom) return indexedHas(routes, route);
    for (int i = 0; i < routes.count; ++i)
        if (sameRoute(routes.routes[i], route)) return true;
    return false;
}

bool resolve(QeNode *node, const char *event, RouteEnd *end) {
    return resolver(node, event, &end->node, &end->fieldId, &end->name, &end->dataType) == 0 &&
           end->node != nullptr;
}

} // namespace

int qeGFaddRoute(QeNode *src, const char *srcEvent, QeNode *dst, const char *dstEvent) {
    QE_ASSERT(src != nullptr && srcEvent != nullptr && dst != nullptr && dstEvent != nullptr);
    routeError = QE_ROUTE_OK;
    RouteEnd from, to;
    if (!resolve(src, srcEvent, &from)) {
        routeError = QE_ROUTE_NO_SOURCE;
        return -1;
    }
    if (!resolve(dst, dstEvent, &to)) {
        routeError = QE_ROUTE_NO_DESTINATION;
        return -1;
    }
    if (from.dataType != to.dataType) return -1;
    const QeRoute route{from.name, from.fieldId, to.node, to.name, to.fieldId, from.dataType};
    // A repeated ROUTE adds nothing (each event arrives once); a file that
    // repeats one a million times costs a million looks at one route, and one
    // that routes a node to a million others a million looks at the index.
    if (hasRoute(from.node->routes, route)) return 0;
    // A route that could not be stored is not there: the caller must hear it
    // (the reader and Java report a failed add), not be told it was added.
    return qeGFcopyAndAddRoute(&from.node->routes, &route);
}

int qeGFgetRouteError() {
    return routeError;
}
