// pdazuinfo.cpp: Dazu_WorldInfo and Dazu_NavigationInfo.
#include "pdazuinfo.h"

#include "pbackground.h"
#include "pfinterface.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfproto.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pinfo.h"
#include "pnode.h"
#include "qealloc.h"
#include "vrml.h"
#include "world.h"
#include "worldsvc.h"

#include <cstring>
#include <iterator>

namespace {

// The node being applied, for the messages.
struct Where {
    const VpNodeList *node; // the declaration or instance
    const char *nodeName;   // "Dazu_WorldInfo" or "Dazu_NavigationInfo"
    const char *function;   // the hook's name
    unsigned long line() const { return node->line; }
};

// The interface lists of a declaration or an instance (both records begin
// with them) and the entries the settings took.
struct Entries {
    const VpProtoInterface *iface; // the lists
    const VpSFField *used[16];     // entries taken, each once
    int usedCount;                 // entries in used
};

// The first field (or exposedField) of the name, marked used; null when the
// node gives none.
const VpSFField *take(Entries *e, bool exposed, const char *name) {
    const VpMFField &list = exposed ? e->iface->exposedFields : e->iface->fields;
    for (int32_t i = 0; i < list.count; ++i) {
        const VpSFField &f = list.values[i];
        if (!f.name || std::strcmp(f.name, name) != 0) continue;
        if (e->usedCount < static_cast<int>(std::size(e->used))) e->used[e->usedCount++] = &f;
        return &f;
    }
    return nullptr;
}

bool wasUsed(const Entries &e, const VpSFField *f) {
    for (int i = 0; i < e.usedCount; ++i)
        if (e.used[i] == f) return true;
    return false;
}

// Every field and exposedField no setting took, then every event: message
// 214 each, the fields under one name and the events under another.
void reportUnused(const Entries &e, const Where &w) {
    const struct {
        const VpMFField *list;
        const char *word;
    } fields[] = {{&e.iface->fields, "field"}, {&e.iface->exposedFields, "exposedField"}};
    for (const auto &l : fields)
        for (int32_t i = 0; i < l.list->count; ++i)
            if (!wasUsed(e, &l.list->values[i]))
                qePFprintNumberedMessage("msghUnSupportedField", 214, w.line(), w.nodeName, l.word,
                                         l.list->values[i].name ? l.list->values[i].name : "");
    const struct {
        const VpMFEvent *list;
        const char *word;
    } events[] = {{&e.iface->eventIns, "eventIn"}, {&e.iface->eventOuts, "eventOut"}};
    for (const auto &l : events)
        for (int32_t i = 0; i < l.list->count; ++i)
            qePFprintNumberedMessage("msghUnSupportedEvent", 214, w.line(), w.nodeName, l.word,
                                     l.list->values[i].name ? l.list->values[i].name : "");
}

// ---- values: false when the entry gives none (its setting stays) ----

bool ofType(const Where &w, const VpSFField *f, uint32_t type, uint32_t other = 0) {
    if (!f || !f->value) return false;
    if (f->type == type || (other && f->type == other)) return true;
    qePFprintError(w.function, "Line %lu: %s '%s' has a type it cannot take, so it ignored.",
                   w.line(), w.nodeName, f->name ? f->name : "");
    return false;
}
// An SFInt32 or SFBool.
bool readWord(const Where &w, const VpSFField *f, int32_t *out) {
    if (!ofType(w, f, qeGEsfInt32, qeGEsfBool)) return false;
    *out = *static_cast<const int32_t *>(f->value);
    return true;
}
bool readText(const Where &w, const VpSFField *f, const char **out) {
    if (!ofType(w, f, qeGEsfString)) return false;
    *out = static_cast<const char *>(f->value);
    return true;
}
bool readTexts(const Where &w, const VpSFField *f, const QeMFString **out) {
    if (!ofType(w, f, qeGEmfString)) return false;
    *out = static_cast<const QeMFString *>(f->value);
    return true;
}

// ---- Dazu_WorldInfo's settings: 0, -1 not applied, -5 out of memory ----

using Apply = int (*)(const Where &w, const VpSFField *f, QeWorld *world);

// Each non-empty URL is listed and unpacked; an archive that does not unpack
// leaves the others unpacked.
int setArchive(const Where &w, const VpSFField *f, QeWorld *world) {
    const QeMFString *urls = nullptr;
    if (!readTexts(w, f, &urls)) return 0;
    int status = 0;
    for (int32_t i = 0; i < urls->count; ++i) {
        const char *url = urls->values[i];
        if (!url || !*url) continue;
        const int added = qePFaddArchive(world, url);
        if (added == -5) return -5;
        if (added != 0) status = -1;
    }
    return status;
}

int setArmLength(const Where &w, const VpSFField *f, QeWorld *world) {
    int32_t length = 0;
    if (readWord(w, f, &length) && length >= 0)
        world->dazuWorldInfo.armLength = qePFarmLengthSquared(length);
    return 0;
}

// Like the Info keyword, the type stays when a Background follows.
int setImageType(const Where &w, const VpSFField *f, QeWorld *world) {
    int32_t type = 0;
    if (!readWord(w, f, &type)) return 0;
    *qePFbackgroundImageType(world) = type;
    qePFsetBackgroundImageFlag(1);
    return 0;
}

// The first server a file names stays.
int setServer(const Where &w, const VpSFField *f, char **slot, const char *function,
              const char *message) {
    const char *text = nullptr;
    if (!readText(w, f, &text) || !*text || *slot) return 0;
    *slot = qeStrdup(text);
    if (*slot) return 0;
    qePFprintError(function, "%s", message);
    return -5;
}
int setTzDranel(const Where &w, const VpSFField *f, QeWorld *world) {
    return setServer(w, f, &world->dazuWorldInfo.tzDranel, "trvTzDranel",
                     "Cannot allocate memory for TZDranel.");
}
int setTzDranelWLS(const Where &w, const VpSFField *f, QeWorld *world) {
    return setServer(w, f, &world->dazuWorldInfo.tzDranelWLS, "trvTzDranelWLS",
                     "Cannot allocate memory for TZDranelWLS.");
}

template <int32_t QeDazuWorldInfo::*Member>
int setWord(const Where &w, const VpSFField *f, QeWorld *world) {
    int32_t value = 0;
    if (readWord(w, f, &value)) world->dazuWorldInfo.*Member = value;
    return 0;
}

struct Rule {
    const char *name; // the interface entry
    bool exposed;     // an exposedField, else a field
    Apply apply;      // its setting
};
const Rule kWorldInfoRules[] = {
    {"archive", false, setArchive},
    {"armLength", false, setArmLength},
    {"avatarRoom", false, setWord<&QeDazuWorldInfo::avatarRoom>},
    {"backgroundImageType", false, setImageType},
    {"tzDranel", false, setTzDranel},
    {"tzDranelWLS", false, setTzDranelWLS},
    {"collisionSound", false, setWord<&QeDazuWorldInfo::collisionSound>},
    {"collisionDisplay", false, setWord<&QeDazuWorldInfo::collisionDisplay>},
    {"turnButtonAvailable", true, setWord<&QeDazuWorldInfo::turnButtonAvailable>},
    {"floatButtonAvailable", true, setWord<&QeDazuWorldInfo::floatButtonAvailable>},
    {"homeButtonAvailable", true, setWord<&QeDazuWorldInfo::homeButtonAvailable>},
    {"soundDeviceRate", false, setWord<&QeDazuWorldInfo::soundDeviceRate>},
    {"soundDeviceBits", false, setWord<&QeDazuWorldInfo::soundDeviceBits>},
};

// The settings in table order; one that cannot be used is reported and
// passed over. 0, or -5 out of memory.
int applyWorldInfo(Entries *e, const Where &w, QeWorld *world) {
    for (const Rule &r : kWorldInfoRules) {
        const VpSFField *f = take(e, r.exposed, r.name);
        if (!f) continue;
        const int status = r.apply(w, f, world);
        if (status == -5) return -5;
        if (status != 0)
            qePFprintError(w.function, "Line %lu: %s '%s' could not be set, so it ignored.",
                           w.line(), w.nodeName, r.name);
    }
    return 0;
}

// ---- the steps both extensions share ----

constexpr const char *kWorldInfo = "Dazu_WorldInfo";
constexpr const char *kNavigationInfo = "Dazu_NavigationInfo";

// What a hook does with the node's lists and the current world: 0, or -5
// out of memory.
using Body = int (*)(const Where &w, Entries *e, QeWorld *world);

// A hook: a node without lists is reported and passed over, one without a
// world fails with -1; otherwise the body, after which (when it answers 0)
// the traversal goes on past the node.
int runHook(VpNodeList *node, const char *nodeName, const char *function, Body body) {
    const Where w{node, nodeName, function};
    Entries e{static_cast<const VpProtoInterface *>(node->vpRecord), {}, 0};
    int status = 0;
    if (!e.iface) {
        qePFprintError(function, "Line %lu: %s has no data, so it ignored!", w.line(), nodeName);
    } else if (QeWorld *world = qePFgetCurrentQeWorld()) {
        status = body(w, &e, world);
    } else {
        qePFprintError(function, "QeWorld is a null pointer.");
        return -1;
    }
    if (status == 0) qePFskipSubtree(node);
    return status;
}

void reportDeclared(const Where &w) {
    qePFprintError(w.function, "Line %lu: PROTO %s is already exist, so it ignored.", w.line(),
                   w.nodeName);
}

// ---- the bodies of the hooks ----

int worldInfoDeclaration(const Where &w, Entries *e, QeWorld *world) {
    QeDazuWorldInfo &info = world->dazuWorldInfo;
    if (info.infoWord >= 1) {
        reportDeclared(w);
        return 0;
    }
    ++info.infoWord;
    if (int status = applyWorldInfo(e, w, world); status != 0) return status;
    reportUnused(*e, w);
    return 0;
}

// The first DEF name an instance gives is the record's.
int worldInfoInstance(const Where &w, Entries *e, QeWorld *world) {
    QeDazuWorldInfo &info = world->dazuWorldInfo;
    if (info.infoWord == 0) {
        qePFprintNumberedMessage(w.function, 241, w.line(), kWorldInfo);
        return 0;
    }
    ++info.infoWord;
    char *&defName = info.base.node.comment[1];
    const char *given = w.node->defName;
    if (!defName && given && *given)
        if (int status = qePFstrdupDEF(&defName, given); status != 0) {
            qePFprintError(w.function, "Cannot allocate memory for DEF name.");
            return status;
        }
    return applyWorldInfo(e, w, world);
}

// A threshold of 0 or less is none: 2 to the 31st.
float thresholdOf(int32_t value) {
    return value > 0 ? static_cast<float>(value) : 2147483648.0f;
}

QeNavTuning tuningOf(Entries *e, const Where &w, int declaration) {
    QeNavTuning t{};
    t.declaration = declaration;
    int32_t value = 0;
    if (readWord(w, take(e, false, "accelarationThreshold"), &value)) {
        t.hasThreshold = 1;
        t.threshold = thresholdOf(value);
    }
    if (readWord(w, take(e, false, "accelarationThresholdTime"), &value)) {
        t.hasThresholdTime = 1;
        t.thresholdTime = thresholdOf(value);
    }
    return t;
}

// The declaration makes the world's navigation context when it has none; a
// world without navigation is only told so.
int navigationInfoDeclaration(const Where &w, Entries *e, QeWorld *world) {
    if (!world->naviContext) qeWorldServices().navInit(world);
    const QeNavTuning tuning = tuningOf(e, w, 1);
    const int declared = world->naviContext ? qeWorldServices().navTune(world, &tuning) : -1;
    if (declared == 1)
        reportDeclared(w);
    else if (declared < 0)
        qePFprintError(w.function, "qeNaviInit(): Can not create QeNaviContext.");
    else
        reportUnused(*e, w);
    return 0;
}

int navigationInfoInstance(const Where &w, Entries *e, QeWorld *world) {
    const QeNavTuning tuning = tuningOf(e, w, 0);
    if (qeWorldServices().navTune(world, &tuning) != 1)
        qePFprintNumberedMessage(w.function, 241, w.line(), kNavigationInfo);
    return 0;
}

} // namespace

int qePFtrvDazu_WorldInfoForProto(VpNodeList *node) {
    return runHook(node, kWorldInfo, "qePFtrvDazu_WorldInfoForProto", worldInfoDeclaration);
}

int qePFtrvDazu_WorldInfoForProtoInstance(VpNodeList *node) {
    return runHook(node, kWorldInfo, "qePFtrvDazu_WorldInfoForProtoInstance", worldInfoInstance);
}

int qePFtrvDazu_NavigationInfoForProto(VpNodeList *node) {
    return runHook(node, kNavigationInfo, "qePFtrvDazu_NavigationInfoForProto",
                   navigationInfoDeclaration);
}

int qePFtrvDazu_NavigationInfoForProtoInstance(VpNodeList *node) {
    return runHook(node, kNavigationInfo, "qePFtrvDazu_NavigationInfoForProtoInstance",
                   navigationInfoInstance);
}

void qePFregisterDazuInfoHooks() {
    VpProtoSeams seams = qePFprotoSeams();
    seams.worldInfoForProto = qePFtrvDazu_WorldInfoForProto;
    seams.worldInfoForInstance = qePFtrvDazu_WorldInfoForProtoInstance;
    seams.navigationInfoForProto = qePFtrvDazu_NavigationInfoForProto;
    seams.navigationInfoForInstance = qePFtrvDazu_NavigationInfoForProtoInstance;
    qePFsetProtoSeams(&seams);
}
