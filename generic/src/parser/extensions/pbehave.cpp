// pbehave.cpp: the VRML 1.0 behaviour extension node modules and their
// steps.
#include "pbehave.h"

#include "evhandler.h"
#include "pfkeyword.h"
#include "pftrav.h"
#include "pidxtab.h"
#include "pnode.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "timeout.h"
#include "vrml.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// ---- the records and their fields ----

// How a field's value goes into the record.
enum class Store {
    Word,   // a bool, int or mask: its first word is copied
    Text,   // a string: the record frees its old one and keeps the read one
    Script, // a script-type keyword: its code
};
struct FieldRow {
    uint32_t id;    // field id
    std::size_t at; // place in the record
    Store how;      // how it is stored
};

// What makes one module: its record, fields and element kind.
struct Module {
    const char *newName;       // function name of the out-of-memory line
    const char *recordName;    // record name of that line
    std::size_t size;          // record size
    void (*init)(void *r);     // defaults beyond zero
    const FieldRow *rows;      // its fields
    std::size_t rowCount;      // their number
    const VpFieldTable *table; // its field table
    int element;               // element kind it becomes
};

constexpr auto row = qePFfieldRow;
constexpr QePFfieldKind k10 = qePEkindField10;

#define QE_AT(R, f) offsetof(R, f)

const VpFieldTable kAttributesTable[] = {
    row(k10, qeGEsfBool, qeGEfieldVisible, "visible"),
    row(k10, qeGEsfBool, qeGEfieldGrasp, "grasp"),
    row(k10, qeGEsfBool, qeGEfieldSolid, "solid"),
    row(k10, qeGEsfBool, qeGEfieldCollision, "collision"),
    row(k10, qeGEsfBool, qeGEfieldMobile, "mobile"),
    row(k10, qeGEsfBool, qeGEfieldBackface, "backface"),
    row(k10, qeGEsfBool, qeGEfieldGouraud, "gouraud"),
    row(k10, qeGEsfBool, qeGEfieldAssignId, "assignId"),
    row(k10, qeGEsfBool, qeGEfieldDblside, "dblside"),
    row(k10, qeGEsfBool, qeGEfieldSprite, "sprite"),
    row(k10, qeGEsfString, qeGEfieldComment, "comment"),
    qePFfieldTableEnd,
};
// Pairs a field id with its place in the record and its way of storing. A field added to the table
// above needs a row here too, else setField answers -1 for it.
const FieldRow kAttributesRows[] = {
    {qeGEfieldVisible, QE_AT(VpAttributes, visible), Store::Word},
    {qeGEfieldGrasp, QE_AT(VpAttributes, grasp), Store::Word},
    {qeGEfieldSolid, QE_AT(VpAttributes, solid), Store::Word},
    {qeGEfieldCollision, QE_AT(VpAttributes, collision), Store::Word},
    {qeGEfieldMobile, QE_AT(VpAttributes, mobile), Store::Word},
    {qeGEfieldBackface, QE_AT(VpAttributes, backface), Store::Word},
    {qeGEfieldGouraud, QE_AT(VpAttributes, gouraud), Store::Word},
    {qeGEfieldAssignId, QE_AT(VpAttributes, assignId), Store::Word},
    {qeGEfieldDblside, QE_AT(VpAttributes, dblside), Store::Word},
    {qeGEfieldSprite, QE_AT(VpAttributes, sprite), Store::Word},
    {qeGEfieldComment, QE_AT(VpAttributes, comment), Store::Text},
};

// Serves both SporadicTask and PeriodicTask, which share one record type.
const VpFieldTable kTaskTable[] = {
    row(k10, qeGEsfString, qeGEfieldFilename, "filename"),
    row(k10, qeGEsfInt32, qeGEfieldMillisecond, "millisecond"),
    row(k10, qeGEsfString, qeGEfieldUserData, "userData"),
    row(k10, qeGEsfString, qeGEfieldFunction, "function"),
    row(k10, qeGEsfEnum, qeGEfieldScriptType, "scriptType"),
    qePFfieldTableEnd,
};
const FieldRow kTaskRows[] = {
    {qeGEfieldFilename, QE_AT(VpTimerTask, filename), Store::Text},
    {qeGEfieldMillisecond, QE_AT(VpTimerTask, millisecond), Store::Word},
    {qeGEfieldUserData, QE_AT(VpTimerTask, userData), Store::Text},
    {qeGEfieldFunction, QE_AT(VpTimerTask, function), Store::Text},
    {qeGEfieldScriptType, QE_AT(VpTimerTask, scriptType), Store::Script},
};

const VpFieldTable kCalendarTable[] = {
    row(k10, qeGEsfString, qeGEfieldFilename, "filename"),
    row(k10, qeGEsfString, qeGEfieldDate, "date"),
    row(k10, qeGEsfString, qeGEfieldUserData, "userData"),
    row(k10, qeGEsfString, qeGEfieldFunction, "function"),
    row(k10, qeGEsfEnum, qeGEfieldScriptType, "scriptType"),
    qePFfieldTableEnd,
};
const FieldRow kCalendarRows[] = {
    {qeGEfieldFilename, QE_AT(VpCalendarTask, filename), Store::Text},
    {qeGEfieldDate, QE_AT(VpCalendarTask, date), Store::Text},
    {qeGEfieldUserData, QE_AT(VpCalendarTask, userData), Store::Text},
    {qeGEfieldFunction, QE_AT(VpCalendarTask, function), Store::Text},
    {qeGEfieldScriptType, QE_AT(VpCalendarTask, scriptType), Store::Script},
};

const VpFieldTable kHandlerTable[] = {
    row(k10, qeGEsfString, qeGEfieldFilename, "filename"),
    row(k10, qeGEsfBitMask, qeGEfieldEventType, "eventType"),
    row(k10, qeGEsfString, qeGEfieldUserData, "userData"),
    row(k10, qeGEsfString, qeGEfieldFunction, "function"),
    row(k10, qeGEsfString, qeGEfieldActionObject, "actionObject"),
    row(k10, qeGEsfEnum, qeGEfieldScriptType, "scriptType"),
    qePFfieldTableEnd,
};
const FieldRow kHandlerRows[] = {
    {qeGEfieldFilename, QE_AT(VpEventHandler, filename), Store::Text},
    {qeGEfieldEventType, QE_AT(VpEventHandler, eventType), Store::Word},
    {qeGEfieldUserData, QE_AT(VpEventHandler, userData), Store::Text},
    {qeGEfieldFunction, QE_AT(VpEventHandler, function), Store::Text},
    {qeGEfieldActionObject, QE_AT(VpEventHandler, actionObject), Store::Text},
    {qeGEfieldScriptType, QE_AT(VpEventHandler, scriptType), Store::Script},
};

#undef QE_AT

// Script type code of the INLINE default and of native functions.
constexpr uint32_t kScriptInline = 5;
constexpr uint32_t kScriptNative = 4;

// Sets the four flags that default to true. The others stay 0 and the comment null, which relies
// on qeMalloc giving cleared memory.
void initAttributes(void *p) {
    auto *r = static_cast<VpAttributes *>(p);
    r->visible = r->grasp = r->solid = r->collision = 1;
}
// Runs for both timer nodes, so a one-shot task without a millisecond field waits 100 and a
// periodic one repeats at 100.
void initTask(void *p) {
    auto *r = static_cast<VpTimerTask *>(p);
    r->millisecond = 100;
    r->scriptType = kScriptInline;
}
void initCalendar(void *p) {
    static_cast<VpCalendarTask *>(p)->scriptType = kScriptInline;
}
void initHandler(void *p) {
    static_cast<VpEventHandler *>(p)->scriptType = kScriptInline;
}

// Takes the row count from the array type at compile time, so a new row needs no second edit in
// the Module.
template <std::size_t N> constexpr std::size_t countOf(const FieldRow (&)[N]) {
    return N;
}

constexpr Module kAttributes{"qePFnewAttributes", "VpAttributes",       sizeof(VpAttributes),
                             initAttributes,      kAttributesRows,      countOf(kAttributesRows),
                             kAttributesTable,    qePEelementAttributes};
// Differs from kPeriodic in the names for the error line and in the element kind; the kind alone
// decides which step later picks the task up, and so its timer mode.
constexpr Module kSporadic{
    "qePFnewSporadicTask", "VpSporadicTask", sizeof(VpTimerTask),    initTask, kTaskRows,
    countOf(kTaskRows),    kTaskTable,       qePEelementSporadicTask};
constexpr Module kPeriodic{
    "qePFnewPeriodicTask", "VpPeriodicTask", sizeof(VpTimerTask),    initTask, kTaskRows,
    countOf(kTaskRows),    kTaskTable,       qePEelementPeriodicTask};
constexpr Module kCalendar{"qePFnewCalendarTask", "VpCalendarTask",       sizeof(VpCalendarTask),
                           initCalendar,          kCalendarRows,          countOf(kCalendarRows),
                           kCalendarTable,        qePEelementCalendarTask};
constexpr Module kHandler{"qePFnewEventHandler", "VpEventHandler",       sizeof(VpEventHandler),
                          initHandler,           kHandlerRows,           countOf(kHandlerRows),
                          kHandlerTable,         qePEelementEventHandler};

// The offset must be that of a char * member, which holds for rows marked Store::Text; the callers
// check this before they come here.
char **textAt(void *record, std::size_t at) {
    return reinterpret_cast<char **>(static_cast<char *>(record) + at);
}

// The module is a template argument, not a parameter, so that each module gets a plain function of
// its own to put in its VpNodeClass.
template <const Module *M> void *newRecord() {
    void *r = qeMalloc(M->size);
    if (!r) {
        qePFprintError(M->newName, "cannot allocate memory for %s.", M->recordName);
        return nullptr;
    }
    M->init(r);
    return r;
}

// Frees the strings that the rows mark as Text, then the record. A string handed on elsewhere must
// have its slot set to null first, as qePFsetQeAttributes does with the comment, or it would be
// freed twice.
template <const Module *M> void deleteRecord(void *record) {
    if (!record) return;
    for (std::size_t i = 0; i < M->rowCount; ++i)
        if (M->rows[i].how == Store::Text) qeFree(*textAt(record, M->rows[i].at));
    qeFree(record);
}

// Finds the row with the field's id and stores the value in the way that row names. Answers -1
// without a record, for an id that has no row, and for a null string.
template <const Module *M> int setField(VpNodeList *node, VpFieldList *field) {
    void *r = node->vpRecord;
    if (!r) return -1;
    for (std::size_t i = 0; i < M->rowCount; ++i) {
        const FieldRow &f = M->rows[i];
        if (f.id != field->fieldId) continue;
        switch (f.how) {
        case Store::Word: {
            // A table of one row made on the spot, so that the shared value-storing helper can be
            // used. The size is fixed at four bytes, so a member marked Word must be exactly that
            // wide.
            const VpValueField word{f.id, f.at, sizeof(uint32_t)};
            return qePFstoreValueField(&word, 1, r, field);
        }
        case Store::Text: {
            // Tested before the old string is freed, so a field without a value leaves the record
            // as it was.
            if (!field->value) return -1;
            char **slot = textAt(r, f.at);
            // From here the record owns the string that was read; the one from an earlier field of
            // the same name goes first.
            qeFree(*slot);
            *slot = static_cast<char *>(field->value);
            return 0;
        }
        case Store::Script: {
            // The file holds a keyword here, so qePFstr2ScriptType translates it to the code on
            // its way into the record.
            const VpKeywordField keyword{f.id, f.at, qePFstr2ScriptType};
            return qePFstoreKeywordField(&keyword, 1, r, field);
        }
        }
    }
    return -1;
}

// Makes the node a pending element of its kind and builds nothing; the record stays with the node,
// where the steps below read it.
template <const Module *M> int traverse(VpNodeList *node) {
    return qePFtrvPushElement(node, M->element);
}

// The null slots mean that these nodes have no leaf to build and no rest step; all their effect
// comes through the pending element.
template <const Module *M>
constexpr VpNodeClass kClass = {
    newRecord<M>, deleteRecord<M>, setField<M>, qePFsearchTable<M->table>, traverse<M>,
    nullptr,      nullptr,         nullptr,     qePFtableOf<M->table>,
};

// ---- the steps ----

const char *orEmpty(const char *text) {
    // Turns an unset string field into an empty string for the registries, which get the texts of
    // a record through here.
    return text ? text : "";
}

// The record of the current element of a kind (through USE); null without.
template <class R> R *current(int kind) {
    // The cast is unchecked: R must be the record type of that element kind, VpTimerTask for both
    // timer kinds.
    return static_cast<R *>(qePFelementRecord(kind));
}

// A native function cannot come from a file; the element is consumed.
bool refusedNative(uint32_t scriptType, int kind, const char *step) {
    // On true the element has already been popped, so the caller must go on to the next one and
    // must not pop again.
    if (scriptType != kScriptNative) return false;
    qePFprintError(step, "scriptType C is not allowed in a world file.");
    qePFpopVpElement(kind);
    return true;
}

// The object flag bits and the Attributes field each one follows.
struct FlagFrom {
    uint32_t bit;                  // flag bit
    uint32_t VpAttributes::*field; // the field whose lowest bit sets it
};
// These bits are written both ways, so fields left out of the file count with their defaults: an
// Attributes with just mobile TRUE also sets visible, grasp, solid and collision, and clears
// sprite.
constexpr FlagFrom kObjectFlags[] = {
    {QE_OBJ_VISIBLE, &VpAttributes::visible}, {QE_OBJ_GRASP, &VpAttributes::grasp},
    {QE_OBJ_SOLID, &VpAttributes::solid},     {QE_OBJ_COLLISION, &VpAttributes::collision},
    {QE_OBJ_MOBILE, &VpAttributes::mobile},   {QE_OBJ_SPRITE, &VpAttributes::sprite},
};
constexpr FlagFrom kLeafFlags[] = {
    {0x80, &VpAttributes::backface},
    {0x40, &VpAttributes::gouraud},
    {0x20, &VpAttributes::dblside},
};

// Bits outside the list keep their value. With kLeafFlags, a word of 0xC0 and a record with
// backface 0, gouraud 1 and dblside 1, 0x80 is cleared, 0x40 stays and 0x20 is set, giving 0x60.
void applyFlags(uint32_t *word, const FlagFrom *flags, std::size_t n, const VpAttributes &r) {
    for (std::size_t i = 0; i < n; ++i) {
        if (r.*flags[i].field & 1)
            *word |= flags[i].bit;
        else
            *word &= ~flags[i].bit;
    }
}

// The VRML 1.0 grouping nodes, whose objects hold their parts.
constexpr int kGroupTypes[] = {qeGEvrmlSeparator, qeGEvrmlTransformSeparator,
                               qeGEvrmlGroup,     qeGEvrmlSwitch,
                               qeGEvrmlAnchor,    qeGEvrmlLOD};

// The object that a mobile Attributes marks in place of obj, the object just
// made for node: when obj is no group and the first object of the group
// being traversed (the Attributes heads that group), the group, so that the
// user grabs, moves and turns all its parts as one; else obj itself. An
// Attributes before a group marks that group.
QeObj *mobileHolder(const VpNodeList *node, QeObj *obj) {
    if (std::find(std::begin(kGroupTypes), std::end(kGroupTypes), node->type) !=
        std::end(kGroupTypes))
        return obj;
    QeObj *group = qePFgetOpenGroupObj();
    // An empty child list is what tells that obj is the first, so this must run before obj is
    // linked into the group; afterwards the list would have a head and obj itself would be marked.
    return group && !group->child.head ? group : obj;
}

// The leaf types whose records carry the drawing flags.
bool isShapeLeaf(const QeLeaf *leaf) {
    // Guards the cast to QeShapeLeaf in qePFsetQeAttributes. The test is a range over the leaf
    // type codes, ends included, so it depends on the shape types being numbered without others
    // between them.
    return leaf->type >= QE_LEAF_ASCII_TEXT && leaf->type <= QE_LEAF_SPHERE;
}

// The timer step of SporadicTask or PeriodicTask.
struct TaskStep {
    int kind;         // element kind
    uint32_t mode;    // timer mode
    const char *name; // step name of its messages
};

// Works through the pending tasks of one kind until none is left. A pass that goes on must pop its
// element, here or in refusedNative, or the loop would meet the same one again.
int setQeTasks(VpNodeList *node, const TaskStep &step) {
    while (qePFgetVpElement(step.kind)) {
        const auto *r = current<VpTimerTask>(step.kind);
        if (!r) return 0;
        if (refusedNative(r->scriptType, step.kind, step.name)) continue;
        // The object is tested first, so without one the registry is not called and the task falls
        // through to the pop. The timer registry signals failure by a zero result, the reverse of
        // qeAddEventHandler below.
        if (node->qeObj &&
            !qeAddTimeOutHandler(&node->qeObj->node, orEmpty(r->filename),
                                 static_cast<uint32_t>(r->millisecond),
                                 static_cast<int>(r->scriptType), orEmpty(r->function),
                                 orEmpty(r->userData), step.mode)) {
            qePFprintError(step.name, "qeAddTimeOutHandler( ) failed.");
            // Kept, it would be tried again on the next object.
            qePFpopVpElement(step.kind);
            return -1;
        }
        qePFpopVpElement(step.kind);
    }
    return 0;
}

// Pointer handlers of the right button are handled as picks.
constexpr uint32_t kRightButtonDown = 0x100;
// A mask bit like the one above: an eventType of 0x900 loses 0x100 and gains 0x10000, so 0x10800
// is registered, with the creation bit 0x800 untouched.
constexpr uint32_t kPick = 0x10000;
constexpr uint32_t kCreateNotify = 0x800;

} // namespace

const VpNodeClass qePFnodeClassAttributes = kClass<&kAttributes>;
const VpNodeClass qePFnodeClassSporadicTask = kClass<&kSporadic>;
const VpNodeClass qePFnodeClassPeriodicTask = kClass<&kPeriodic>;
const VpNodeClass qePFnodeClassCalendarTask = kClass<&kCalendar>;
const VpNodeClass qePFnodeClassEventHandler = kClass<&kHandler>;

// Looks at the pending Attributes without consuming it, so it has to be asked before
// qePFsetQeAttributes, which pops the element and with it the answer for this object.
int qePFgetCurrentObjAttrId() {
    const auto *r = current<VpAttributes>(qePEelementAttributes);
    return r ? static_cast<int>(r->assignId) : 0;
}

int qePFsetQeAttributes(VpNodeList *node) {
    auto *r = current<VpAttributes>(qePEelementAttributes);
    QeObj *obj = node->qeObj;
    if (!r || !obj) return 0;
    if (r->comment) {
        // The comment goes to the last of the object's comment slots, and the text that was there
        // is freed.
        char *&last = obj->node.comment[QE_NODE_COMMENTS - 1];
        qeFree(last);
        last = r->comment;
        // Ownership has moved, so deleteRecord must not find the string here. A later USE of the
        // same Attributes then brings no comment and leaves that object's slot alone.
        r->comment = nullptr;
    }
    applyFlags(&obj->obj_flags, kObjectFlags, std::size(kObjectFlags), *r);
    // Comes after applyFlags, which has just set the mobile bit on obj. When the group is to move
    // as a whole, the bit is taken off the part and put on the group; the other flags stay with
    // the part.
    if (QeObj *holder = r->mobile & 1 ? mobileHolder(node, obj) : obj; holder != obj) {
        obj->obj_flags &= ~QE_OBJ_MOBILE;
        holder->obj_flags |= QE_OBJ_MOBILE;
    }
    // Goes over the node's own chain, not the object's leaves; leaves of other types have no such
    // flags word and are passed over.
    for (QeLeaf *leaf = node->leafChain; leaf; leaf = leaf->next)
        if (isShapeLeaf(leaf))
            applyFlags(&static_cast<QeShapeLeaf *>(leaf)->flags, kLeafFlags, std::size(kLeafFlags),
                       *r);
    // Takes off one element, unlike the task and handler steps, which loop: an older Attributes
    // still pending stays for a later object.
    qePFpopVpElement(qePEelementAttributes);
    return 0;
}

int qePFsetQeSporadicTask(VpNodeList *node) {
    return setQeTasks(node,
                      TaskStep{qePEelementSporadicTask, QE_TIMEOUT_ONCE, "qePFsetQeSporadicTask"});
}

int qePFsetQePeriodicTask(VpNodeList *node) {
    return setQeTasks(
        node, TaskStep{qePEelementPeriodicTask, QE_TIMEOUT_PERIODIC, "qePFsetQePeriodicTask"});
}

// Needs no object and leaves the node unread. The pop in the loop is what ends it, with one
// message for each task.
int qePFsetQeCalendarTask(VpNodeList *) {
    while (current<VpCalendarTask>(qePEelementCalendarTask)) {
        qePFprintError("qePFsetQeCalendarTask", "The CalenderTask node is unsupported yet.");
        qePFpopVpElement(qePEelementCalendarTask);
    }
    return 0;
}

int qePFsetQeEventHandler(VpNodeList *node, int *handler) {
    constexpr const char *kStep = "qePFsetQeEventHandler";
    constexpr int kKind = qePEelementEventHandler;
    *handler = 0;
    while (qePFgetVpElement(kKind)) {
        const auto *r = current<VpEventHandler>(kKind);
        if (!r) return 0;
        if (refusedNative(r->scriptType, kKind, kStep)) continue;
        uint32_t mask = r->eventType;
        // The right button bit is replaced, not joined, so the handler is registered for picks and
        // no longer for the raw button press.
        if (mask & kRightButtonDown) mask = (mask & ~kRightButtonDown) | kPick;
        // Set from the mask before registration and kept through later passes, so one creation
        // handler among several is enough. It can be 1 for a node without an object, which
        // qePFcallEventHandler accepts and answers with 0.
        if (mask & kCreateNotify) *handler = 1;
        // Zero means success here. As with the timers, a missing object skips the registration and
        // the element is still consumed.
        if (node->qeObj && qeAddEventHandler(node->qeObj, orEmpty(r->filename), mask,
                                             static_cast<int>(r->scriptType), orEmpty(r->function),
                                             orEmpty(r->userData), orEmpty(r->actionObject)) != 0) {
            qePFprintError(kStep, "qeAddEventHandler( ) failed.");
            // Kept, it would be tried again on the next object.
            qePFpopVpElement(kKind);
            return -1;
        }
        qePFpopVpElement(kKind);
    }
    return 0;
}

// Meant to follow qePFsetQeEventHandler, whose *handler tells whether a creation handler was seen:
// the handlers must be on the object before the event is sent.
int qePFcallEventHandler(VpNodeList *node) {
    if (!node->qeObj) return 0;
    // Cleared as a whole, so handlers see zero in the fields other than the kind.
    QeObjEvent event{};
    event.kind = kCreateNotify;
    int status = qeCallEventHandler(node->qeObj, &event);
    if (status != 0) qePFprintError("qePFcallEventHandler", "qeCallEventHandler( ) failed.");
    return status;
}
