// pfexprot.cpp: EXTERNPROTO declarations and their load stack.
#include "pfexprot.h"

#include "mwscript.h"
#include "pfclass.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfparse.h"
#include "pfproto.h"
#include "pfread.h"
#include "pftrav.h"
#include "pfurl.h"
#include "qealloc.h"
#include "qeexprot.h"
#include "qeproto.h"
#include "urlhash.h"
#include "vrml.h"
#include "world.h"

#include <cstring>

namespace {

std::vector<VpExternProtoLoad> loads; // the load stack, top last

const VpFieldTable kUrlTable[] = {
    qePFfieldRow(qePEkindField10, qeGEmfString, qeGEfieldUrl, "url"),
    qePFfieldTableEnd,
};

VpNodeList *afterSubtree(VpNodeList *node) {
    return node->subtreeLast ? node->subtreeLast->next : node->next;
}

unsigned long lineOf(const VpNodeList *node) {
    return static_cast<unsigned long>(node->line);
}

// Why a fetched file may not be read now; null when it may.
const char *refusal(const QeUrlHash *entry, const std::string &absUrl) {
    if (qePFisFileParsed(entry)) return "is being read already";
    for (const VpExternProtoLoad &l : loads)
        if (l.absUrl == absUrl) return "is being read already";
    if (static_cast<int>(loads.size()) >= qePFmaxExternProtoDepth) return "is nested too deep";
    return nullptr;
}

// Fetches one URL of the list and reads its file under obj.
int loadUrl(VpNodeList *node, const char *url, QeObj *obj) {
    const char *hash = std::strrchr(url, '#');
    const std::string fetch = hash ? std::string(url, hash) : std::string(url);
    QeUrlHash *entry = qePFwwwLoadFile(fetch.c_str());
    const char *local = entry ? qeGetLocalFile(entry) : nullptr;
    if (!local) {
        qePFprintError2("trvExternProtoMW", "%s: Fail to qePFwwwLoadFile( ).", url);
        return -1;
    }
    const char *abs = qeGetAbsUrlOfUrlHash(entry);
    VpExternProtoLoad load{node,  hash ? hash + 1 : "", hash != nullptr,
                           local, abs ? abs : fetch,    {}};
    if (const char *why = refusal(entry, load.absUrl)) {
        qePFtellSkipped("Line %lu: '%s' %s; EXTERNPROTO %s not loaded.", lineOf(node), url, why,
                        node->protoName ? node->protoName : "");
        return -1;
    }
    const size_t depth = loads.size();
    loads.push_back(std::move(load));
    // What the file builds (its Inlines' files too) hangs under the temporary
    // object, which goes at the end of the declaration.
    int status = qePFinQeObjVRML(entry, obj);
    // The file being read on goes on with the loads that were under this one.
    if (loads.size() > depth) loads.resize(depth);
    return status == 0 ? 0 : -1;
}

int trvExternProtoMW(VpNodeList *node) {
    auto *ext = static_cast<VpExternProto *>(node->vpRecord);
    if (!ext) {
        qePFprintError2("trvExternProtoMW", "'Line %lu: 'EXTERNPROTO %s' has no data.",
                        lineOf(node), node->protoName ? node->protoName : "");
        return 0;
    }
    if (ext->url.count <= 0 || !ext->url.values) {
        qePFprintError2("trvExternProtoMW", "'Line %lu: 'URL' is empty.", lineOf(node));
        return 0;
    }
    if (qePFnewQeObj(node) != 0) return -1;
    // The temporary object is this traversal's own: a declaration in a PROTO
    // body is traversed again while its file is read (the file instances the
    // PROTO), and that traversal would take the object from the node.
    QeObj *holder = node->qeObj;
    node->qeObj = nullptr;
    int status = 0;
    for (int32_t i = 0; status == 0 && i < ext->url.count; ++i)
        status = loadUrl(node, ext->url.values[i] ? ext->url.values[i] : "", holder);
    qePFdeleteQeObjPtr("trvExternProtoMW", &holder);
    // A declaration whose file cannot be had has been reported and builds no
    // PROTO world; its instances report that, and the rest of the file is
    // built as usual.
    return 0;
}

VpSFField *findField(VpMFField &list, const char *name) {
    for (int32_t i = 0; i < list.count; ++i)
        if (list.values[i].name && name && std::strcmp(list.values[i].name, name) == 0)
            return &list.values[i];
    return nullptr;
}

// The EXTERNPROTO's entries of one list, typed and defaulted by the PROTO's.
int addExternProtoField(QeWorld *world, VpMFField &extList, VpMFField &protoList) {
    for (int32_t i = 0; i < extList.count; ++i) {
        VpSFField &e = extList.values[i];
        VpSFField *p = findField(protoList, e.name);
        if (!p) continue;
        if (p->type != e.type) {
            qePFprintError2("addExternProtoField", "Unmatuch is field type, so it ignored.");
            continue;
        }
        void *chosen = p->instanceValue ? p->instanceValue : p->value;
        const void *value = p->type == qeGEsfNode   ? qePFgetSFNodeRecord(chosen)
                            : p->type == qeGEmfNode ? nullptr
                                                    : chosen;
        if (int s = qeGFaddQeProtoField(world, p->name, static_cast<int>(p->type), value, 1); s)
            return s;
        char *name = qeStrdup(p->name);
        if (!name) return -5;
        qePFfreeSFField(&e);
        e = VpSFField{p->type, name, qePFcopyInterfaceValue(p->type, chosen), nullptr};
    }
    return 0;
}

// The interface of the PROTO world from the EXTERNPROTO declaration; false
// with message 110 at the first failure.
bool buildInterface(QeWorld *world, VpExternProto *ext, VpProto *proto, const char *name) {
    using Add = int (*)(QeWorld *, VpExternProto *, VpProto *);
    struct Step {
        const char *word; // the kind, for the message
        Add add;          // adds that list
    };
    static constexpr Step kSteps[] = {
        {"exposedField",
         [](QeWorld *w, VpExternProto *e, VpProto *p) {
             return addExternProtoField(w, e->iface.exposedFields, p->iface.exposedFields);
         }},
        {"field",
         [](QeWorld *w, VpExternProto *e, VpProto *p) {
             return addExternProtoField(w, e->iface.fields, p->iface.fields);
         }},
        {"eventIn",
         [](QeWorld *w, VpExternProto *e, VpProto *) {
             return qePFenterProtoEvents(w, e->iface.eventIns, qeGFaddQeProtoEventIn);
         }},
        {"eventOut",
         [](QeWorld *w, VpExternProto *e, VpProto *) {
             return qePFenterProtoEvents(w, e->iface.eventOuts, qeGFaddQeProtoEventOut);
         }},
    };
    for (const Step &s : kSteps) {
        if (s.add(world, ext, proto) == 0) continue;
        qePFprintNumberedMessage("qePFcreateExternProto", 110, s.word, "EXTERNPROTO", name);
        return false;
    }
    return true;
}

} // namespace

// ---- node class of type 81 ----

void *qePFnewExternProto() {
    return qePFnewInterfaceRecord(sizeof(VpExternProto), offsetof(VpExternProto, isList),
                                  "qePFnewExternProto", "VpExternProto");
}

void qePFfreeExternProto(void *record) {
    auto *ext = static_cast<VpExternProto *>(record);
    if (!ext) return;
    qePFfreeMFIS(&ext->isList);
    qePFfreeProtoInterface(&ext->iface);
    qeGFclearMFString(&ext->url);
    qeFree(ext);
}

int qePFsetFieldExternProto(VpNodeList *node, VpFieldList *field) {
    auto *ext = static_cast<VpExternProto *>(node->vpRecord);
    if (!ext) return -1;
    if (field->fieldId == qeGEfieldUrl) {
        auto *url = static_cast<QeMFString *>(field->value);
        qeGFclearMFString(&ext->url);
        if (url) ext->url = *url;
        return 0;
    }
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&ext->isList, field);
    if (node->dialect != qePEversion20) return -1;
    return qePFaddProtoDeclaration(&ext->iface, field);
}

int qePFsrhExternProto(VpFieldList *field) {
    return qePFsrhFieldTable(kUrlTable, field);
}

int qePFtrvExternProto(VpNodeList *node) {
    if (node->dialect != qePEversion20) return qePFrefuseForeignDeclaration(node, "EXTERNPROTO");
    int status = trvExternProtoMW(node);
    node->nextTraverse = afterSubtree(node);
    return status;
}

const VpFieldTable *qePFgetExternProtoFieldTable() {
    return kUrlTable;
}

// ---- load stack ----

int qePFisLoadingExternProto() {
    return loads.empty() ? 0 : 1;
}

VpExternProtoLoad *qePFtopExternProtoList() {
    return loads.empty() ? nullptr : &loads.back();
}

int qePFpopExternProtoList() {
    if (!loads.empty()) loads.pop_back();
    return 0;
}

void qePFclearExternProtoList() {
    loads.clear();
}

int qePFcreateExternProto(QeWorld *protoWorld, VpNodeList *protoNode) {
    VpExternProtoLoad *load = qePFtopExternProtoList();
    if (!load) return 0;
    if (!protoNode->protoName) {
        qePFprintError2("qePFcreateExternProto", "Nothing PROTO name.");
        return 0;
    }
    load->names.emplace_back(protoNode->protoName);
    VpNodeList *decl = load->decl;
    QeExternProto *record = qeGFnewQeExternProto(protoWorld->proto, decl->protoName,
                                                 load->hasSharp ? load->sharp.c_str() : nullptr);
    if (!record) return -1;
    record->localFile = load->localFile;
    auto *ext = static_cast<VpExternProto *>(decl->vpRecord);
    auto *proto = static_cast<VpProto *>(protoNode->vpRecord);
    if (!ext || !proto || !buildInterface(protoWorld, ext, proto, protoNode->protoName)) {
        qeGFdeleteQeExternProto(record);
        return -1;
    }
    protoWorld->proto->externProto = record;
    return 0;
}
