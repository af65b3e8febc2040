// pscript.cpp: the Script node module.
#include "pscript.h"

#include "mwscript.h"
#include "nodename.h"
#include "pfkeyword.h"
#include "pfproto.h"
#include "pftrav.h"
#include "pfurl.h"
#include "pidxtab.h"
#include "pnode.h"
#include "pshape.h"
#include "pworldnode.h"
#include "qeobj.h"
#include "qescript.h"
#include "sjis.h"
#include "urlhash.h"
#include "usecopy.h"
#include "vrml.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char *kTrvName = "trvScriptMW";

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldUrl, "url"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldDirectOutput, "directOutput"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldMustEvaluate, "mustEvaluate"),
    qePFfieldRow(qePEkindField10, qeGEsfString, qeGEfieldProcedure, "procedure"),
    qePFfieldRow(qePEkindField10, qeGEsfString, qeGEfieldScriptType, "scriptType"),
    qePFfieldTableEnd,
};

const VpValueField kWords[] = {
    {qeGEfieldDirectOutput, offsetof(VpScript, directOutput), sizeof(uint32_t)},
    {qeGEfieldMustEvaluate, offsetof(VpScript, mustEvaluate), sizeof(uint32_t)},
};

// The script language of a Java class.
constexpr int kJava = 2;

// ---- the record ----

int initScript(VpScript *) {
    return 0; // every field starts empty
}

void clearScript(VpScript *r) {
    for (VpMFIS *l :
         {&r->isList, &r->isExposedFields, &r->isFields, &r->isEventOuts, &r->isEventIns})
        qePFfreeMFIS(l);
    qePFfreeMFField(&r->exposedFields);
    qePFfreeMFField(&r->fields);
    qePFfreeMFEvent(&r->eventOuts);
    qePFfreeMFEvent(&r->eventIns);
    qeGFclearMFString(&r->url);
    qeFree(r->procedure);
    qeFree(r->scriptType);
}

void *qePFnewScript() {
    return qePFnewModuleRecord<VpScript, initScript>("qePFnewScript", "VpScript");
}

void qePFdeleteScript(void *record) {
    qePFdeleteModuleRecord<VpScript, clearScript>(record);
}

// An IS statement goes to the record's list and to the list of its field's
// kind.
int addScriptIS(VpScript *r, VpFieldList *field) {
    if (int status = qePFaddMFIS(&r->isList, field); status != 0) return status;
    switch (field->kind) {
    case qePEkindExposedField:
        return qePFaddMFIS(&r->isExposedFields, field);
    case qePEkindField:
        return qePFaddMFIS(&r->isFields, field);
    case qePEkindEventOut:
        return qePFaddMFIS(&r->isEventOuts, field);
    case qePEkindEventIn:
        return qePFaddMFIS(&r->isEventIns, field);
    default:
        return -1;
    }
}

// A user-defined field or event of a VRML 2.0 Script, filed by its kind.
int addScriptDeclaration(const VpNodeList *node, VpScript *r, VpFieldList *field) {
    if (node->dialect != qePEversion20) return -1;
    switch (field->kind) {
    case qePEkindExposedField:
        return qePFaddMFField(&r->exposedFields, field);
    case qePEkindField:
        return qePFaddMFField(&r->fields, field);
    case qePEkindEventOut:
        return qePFaddMFEvent(&r->eventOuts, field);
    case qePEkindEventIn:
        return qePFaddMFEvent(&r->eventIns, field);
    default:
        return -1;
    }
}

// A text read into the record replaces the one it held.
int takeText(char **slot, VpFieldList *field) {
    if (!field->value) return -1;
    qeFree(*slot);
    *slot = static_cast<char *>(field->value);
    return 0;
}

int qePFsetFieldScript(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpScript *>(node->vpRecord);
    if (!r) return -1;
    switch (field->fieldId) {
    case qeGEfieldIS:
        return addScriptIS(r, field);
    case qeGEfieldDirectOutput:
    case qeGEfieldMustEvaluate:
        return qePFstoreValueField(kWords, r, field);
    case qeGEfieldUrl:
        if (!field->value) return -1;
        qeGFclearMFString(&r->url);
        r->url = *static_cast<const QeMFString *>(field->value);
        return 0;
    case qeGEfieldProcedure:
        return takeText(&r->procedure, field);
    case qeGEfieldScriptType:
        return takeText(&r->scriptType, field);
    default:
        return addScriptDeclaration(node, r, field);
    }
}

// ---- the url ----

// Whether an entry names a Java class: the text after its last '.' begins
// with "class" (language 2, 0). Otherwise -1 and what the user is told of the
// entry: a name without scheme by its first ten characters, another scheme
// than http by the scheme, an http URL by its last part; nothing for an empty
// entry.
int checkScriptUrl(const char *entry, int *language, std::string *description) {
    const char *dot = std::strrchr(entry, '.');
    if (dot && std::strncmp(dot + 1, "class", 5) == 0) {
        *language = kJava;
        return 0;
    }
    description->clear();
    const char *colon = std::strchr(entry, ':');
    if (!*entry) {
        // nothing to say
    } else if (!colon) {
        description->assign(entry, std::min<std::size_t>(std::strlen(entry), 10)).append("...");
    } else if (std::strncmp(entry, "http:", 5) != 0) {
        description->assign(entry, static_cast<std::size_t>(colon - entry));
    } else {
        const char *slash = std::strrchr(entry, '/');
        *description = slash ? std::string("...") + slash : std::string(entry);
    }
    return -1;
}

bool opens(const char *file) {
    std::FILE *f = std::fopen(file, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The url chosen and its local file.
struct UrlChoice {
    const char *url = nullptr;       // the entry's text; null when none was chosen
    const char *localFile = nullptr; // its local file, the URL cache's
    QeUrlHash *entry = nullptr;      // its URL-cache entry
};

UrlChoice chooseUrl(const VpScript &r, uint32_t line) {
    const long at = static_cast<long>(line);
    if (r.url.count <= 0 || !r.url.values) {
        qePFprintError2(kTrvName, "line %lu: Script node's url field is empty, ignored!",
                        static_cast<unsigned long>(line));
        return {};
    }
    for (int32_t i = 0; i < r.url.count; ++i) {
        const char *entry = r.url.values[i] ? r.url.values[i] : "";
        int language = 0;
        std::string description;
        if (checkScriptUrl(entry, &language, &description) != 0) {
            if (!description.empty())
                qePFprintNumberedMessage(kTrvName, 217, at, description.c_str());
            continue;
        }
        QeUrlHash *cached = qePFwwwLoadFile(entry);
        if (!cached) continue;
        const char *local = qeGetLocalFile(cached);
        if (local && opens(local)) return UrlChoice{entry, local, cached};
        qePFprintNumberedMessage(kTrvName, 216, at, entry);
    }
    qePFprintNumberedMessage(kTrvName, 124, at);
    return {};
}

// ---- the values of declarations ----

// The scene node an SFNode value names: a Shape by the Shape record of its
// geometry's object, any other node by its object, else its node record.
void *sceneNodeOf(const VpSFNode *value) {
    if (!value || !qePFholdsNode(*value)) return nullptr;
    VpNodeList *node = qePFresolveNode(value->node);
    if (node->type != qeGEvrmlShape) return node->qeObj ? node->qeObj : node->mwNode;
    const auto *shape = static_cast<const VpShape *>(node->vpRecord);
    if (!shape || !qePFholdsNode(shape->geometry)) return nullptr;
    const QeObj *geometry = qePFresolveNode(shape->geometry.node)->qeObj;
    return geometry ? geometry->attrNodes[QE_SLOT_SHAPE] : nullptr;
}

// The value a declaration gives its Script entry, in the Script's convention;
// what was made for it goes with it.
struct ScriptValue {
    const void *value = nullptr; // what the entry is given
    char *text = nullptr;        // a converted SFString, owned
    QeMFString texts{};          // converted MFString elements, owned
    QeMFNode nodes{};            // the scene nodes of an MFNode, the array owned
    ScriptValue() = default;
    ScriptValue(const ScriptValue &) = delete;
    ScriptValue &operator=(const ScriptValue &) = delete;
    ~ScriptValue() {
        qeFree(text);
        qeGFclearMFString(&texts);
        qeGFclearMFNode(&nodes);
    }
};

// The scene nodes an MFNode value names, in order, each as an SFNode names
// its node; an entry that built nothing is left out. -5 without memory.
int sceneNodesOf(const VpMFNode *value, QeMFNode *out) {
    if (!value || value->count <= 0 || !value->values) return 0;
    if (qeGFinitMFNode(out, value->count) != 0) return -5;
    out->count = 0;
    for (int32_t i = 0; i < value->count; ++i)
        if (void *node = sceneNodeOf(&value->values[i])) out->values[out->count++] = node;
    return 0;
}

// The Shift-JIS form of a text, or null after "Can not convert utf8 to sjis."
// (an empty text has none either).
char *toSjis(const char *text, const char *step) {
    if (!text) return nullptr;
    char *converted = qeUtf8ToSjis(text);
    if (!converted) qePFprintError2(step, "Can not convert utf8 to sjis.");
    return converted;
}

// The read value is left as it is: a PROTO body's Script is built again for
// every instance from the same declarations.
int makeScriptValue(ScriptValue *out, uint32_t type, const void *holder, const char *step) {
    switch (type) {
    case qeGEsfNode:
        out->value = sceneNodeOf(static_cast<const VpSFNode *>(holder));
        return 0;
    case qeGEmfNode:
        out->value = &out->nodes;
        return sceneNodesOf(static_cast<const VpMFNode *>(holder), &out->nodes);
    case qeGEsfString: {
        const auto *text = static_cast<const char *>(holder);
        out->text = toSjis(text, step);
        out->value = out->text ? out->text : text;
        return 0;
    }
    case qeGEmfString: {
        const auto *given = static_cast<const QeMFString *>(holder);
        out->value = given;
        if (!given || given->count <= 0 || !given->values) return 0;
        out->texts.values = qeNew<char *>(static_cast<std::size_t>(given->count));
        if (!out->texts.values) return -5;
        out->texts.count = given->count;
        for (int32_t i = 0; i < given->count; ++i) {
            const char *text = given->values[i];
            char *&slot = out->texts.values[i];
            slot = toSjis(text, step);
            if (!slot && text && !(slot = qeStrdup(text))) return -5;
        }
        out->value = &out->texts;
        return 0;
    }
    default:
        out->value = holder;
        return 0;
    }
}

// ---- declaring the Script's interface ----

// A declaration the Script cannot take: the Script is dropped, the rest of
// the world goes on.
constexpr int kRefused = 1;

// The name must be new to the Script, an eventIn's type one it can hold;
// kRefused after its line, else 0.
int refusal(QeMwScript *script, const char *name, uint32_t type, bool eventIn, uint32_t line) {
    const auto at = static_cast<unsigned long>(line);
    if (qeGFlookupScriptFieldOrEventInOut(script, name)) {
        qePFprintError2(kTrvName, "line %lu: '%s' is declared twice, the Script is ignored.", at,
                        name);
        return kRefused;
    }
    if (eventIn && (type < qeGEsfBool || type > qeGEsfImage)) {
        const char *typeName = qeGFgetDataTypeName(static_cast<int>(type));
        qePFprintError2(kTrvName, "line %lu: eventIn '%s' of type '%s', the Script is ignored.", at,
                        name, typeName ? typeName : "?");
        return kRefused;
    }
    return 0;
}

// An adder's status: -1 is a refusal (no value for a field), anything else
// but 0 is out of memory.
int byAdder(int status) {
    return status == -1 ? kRefused : status;
}

// What is declared: kind, name, type and, for a field, the value holder.
enum class Decl { Field, EventIn, EventOut };

int declare(QeMwScript *script, Decl kind, const char *name, uint32_t type, const void *holder,
            const char *step, uint32_t line) {
    if (!name) return kRefused;
    if (int status = refusal(script, name, type, kind == Decl::EventIn, line); status != 0)
        return status;
    const int t = static_cast<int>(type);
    switch (kind) {
    case Decl::EventIn:
        return byAdder(qeGFaddScriptEventIn(script, name, t));
    case Decl::EventOut:
        return byAdder(qeGFaddScriptEventOut(script, name, t));
    case Decl::Field:
        break;
    }
    ScriptValue value;
    if (int status = makeScriptValue(&value, type, holder, step); status != 0) return status;
    return byAdder(qeGFaddScriptField(script, name, t, value.value));
}

int declareFields(QeMwScript *script, const VpMFField &list, const char *step, uint32_t line) {
    for (int32_t i = 0; i < list.count; ++i) {
        const VpSFField &f = list.values[i];
        if (int s = declare(script, Decl::Field, f.name, f.type, f.value, step, line); s != 0)
            return s;
    }
    return 0;
}

int declareEvents(QeMwScript *script, const VpMFEvent &list, Decl kind, uint32_t line) {
    for (int32_t i = 0; i < list.count; ++i) {
        const VpSFEvent &e = list.values[i];
        if (int s = declare(script, kind, e.name, e.type, nullptr, kTrvName, line); s != 0)
            return s;
    }
    return 0;
}

// A field given through IS takes the interface's value: the instance's, else
// the default. An entry whose interface entry is unknown is passed over.
int declareFieldIS(QeMwScript *script, const VpMFIS &list, uint32_t line) {
    for (int32_t i = 0; i < list.count; ++i) {
        const VpSFIS &is = list.values[i];
        if (!is.declaration) continue;
        if (int s = declare(script, Decl::Field, is.fieldName, is.type, qePFisValue(is),
                            "addScriptFieldIS", line);
            s != 0)
            return s;
    }
    return 0;
}

int declareEventIS(QeMwScript *script, const VpMFIS &list, Decl kind, uint32_t line) {
    for (int32_t i = 0; i < list.count; ++i) {
        const VpSFIS &is = list.values[i];
        if (int s = declare(script, kind, is.fieldName, is.type, nullptr, kTrvName, line); s != 0)
            return s;
    }
    return 0;
}

// The nodes written in the node values of the Script's fields are built
// where they stand, apart from the scene; a USE names its DEF's node, built
// where that stands. A node that fails to build is only missing from its
// value (its builder has told why); running out of memory ends it, -5.
int buildValueNodes(VpNodeList *node, const VpMFField &list) {
    int status = 0;
    auto build = [&](const VpSFNode &value) {
        if (status == 0 && value.node && value.node->kind != qePEnodeUSE &&
            qePFtrvApartMW(node, value) == -5)
            status = -5;
    };
    for (int32_t i = 0; i < list.count && status == 0; ++i) {
        const VpSFField &f = list.values[i];
        if (!f.value) continue;
        if (f.type == qeGEsfNode) build(*static_cast<const VpSFNode *>(f.value));
        if (f.type != qeGEmfNode) continue;
        const auto *nodes = static_cast<const VpMFNode *>(f.value);
        for (int32_t j = 0; j < nodes->count; ++j)
            build(nodes->values[j]);
    }
    return status;
}

// Every declaration in the order the Script takes them; the first refusal or
// failure ends it.
int declareAll(QeMwScript *script, const VpScript &r, uint32_t line) {
    int s = declareFields(script, r.exposedFields, "addScriptExposedField", line);
    if (s == 0) s = declareFields(script, r.fields, "addScriptField", line);
    if (s == 0) s = declareEvents(script, r.eventIns, Decl::EventIn, line);
    if (s == 0) s = declareEvents(script, r.eventOuts, Decl::EventOut, line);
    if (s == 0) s = declareFieldIS(script, r.isExposedFields, line);
    if (s == 0) s = declareFieldIS(script, r.isFields, line);
    if (s == 0) s = declareEventIS(script, r.isEventIns, Decl::EventIn, line);
    if (s == 0) s = declareEventIS(script, r.isEventOuts, Decl::EventOut, line);
    return s;
}

// ---- the traverse ----

QeMwScript *scriptOf(QeNode *head) {
    return reinterpret_cast<QeMwScript *>(head);
}

// The record takes its DEF name in the file's name table before it joins the
// world's Script list; one that leaves gives the name back first, so that no
// route finds a freed record.
int addToWorld(QeWorld *world, QeNode *head) {
    const int named = qeGFregisterNodeName(head);
    if (named != 0 && named != -1) {
        qePFprintError2(kTrvName, "qeGFregisterNodeName( ) failed.");
        return named;
    }
    return qeGFaddScript(world, scriptOf(head));
}

int removeFromWorld(QeNode *head) {
    qeGFunregisterNodeName(head);
    return qeGFdeleteQeMwScript(scriptOf(head));
}

const VpWorldNodeJoin kJoin = {kTrvName, addToWorld, nullptr, removeFromWorld};

int trvScriptMW(VpNodeList *node) {
    if (!qePFgetCurrentQeWorld()) return -1;
    const auto *r = static_cast<const VpScript *>(node->vpRecord);
    // A USE has no record, and a USE's copy builds none: the DEF's is the one
    // script, which routes and the Java object reach.
    if (!r || qePFbuildingUseCopy()) {
        qePFskipSubtree(node);
        return 0;
    }
    const UrlChoice url = chooseUrl(*r, node->line);
    QeMwScript *script = qeGFnewQeMwScript(url.url, kJava, static_cast<int>(r->mustEvaluate),
                                           static_cast<int>(r->directOutput));
    if (!script) return -5;
    script->localFile = const_cast<char *>(url.localFile); // the URL cache's
    script->urlEntry = url.entry;
    int status = buildValueNodes(node, r->exposedFields);
    if (status == 0) status = buildValueNodes(node, r->fields);
    if (status == 0) status = declareAll(script, *r, node->line);
    if (status != 0) {
        qeGFdeleteQeMwScript(script);
        if (status != kRefused) return status;
        qePFskipSubtree(node);
        return 0;
    }
    return qePFjoinWorldNode(node, &script->node, kJoin);
}

// The deletion the seam held before, for every record but a Script.
void (*otherRecords)(void **record, VpNodeList *node) = nullptr;

void deleteDroppedRecord(void **record, VpNodeList *node) {
    if (!*record) return;
    const int type = node ? node->type : static_cast<const QeNode *>(*record)->vrmlType;
    if (type != qeGEvrmlScript) {
        if (otherRecords) otherRecords(record, node);
        return;
    }
    removeFromWorld(static_cast<QeNode *>(*record));
    *record = nullptr;
    if (node) node->mwNode = nullptr;
}

int qePFtrvScript(VpNodeList *node) {
    if (node->dialect == qePEversion20) return trvScriptMW(node);
    if (node->dialect == qePEversion10) return qePFtrvPushElement(node, qePEelementScript);
    return -1;
}

} // namespace

const VpNodeClass qePFnodeClassScript = {
    qePFnewScript,
    qePFdeleteScript,
    qePFsetFieldScript,
    qePFsearchTable<kTable>,
    qePFtrvScript,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kTable>,
};

int qePFsetQeScript(VpNodeList *node) {
    constexpr const char *kStep = "qePFsetQeScript";
    QeWorld *world = qePFgetCurrentQeWorld();
    if (!world || !node->qeObj) return -1;
    while (qePFgetVpElement(qePEelementScript)) {
        const auto *r = static_cast<const VpScript *>(qePFelementRecord(qePEelementScript));
        int status = 0;
        int language = 0;
        if (!r) {
            // nothing to evaluate
        } else if (!r->procedure || !*r->procedure) {
            qePFprintError2(kStep, "procedure is ignored for non-strings.");
        } else if ((status = qePFstr2ScriptType(r->scriptType, &language)) == 0 &&
                   (status = qeScriptEvalStr(qeScriptGetInterp(world, language), language,
                                             r->procedure, nullptr)) != 0) {
            qePFprintError2(kStep, "qeScriptEvalStr( ) failed.");
        }
        qePFpopVpElement(qePEelementScript);
        if (status != 0) return status;
    }
    return 0;
}

void qePFregisterScriptProtoSeam() {
    VpProtoSeams seams = qePFprotoSeams();
    if (seams.deleteQeMwNode == deleteDroppedRecord) return;
    otherRecords = seams.deleteQeMwNode;
    seams.deleteQeMwNode = deleteDroppedRecord;
    qePFsetProtoSeams(&seams);
}
