// pfunnode.cpp: PROTO instances: the instance record, the body build, the IS
// mappings and the push of the instance's values.
#include "pfunnode.h"

#include "pidxtab.h"

#include "nodename.h"
#include "pfclass.h"
#include "pfexprot.h"
#include "pfmessage.h"
#include "pfmfnode.h"
#include "pfnodelist.h"
#include "pfparse.h"
#include "pfproto.h"
#include "pfroute.h"
#include "pftrav.h"
#include "pfurl.h"
#include "pfutil.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeobj.h"
#include "qeproto.h"
#include "vrml.h"
#include "world.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

QeProtoInstance *currentInstance = nullptr; // the instance whose body is being built

// What the load may still create.
struct InstanceBudget {
    long long left = qePFinstanceFloor; // instances still allowed
    bool told = false;                  // the refusal has been reported
    bool toldUse = false;               // the refusal of a USE has been reported
    long long faceVertices = qePFmaxWorldFaceVertices; // face vertices still allowed
    bool toldFaces = false;                            // a cut face set has been reported
    std::set<std::string> files;        // the files whose share was given
};
thread_local InstanceBudget budget; // a load runs on one thread

// The face bounds in force (qePFsetFaceVertexBounds).
std::atomic<long long> shapeFaceVertices{qePFmaxShapeFaceVertices};
std::atomic<long long> worldFaceVertices{qePFmaxWorldFaceVertices};

// The size of a local file; 0 when it cannot be had, or when the file gave
// its share already: a library read again for each instance of a PROTO whose
// body declares an EXTERNPROTO of it would give without end what those
// instances take.
long long fileBytes(const char *path) {
    if (!path) return 0;
    std::error_code error;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    if (error || !budget.files.insert(file.string()).second) return 0;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<long long>(size);
}

// Takes one copy from the budget; false when it is spent, after say() the
// first time (told remembers it).
template <class Say> bool takeOne(bool *told, Say say) {
    if (budget.left > 0) {
        --budget.left;
        return true;
    }
    if (!*told) say();
    *told = true;
    return false;
}

bool takeInstance(const VpNodeList *node) {
    return takeOne(&budget.told, [node] {
        qePFtellSkipped("Line %lu: too many PROTO instances for the size of the file; "
                        "'%s' and the instances after it are not built.",
                        static_cast<unsigned long>(node->line),
                        node->protoName ? node->protoName : "");
    });
}

const VpFieldTable kNoFields[] = {qePFfieldTableEnd};

VpNodeList *afterSubtree(VpNodeList *node) {
    return node->subtreeLast ? node->subtreeLast->next : node->next;
}

const char *typeNameOf(const VpNodeList *node) {
    return node->protoName ? node->protoName : "";
}

// The interface of the declaration that introduced the instance's type.
VpProtoInterface *declarationOf(const VpNodeList *node) {
    return node->protoDecl ? static_cast<VpProtoInterface *>(node->protoDecl->vpRecord) : nullptr;
}

const char *wordOf(const QeDictionaryEntry *word) {
    return word ? word->word : nullptr;
}

bool isExtern(const VpNodeList *node) {
    return node->protoDecl && node->protoDecl->kind == qePEnodeEXTERNPROTO;
}

// Appends a copy of an IS statement to a list of one kind.
int appendIS(VpMFIS *list, const VpSFIS &is) {
    void *grown = qeRealloc(list->values, (list->count + 1u) * sizeof(VpSFIS));
    if (!grown) return -5;
    list->values = static_cast<VpSFIS *>(grown);
    VpSFIS &entry = list->values[list->count];
    entry = VpSFIS{};
    if (int s = qePFsetSFIS(&entry, is.type, is.fieldName, is.interfaceName, is.line); s) return s;
    entry.kind = is.kind;
    entry.declaration = is.declaration;
    ++list->count;
    return 0;
}

// The list of an IS statement, chosen by the meaning of the kind it carries
// (the vocabulary's coding: 3 eventIn, 4 eventOut).
VpMFIS *isListOfKind(VpUnNode *un, QeFieldKind kind) {
    switch (kind) {
    case qeGEkindExposedField:
        return &un->isExposedFields;
    case qeGEkindField:
        return &un->isFields;
    case qeGEkindEventIn:
        return &un->isEventIns;
    case qeGEkindEventOut:
        return &un->isEventOuts;
    default:
        return nullptr;
    }
}

VpSFField *findField(VpMFField &list, const char *name) {
    for (int32_t i = 0; name && i < list.count; ++i)
        if (list.values[i].name && std::strcmp(list.values[i].name, name) == 0)
            return &list.values[i];
    return nullptr;
}

// ---- step 4: values IS-mapped from the enclosing instance ----

int takeNestedIS(VpUnNode *un, VpProtoInterface *decl) {
    for (int32_t i = 0; i < un->isList.count; ++i) {
        const VpSFIS &is = un->isList.values[i];
        const bool exposed = is.kind == qeGEkindExposedField;
        if (!exposed && is.kind != qeGEkindField) continue;
        auto *outer = static_cast<const VpSFField *>(is.declaration);
        void *value = outer ? (outer->instanceValue ? outer->instanceValue : outer->value) : nullptr;
        VpMFField &declList = exposed ? decl->exposedFields : decl->fields;
        VpSFField *target = findField(declList, is.fieldName);
        if (!target) return -1;
        // A value of another type than the declaration's is never read as one
        // of its type: the field keeps its default.
        if (outer && outer->type != target->type) continue;
        VpMFField &own = exposed ? un->iface.exposedFields : un->iface.fields;
        // Nodes passed on are built by the inner body as its own IS builds
        // them: the value names the outer instance's nodes.
        void *copy = target->type == qeGEmfNode
                         ? qePFshareMFNode(static_cast<const VpMFNode *>(value))
                         : qePFcopyInterfaceValue(target->type, value);
        if (int s = qePFappendInterfaceField(&own, target->type, is.fieldName, copy); s)
            return s;
        target->instanceValue = own.values[own.count - 1].value;
    }
    return 0;
}

// Step 5: the instance's own values into the declaration's slots, those of
// the declaration's type alone (an EXTERNPROTO may name a field with another
// type than the PROTO it stands for).
void takeOwnValues(VpUnNode *un, VpProtoInterface *decl) {
    for (auto [own, target] : {std::pair{&un->iface.fields, &decl->fields},
                               std::pair{&un->iface.exposedFields, &decl->exposedFields}})
        for (int32_t i = 0; i < own->count; ++i) {
            const VpSFField &v = own->values[i];
            if (const VpSFField *slot = findField(*target, v.name); slot && slot->type == v.type)
                qePFsetMFFieldInstanceValue(target, v.name, v.value);
        }
}

// ---- step 9: the instance's copy of the interface ----

// The value the instance gives under a name, exposedFields first; null when
// it gives none of the field's type.
VpSFField *givenValue(VpUnNode *un, const QeProtoField *f) {
    const char *name = wordOf(f->base.name);
    VpSFField *v = findField(un->iface.exposedFields, name);
    if (!v) v = findField(un->iface.fields, name);
    return v && v->type == static_cast<decltype(v->type)>(f->base.type) ? v : nullptr;
}

int copyList(slist *from, slist **to, VpUnNode *un, const char *message) {
    for (slist *c = nullptr; (c = qeNextSlist(from, c));) {
        auto *f = static_cast<const QeProtoField *>(c->data);
        QeProtoField *copy = qeGFnewCopyQeProtoField(f);
        if (!copy) {
            qePFprintError2("newCopyProtoField", "%s", message);
            return -5;
        }
        const int type = f->base.type;
        VpSFField *given = un && type != qeGEsfNode && type != qeGEmfNode ? givenValue(un, f)
                                                                          : nullptr;
        if (given && given->value) {
            void *value = nullptr;
            if (qeGFnewScriptValue(type, given->value, &value) == 0) {
                qeGFfreeScriptValue(type, copy->base.value);
                copy->base.value = value;
            }
        }
        if (qePrependSlist(to, copy) == 0) {
            qeGFdeleteQeProtoField(copy);
            qePFprintError2("newCopyProtoField", "%s", message);
            return -5;
        }
    }
    return 0;
}

int newCopyProtoField(QeWorld *protoWorld, QeProtoInstance *instance, VpUnNode *un) {
    const QeProto *proto = protoWorld->proto;
    if (int s = copyList(proto->fields, &instance->fields, un, "fail to new copy for field."); s)
        return s;
    if (int s = copyList(proto->eventIns, &instance->eventIns, nullptr,
                         "fail to new copy for eventIn.");
        s)
        return s;
    return copyList(proto->eventOuts, &instance->eventOuts, nullptr,
                    "fail to new copy for eventOut.");
}

// ---- pushing the instance's values ----

// Pushes one list of values; a node value is a parse node, not a scene
// node, so it is never handed to a setter.
int pushValues(QeProtoInstance *instance, const VpMFField &list, const char *function) {
    for (int32_t i = 0; i < list.count; ++i) {
        const VpSFField &f = list.values[i];
        void *value = f.instanceValue ? f.instanceValue : f.value;
        if (!value || f.type == qeGEsfNode || f.type == qeGEmfNode) continue;
        const QeDictionaryEntry *word = qeRegisterWord(f.name);
        if (!word) {
            qePFprintNumberedMessage(function, 141, f.name ? f.name : "");
            return -1;
        }
        // The body's nodes took their IS values as they were built; the push
        // reaches the nodes that read none. A node whose type cannot change
        // a field at run time (a Collision) is passed over: it was built with
        // the value. One that refuses it (a Switch without choices) loses
        // nothing either: ending the build there would drop the whole instance.
        int s = qeGFpushProtoInstanceValue(instance, word, static_cast<int>(f.type), value);
        if (s == -5) {
            qePFprintNumberedMessage(function, 142, f.name ? f.name : "");
            return s;
        }
    }
    return 0;
}

// An instance's events carry no value: one given to an event in the
// instance is refused as it is read (an event takes none in a node
// statement), and an event declared in it is a name alone. There is nothing
// to push for them, and a Transform takes no pushed values at all.
int qePFsetProtoInstanceValues(QeProtoInstance *instance, VpUnNode *un, int nodeType) {
    if (nodeType == qeGEvrmlTransform) return 0;
    if (int s = pushValues(instance, un->iface.fields, "setProtoField"); s) return s;
    return pushValues(instance, un->iface.exposedFields, "setProtoField");
}

// ---- nodes of the body that do not stand for the instance ----

// What a body built besides its representatives. Records the world lists
// hold and the objects of a built instance stay (every node of a body runs;
// only the first is drawn); the rest is deleted once the body is done, when
// nothing can name it any more.
struct DroppedRecord {
    void *record;     // the record
    VpNodeList *node; // its parse node, or null
    int type;         // its node type
};
struct Dropped {
    std::vector<QeObj *> objects;       // later top-level objects
    std::vector<DroppedRecord> records; // later records
};

// World lists that hold node records, and whether their records begin with
// the node head (Sound records begin with their leaf).
struct WorldList {
    slist *QeWorld::*list; // the list
    bool headFirst;        // its records begin with their QeNode
};
constexpr WorldList kWorldLists[] = {
    {&QeWorld::colorNodes, true},         {&QeWorld::coordinateNodes, true},
    {&QeWorld::imageTextureNodes, true},  {&QeWorld::materialNodes, true},
    {&QeWorld::normalNodes, true},        {&QeWorld::pixelTextureNodes, true},
    {&QeWorld::textureCoordinateNodes, true}, {&QeWorld::textureTransformNodes, true},
    {&QeWorld::shapeNodes, true},         {&QeWorld::scriptNodes, true},
    {&QeWorld::appearanceNodes, true},    {&QeWorld::backgroundNodes, true},
    {&QeWorld::fontStyleNodes, true},     {&QeWorld::timeSensorNodes, true},
    {&QeWorld::interpolatorNodes, true},  {&QeWorld::soundNodes, false},
    {&QeWorld::audioClipNodes, true},     {&QeWorld::movieTextureNodes, true},
    {&QeWorld::navigationInfoNodes, true},
};

using NodeSet = std::set<const void *>;

// A head and the chain of instances it stands for.
void collectHead(QeNode *head, NodeSet *set) {
    for (; head; head = head->protoInstance ? &head->protoInstance->node : nullptr)
        set->insert(head);
}

void collectHeads(QeObj *obj, NodeSet *set) {
    collectHead(&obj->node, set);
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj) collectHeads(c->obj, set);
}

void dropRoutesTo(QeNode *node, const NodeSet &gone) {
    for (int i = node->routes.count; i-- > 0;)
        if (gone.count(node->routes.routes[i].pRefDstObj)) qeGFdeleteRoute(&node->routes, i);
}

void dropRoutesInTree(QeObj *obj, const NodeSet &gone) {
    dropRoutesTo(&obj->node, gone);
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj) dropRoutesInTree(c->obj, gone);
}

void unmap(slist *entries, const NodeSet &gone) {
    for (slist *c = nullptr; (c = qeNextSlist(entries, c));) {
        auto *f = static_cast<QeProtoField *>(c->data);
        if (!gone.count(f->mappedNode)) continue;
        f->mappedNode = nullptr;
        f->mappedName = nullptr;
        f->mappedFieldId = 0;
    }
}

// Takes the dropped nodes out of the world's lists, the routes that reach
// them and the instance's mappings, then deletes them.
// A record the world holds in one of its lists (a TimeSensor, an
// interpolator, a Script ...) runs with the world and goes with it: it stays,
// and so do the routes between such records.
// The types whose records the world lists hold from their making on: known
// by type, so that an instance does not look through every record the world
// has (a file of many instances would take the square of their number).
constexpr int kListedTypes[] = {
    qeGEvrmlColor,          qeGEvrmlCoordinate,      qeGEvrmlImageTexture,
    qeGEvrmlMaterial,       qeGEvrmlNormal,          qeGEvrmlPixelTexture,
    qeGEvrmlTextureCoordinate, qeGEvrmlTextureTransform, qeGEvrmlShape,
    qeGEvrmlScript,         qeGEvrmlAppearance,      qeGEvrmlBackground,
    qeGEvrmlFontStyle,      qeGEvrmlTimeSensor,      qeGEvrmlColorInterpolator,
    qeGEvrmlCoordinateInterpolator, qeGEvrmlNormalInterpolator,
    qeGEvrmlOrientationInterpolator, qeGEvrmlPositionInterpolator,
    qeGEvrmlScalarInterpolator, qeGEvrmlSound,       qeGEvrmlAudioClip,
    qeGEvrmlMovieTexture,   qeGEvrmlNavigationInfo,
};

void keepWorldRecords(QeWorld *world, Dropped &d) {
    if (!world) return;
    std::erase_if(d.records, [](const DroppedRecord &r) {
        return std::find(std::begin(kListedTypes), std::end(kListedTypes), r.type) !=
               std::end(kListedTypes);
    });
}

// A pointing-device sensor senses the geometry beside it in the body, which
// the instance draws through a grouping representative: the sensor joins
// that group (not drawn, as in any group).
bool joinsRepresentative(const QeObj *o, const QeObj *kept) {
    const int sensor = o->node.vrmlType;
    const int group = kept ? kept->node.vrmlType : 0;
    return (sensor == qeGEvrmlTouchSensor || sensor == qeGEvrmlPlaneSensor ||
            sensor == qeGEvrmlSphereSensor) &&
           (group == qeGEvrmlTransform || group == qeGEvrmlGroup || group == qeGEvrmlBillboard);
}

// The later objects of a built instance go to it: they stay alive with it,
// and so do the routes that reach them. Beside an object representative they
// sit where it sits (a sensor moves with the instance), though not drawn.
void keepLaterObjects(QeProtoInstance *instance, QeObj *kept, Dropped &d) {
    std::erase_if(d.objects, [instance, kept](QeObj *o) {
        if (joinsRepresentative(o, kept) && qeAddChild(kept, o) == 0) return true;
        if (qeAppendSlist(&instance->laterObjs, o) == 0) return false;
        o->frameHost = kept;
        return true;
    });
}

void retire(QeWorld *world, QeProtoInstance *instance, QeObj *kept, Dropped &d, bool settled) {
    keepWorldRecords(world, d);
    if (settled) keepLaterObjects(instance, kept, d);
    if (d.objects.empty() && d.records.empty()) return;
    NodeSet gone;
    for (QeObj *o : d.objects)
        collectHeads(o, &gone);
    for (const DroppedRecord &r : d.records)
        collectHead(static_cast<QeNode *>(r.record), &gone);
    for (const WorldList &wl : kWorldLists) {
        slist **list = world ? &(world->*wl.list) : nullptr;
        std::vector<slist *> cells;
        for (slist *c = nullptr; list && (c = qeNextSlist(*list, c));) {
            if (gone.count(c->data))
                cells.push_back(c);
            else if (wl.headFirst)
                dropRoutesTo(static_cast<QeNode *>(c->data), gone);
        }
        for (slist *c : cells)
            qeRemoveSlist(list, &c);
    }
    if (kept) dropRoutesInTree(kept, gone);
    // A node of a field value took its name where the instance was written.
    for (const void *head : gone)
        qeGFforgetNodeName(static_cast<QeNode *>(const_cast<void *>(head)));
    for (slist *entries : {instance->fields, instance->eventIns, instance->eventOuts})
        unmap(entries, gone);
    for (QeObj *o : d.objects)
        qePFdeleteQeObjPtr("trvUnNodeMW", &o);
    for (DroppedRecord &r : d.records) {
        if (const auto del = qePFprotoSeams().deleteQeMwNode)
            del(&r.record, r.node);
    }
}

// ---- building the body ----

struct Built {
    QeObj *object = nullptr; // the object representative
    void *record = nullptr;  // the record representative
    int recordType = 0;      // its node type
    Dropped dropped;         // what else the body built
};

// Hands the EXTERNPROTO's values to the definition's declaration.
void passExternValues(VpNodeList *body, VpProtoInterface *ext) {
    auto *def = static_cast<VpProtoInterface *>(body->vpRecord);
    if (!def || !ext) return;
    qePFclearInstanceValues(def);
    for (auto [from, to] :
         {std::pair{&ext->fields, &def->fields}, std::pair{&ext->exposedFields, &def->exposedFields}})
        for (int32_t i = 0; i < from->count; ++i) {
            const VpSFField &f = from->values[i];
            qePFsetMFFieldInstanceValue(to, f.name, f.instanceValue ? f.instanceValue : f.value);
        }
}

// Traverses the top-level body nodes in order, keeping the first object (or,
// without one, the first record) and setting the others aside. A node above
// the body's level is none of the body's, even where a broken declaration
// left a way to it: building it would build the instance itself again.
int walkBody(VpNodeList *body, Built *b) {
    VpNodeList *n = body->subtreeLast;
    // A declaration whose body was cut out (by an earlier instance) keeps no
    // depth: it stands at the body's level, which the nodes after it give.
    const auto cut = qePFisCutDeclaration;
    const VpNodeList *first = n;
    while (first && cut(first))
        first = first->next;
    const int level = first ? first->depth : 0;
    // Each instance builds the body anew. What a node inside a value still
    // names from the build before (its object, leaves or record, which only
    // the top-level nodes give back below) is that instance's: taken up again
    // by a holder that builds no object of its own (a Shape given as a
    // geometry), it became this instance's too and was deleted twice.
    for (VpNodeList *m = n; m; m = m->next) {
        m->qeObj = nullptr;
        m->leafChain = nullptr;
        m->mwNode = nullptr;
    }
    // A broken body can lead the walk back to a node it built already (an
    // EXTERNPROTO of the body's own file), which it would build without end.
    VpTopWalk walk;
    while (n && (n->depth >= level || cut(n))) {
        if (n->depth > level) { // inside a value of a node without a traversal
            n = n->next;
            continue;
        }
        if (walk.revisits(n)) break;
        VpNodeList *parent = n->parent;
        n->parent = qePFuncheckedParent();
        int status = qePFtraverseNode(n);
        n->parent = parent;
        if (n->qeObj) {
            if (!b->object)
                b->object = n->qeObj;
            else
                b->dropped.objects.push_back(n->qeObj);
            n->qeObj = nullptr;
        } else if (n->mwNode) {
            // An instance's parse node has no type of its own: the head of
            // the record its body built says what it is (a Script the world
            // lists, which stays), and what deletes it.
            const bool instance = n->type == 0;
            const int type = instance ? static_cast<const QeNode *>(n->mwNode)->vrmlType : n->type;
            if (!b->record) {
                b->record = n->mwNode;
                b->recordType = type;
            } else {
                b->dropped.records.push_back({n->mwNode, instance ? nullptr : n, type});
            }
            n->mwNode = nullptr;
        }
        if (status != 0) return status;
        n = n->nextTraverse;
    }
    return 0;
}

int buildBody(VpNodeList *node, QeWorld *protoWorld, QeProtoInstance *instance, Built *b) {
    QeProtoInstance *outer = currentInstance;
    currentInstance = instance;
    int status = qeGFpushNodeNameTable();
    if (status == 0) {
        VpNodeList *body = protoWorld->proto->body;
        if (isExtern(node)) passExternValues(body, declarationOf(node));
        status = walkBody(body, b);
        qeGFpopNodeNameTable();
    }
    currentInstance = outer;
    return status;
}

// Gives the built instance to its representative (steps 11 and 12).
int settle(VpNodeList *node, QeProtoInstance *instance, VpUnNode *un, Built *b) {
    QeNode *head = b->object ? &b->object->node : static_cast<QeNode *>(b->record);
    // A body whose first node is an inner instance shares its representative:
    // the inner instance passes to the outer one, which the head owns.
    QeProtoInstance *inner = head->protoInstance;
    instance->node.protoInstance = inner;
    head->protoInstance = instance;
    int status = qePFsetProtoInstanceValues(instance, un, head->vrmlType);
    if (status != 0) {
        head->protoInstance = inner;
        instance->node.protoInstance = nullptr;
        return status;
    }
    const VpProtoSeams &seams = qePFprotoSeams();
    if (!b->object && seams.getCurrentElementOfType && seams.setQeMwNodeQe2Vp)
        if (void *element = seams.getCurrentElementOfType(head->vrmlType))
            if ((status = seams.setQeMwNodeQe2Vp(element, b->record)) != 0) {
                head->protoInstance = inner;
                instance->node.protoInstance = nullptr;
                return status;
            }
    head->useMark = 3;
    node->qeObj = b->object;
    node->mwNode = b->object ? nullptr : b->record;
    if (b->object && b->record) b->dropped.records.push_back({b->record, nullptr, b->recordType});
    return 0;
}

// Deletes what a failed build made (step 13).
void discard(VpNodeList *node, Built *b) {
    if (b->object) b->dropped.objects.push_back(b->object);
    if (b->record) b->dropped.records.push_back({b->record, nullptr, b->recordType});
    b->object = nullptr;
    b->record = nullptr;
    node->qeObj = nullptr;
    node->leafChain = nullptr;
    node->mwNode = nullptr;
}

// The instance record (step 6); its DEF name is entered once the instance
// has a representative, so that a failed build leaves no name behind.
int createQeProtoInstance(QeProtoInstance **out, QeWorld *world, VpNodeList *node) {
    *out = nullptr;
    if (!world) {
        qePFprintError2("createQeProtoInstance", "QeWorld is null.");
        return -1;
    }
    QeProtoInstance *instance = qeGFnewQeProtoInstance(typeNameOf(node));
    if (!instance) {
        qePFprintError2("createQeProtoInstance", "qeGFnewQeProtoInstance( ) failed.");
        return -5;
    }
    instance->node.world = world;
    instance->node.versionType = node->dialect;
    qePFsetNodeSource(instance, 33, node->line, qePFgetQeUrlHash());
    if (int s = qePFstrdupDEF(&instance->node.comment[1], node->defName); s != 0) {
        qeGFdeleteQeProtoInstance(instance);
        return s;
    }
    *out = instance;
    return 0;
}

int registerName(QeProtoInstance *instance) {
    int s = qeGFregisterNodeName(&instance->node);
    if (s == 0 || s == -1) return 0;
    qePFprintError2("createQeProtoInstance", "qeGFregisterNodeName( ) failed.");
    return s;
}

QeWorld *findProtoWorld(VpNodeList *node) {
    QeWorld *main = qePFgetCurrentQeWorld2();
    const bool ext = isExtern(node);
    QeWorld *world = !main ? nullptr
                     : ext ? qeGFfindQeWorldAsExternProto(main, typeNameOf(node))
                           : qeGFfindQeWorldAsProto(main, typeNameOf(node));
    if (!world)
        qePFprintError2("trvUnNodeMW",
                        ext ? "cannot found '%s' ExternProto world." : "cannot found '%s' Proto world.",
                        typeNameOf(node));
    return world;
}

// The bodies being built on this thread, outermost first, with their types.
struct Building {
    const QeWorld *protoWorld; // the type
    VpNodeList *body;          // its body's head
    const VpNodeList *node;    // the instance's parse node
    QeNameTable *writerScope;  // the DEF names of the file or body that wrote it
};
thread_local std::vector<Building> building;

bool bodyHolds(const VpNodeList *body, const VpNodeList *node) {
    for (const VpNodeList *n = body ? body->next : nullptr; n; n = n->next)
        if (n == node) return true;
    return false;
}

// An instance made by the body of its own type, directly or through other
// types' bodies, would be made again without end. An instance of a type
// being built that a field value brings in (a joint in the children of a
// joint) is no such thing: it stands in no body built since.
// One type: one PROTO world, or PROTOs of one name declared in one file (a
// library read again for an EXTERNPROTO in a body makes its PROTOs anew).
bool sameType(const QeWorld *a, const QeWorld *b) {
    return a == b || (a->proto && b->proto && a->proto->name == b->proto->name &&
                      qePFsameFile(a->ownUrlHash, b->ownUrlHash));
}

bool instancesItself(const QeWorld *protoWorld, const VpNodeList *node) {
    for (const Building &b : building)
        if (b.node == node) return true; // its own body led back to it
    for (size_t i = 0; i < building.size(); ++i) {
        if (!sameType(building[i].protoWorld, protoWorld)) continue;
        for (size_t j = i; j < building.size(); ++j)
            if (bodyHolds(building[j].body, node)) return true;
    }
    return false;
}

// Steps 6 to 12 once the values are in place; the instance is handed to its
// representative or deleted.
int buildInstance(VpNodeList *node, VpUnNode *un) {
    QeProtoInstance *instance = nullptr;
    QeWorld *world = qePFgetCurrentQeWorld();
    if (int s = createQeProtoInstance(&instance, world, node); s) return s;
    QeWorld *protoWorld = findProtoWorld(node);
    int status = 0;
    Built b;
    if (!protoWorld) {
        // An unknown type builds nothing; the rest of the file goes on.
    } else if (!protoWorld->proto->body) {
        qePFprintError2("trvUnNodeMW", "'%s' has no node in PROTO, so it ignored.",
                        typeNameOf(node));
    } else if (instancesItself(protoWorld, node)) {
        qePFtellSkipped(
            "Line %lu: '%s' is an instance inside its own PROTO's body; it is not built.",
            static_cast<unsigned long>(node->line), typeNameOf(node));
    } else if (static_cast<int>(building.size()) >= qePFmaxInstanceDepth) {
        qePFtellSkipped(
            "Line %lu: PROTO instances nested deeper than %d levels; '%s' is not built.",
            static_cast<unsigned long>(node->line), qePFmaxInstanceDepth, typeNameOf(node));
    } else if ((status = newCopyProtoField(protoWorld, instance, un)) == 0) {
        building.push_back({protoWorld, protoWorld->proto->body, node, qeGFtopNodeNameTable()});
        status = buildBody(node, protoWorld, instance, &b);
        building.pop_back();
    }
    bool settled = false;
    if (status == 0 && (b.object || b.record)) {
        status = settle(node, instance, un, &b);
        settled = status == 0;
    }
    if (!settled) discard(node, &b);
    retire(world, instance, b.object, b.dropped, settled);
    if (!settled) {
        qeGFdeleteQeProtoInstance(instance);
        return status;
    }
    QeNode *head = b.object ? &b.object->node : static_cast<QeNode *>(b.record);
    if (currentInstance && (status = qePFaddMappingForProto(head, node)) != 0) return status;
    return registerName(instance);
}

// The per-instance values of a declaration's fields, kept while an instance
// of that type is built inside the body of another: the outer build reads its
// own values again once the inner one is done.
struct SavedValues {
    VpProtoInterface *decl = nullptr; // whose values; null when nothing is kept
    std::vector<void *> values;       // fields, then exposedFields

    void keep(VpProtoInterface *d) {
        decl = d;
        for (VpMFField *list : {&d->fields, &d->exposedFields})
            for (int32_t i = 0; i < list->count; ++i)
                values.push_back(list->values[i].instanceValue);
    }
    ~SavedValues() {
        if (!decl) return;
        size_t at = 0;
        for (VpMFField *list : {&decl->fields, &decl->exposedFields})
            for (int32_t i = 0; i < list->count && at < values.size(); ++i)
                list->values[i].instanceValue = values[at++];
    }
};

int trvUnNodeMW(VpNodeList *node) {
    VpProtoInterface *decl = declarationOf(node);
    SavedValues saved;
    if (decl && currentInstance) saved.keep(decl);
    if (decl) qePFclearInstanceValues(decl);
    int ext = qePFfindExtensionNode(node->protoName);
    if (ext >= 0 && qePFhasExtensionInstanceHook(ext))
        return qePFcallExtensionInstanceHook(node, ext);
    auto *un = static_cast<VpUnNode *>(node->vpRecord);
    if (!un) {
        qePFprintError2("trvUnNodeMW", "'%s' has no data, so it ignored", typeNameOf(node));
        return 0;
    }
    if (!takeInstance(node)) return 0;
    if (decl) {
        if (int s = takeNestedIS(un, decl); s != 0) return s;
        takeOwnValues(un, decl);
    }
    return buildInstance(node, un);
}

// The node and field an IS statement of the body maps to.
struct Inner {
    QeNode *node;     // the scene node (an inner instance for its representative)
    const char *name; // the field's name for an instance or Script, else null
    int fieldId;      // 1 for an instance or Script, else the field's id
};
Inner innerOf(QeNode *node, const VpSFIS &is) {
    if (node->protoInstance) return {&node->protoInstance->node, is.fieldName, 1};
    if (node->vrmlType == qeGEvrmlPROTO || node->vrmlType == qeGEvrmlScript)
        return {node, is.fieldName, 1};
    // The field as the node's own table knows it, "set_x" and "x_changed"
    // being x, as a route finds it: by its written name alone an eventIn
    // set_diffuseColor had no id, and a route to the interface entry mapped
    // to it found nothing to reach.
    QeNode *owner = nullptr;
    int id = 0, type = 0;
    const QeDictionaryEntry *word = nullptr;
    if (qePFsrhEventForRoute(node, is.fieldName, &owner, &id, &word, &type) == 0 && id != 0)
        return {node, nullptr, id};
    return {node, nullptr, qeGFgetFieldIdByName(is.fieldName)};
}

bool hasEntry(slist *entries, const char *name) {
    for (slist *c = nullptr; (c = qeNextSlist(entries, c));) {
        const char *word = wordOf(static_cast<QeProtoField *>(c->data)->base.name);
        if (word && name && std::strcmp(word, name) == 0) return true;
    }
    return false;
}

} // namespace

// ---- node class of type 0 ----

void *qePFnewUnNode() {
    return qePFnewInterfaceRecord(sizeof(VpUnNode), offsetof(VpUnNode, isList), "qePFnewUnNode",
                                  "VpUnNode");
}

void qePFfreeUnNode(void *record) {
    auto *un = static_cast<VpUnNode *>(record);
    if (!un) return;
    for (VpMFIS *l : {&un->isList, &un->isExposedFields, &un->isFields, &un->isEventOuts,
                      &un->isEventIns})
        qePFfreeMFIS(l);
    qePFfreeProtoInterface(&un->iface);
    qeFree(un);
}

int qePFsetFieldUnNode(VpNodeList *node, VpFieldList *field) {
    auto *un = static_cast<VpUnNode *>(node->vpRecord);
    if (!un) return -1;
    if (field->fieldId == qeGEfieldIS) {
        if (int s = qePFaddMFIS(&un->isList, field); s != 0) return s;
        const VpSFIS &is = un->isList.values[un->isList.count - 1];
        VpMFIS *list = isListOfKind(un, is.kind);
        return list ? appendIS(list, is) : -1;
    }
    VpProtoInterface *decl = declarationOf(node);
    switch (field->kind) {
    case qePEkindExposedField:
    case qePEkindField: {
        const bool exposed = field->kind == qePEkindExposedField;
        VpMFField &own = exposed ? un->iface.exposedFields : un->iface.fields;
        if (int s = qePFaddMFField(&own, field); s != 0) return s;
        if (!decl) return -1;
        return qePFsetMFFieldInstanceValue(exposed ? &decl->exposedFields : &decl->fields,
                                           field->name ? field->name : "",
                                           own.values[own.count - 1].value);
    }
    case qePEkindEventOut:
        return qePFaddMFEvent(&un->iface.eventOuts, field);
    case qePEkindEventIn:
        return qePFaddMFEvent(&un->iface.eventIns, field);
    default:
        return -1;
    }
}

int qePFsrhUnNode(VpFieldList *field) {
    return qePFsrhFieldTable(kNoFields, field);
}

int qePFtrvUnNode(VpNodeList *node) {
    if (node->dialect != qePEversion20) return -1;
    int status = trvUnNodeMW(node);
    node->nextTraverse = afterSubtree(node);
    return status;
}

const VpFieldTable *qePFgetUnNodeFieldTable() {
    return kNoFields;
}

void qePFstartInstanceBudget(const char *localFile) {
    budget = InstanceBudget{};
    budget.faceVertices = worldFaceVertices;
    budget.left = std::max(qePFinstanceFloor, fileBytes(localFile) * qePFinstancesPerByte);
}

void qePFaddInstanceBudget(const char *localFile) {
    budget.left += fileBytes(localFile) * qePFinstancesPerByte;
}

bool qePFtakeUseCopy(const VpNodeList *use) {
    return takeOne(&budget.toldUse, [use] {
        qePFtellSkipped("Line %lu: too many USE copies for the size of the file; 'USE %s' and "
                        "the USEs after it are not built.",
                        static_cast<unsigned long>(use->line),
                        use->defNode && use->defNode->defName ? use->defNode->defName : "");
    });
}

int32_t qePFtakeFaceVertices(const VpNodeList *node, const VpTablePart *parts, int32_t count) {
    const long long shapeBound = shapeFaceVertices;
    const long long bound = std::min(budget.faceVertices, shapeBound);
    long long taken = 0;
    int32_t kept = 0;
    for (; kept < count; ++kept) {
        const long long n = std::max(parts[kept].vertexCount, 0);
        if (taken + n > bound) break;
        taken += n;
    }
    budget.faceVertices -= taken;
    if (kept < count && !budget.toldFaces) {
        budget.toldFaces = true;
        qePFtellSkipped("Line %lu: too many faces for one %s; the set keeps its first %d faces "
                        "of %d, and later faces past the bound are left out.",
                        static_cast<unsigned long>(node ? node->line : 0),
                        bound < shapeBound ? "world" : "shape", kept, count);
    }
    return kept;
}

void qePFsetFaceVertexBounds(long long shape, long long world) {
    shapeFaceVertices = shape > 0 ? shape : qePFmaxShapeFaceVertices;
    worldFaceVertices = world > 0 ? world : qePFmaxWorldFaceVertices;
}

bool qePFenterValueScope(const VpNodeList *writer, QeNameTable **saved) {
    // Most values are read for a node that is no instance: no look at all.
    if (!writer || writer == qePFuncheckedParent() || writer->type != 0) return false;
    // A value passed on through an inner instance's IS is still the one its
    // writer read: it keeps the scope of the file that wrote that writer.
    for (auto b = building.rbegin(); b != building.rend(); ++b) {
        if (b->node != writer) continue;
        if (!b->writerScope) return false;
        *saved = qeGFswapNodeNameTable(b->writerScope);
        return true;
    }
    return false;
}

void qePFleaveValueScope(QeNameTable *saved) {
    qeGFswapNodeNameTable(saved);
}

QeProtoInstance *qePFgetCurrentProtoInstance() {
    return currentInstance;
}

void qePFsetCurrentProtoInstance(QeProtoInstance *instance) {
    currentInstance = instance;
}

int qePFaddMappingForProto(QeNode *node, VpNodeList *parseNode) {
    auto *isList = parseNode ? static_cast<VpMFIS *>(parseNode->isList) : nullptr;
    if (!node || !isList || isList->count <= 0) return 0;
    if (!currentInstance) {
        qePFprintError2("qePFaddMappingForProto", "no PROTO instance.");
        return -1;
    }
    for (int32_t i = 0; i < isList->count; ++i) {
        const VpSFIS &is = isList->values[i];
        const Inner in = innerOf(node, is);
        const char *name = is.interfaceName;
        if (hasEntry(currentInstance->fields, name))
            qeGFaddMappingForProtoField(currentInstance, name, in.node, in.name, in.fieldId);
        else if (hasEntry(currentInstance->eventIns, name))
            qeGFaddMappingForProtoEventIn(currentInstance, name, in.node, in.name, in.fieldId);
        else if (hasEntry(currentInstance->eventOuts, name))
            qeGFaddMappingForProtoEventOut(currentInstance, name, in.node, in.name, in.fieldId);
    }
    const VpProtoSeams &seams = qePFprotoSeams();
    if (seams.setQeMwNodeQe2Vp && !parseNode->qeObj) {
        if (int s = seams.setQeMwNodeQe2Vp(parseNode, node); s != 0) {
            qePFprintError2("qePFaddMappingForProto", "qePFsetQeMwNodeQe2Vp( ) failed.");
            return s;
        }
    }
    return 0;
}
