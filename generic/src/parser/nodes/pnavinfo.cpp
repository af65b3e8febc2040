// pnavinfo.cpp: the NavigationInfo node module.
#include "pnavinfo.h"

#include "mwworldrec.h"
#include "nodename.h"
#include "pftrav.h"
#include "pfnodesvc.h"
#include "pfunnode.h"
#include "pfurl.h"
#include "pfutil.h"
#include "pnode.h"
#include "qealloc.h"
#include "vrml.h"
#include "world.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

constexpr const char *kTrv = "qePFtrvNavigationInfo";
constexpr const char *kDefaults = "qePFsetDefaultNavigationInfo";

int gravityGiven = 0; // a world keyword set the walk flag of the world being read

constexpr auto row = qePFfieldRow;
const VpFieldTable kTable[] = {
    row(qePEkindExposedField, qeGEmfFloat, qeGEfieldAvatarSize, "avatarSize"),
    row(qePEkindExposedField, qeGEsfBool, qeGEfieldHeadlight, "headlight"),
    row(qePEkindExposedField, qeGEsfFloat, qeGEfieldSpeed, "speed"),
    row(qePEkindExposedField, qeGEmfString, qeGEfieldType, "type"),
    row(qePEkindExposedField, qeGEsfFloat, qeGEfieldVisibilityLimit, "visibilityLimit"),
    row(qePEkindEventIn, qeGEsfBool, qeGEfieldSet_bind, "set_bind"),
    row(qePEkindEventOut, qeGEsfBool, qeGEfieldIsBound, "isBound"),
    qePFfieldTableEnd,
};

const VpValueField kValues[] = {
    {qeGEfieldHeadlight, offsetof(VpNavigationInfo, headlight), sizeof(QeSFBool)},
    {qeGEfieldSpeed, offsetof(VpNavigationInfo, speed), sizeof(float)},
    {qeGEfieldVisibilityLimit, offsetof(VpNavigationInfo, visibilityLimit), sizeof(float)},
};

// The navigation types and whether each walks on the ground.
struct TypeRow {
    const char *name; // as written in the type field
    uint32_t walk;    // the world's walk flag for it
};
constexpr TypeRow kTypes[] = {{"WALK", 1}, {"EXAMINE", 0}, {"FLY", 0}, {"NONE", 0}};

const TypeRow *knownType(const char *name) {
    for (const TypeRow &t : kTypes)
        if (name && std::strcmp(name, t.name) == 0) return &t;
    return nullptr;
}

void clearNavigationInfo(VpNavigationInfo *r) {
    qePFfreeMFIS(&r->isList);
    qeGFclearMFFloat(&r->avatarSize);
    qeGFclearMFString(&r->type);
    qePFfreeSFEvent(&r->setBind);
    qePFfreeSFEvent(&r->isBound);
}

// The avatar's collision radius, eye height and step height of both dialects.
int setDefaultAvatar(QeMFFloat *avatar) {
    if (qeGFinitMFFloat(avatar, 3) != 0) return -5;
    avatar->values[0] = 0.25f;
    avatar->values[1] = 1.6f;
    avatar->values[2] = 0.75f;
    return 0;
}

// Own copies of the names appended to the list: 0, or -5 with the message
// under function (what was appended stays).
int addTypes(QeMFString *list, std::initializer_list<const char *> names, const char *function) {
    for (const char *name : names) {
        char *copy = qeStrdup(name);
        if (!copy || qeGFaddMFString(list, copy) != 0) {
            qeFree(copy);
            qePFprintError(function, "cannot allocate memory for type.");
            return -5;
        }
    }
    return 0;
}

int initNavigationInfo(VpNavigationInfo *r) {
    r->headlight = 1;
    r->speed = 1.0f;
    int status = setDefaultAvatar(&r->avatarSize);
    if (status == 0) status = addTypes(&r->type, {"WALK"}, "initNavigationInfo");
    if (status == 0 && (qePFsetSFEvent(&r->setBind, qeGEsfBool, "set_bind", 0) != 0 ||
                        qePFsetSFEvent(&r->isBound, qeGEsfBool, "isBound", 0) != 0))
        status = -5;
    if (status != 0) clearNavigationInfo(r);
    return status;
}

void *qePFnewNavigationInfo() {
    return qePFnewModuleRecord<VpNavigationInfo, initNavigationInfo>("qePFnewNavigationInfo",
                                                                     "VpNavigationInfo");
}

void qePFdeleteNavigationInfo(void *record) {
    qePFdeleteModuleRecord<VpNavigationInfo, clearNavigationInfo>(record);
}

int qePFsetFieldNavigationInfo(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpNavigationInfo *>(node->vpRecord);
    if (!r) return -1;
    void *v = field->value;
    switch (field->fieldId) {
    case qeGEfieldIS:
        return qePFaddMFIS(&r->isList, field);
    case qeGEfieldAvatarSize:
        if (!v) return -1;
        qeGFclearMFFloat(&r->avatarSize);
        r->avatarSize = *static_cast<QeMFFloat *>(v);
        return 0;
    case qeGEfieldType:
        if (!v) return -1;
        qeGFclearMFString(&r->type);
        r->type = *static_cast<QeMFString *>(v);
        return 0;
    case qeGEfieldSet_bind:
    case qeGEfieldIsBound:
        // Events act at run time; nothing read here is kept.
        qePFdropFieldValue(field->type, v);
        return 0;
    default:
        return qePFstoreValueField(kValues, r, field);
    }
}

// An MF value passes over whole: what the destination held goes first, and
// the source counts as empty afterwards.
template <class MF, void (*Clear)(MF *)> void takeOver(MF *to, MF *from) {
    Clear(to);
    *to = *from;
    *from = MF{};
}

// The first NavigationInfo of the world replaces the record's values; the
// type scan then starts at the first of its own types (*from 0).
int takeFirst(VpNodeList *node, QeWorld *world, VpNavigationInfo *r, int32_t *from) {
    QeNavigationInfo *n = &world->navigationInfo;
    n->speed = r->speed;
    // The file's speed is the speed the user moves at, as a set_speed would make it.
    world->navigationSpeed = std::fabs(r->speed);
    n->headlight = static_cast<int32_t>(r->headlight);
    n->visibilityLimit = r->visibilityLimit;
    takeOver<QeMFFloat, qeGFclearMFFloat>(&n->avatarSize, &r->avatarSize);
    QeNode *head = &n->node;
    qeFree(head->comment[1]);
    head->comment[1] = nullptr;
    if (int status = qePFstrdupDEF(&head->comment[1], node->defName); status != 0) {
        qePFprintError(kTrv, "cannot allocate memory for DEF name.");
        return status;
    }
    if (int status = qeGFregisterNodeName(head); status != 0 && status != -1) {
        qePFprintError(kTrv, "qeGFregisterNodeName( ) failed.");
        return status;
    }
    qePFsetNodeSource(n, qeGEvrmlNavigationInfo, node->line, qePFgetQeUrlHash());
    if (int status = qePFaddMappingForProto(head, node); status != 0) {
        qePFprintError(kTrv, "qePFaddMappingForProto( ) failed.");
        return status;
    }
    // Types a world held before (its defaults after an earlier file) go:
    // this node's types are the world's now.
    takeOver<QeMFString, qeGFclearMFString>(&n->type, &r->type);
    *from = 0;
    world->walkFlag = 1;
    return 0;
}

// A later NavigationInfo adds its types; the scan starts at the first added.
int addLater(QeNavigationInfo *n, VpNavigationInfo *r, int32_t *from) {
    *from = n->type.count;
    for (int32_t i = 0; i < r->type.count; ++i) {
        if (int status = qeGFaddMFString(&n->type, r->type.values[i]); status != 0) {
            qePFprintError(kTrv, "qeGFaddMFString( ) failed.");
            return status; // the texts not handed over go with the node's list
        }
        r->type.values[i] = nullptr; // handed over
    }
    qeGFclearMFString(&r->type);
    return 0;
}

// The first known type from index from on sets the walk flag; every unknown
// one before it is reported and kept.
void scanTypes(const VpNodeList *node, QeWorld *world, int32_t from) {
    const QeMFString &types = world->navigationInfo.type;
    for (int32_t i = from; i < types.count; ++i) {
        const char *name = types.values[i];
        if (const TypeRow *t = knownType(name)) {
            world->walkFlag = t->walk;
            return;
        }
        qePFprintError(kTrv, "line %lu: Invalid '%s' type field in NavigationInfo node.",
                       static_cast<unsigned long>(node->line), name ? name : "");
    }
}

int qePFtrvNavigationInfo(VpNodeList *node) {
    QeWorld *world = qePFgetCurrentQeWorld();
    if (!world) return -1;
    VpNodeList *own = qePFresolveNode(node);
    auto *r = static_cast<VpNavigationInfo *>(own->vpRecord);
    QeNavigationInfo *n = &world->navigationInfo;
    if (r) {
        if (node->dialect == qePEversion20) n->node.versionType = qePEversion20;
        int32_t from = 0;
        int status = n->navCount < 1 ? takeFirst(node, world, r, &from) : addLater(n, r, &from);
        if (status != 0) return status;
        scanTypes(node, world, from);
        ++n->navCount;
        node->mwNode = n;
    }
    // Every NavigationInfo, the later ones too, lets the traversal go on.
    qePFskipSubtree(node);
    return 0;
}

bool holdsMovingType(const QeMFString &types) {
    for (int32_t i = 0; i < types.count; ++i) {
        const TypeRow *t = knownType(types.values[i]);
        if (t && std::strcmp(t->name, "NONE") != 0) return true;
    }
    return false;
}

// With a NavigationInfo read: at least one type that moves.
int ensureMovingType(QeWorld *world) {
    QeNavigationInfo *n = &world->navigationInfo;
    if (holdsMovingType(n->type)) return 0;
    char *walk = qeStrdup("WALK");
    if (!walk) {
        qePFprintError(kDefaults, "qeStrdup( ) failed.");
        return -1;
    }
    if (int status = qeGFaddMFString(&n->type, walk); status != 0) {
        qeFree(walk);
        qePFprintError(kDefaults, "qeGFaddMFString( ) failed.");
        return status;
    }
    world->walkFlag = 1;
    return 0;
}

} // namespace

const VpNodeClass qePFnodeClassNavigationInfo = {
    qePFnewNavigationInfo,
    qePFdeleteNavigationInfo,
    qePFsetFieldNavigationInfo,
    qePFsearchTable<kTable>,
    qePFtrvNavigationInfo,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kTable>,
};

int qePFsetDefaultNavigationInfo(QeWorld *world) {
    if (!world) return -1;
    QeNavigationInfo *n = &world->navigationInfo;
    if (n->navCount >= 1) return ensureMovingType(world);
    // A file read without a header held no node (a node needs one): an
    // empty world, which takes the defaults of VRML 2.0, as its background
    // does.
    int dialect = qePFgetVRMLVersionType(nullptr);
    if (dialect == qePEversionNone) dialect = qePEversion20;
    if (dialect != qePEversion20 && dialect != qePEversion10) return -1;
    qeGFclearQeNavigationInfo(n);
    // Clearing empties the head; the record stays the world's own.
    qeGFinitQeNode(&n->node, qeGEvrmlNavigationInfo, nullptr);
    n->node.world = world;
    n->node.versionType = dialect;
    const bool vrml20 = dialect == qePEversion20;
    n->headlight = vrml20 ? 1 : 0;
    int status = vrml20 ? addTypes(&n->type, {"WALK"}, kDefaults)
                        : addTypes(&n->type, {"WALK", "EXAMINE", "FLY"}, kDefaults);
    if (status != 0) return status;
    if (setDefaultAvatar(&n->avatarSize) != 0) {
        qePFprintError(kDefaults, "cannot allocate memory for avatarSize.");
        return -5;
    }
    n->speed = 1.0f;
    n->visibilityLimit = 0.0f;
    // Without a NavigationInfo the file's Gravity keyword is the only word on walking.
    if (!gravityGiven) world->walkFlag = 1;
    return 0;
}

void qePFsetGravityGiven(int given) {
    gravityGiven = given;
}
