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
#include "vrml.h"

#include <cstring>
#include <string>
#include <string_view>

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

// Copies the names into the record; -5 (nothing kept) when one cannot be.
int initRoute(VpRoute *route, const Operand &src, const Operand &dst, uint32_t line) {
    char **slots[] = {&route->srcNode, &route->srcEvent, &route->dstNode, &route->dstEvent};
    const std::string *names[] = {&src.node, &src.event, &dst.node, &dst.event};
    for (int i = 0; i < 4; ++i) {
        *slots[i] = qeStrdup(names[i]->c_str());
        if (!*slots[i]) {
            qePFprintError("initRoute", "fail to allocate memory.");
            for (char **slot : slots) {
                qeFree(*slot);
                *slot = nullptr;
            }
            return -5;
        }
    }
    route->line = line;
    return 0;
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
    if (depth + 1 >= QE_PROTO_MAX_NESTING) return -1;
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

void reportUnresolved(const VpRoute *route) {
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
QeNode *namedNode(const VpRoute *route, const char *name) {
    QeNode *node = qeGFlookupNodeName(name);
    if (!node)
        qePFprintNumberedMessage("qePFtrvRoute", 121, static_cast<long>(route->line), name);
    return node;
}

void installRoute(const VpRoute *route) {
    QeNode *src = namedNode(route, route->srcNode);
    if (!src) return;
    QeNode *dst = namedNode(route, route->dstNode);
    if (!dst) return;
    if (qeGFaddRoute(src, route->srcEvent, dst, route->dstEvent) != 0) reportUnresolved(route);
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
    if (int status = qePFnewVpNodeList(qeGEvrmlROUTE, kRouteKind, nullptr, nullptr, line);
        status != 0)
        return status;
    VpNodeList *node = qePFgetTailVpNodeList();
    qePFupVpNodeList();
    auto *route = static_cast<VpRoute *>(node->vpRecord);
    return route ? initRoute(route, src, dst, line) : 0;
}

void *qePFnewRoute() {
    auto *route = qeNew<VpRoute>();
    if (!route) qePFprintError("qePFnewRoute", "cannot allocate memory for %s.", "VpRoute");
    return route;
}

void qePFfreeRoute(void *record) {
    auto *route = static_cast<VpRoute *>(record);
    if (!route) return;
    qeFree(route->srcNode);
    qeFree(route->srcEvent);
    qeFree(route->dstNode);
    qeFree(route->dstEvent);
    qeFree(route);
}

int qePFtrvRoute(VpNodeList *node) {
    const auto *route = static_cast<const VpRoute *>(node->vpRecord);
    // A record whose names could not be kept installs nothing.
    if (route && route->srcNode) installRoute(route);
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
