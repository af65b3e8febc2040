// pfloop.cpp: the reader loop and its statement readers.
//
// The loop is the reader's hot path: a statement allocates nothing of its own
// (names are copied to the stack, field records live on the stack); only the
// parse nodes, their class records, DEF names and the values read are
// allocated.
#include "pfloop.h"

#include "pfclass.h"
#include "pffields.h"
#include "pfinterface.h"
#include "pfkeyword.h"
#include "pflex.h"
#include "pfmessage.h"
#include "pfmfnode.h"
#include "pfnodelist.h"
#include "pfread.h"
#include "pfsfnode.h"
#include "pftext.h"
#include "pfutil.h"
#include "frontend.h"
#include "instance.h"
#include "qealloc.h"
#include "vrml.h"

#include <cstring>
#include <string>

namespace {

// Module state of the one parse that runs at a time.
struct LoopState {
    int nodeFlag = 0;                     // the node-position flag
    int braceCount = 0;                   // PROTO bodies being read
    int nesting = 0;                      // qePFreadLoop calls active
    bool tooDeep = false;                 // the nesting bound was passed: no more 114s
    int skippedNodes = 0;                 // node statements of the file read that were skipped
    bool ownerClosed = false;             // a skip in a value took its owner's '}' (see below)
    int (*readRoute)(uint32_t) = nullptr; // the registered ROUTE reader
    int statementDepth = 1;               // where the statements of the file or PROTO body stand
    VpNodeList *heldRoutes = nullptr;     // ROUTEs read inside a node's body, chained both ways
    VpNodeList *lastHeld = nullptr;       // the last of them
};
LoopState loop;

constexpr int32_t kStatusUnknownName = -12; // an instance field its PROTO lacks
constexpr int32_t kStatusUndeclared = -13;  // a field its node lacks
constexpr int32_t kStatusKinematic = -11;   // a kinematic world, passed up unreported

// ---- names taken from the scanner ----

// A name copied out of the scanner's lexeme, which the next token overwrites:
// on the stack up to the field-name bound, on the heap beyond (a PROTO type
// name may be longer; a field name that long is refused).
struct LexName {
    char local[qePFmaxFieldName + 1]; // the copy when it fits
    char *heap = nullptr;             // the copy of a longer name, owned
    char *text = local;               // whichever holds the name
    size_t length = 0;                // its characters

    LexName() = default;
    LexName(const LexName &) = delete;
    LexName &operator=(const LexName &) = delete;
    ~LexName() { qeFree(heap); }
};

// The statement readers that hold a LexName are kept out of line
// ([[gnu::noinline]]): inlined into the loop, every name would take its room
// on the stack once per level of a file's nesting, and a file nested to the
// bound would overrun a worker thread's stack.

int takeName(LexName *name, const char *text, uint32_t length, const char *function) {
    name->length = length;
    if (length <= qePFmaxFieldName) {
        std::memcpy(name->local, text, length);
        name->local[length] = '\0';
        return 0;
    }
    if (qePFallocName(&name->heap, text, length) != 0) {
        qePFprintError(function, "Can not allocate memory for name.");
        return -5;
    }
    name->text = name->heap;
    return 0;
}

int endOfInput(const char *function) {
    qePFprintNumberedMessage(function, 218);
    return -1;
}

// The name of the current node's type for messages.
const char *currentTypeName() {
    const VpNodeList *node = qePFgetCurrentVpNodeList();
    return node ? qePFnodeTypeName(node) : "";
}

bool isVrml20() {
    return qePFgetVRMLVersionType(nullptr) == qePEversion20;
}

// ---- what a statement leaves to the loop ----

enum class Outcome {
    done,    // the statement is complete
    node,    // a USE made a node value
    skipped, // a node was skipped with its block
    closed,  // the '}' of the current level was skipped over: the level is closed
};

// '}' closes a level; true when the loop ends with it. A value or body loop
// ends when the depth is back at (or, after a skip, below) where it started.
bool closeLevel(int mode, int entry) {
    int depth = qePFupVpNodeList();
    if (depth < 2 || (depth == 2 && mode == qePEloopProtoBody)) loop.nodeFlag = 0;
    return mode != qePEloopFile && depth <= entry;
}

// Error recovery after a misplaced statement: the rest of the enclosing
// block, its '}' included, is skipped, and that closes its level.
int skipRestOfBlock(Outcome *out) {
    int status = qePFyySkipBlock(1);
    loop.nodeFlag = 0;
    if (status == 0) *out = Outcome::closed;
    return status;
}

// A node type name without its '{': at the top level of the file there is
// no enclosing block to skip the rest of, only the node itself. Kept out of
// line, as the statement readers are (see LexName).
[[gnu::noinline]] int skipBracelessNode();

int skipAfterTypeName(Outcome *out) {
    return qePFgetDepth() == 1 ? skipBracelessNode() : skipRestOfBlock(out);
}

// ---- node position ----

// Within a VRML 2.0 node body a node may only stand as the value of a field;
// at the top level and at the top of a PROTO body nodes follow one another.
int checkNodePosition(const char *name, uint32_t line) {
    if (!isVrml20()) return 0;
    if (loop.nodeFlag == 1 && (qePFgetDepth() != 2 || loop.braceCount < 1)) {
        qePFsyntaxErrorMFNode(name, line);
        loop.nodeFlag = 0;
        return -1;
    }
    loop.nodeFlag = 1;
    return 0;
}

// ---- nodes ----

// A node statement from its type name on.
struct NodeStatement {
    const char *typeName; // as written
    uint32_t line;        // of the type name
    int32_t kind;         // qePEnodeNULL or qePEnodeDEF
    char *defName;        // owned until the node takes it
    int flagBefore;       // the position flag before this node's check
};

// A node that is not read: its block is skipped and it counts as not there.
int skipNode(NodeStatement &s, Outcome *out) {
    ++loop.skippedNodes;
    qeFree(s.defName);
    s.defName = nullptr;
    int status = qePFyySkipBlock(0);
    loop.nodeFlag = s.flagBefore;
    if (status == 0) *out = Outcome::skipped;
    return status;
}

// The type of a node statement: a built-in type, or 0 for an instance of a
// declared PROTO (*protoName its copy). 1 when the node is to be skipped.
int nodeType(NodeStatement &s, int *type, char **protoName) {
    bool builtIn = qePFstr2NodeType(s.typeName, type) == 0 && *type != qeGEvrmlDazu_WorldInfo &&
                   *type != qeGEvrmlDazu_NavigationInfo;
    if (builtIn) return 0;
    if (!isVrml20()) {
        qePFprintNumberedMessage("readNodesNUL", 203, s.line, s.typeName);
        return 1;
    }
    if (!qePFfindDeclaration(s.typeName)) {
        qePFprintNumberedMessage("readNodesNUL", 241, s.line, s.typeName);
        return 1;
    }
    *protoName = qeStrdup(s.typeName);
    if (!*protoName) {
        qePFprintError("readNodesNUL", "Line %lu: Can not allocate memory for node name.",
                       static_cast<unsigned long>(s.line));
        return -5;
    }
    *type = 0;
    return 0;
}

int readNodesNUL(NodeStatement &s, Outcome *out) {
    int type = 0;
    char *protoName = nullptr;
    int found = nodeType(s, &type, &protoName);
    if (found == 1) return skipNode(s, out);
    if (found != 0) {
        qeFree(s.defName);
        return found;
    }
    if (!qePFhasNewNode(type)) {
        qePFprintNumberedMessage("readNodesNUL", 204, s.line, s.typeName);
        qeFree(protoName);
        return skipNode(s, out);
    }
    char buffer[128];
    if (qePFreadCHRSelect(qePElexOB1, buffer) != 0) {
        qePFprintNumberedMessage("readNodesNUL", 238, s.line, s.typeName);
        qeFree(s.defName);
        qeFree(protoName);
        return skipAfterTypeName(out);
    }
    return qePFnewVpNodeList(type, s.kind, &s.defName, &protoName, s.line);
}

[[gnu::noinline]] int readNodesDEF(const VpToken &t, Outcome *out) {
    char *defName = nullptr;
    if (t.code == qePElexDF1) {
        // One lexeme: "DEF", white space, the name.
        const char *name = qePFskipSpace(t.text + 3);
        size_t length = t.length - static_cast<size_t>(name - t.text);
        if (qePFallocName(&defName, name, length) != 0) {
            qePFprintError("readNodesDEF", "Can not allocate memory DEF name.");
            return -5;
        }
    } else if (t.code == qePElexDF2) {
        if (int status = qePFreadDQC(&defName); status != 0)
            return status == -1 ? endOfInput("readNodesDEF") : status;
    } else {
        qePFprintError("readNodesDEF", "Unknwon %d lex type.", static_cast<int>(t.code));
        return -1;
    }
    const char *text = nullptr;
    uint32_t length = 0, line = 0;
    LexName typeName;
    int status = qePFreadCHR(&text, &length, &line);
    if (status == 0) status = takeName(&typeName, text, length, "readNodesDEF");
    int flagBefore = loop.nodeFlag;
    if (status == 0) status = checkNodePosition(typeName.text, line);
    if (status != 0) {
        qeFree(defName);
        return status;
    }
    NodeStatement s{typeName.text, line, qePEnodeDEF, defName, flagBefore};
    return readNodesNUL(s, out);
}

int readNodesUSE(uint32_t line) {
    char *name = nullptr;
    VpToken t = qePFnextToken();
    if (t.code == qePElexDQC) {
        if (int status = qePFreadDQC(&name); status != 0)
            return status == -1 ? endOfInput("readNameId") : status;
    } else if (t.code == qePElexEOF) {
        return endOfInput("readNameId");
    } else if (t.code == qePElexNone) {
        return -1;
    } else if (qePFallocName(&name, t.text, t.length) != 0) {
        qePFprintError("readNameId", "Line %lu: Can not allocate memory for DEF name.",
                       static_cast<unsigned long>(line));
        return -5;
    }
    return qePFuseVpNodeList(name, line);
}

// PROTO or EXTERNPROTO: the name and the opening '[' of the interface; the
// declaration node is current and one level deeper.
int readDeclaration(int type, int kind, const char *word, const char *function) {
    const char *text = nullptr;
    uint32_t length = 0, line = 0;
    if (int status = qePFreadCHR(&text, &length, &line); status != 0) return status;
    char *name = nullptr;
    if (qePFallocName(&name, text, length) != 0) {
        qePFprintError(function, "Line %lu: Can not allocate memory for %s name.",
                       static_cast<unsigned long>(line), word);
        return -5;
    }
    char buffer[128];
    if (qePFreadCHRSelect(qePElexOB2, buffer) != 0) {
        qePFprintNumberedMessage(function, 239, line, word, name);
        qeFree(name);
        return -1;
    }
    return qePFnewVpNodeList(type, kind, nullptr, &name, line);
}

// The node whose body holds node (the nearest one before it of a lower
// depth), null at the top level.
VpNodeList *enclosingNode(VpNodeList *node) {
    VpNodeList *e = node->prev;
    while (e && e->depth >= node->depth)
        e = e->prev;
    return e;
}

// A PROTO declared inside a node's body (the grammar allows it there) is
// moved, whole, to just before the statement that holds that node: at the
// top level or at the top of a PROTO body, where every traversal meets
// declarations before the instances that follow them.
void hoistDeclaration(VpNodeList *node) {
    VpNodeList *statement = node;
    for (VpNodeList *e = enclosingNode(statement); e && e->kind != qePEnodePROTO;
         e = enclosingNode(statement))
        statement = e;
    if (statement == node || !node->subtreeLast) return;
    qePFmoveRunBefore(node, node->subtreeLast, statement, node->depth - statement->depth);
}

// Whether a '{' here opens the body of the PROTO just declared: its
// interface was read, no body has begun, and its level is still the one being
// read. After a '}' closed that level the cursor may step back onto the PROTO
// again; a body begun there would take in what was read since, nodes of
// shallower levels among them, and the declaration's move before its
// statement would lift those out of the file's tree.
bool opensProtoBody(const VpNodeList *node) {
    return node->kind == qePEnodePROTO && node->vpRecord &&
           !static_cast<const VpProtoInterface *>(node->vpRecord)->bodyBegun &&
           qePFisInnermostVpNodeList(node);
}

// A '{' that no node statement took: the body of the PROTO just declared.
// Anywhere else it is stray, and its block is skipped: read as a body, its
// fields went to whatever node the cursor had passed last (one closed
// already), and its nodes into a subtree that is not theirs.
int readNodesBody(uint32_t line) {
    VpNodeList *node = qePFgetCurrentVpNodeList();
    if (!node) {
        qePFtellSkipped("Line %lu: '{' stands outside any node.", static_cast<unsigned long>(line));
        return -1;
    }
    if (!opensProtoBody(node)) {
        qePFtellSkipped("Line %lu: a '{' that opens no node is skipped with its block.",
                        static_cast<unsigned long>(line));
        return qePFyySkipBlock(1) == 0 ? 0 : endOfInput("readNodesBody");
    }
    static_cast<VpProtoInterface *>(node->vpRecord)->bodyBegun = true;
    qePFupVpNodeList();
    ++loop.braceCount;
    int flag = loop.nodeFlag;
    loop.nodeFlag = 0;
    qePFopenNameScope();
    int status = qePFreadLoop(qePEloopProtoBody);
    qePFcloseNameScope();
    loop.nodeFlag = flag;
    if (loop.braceCount > 0) --loop.braceCount;
    if (status == 0) {
        node->subtreeLast = qePFgetTailVpNodeList();
        if (node->kind == qePEnodePROTO) hoistDeclaration(node);
    }
    return status;
}

// The URL list after an EXTERNPROTO's interface, which ends its level.
int readExternProtoUrl(uint32_t line) {
    VpNodeList *node = qePFgetCurrentVpNodeList();
    if (!node || node->kind != qePEnodeEXTERNPROTO) return 0;
    char name[] = "url";
    VpFieldList field;
    qePFinitFieldList(&field);
    field.name = name;
    field.fieldId = qeGEfieldUrl;
    field.type = qeGEmfString;
    field.line = line;
    int status = qePFreadMFString(node, &field);
    if (status == 0) {
        qePFupVpNodeList();
        loop.nodeFlag = 0;
    }
    return status;
}

// ---- fields ----

// An instance field takes its kind and type from its PROTO's interface:
// fields, exposedFields, eventIns, eventOuts, in this order.
int srhProtoField(const VpNodeList *node, const char *name, VpFieldList *field) {
    const VpNodeList *decl = node->protoDecl;
    auto *iface = decl ? static_cast<VpProtoInterface *>(decl->vpRecord) : nullptr;
    if (!iface) return kStatusUnknownName;
    struct Where {
        QePFfieldKind kind; // of an entry found there
        uint32_t type;      // the entry's type, 0 when none
    };
    const Where order[] = {
        {qePEkindField, qePFgetMFFieldType(&iface->fields, name)},
        {qePEkindExposedField, qePFgetMFFieldType(&iface->exposedFields, name)},
        {qePEkindEventIn, qePFgetMFEventType(&iface->eventIns, name)},
        {qePEkindEventOut, qePFgetMFEventType(&iface->eventOuts, name)},
    };
    for (const Where &w : order) {
        if (w.type == 0) continue;
        field->kind = w.kind;
        field->type = w.type;
        return 0;
    }
    return kStatusUnknownName;
}

// Whether the next token is IS (it stays with the scanner).
bool isFollows() {
    VpToken t = qePFnextToken();
    qePFpushBack(t);
    return t.code == qePElexISX;
}

// An exposedField x of an instance is also named by its events, set_x and
// x_changed, in an IS statement, as one of a built-in node is: the statement
// maps that event.
int srhExposedFieldEvent(const VpNodeList *node, const LexName &name, VpFieldList *field) {
    const VpNodeList *decl = node->protoDecl;
    auto *iface = decl ? static_cast<VpProtoInterface *>(decl->vpRecord) : nullptr;
    if (!iface || name.length > qePFmaxFieldName || !isFollows()) return kStatusUnknownName;
    char plain[qePFmaxFieldName + 1];
    qeGFgetEventFieldId(qeGEvrmlNone, name.text, plain);
    const uint32_t type =
        std::strcmp(plain, name.text) != 0 ? qePFgetMFFieldType(&iface->exposedFields, plain) : 0;
    if (type == 0) return kStatusUnknownName;
    field->kind = std::strncmp(name.text, "set_", 4) == 0 ? qePEkindEventIn : qePEkindEventOut;
    field->type = type;
    return 0;
}

// ---- skipping what the reader does not know ----

bool isNumberToken(unsigned code) {
    return code == qePElexDEC || code == qePElexHEX || code == qePElexFLT;
}

// Skips a quoted string whose '"' was just read.
int skipString() {
    char *text = nullptr;
    int status = qePFreadDQC(&text);
    qeFree(text);
    return status == -1 ? endOfInput("skipValue") : status;
}

// Skips a bracketed list after its '[': brackets and braces balanced,
// strings whole.
int skipList() {
    for (int open = 1; open > 0;) {
        VpToken t = qePFnextToken();
        if (t.code == qePElexEOF) return endOfInput("skipValue");
        if (t.code == qePElexNone) return -1;
        if (t.code == qePElexOB1 || t.code == qePElexOB2) ++open;
        if (t.code == qePElexCB1 || t.code == qePElexCB2) --open;
        if (t.code == qePElexDQC)
            if (int status = skipString(); status != 0) return status;
    }
    return 0;
}

// Skips the value of a field the reader does not know: a list, a string, a
// run of numbers, a node (with DEF or USE) or one word. What cannot belong to
// a value is left for the reader.
int skipValue() {
    VpToken t = qePFnextToken();
    switch (t.code) {
    case qePElexOB2:
        return skipList();
    case qePElexDQC:
        return skipString();
    case qePElexDEC:
    case qePElexHEX:
    case qePElexFLT:
        for (;;) {
            t = qePFnextToken();
            if (!isNumberToken(t.code) && t.code != qePElexCMA) break;
        }
        qePFpushBack(t);
        return 0;
    case qePElexUSE:
    case qePElexISX:
        t = qePFnextToken(); // the name
        if (t.code == qePElexEOF) return endOfInput("skipValue");
        return 0;
    case qePElexDF2:
        if (int status = skipString(); status != 0) return status;
        [[fallthrough]];
    case qePElexDF1:
        t = qePFnextToken(); // the node's type
        [[fallthrough]];
    case qePElexCHR: {
        VpToken next = qePFnextToken();
        if (next.code == qePElexOB1) return qePFyySkipBlock(0) == 0 ? 0 : endOfInput("skipValue");
        qePFpushBack(next);
        return 0;
    }
    case qePElexEOF:
        return endOfInput("skipValue");
    case qePElexNUL:
        return 0;
    default:
        qePFpushBack(t);
        return 0;
    }
}

// A field the node does not have: worlds carry fields of later dialects.
// Message 113 with its line; the value is skipped and the node kept.
int unknownField(const LexName &name, uint32_t line) {
    qePFprintNumberedMessage("readFieldNUL", 113, line, currentTypeName(), name.text);
    return skipValue();
}

// A word at the top level that begins no statement the reader knows (an
// EXPORT of a later dialect): it is skipped with the rest of its line.
int unknownStatement(const LexName &name, uint32_t line) {
    qePFtellSkipped("Line %lu: unknown statement '%s' skipped.", static_cast<unsigned long>(line),
                    name.text);
    for (;;) {
        VpToken t = qePFnextToken();
        if (t.code == qePElexNone) return -1;
        const bool statementWord = t.code == qePElexUSE || t.code == qePElexPRO ||
                                   t.code == qePElexEXT || t.code == qePElexROU ||
                                   t.code == qePElexDF1 || t.code == qePElexDF2;
        if (t.code == qePElexEOF || t.line != line || statementWord || t.code == qePElexOB1 ||
            t.code == qePElexCB1) {
            qePFpushBack(t);
            return 0;
        }
        if (t.code == qePElexOB2) {
            if (int status = skipList(); status != 0) return status;
        } else if (t.code == qePElexDQC) {
            if (int status = skipString(); status != 0) return status;
        }
    }
}

// Whether a token begins a statement of the top level when no field name
// stands before it (after one it begins the field's value).
bool beginsTopStatement(const VpToken &t) {
    switch (t.code) {
    case qePElexPRO:
    case qePElexEXT:
    case qePElexROU:
    case qePElexDF1:
    case qePElexDF2:
    case qePElexUSE:
        return true;
    case qePElexCHR: {
        // A name and '{': a node. The name is copied, as giving the '{'
        // back may overwrite the text it points at (on the heap: this
        // frame may stand on a reader nested hundreds of levels deep).
        const std::string name(t.text, t.length);
        VpToken next = qePFnextToken();
        qePFpushBack(next);
        if (next.code != qePElexOB1) return false;
        qePFpushBack(VpToken{t.code, name.c_str(), t.length, t.line});
        return true;
    }
    default:
        return false;
    }
}

// The body of a node whose '{' is missing, at the top level: skipped up to
// the '}' that closes it, or up to the next statement of the top level (a
// node, DEF, USE, PROTO or ROUTE not standing as a field's value), which is
// read. The file's end ends it too: what was read before stays.
[[gnu::noinline]] int skipBracelessNode() {
    loop.nodeFlag = 0;
    bool afterName = false; // the token before was a name: a field's value may follow
    for (int open = 0;;) {
        VpToken t = qePFnextToken();
        if (t.code == qePElexEOF) return 0;
        if (t.code == qePElexNone) return -1;
        if (open == 0 && t.code == qePElexCB1) return 0;
        if (open == 0 && !afterName && beginsTopStatement(t)) {
            if (t.code != qePElexCHR) qePFpushBack(t);
            return 0;
        }
        if (t.code == qePElexOB1 || t.code == qePElexOB2) ++open;
        if ((t.code == qePElexCB1 || t.code == qePElexCB2) && open > 0) --open;
        if (t.code == qePElexDQC)
            if (int status = skipString(); status != 0) return status;
        afterName = t.code == qePElexCHR;
    }
}

void badValue(const LexName &name, uint32_t line, int status) {
    if (status != 0 && status != kStatusKinematic && !loop.tooDeep)
        qePFprintNumberedMessage("readFieldNUL", 114, line, currentTypeName(), name.text);
}

// "name IS interfaceName": the mapping goes to the class with the interface
// name as its value. One naming no interface of the PROTO is told and
// dropped; the rest of the file is read.
int readIsMapping(VpNodeList *node, VpFieldList *field) {
    const char *text = nullptr;
    uint32_t length = 0, line = 0;
    if (int status = qePFreadCHR(&text, &length, &line); status != 0) return status;
    field->fieldId = qeGEfieldIS;
    const int status = qePFsetFieldNode(node, field, const_cast<char *>(text));
    return status == qePFstatusISDropped ? 0 : status;
}

// A field not in the node's class: a VRML 1.0 declared field, or unknown.
int readUnlistedField(VpNodeList *node, VpFieldList *field, const LexName &name, uint32_t line) {
    int status = qePFreadDeclaredField(node, field);
    if (status == kStatusUndeclared) return unknownField(name, line);
    if (status == 0)
        qePFprintNumberedMessage("readFieldNUL", 202, line, currentTypeName(), name.text);
    badValue(name, line, status);
    return status;
}

// An eventIn of nodes (addChildren) written with a value: an eventIn takes
// none in a node statement, and the record keeps only a declaration's
// placeholder word there, so that the nodes' list went to nobody. The value
// is skipped with a message.
bool isNodeEventIn(const VpFieldList &field) {
    return field.kind == qePEkindEventIn && (field.type == qeGEmfNode || field.type == qeGEsfNode);
}

int eventInValue(const LexName &name, uint32_t line) {
    qePFtellSkipped("Line %lu: '%s' is an eventIn; its value is skipped.",
                    static_cast<unsigned long>(line), name.text);
    return skipValue();
}

// A field statement on the current node; a declaration (field, eventIn ...)
// comes with its kind and type already in the record.
int readFieldNUL(LexName &name, uint32_t line, VpFieldList *field) {
    VpNodeList *node = qePFgetCurrentVpNodeList();
    if (!node) {
        qePFprintNumberedMessage("readFieldNUL", 112, line, name.text);
        return -1;
    }
    if (node->type == 0 && srhProtoField(node, name.text, field) != 0 &&
        srhExposedFieldEvent(node, name, field) != 0) {
        qePFprintNumberedMessage("readFieldNUL", 113, line, name.text, qePFnodeTypeName(node));
        return skipValue();
    }
    // A statement that lands on a node taking no fields (a ROUTE the reader
    // left current): its value is skipped, not read for nobody.
    if (name.length > qePFmaxFieldName || !qePFtakesFields(node)) return unknownField(name, line);
    field->name = name.text;
    field->line = line;
    uint32_t remembered = field->type;
    int isFlag = 0;
    if (int status = qePFreadISX(&isFlag); status != 0) return status;
    qePFsetISFlag(isFlag);
    bool found = qePFsrhNode(node, field) == 0;
    qePFsetISFlag(0);
    if (!found && remembered != 0) {
        field->type = remembered;
        found = true;
    }
    if (isFlag) return readIsMapping(node, field);
    if (found && isNodeEventIn(*field)) return eventInValue(name, line);
    if (!found) return readUnlistedField(node, field, name, line);
    int status = qePFreadField(node, field);
    badValue(name, line, status);
    return status;
}

[[gnu::noinline]] int readFieldFLD(const VpToken &keyword) {
    QePFfieldKind kind = keyword.text[0] == 'e' ? qePEkindExposedField : qePEkindField;
    const char *text = nullptr;
    uint32_t length = 0, line = 0;
    if (int status = qePFreadCHR(&text, &length, &line); status != 0) return status;
    int type = qeGFgetDataTypeByName(text);
    if (type == 0)
        qePFprintError("readFieldFLD", "Line %lu: Unknwon '%s' field type.",
                       static_cast<unsigned long>(line), text);
    if (int status = qePFreadCHR(&text, &length, &line); status != 0) return status;
    LexName name;
    if (int status = takeName(&name, text, length, "readFieldFLD"); status != 0) return status;
    // An enum is the word of a 1.0 node's own field, held as its text. A 2.0
    // declaration hands its value on in the form of its type, which for an
    // enum is a registered word, not text: the text was read as one, past its
    // end. Such a declaration is skipped with its value.
    if (type == qeGEsfEnum && isVrml20()) {
        qePFtellSkipped("Line %lu: SFEnum is no VRML 2.0 field type; '%s' is skipped.",
                        static_cast<unsigned long>(line), name.text);
        return skipValue();
    }
    VpFieldList field;
    qePFinitFieldList(&field);
    field.kind = kind;
    field.type = static_cast<uint32_t>(type);
    return readFieldNUL(name, line, &field);
}

// A plain declaration hands the class a one-word placeholder value, which
// only an event of the class may take: a field, or the event form of one
// ("set_x"), would read it as a value of its own type. A PROTO instance's
// interface is its own affair.
bool namesClassField(const VpNodeList *node, const VpFieldList &field) {
    if (node->type == 0) return false;
    for (const VpFieldTable *t = qePFgetFieldInfo(node->type); t && t->type != 0; ++t)
        if (t->fieldId == field.fieldId)
            return t->kind != qePEkindEventIn && t->kind != qePEkindEventOut;
    return false;
}

[[gnu::noinline]] int readFieldEVT(const VpToken &keyword) {
    VpNodeList *node = qePFgetCurrentVpNodeList();
    if (!node) return -1;
    QePFfieldKind kind =
        keyword.length > 5 && keyword.text[5] == 'O' ? qePEkindEventOut : qePEkindEventIn;
    const char *text = nullptr;
    uint32_t length = 0, line = 0;
    if (int status = qePFreadCHR(&text, &length, &line); status != 0) return status;
    int type = qeGFgetDataTypeByName(text);
    if (type == 0) {
        qePFprintNumberedMessage("readFieldEVT", 115, line, qePFnodeTypeName(node), text);
        return -1;
    }
    if (int status = qePFreadCHR(&text, &length, &line); status != 0) return status;
    LexName name;
    if (int status = takeName(&name, text, length, "readFieldEVT"); status != 0) return status;
    if (name.length > qePFmaxFieldName) return unknownField(name, line);
    VpFieldList field;
    qePFinitFieldList(&field);
    field.kind = kind;
    field.type = static_cast<uint32_t>(type);
    field.name = name.text;
    field.line = line;
    // The class may know the event; either way the declared type stands.
    if (qePFsrhNode(node, &field) != 0) field.type = static_cast<uint32_t>(type);
    int isFlag = 0;
    if (int status = qePFreadISX(&isFlag); status != 0) return status;
    if (isFlag) return readIsMapping(node, &field);
    if (namesClassField(node, field)) {
        qePFtellSkipped("Line %lu: %s of %s is no event.", static_cast<unsigned long>(line),
                        name.text, qePFnodeTypeName(node));
        return 0;
    }
    static int declared = 1; // the value handed on with a plain declaration
    return qePFsetFieldNode(node, &field, &declared);
}

// ---- the statement switch ----

// A name: a node when '{' follows, else a field of the current node.
[[gnu::noinline]] int readSwitchNF(const VpToken &t, Outcome *out) {
    LexName name;
    if (int status = takeName(&name, t.text, t.length, "readSwitchNF"); status != 0) return status;
    uint32_t line = t.line;
    VpToken next = qePFnextToken();
    if (next.code == qePElexEOF || next.code == qePElexNone) return endOfInput("readSwitchNF");
    if (next.code == qePElexOB1) {
        int flagBefore = loop.nodeFlag;
        if (int status = checkNodePosition(name.text, line); status != 0) return status;
        qePFpushBack(next);
        NodeStatement s{name.text, line, qePEnodeNULL, nullptr, flagBefore};
        return readNodesNUL(s, out);
    }
    qePFpushBack(next);
    if (qeGFgetVrmlTypeByName(name.text) != 0) {
        qePFprintNumberedMessage("readSwitchNF", 238, line, name.text);
        return skipAfterTypeName(out);
    }
    if (qePFgetDepth() == 1 && isVrml20()) return unknownStatement(name, line);
    VpFieldList field;
    qePFinitFieldList(&field);
    return readFieldNUL(name, line, &field);
}

bool valueMode(int mode) {
    return mode == qePEloopSFNode || mode == qePEloopMFNode;
}

// ---- ROUTEs inside a node's body ----

// A VRML 2.0 ROUTE may stand in a node's body, before or after any of its
// fields. A node's traversal visits only what its fields hold, and a ROUTE
// left where it stood would never be installed; nor may it stay the current
// node, or the fields after it go to nobody. Its parse node is held apart
// until the statement that holds the node is closed, then placed after it,
// where every name the statement DEFs is known. A ROUTE standing as an
// element of a value belongs to that value.
bool inNodeBody(int mode, int entry) {
    const int depth = qePFgetDepth();
    return isVrml20() && depth > loop.statementDepth && !(valueMode(mode) && depth == entry);
}

[[gnu::noinline]] int readBodyRoute(uint32_t line) {
    VpNodeList *owner = qePFgetCurrentVpNodeList();
    VpNodeList *before = qePFgetTailVpNodeList();
    const int status = qePFreadRouteStatement(line);
    qePFsetCurrentVpNodeList(owner);
    VpNodeList *route = qePFgetTailVpNodeList();
    if (status != 0 || route == before || !route->prev) return status;
    qePFsetTailVpNodeList(route->prev);
    route->prev->next = nullptr;
    route->prev = loop.lastHeld;
    if (loop.lastHeld)
        loop.lastHeld->next = route;
    else
        loop.heldRoutes = route;
    loop.lastHeld = route;
    return 0;
}

// The held ROUTEs follow the list's tail at the statements' depth.
void placeHeldRoutes() {
    VpNodeList *tail = qePFgetTailVpNodeList();
    if (!loop.heldRoutes || !tail) return;
    for (VpNodeList *n = loop.heldRoutes; n; n = n->next)
        n->depth = loop.statementDepth;
    tail->next = loop.heldRoutes;
    loop.heldRoutes->prev = tail;
    qePFsetTailVpNodeList(loop.lastHeld);
    loop.heldRoutes = loop.lastHeld = nullptr;
}

// The statements of the file and of each PROTO body stand at a level of
// their own (a body's one below its declaration), with the ROUTEs held for
// them: those of a statement around a PROTO declared in a node's body wait
// while the PROTO's body is read.
struct StatementLevel {
    int depth;         // the level's depth
    VpNodeList *held;  // its held ROUTEs
    VpNodeList *last;  // the last of them
};

StatementLevel enterStatementLevel(int depth) {
    StatementLevel outer{loop.statementDepth, loop.heldRoutes, loop.lastHeld};
    loop.statementDepth = depth;
    loop.heldRoutes = loop.lastHeld = nullptr;
    return outer;
}

// A read that failed inside a node drops the ROUTEs held for it.
void leaveStatementLevel(const StatementLevel &outer, int status) {
    if (status == 0) placeHeldRoutes();
    qePFfreeSubVpNodeList(loop.heldRoutes);
    loop.statementDepth = outer.depth;
    loop.heldRoutes = outer.held;
    loop.lastHeld = outer.last;
}

// One statement: its status; *stop when the loop ends after it.
int readStatement(const VpToken &t, int mode, int entry, bool *stop) {
    Outcome out = Outcome::done;
    int status = 0;
    switch (t.code) {
    case qePElexCHR:
        status = readSwitchNF(t, &out);
        break;
    case qePElexOB1:
        status = readNodesBody(t.line);
        *stop = valueMode(mode);
        break;
    case qePElexCB1:
        *stop = closeLevel(mode, entry);
        break;
    case qePElexCB2:
        status = readExternProtoUrl(t.line);
        break;
    case qePElexFLD:
        status = readFieldFLD(t);
        break;
    case qePElexEVT:
        status = readFieldEVT(t);
        break;
    case qePElexUSE:
        status = readNodesUSE(t.line);
        out = Outcome::node;
        break;
    case qePElexPRO:
        status = readDeclaration(qeGEvrmlPROTO, qePEnodePROTO, "PROTO", "readNodesPRO");
        break;
    case qePElexEXT:
        status = readDeclaration(qeGEvrmlEXTERNPROTO, qePEnodeEXTERNPROTO, "EXTERNPROTO",
                                 "readNodesEXT");
        break;
    case qePElexROU:
        status = inNodeBody(mode, entry) ? readBodyRoute(t.line) : qePFreadRouteStatement(t.line);
        break;
    case qePElexXF1:
        status = qePFreadFieldsXF1();
        break;
    case qePElexDF1:
    case qePElexDF2:
        status = readNodesDEF(t, &out);
        break;
    default: // numbers, '[', parentheses, a quote, commas, TO, IS, NULL: stray
        break;
    }
    if (status != 0) return status;
    // The value of the field statement just read ended in a skip that took
    // this level's '}': it closes here, where that brace belonged.
    if (loop.ownerClosed) {
        loop.ownerClosed = false;
        out = Outcome::closed;
    }
    if (out == Outcome::closed && valueMode(mode) && qePFgetDepth() == entry) {
        // The skipped block was the body of the node whose field this value
        // is: the value ends, and the loop reading that body closes it. Closed
        // here, the cursor went back to that node and its body read on into
        // what follows it, a sibling taken for a child.
        loop.ownerClosed = true;
        *stop = true;
    } else if (out == Outcome::closed) {
        *stop = closeLevel(mode, entry);
    } else if (out != Outcome::done) {
        *stop = *stop || valueMode(mode);
    }
    return 0;
}

int readLoop(int mode) {
    int entry = qePFgetDepth();
    if (mode == qePEloopFile) loop.braceCount = 0;
    if (mode == qePEloopProtoBody) qePFincDepth();
    for (;;) {
        if (qePFstopRequested()) return -1;
        VpToken t = qePFnextToken();
        if (t.code == qePElexNone) return -1;
        // The end of the file inside a node, a PROTO body or an EXTERNPROTO
        // whose URL is missing: the file is cut short.
        if (t.code == qePElexEOF) return qePFgetDepth() > entry ? endOfInput("qePFreadLoop") : 0;
        // A ']' at the level a value started at ends an MFNode list.
        if (t.code == qePElexCB2 && mode != qePEloopFile && qePFgetDepth() == entry) {
            qePFpushBack(t);
            return 0;
        }
        bool stop = false;
        if (int status = readStatement(t, mode, entry, &stop); status != 0) return status;
        if (loop.heldRoutes && qePFgetDepth() == loop.statementDepth) placeHeldRoutes();
        if (stop) return 0;
    }
}

// The end marker of a file's node list: a node of depth -1.
int appendEndMarker() {
    VpNodeList *tail = qePFgetTailVpNodeList();
    if (!tail) return 0;
    VpNodeList *marker = nullptr;
    if (int status = qePFallocVpNodeList(&marker); status != 0) return status;
    marker->depth = -1;
    marker->prev = tail;
    tail->next = marker;
    qePFsetTailVpNodeList(marker);
    return 0;
}

int nestedTooDeep() {
    VpToken t = qePFnextToken();
    qePFpushBack(t);
    qePFtellSkipped("Line %lu: nodes nested deeper than %d levels.",
                    static_cast<unsigned long>(t.line), qePFmaxNesting);
    loop.tooDeep = true;
    return -1;
}

void *copyMFNodeValue(void *value) {
    return qePFcopyMFNode(static_cast<const VpMFNode *>(value));
}

void freeMFNodeValue(void *holder) {
    qePFdeleteMFNode(static_cast<VpMFNode *>(holder));
}

} // namespace

int qePFstopRequested() {
    const QeInstance *inst = qeGetCurrentInstance();
    return inst && inst->stopLoading.load(std::memory_order_relaxed) ? 1 : 0;
}

int qePFreadLoop(int mode) {
    if (loop.nesting >= qePFmaxNesting) return nestedTooDeep();
    if (mode == qePEloopFile && loop.nesting == 0) {
        loop.skippedNodes = 0;
        loop.ownerClosed = false;
    }
    const bool ownLevel = mode == qePEloopFile || mode == qePEloopProtoBody;
    StatementLevel outer{};
    if (ownLevel) outer = enterStatementLevel(qePFgetDepth() + (mode == qePEloopProtoBody));
    ++loop.nesting;
    int status = readLoop(mode);
    --loop.nesting;
    if (ownLevel) leaveStatementLevel(outer, status);
    if (mode == qePEloopFile && status == 0) status = appendEndMarker();
    if (loop.nesting == 0) loop.tooDeep = false;
    return status;
}

int qePFskippedNodeCount() {
    return loop.skippedNodes;
}

bool qePFvalueClosedItsOwner() {
    return loop.ownerClosed;
}

void qePFsetNodeFlag(int value) {
    loop.nodeFlag = value;
}

int qePFgetNodeFlag() {
    return loop.nodeFlag;
}

int qePFreadCHR(const char **text, uint32_t *length, uint32_t *line) {
    for (;;) {
        VpToken t = qePFnextToken();
        if (t.code == qePElexCHR) {
            *text = t.text;
            *length = t.length;
            *line = t.line;
            return 0;
        }
        if (t.code == qePElexEOF) return endOfInput("qePFreadCHR");
        if (t.code == qePElexNone) return -1;
    }
}

int qePFreadCHRSelect(unsigned code, char *buffer) {
    buffer[0] = '\0';
    for (;;) {
        VpToken t = qePFnextToken();
        if (t.code == code) return 0;
        if (t.code == qePElexCMA) continue;
        if (t.code == qePElexEOF) return endOfInput("qePFreadCHRSelect");
        if (t.code == qePElexNone) return -1;
        size_t n = t.length < 127 ? t.length : 127;
        std::memcpy(buffer, t.text, n);
        buffer[n] = '\0';
        // The token is not part of the statement; it stays for whoever reads on
        // (a recovery skip then ends at the right brace).
        qePFpushBack(t);
        return -1;
    }
}

int qePFreadISX(int *isFlag) {
    *isFlag = 0;
    VpToken t = qePFnextToken();
    if (t.code == qePElexISX) {
        *isFlag = 1;
        return 0;
    }
    if (t.code == qePElexEOF) return endOfInput("qePFreadISX");
    if (t.code == qePElexNone) return -1;
    qePFpushBack(t);
    return 0;
}

void qePFsetRouteReader(int (*readRoute)(uint32_t line)) {
    loop.readRoute = readRoute;
}

VpRouteReader qePFgetRouteReader() {
    return loop.readRoute;
}

int qePFreadRouteStatement(uint32_t line) {
    if (loop.readRoute) return loop.readRoute(line);
    qePFprintError("qePFreadRoute", "'%s' is unsupported yet.", "ROUTE");
    return -1;
}

void qePFregisterReaderLoop() {
    VpReaderSeams seams{};
    seams.readLoop = qePFreadLoop;
    seams.getNodeFlag = qePFgetNodeFlag;
    seams.setNodeFlag = qePFsetNodeFlag;
    seams.readMFNode = qePFreadMFNode;
    seams.copyMFNode = copyMFNodeValue;
    seams.freeMFNode = freeMFNodeValue;
    qePFsetReaderSeams(&seams);
}
