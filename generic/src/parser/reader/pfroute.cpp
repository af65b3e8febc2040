// pfroute.cpp: reading, traversing and resolving ROUTE statements.
#include "pfroute.h"

#include "mwscript.h"
#include "nodename.h"
#include "pfclass.h"
#include "pflex.h"
#include "pfloop.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfread.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeproto.h"
#include "route.h"
#include "usecopy.h"
#include "vrml.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

// A block of packed statements: each is its line (4 bytes) and its four
// names, each ended by a NUL.
struct VpRouteBlock {
    VpRouteBlock *next; // the block after it, null for the last
    uint32_t used;      // bytes in use after the header
    uint32_t size;      // bytes after the header
};

namespace {

// The kind of a ROUTE parse node.
constexpr int kRouteKind = 5;

// The bytes of a stripped name, as the resolver's buffers hold them.
constexpr int kStripSize = 100;

// One operand as read.
struct Operand {
    std::string node;  // node name
    std::string event; // event name
};

// Set when a resolution stopped at the nesting bound of PROTO instances, so
// that the message names the bound, not an unknown event.
bool pastNestingBound = false;

bool tooLong(const std::string &name) {
    return name.size() > static_cast<size_t>(qePFmaxRouteName);
}

// Reads one operand: a name "node.event", or a quoted node name followed by
// ".event"; commas are skipped. 0, -1 after numbered message 218 or 220, or
// the string reader's status.
int readNameRoute(Operand *out) {
    std::string quoted;
    bool hasQuoted = false;
    for (;;) {
        VpToken t = qePFnextToken();
        switch (t.code) {
        case qePElexCHR: {
            std::string_view text(t.text, t.length);
            if (hasQuoted) {
                out->node = quoted;
                out->event = text.empty() ? "" : std::string(text.substr(1));
                return 0;
            }
            size_t dot = text.find('.');
            out->node = std::string(text.substr(0, dot));
            out->event = dot == std::string_view::npos ? "" : std::string(text.substr(dot + 1));
            return 0;
        }
        case qePElexDQC: {
            char *text = nullptr;
            if (int status = qePFreadDQC(&text); status != 0) return status;
            quoted = text ? text : "";
            qeFree(text);
            hasQuoted = true;
            break;
        }
        case qePElexCMA:
            break;
        case qePElexEOF:
            qePFprintNumberedMessage("readNameRoute", 218);
            return -1;
        case qePElexNone:
            return -1;
        default:
            qePFprintNumberedMessage("readNameRoute", 220, static_cast<long>(t.line),
                                     std::string(t.text, t.length).c_str());
            return -1;
        }
    }
}

// Blocks grow by doubling up to this size, so a lone ROUTE keeps a block
// of its own size and a run of millions wastes at most one block's end.
constexpr uint32_t kMaxBlockBytes = 64 * 1024;

char *bytesOf(VpRouteBlock *block) {
    return reinterpret_cast<char *>(block + 1);
}
const char *bytesOf(const VpRouteBlock *block) {
    return reinterpret_cast<const char *>(block + 1);
}

// The bytes a statement takes packed.
size_t packedSize(const Operand &src, const Operand &dst) {
    return sizeof(uint32_t) + src.node.size() + src.event.size() + dst.node.size() +
           dst.event.size() + 4;
}

// Room for need more bytes at the end of the record: its last block, or a new
// one after it. Null (the record unchanged) when out of memory.
VpRouteBlock *roomFor(VpRoute *route, size_t need) {
    VpRouteBlock *last = route->last;
    if (last && last->size - last->used >= need) return last;
    size_t size = last ? std::min<size_t>(size_t(last->size) * 2, kMaxBlockBytes) : 0;
    size = std::max(size, need);
    auto *block = static_cast<VpRouteBlock *>(qeMalloc(sizeof(VpRouteBlock) + size));
    if (!block) return nullptr;
    block->size = static_cast<uint32_t>(size);
    (last ? last->next : route->first) = block;
    route->last = block;
    return block;
}

// Adds a statement to the record; -5 (nothing kept) when it cannot be.
int addStatement(VpRoute *route, const Operand &src, const Operand &dst, uint32_t line) {
    const size_t need = packedSize(src, dst);
    VpRouteBlock *block = roomFor(route, need);
    if (!block) {
        qePFprintError("initRoute", "fail to allocate memory.");
        return -5;
    }
    char *at = bytesOf(block) + block->used;
    std::memcpy(at, &line, sizeof line);
    at += sizeof line;
    for (const std::string *name : {&src.node, &src.event, &dst.node, &dst.event}) {
        std::memcpy(at, name->c_str(), name->size() + 1);
        at += name->size() + 1;
    }
    block->used += static_cast<uint32_t>(need);
    ++route->count;
    return 0;
}

// The record of the ROUTE just before, when the statement being read follows
// it directly at the top level of the file, else null.
VpRoute *runBefore() {
    VpNodeList *tail = qePFgetTailVpNodeList();
    if (!tail || qePFgetDepth() != 1 || tail->type != qeGEvrmlROUTE || tail->depth != 1 ||
        tail->kind != kRouteKind)
        return nullptr;
    auto *route = static_cast<VpRoute *>(tail->vpRecord);
    return route && route->count > 0 ? route : nullptr;
}

// The first name over the bound, or null.
const std::string *overlongName(const Operand &src, const Operand &dst) {
    for (const std::string *name : {&src.node, &src.event, &dst.node, &dst.event})
        if (tooLong(*name)) return name;
    return nullptr;
}

// The traversal goes on after the ROUTE. The creation-order links are left
// as they are: the freeing of a PROTO body walks them, and a ROUTE taken out
// of them would never be freed.
void stepOver(VpNodeList *node) {
    node->nextTraverse = node->subtreeLast ? node->subtreeLast->next : node->next;
}

// ---- resolution ----

// What a resolution gives.
struct Resolved {
    QeNode *node;                  // node owning the event
    int fieldId;                   // its field id
    const QeDictionaryEntry *name; // user-defined name word, or null
    int type;                      // its data type
};

int resolve(QeNode *node, const char *event, Resolved *out, int depth);

int fromScriptEntry(QeMwScriptField *entry, QeNode *node, Resolved *out) {
    *out = Resolved{node, qeGEfieldUserDefined, entry->name, entry->type};
    return 0;
}

int resolveScript(QeNode *node, const char *event, Resolved *out) {
    auto *script = reinterpret_cast<QeMwScript *>(node);
    out->node = node;
    if (QeMwScriptField *e = qeGFlookupScriptFieldOrEventInOut(script, event))
        return fromScriptEntry(e, node, out);
    char stripped[kStripSize];
    if (qePFstripEventName(event, stripped, kStripSize) != 0) return -1;
    if (QeMwScriptField *e = qeGFlookupScriptField(script, stripped))
        return fromScriptEntry(e, node, out);
    return -1;
}

// The name an entry maps to as text: the mapped word's, else its field id's.
const char *mappedText(const QeProtoField *entry) {
    if (entry->mappedName) return entry->mappedName->word;
    const char *name = qeGFgetFieldName(entry->mappedFieldId);
    return name ? name : "";
}

int resolveInstance(QeNode *node, const char *event, Resolved *out, int depth) {
    auto *instance = reinterpret_cast<QeProtoInstance *>(node);
    out->node = nullptr;
    QeProtoField *entry = qeGFlookupProtoInstanceFieldOrEventInOut(instance, event);
    char stripped[kStripSize];
    if (!entry && qePFstripEventName(event, stripped, kStripSize) == 0)
        entry = qeGFlookupProtoInstanceFieldOrEventInOut(instance, stripped);
    if (!entry || !entry->mappedNode) return -1;
    // A mapping loop, or a nesting deeper than any body builds, is not
    // followed: the event stays unresolved.
    if (depth + 1 >= QE_PROTO_MAX_NESTING) {
        pastNestingBound = true;
        return -1;
    }
    if (resolve(entry->mappedNode, mappedText(entry), out, depth + 1) == 0) return 0;
    out->node = nullptr;
    return -1;
}

int resolveBuiltIn(QeNode *node, const char *event, Resolved *out) {
    out->node = node;
    if (const VpFieldTable *row = qePFfindFieldTableRow(node, event)) {
        *out = Resolved{node, qeGFgetFieldIdByName(event), nullptr, static_cast<int>(row->type)};
        return 0;
    }
    char stripped[kStripSize];
    if (qePFstripEventName(event, stripped, kStripSize) != 0) return -1;
    if (const VpFieldTable *row = qePFfindFieldTableRow(node, stripped)) {
        *out = Resolved{node, qeGFgetFieldIdByName(stripped), nullptr, static_cast<int>(row->type)};
        return 0;
    }
    return -1;
}

int resolve(QeNode *node, const char *event, Resolved *out, int depth) {
    *out = Resolved{node, 0, nullptr, 0};
    int status;
    switch (node->vrmlType) {
    case qeGEvrmlScript:
        status = resolveScript(node, event, out);
        break;
    case qeGEvrmlPROTO:
        status = resolveInstance(node, event, out, depth);
        break;
    default:
        status = resolveBuiltIn(node, event, out);
        break;
    }
    if (status != 0) {
        out->fieldId = 0;
        out->name = nullptr;
        out->type = 0;
    }
    return status;
}

// ---- the route of a parse node ----

void reportUnresolved(const VpRouteNames *route) {
    if (pastNestingBound) {
        qePFtellSkipped("Line %ld: the ROUTE passes through PROTO instances nested deeper than "
                        "%d levels; it is not installed.",
                        static_cast<long>(route->line), static_cast<int>(QE_PROTO_MAX_NESTING));
        return;
    }
    switch (qeGFgetRouteError()) {
    case QE_ROUTE_NO_SOURCE:
        qePFprintNumberedMessage("qePFtrvRoute", 221, static_cast<long>(route->line),
                                 route->srcEvent);
        break;
    case QE_ROUTE_NO_DESTINATION:
        qePFprintNumberedMessage("qePFtrvRoute", 221, static_cast<long>(route->line),
                                 route->dstEvent);
        break;
    default:
        break; // both ends known, their data types differ: no message
    }
}

// The node of a name, or null after numbered message 121.
QeNode *namedNode(const VpRouteNames *route, const char *name) {
    QeNode *node = qeGFlookupNodeName(name);
    if (!node)
        qePFprintNumberedMessage("qePFtrvRoute", 121, static_cast<long>(route->line), name);
    return node;
}

void installRoute(const VpRouteNames &route) {
    QeNode *src = namedNode(&route, route.srcNode);
    if (!src) return;
    QeNode *dst = namedNode(&route, route.dstNode);
    if (!dst) return;
    pastNestingBound = false;
    if (qeGFaddRoute(src, route.srcEvent, dst, route.dstEvent) != 0) reportUnresolved(&route);
}

int resolverEntry(QeNode *node, const char *event, QeNode **owner, int *fieldId,
                  const QeDictionaryEntry **name, int *dataType) {
    return qePFsrhEventForRoute(node, event, owner, fieldId, name, dataType);
}

// A body head's subtreeLast names the first body node, not the last: the
// body runs to the end of its chain.
void freeBody(VpNodeList *body) {
    qePFforgetDeclaration(body);
    if (body) body->subtreeLast = nullptr;
    qePFfreeSubVpNodeList(body);
}

} // namespace

int qePFreadRoute(uint32_t line) {
    Operand src, dst;
    if (int status = readNameRoute(&src); status != 0) return status;
    char unexpected[128];
    if (qePFreadCHRSelect(qePElexTOX, unexpected) != 0) {
        if (unexpected[0])
            qePFprintNumberedMessage("qePFreadRoute", 220, static_cast<long>(line), unexpected);
        return -1;
    }
    if (int status = readNameRoute(&dst); status != 0) return status;
    if (const std::string *name = overlongName(src, dst)) {
        // The statement was read whole: it is dropped and the read goes on.
        qePFprintNumberedMessage("qePFreadRoute", 220, static_cast<long>(line), name->c_str());
        return 0;
    }
    if (VpRoute *run = runBefore()) return addStatement(run, src, dst, line);
    if (int status = qePFnewVpNodeList(qeGEvrmlROUTE, kRouteKind, nullptr, nullptr, line);
        status != 0)
        return status;
    VpNodeList *node = qePFgetTailVpNodeList();
    qePFupVpNodeList();
    auto *route = static_cast<VpRoute *>(node->vpRecord);
    return route ? addStatement(route, src, dst, line) : 0;
}

void *qePFnewRoute() {
    auto *route = qeNew<VpRoute>();
    if (!route) qePFprintError("qePFnewRoute", "cannot allocate memory for %s.", "VpRoute");
    return route;
}

void qePFfreeRoute(void *record) {
    auto *route = static_cast<VpRoute *>(record);
    if (!route) return;
    for (VpRouteBlock *b = route->first, *next; b; b = next) {
        next = b->next;
        qeFree(b);
    }
    qeFree(route);
}

void qePFforEachRoute(const VpRoute *route, void (*visit)(const VpRouteNames &, void *),
                      void *context) {
    for (const VpRouteBlock *b = route ? route->first : nullptr; b; b = b->next) {
        const char *at = bytesOf(b), *end = at + b->used;
        while (at < end) {
            VpRouteNames names{};
            std::memcpy(&names.line, at, sizeof names.line);
            at += sizeof names.line;
            for (const char **slot :
                 {&names.srcNode, &names.srcEvent, &names.dstNode, &names.dstEvent}) {
                *slot = at;
                at += std::strlen(at) + 1;
            }
            visit(names, context);
        }
    }
}

int qePFtrvRoute(VpNodeList *node) {
    // A record whose statement could not be kept installs nothing; nor does a
    // USE's copy, whose routes are its DEF node's.
    if (!qePFbuildingUseCopy())
        qePFforEachRoute(
            static_cast<const VpRoute *>(node->vpRecord),
            [](const VpRouteNames &names, void *) { installRoute(names); }, nullptr);
    stepOver(node);
    return 0;
}

int qePFsrhEventForRoute(QeNode *node, const char *eventName, QeNode **outNode, int *outFieldId,
                         const QeDictionaryEntry **outName, int *outType) {
    if (!node || !eventName || !outNode || !outFieldId || !outName || !outType) return -1;
    Resolved r{};
    const int status = resolve(node, eventName, &r, 0);
    *outNode = r.node;
    *outFieldId = r.fieldId;
    *outName = r.name;
    *outType = r.type;
    return status;
}

int qePFstripEventName(const char *name, char *result, int size) {
    if (std::strlen(name) > static_cast<size_t>(size - 1)) return -1;
    // The vocabulary reduces event names by the same rule; the field id it
    // finds on the way is not wanted here.
    qeGFgetEventFieldId(qeGEvrmlNone, name, result);
    return 0;
}

const VpFieldTable *qePFfindFieldTableRow(const QeNode *node, const char *name) {
    int type = node->vrmlType;
    if (type == qeGEvrmlPerspectiveCamera && node->versionType == qePEversion20 &&
        node->typeName && node->typeName[0])
        type = qeGEvrmlDazu_Viewpoint;
    const VpFieldTable *row = qePFgetFieldInfo(type);
    const std::string_view wanted(name);
    for (; row && row->type != 0 && row->name[0]; ++row)
        if (std::string_view(row->name, strnlen(row->name, sizeof row->name)) == wanted)
            return row;
    return nullptr;
}

void qePFregisterRoutes() {
    qePFsetRouteReader(qePFreadRoute);
    VpNodeClass ops{};
    ops.newRecord = qePFnewRoute;
    ops.deleteRecord = qePFfreeRoute;
    ops.traverse = qePFtrvRoute;
    qePFregisterNodeClass(qeGEvrmlROUTE, &ops);
    qeGFsetRouteEventResolver(resolverEntry);
    qeGFregisterScriptFieldAccess();
    qeGFregisterProtoRecords();
    QeProtoWorldOps worldOps{};
    worldOps.freeBody = freeBody;
    qeSetProtoWorldOps(&worldOps);
}
