// pmwnode.cpp: the property-node conversion.
#include "pmwnode.h"

#include "mwappear.h"
#include "mwaucl.h"
#include "mwfont.h"
#include "mwmaterial.h"
#include "mwmvtx.h"
#include "mwtexture.h"
#include "mwtxtf.h"
#include "mwvertex.h"
#include "nodename.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfproto.h"
#include "pftrav.h"
#include "pfunnode.h"
#include "pfurl.h"
#include "pfutil.h"
#include "pappear.h"
#include "pdazuapp.h"
#include "pfontstyle.h"
#include "pmat.h"
#include "pmovie.h"
#include "pnode.h"
#include "ptexture.h"
#include "ptxtf.h"
#include "psound.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qeassert.h"
#include "sjis.h"
#include "usecopy.h"
#include "vrml.h"

namespace {

// The operations of one property kind over untyped records.
struct MwKind {
    // The key of the row: kindOf compares it with a node's type, and the row found decides which
    // C++ type the untyped record is cast to.
    int type;                                     // node type id
    // qePFgetCurrentElementOfType looks the current node up by this number, so it must agree with
    // the kind under which qePFtrvProperty pushes such a node.
    int element;                                  // element kind
    // A null result makes qePFnewQeMwNode fail with -5.
    void *(*make)(VpNodeList *resolved);          // a new empty record, or null
    int (*vp2qe)(void *record, VpNodeList *node); // parse record into record
    int (*qe2vp)(VpNodeList *node, void *record); // record into parse record
    // Zero means the world has taken the record; after that the creating code no longer frees it.
    int (*add)(QeWorld *world, void *record);     // into the world's list
    const char *addName;                          // its name for messages
    int (*attach)(QeObj *obj, void *record);      // onto a shape
    const char *attachName;                       // its name for messages
    int (*remove)(void *record);                  // clears and frees
    // Null for kinds that lend nothing, so it has to be tested before a call. It runs when the
    // world refuses a filled record, before that record is removed.
    void (*giveBack)(VpNodeList *node, void *record) = nullptr; // returns a lent list
};

// These small templates give typed functions the untyped signatures MwKind stores. The typed
// function is a template argument, so it is called through its real type and just the record
// pointer is cast; casting the function pointers themselves would make the calls undefined.
template <class R, R *(*New)()> void *make(VpNodeList *) {
    return New();
}
// The colours go in with the other kinds' values (setColorVp2Qe).
void *makeColor(VpNodeList *resolved) {
    // A Color without a parse record gets no record at all, so its creation fails with -5. An
    // ImageTexture without one is still made and keeps its initial values, because its conversion
    // returns 0 when there is no data.
    const QeMFColor none{};
    return resolved && resolved->vpRecord ? qeGFnewQeMwColor(&none) : nullptr;
}
// The cast is sound as long as the record came from the make function of the same table row, which
// qePFnewQeMwNode ensures by choosing both through the node's type.
template <class R, int (*F)(R *, VpNodeList *)> int in(void *record, VpNodeList *node) {
    return F(static_cast<R *>(record), node);
}
template <class R, int (*F)(VpNodeList *, R *)> int out(VpNodeList *node, void *record) {
    return F(node, static_cast<R *>(record));
}
// Reports success without copying, so the parse record of a Color keeps the values it has when a
// copy-back reaches it.
int colorBack(VpNodeList *, void *) {
    return 0;
}
template <class R, int (*F)(QeWorld *, R *)> int add(QeWorld *world, void *record) {
    return F(world, static_cast<R *>(record));
}
template <class R, int (*F)(QeObj *, R *)> int attach(QeObj *obj, void *record) {
    return F(obj, static_cast<R *>(record));
}
template <class R, int (*F)(R *)> int remove(void *record) {
    return F(static_cast<R *>(record));
}

// Declared ahead because kKinds names these functions as template arguments before their bodies
// appear further down.
int setImageTextureVp2Qe(QeMwImageTexture *record, VpNodeList *node);
int setImageTextureQe2Vp(VpNodeList *node, QeMwImageTexture *record);
int setPixelTextureVp2Qe(QeMwPixelTexture *record, VpNodeList *node);
int setMovieTextureVp2Qe(QeMwMovieTexture *record, VpNodeList *node);
int setMovieTextureQe2Vp(VpNodeList *node, QeMwMovieTexture *record);
int setPixelTextureQe2Vp(VpNodeList *node, QeMwPixelTexture *record);
template <class Vp> int appearanceVp2Qe(QeMwAppearance *record, VpNodeList *node);
template <class Vp> int appearanceQe2Vp(VpNodeList *node, QeMwAppearance *record);
// The QE_MW_KIND macro pastes "set", the kind and "Vp2Qe" into one function name, so the
// Appearance template needs a plain function of that name; the copy back needs one in the same
// way.
int setAppearanceVp2Qe(QeMwAppearance *record, VpNodeList *node) {
    return appearanceVp2Qe<VpAppearance>(record, node);
}
int setAppearanceQe2Vp(VpNodeList *node, QeMwAppearance *record) {
    return appearanceQe2Vp<VpAppearance>(node, record);
}
// A Dazu_Appearance's parse record begins with the three node values of an
// Appearance's, and its record is an Appearance record of its own type.
int setDazu_AppearanceVp2Qe(QeMwAppearance *record, VpNodeList *node) {
    return appearanceVp2Qe<VpDazu_Appearance>(record, node);
}
int setDazu_AppearanceQe2Vp(VpNodeList *node, QeMwAppearance *record) {
    return appearanceQe2Vp<VpDazu_Appearance>(node, record);
}
int setAudioClipVp2Qe(QeMwAudioClip *record, VpNodeList *node);
int setAudioClipQe2Vp(VpNodeList *node, QeMwAudioClip *record);
// An AudioClip is a Sound's source and goes onto no shape.
int attachNothing(QeObj *, void *) {
    // Zero counts as success, so qePFattachQeMwNodeToShape prints no message and the empty attach
    // name in the AudioClip row is not used.
    return 0;
}

// A kind whose parse record may lend its list names its give-back last.
#define QE_MW_KIND(Kind, Vp, element, ...)                                                         \
    MwKind {                                                                                       \
        qeGEvrml##Vp, element, make<QeMw##Kind, qeGFnewQeMw##Kind>,                                \
            in<QeMw##Kind, set##Kind##Vp2Qe>, out<QeMw##Kind, set##Kind##Qe2Vp>,                   \
            add<QeMw##Kind, qeGFadd##Kind##ToWorld>, "qeGFadd" #Kind "ToWorld",                    \
            attach<QeMw##Kind, qeGFattach##Kind##ToShape>, "qeGFattach" #Kind "ToShape",           \
            remove<QeMw##Kind, qeGFdeleteQeMw##Kind> __VA_OPT__(, ) __VA_ARGS__                    \
    }

// QE_MW_KIND(Normal, Normal, 13), for example, gives type qeGEvrmlNormal, element 13,
// make<QeMwNormal, qeGFnewQeMwNormal> and so on, with giveBack left null. Three rows are written
// out because they break the naming pattern: Color has its own make and an empty copy back,
// Dazu_Appearance shares the Appearance functions apart from its constructor and conversions, and
// AudioClip has another add function and no attach.
const MwKind kKinds[] = {
    QE_MW_KIND(Material, Material, 9),
    QE_MW_KIND(Coordinate, Coordinate, 4, qePFgiveBackLentList),
    QE_MW_KIND(Normal, Normal, 13),
    {qeGEvrmlColor, 26, makeColor, in<QeMwColor, setColorVp2Qe>, colorBack,
     add<QeMwColor, qeGFaddColorToWorld>, "qeGFaddColorToWorld",
     attach<QeMwColor, qeGFattachColorToShape>, "qeGFattachColorToShape",
     remove<QeMwColor, qeGFdeleteQeMwColor>, qePFgiveBackLentList},
    QE_MW_KIND(TextureCoordinate, TextureCoordinate, 22),
    QE_MW_KIND(TextureTransform, TextureTransform, 21),
    QE_MW_KIND(ImageTexture, ImageTexture, 27),
    QE_MW_KIND(MovieTexture, MovieTexture, 28),
    QE_MW_KIND(PixelTexture, PixelTexture, 29),
    QE_MW_KIND(Appearance, Appearance, 31),
    {qeGEvrmlDazu_Appearance, qePEelementDazuAppearance,
     make<QeMwAppearance, qeGFnewQeMwDazuAppearance>, in<QeMwAppearance, setDazu_AppearanceVp2Qe>,
     out<QeMwAppearance, setDazu_AppearanceQe2Vp>, add<QeMwAppearance, qeGFaddAppearanceToWorld>,
     "qeGFaddAppearanceToWorld", attach<QeMwAppearance, qeGFattachAppearanceToShape>,
     "qeGFattachAppearanceToShape", remove<QeMwAppearance, qeGFdeleteQeMwAppearance>},
    QE_MW_KIND(FontStyle, FontStyle, kQePFfontStyleElement),
    {qeGEvrmlAudioClip, 30, make<QeMwAudioClip, qeGFnewQeMwAudioClip>,
     in<QeMwAudioClip, setAudioClipVp2Qe>, out<QeMwAudioClip, setAudioClipQe2Vp>,
     add<QeMwAudioClip, qeGFaddAudioClip>, "qeGFaddAudioClipToWorld", attachNothing, "",
     remove<QeMwAudioClip, qeGFdeleteQeMwAudioClip>},
};
#undef QE_MW_KIND

// A linear search of a short table. Null means the type is no property kind, and callers differ in
// what they make of that: most return -1, while attaching treats it as nothing to do.
const MwKind *kindOf(int type) {
    for (const MwKind &k : kKinds)
        if (k.type == type) return &k;
    return nullptr;
}

// The context check of a property: in the named Appearance field, or under a
// Dazu_Appearance; an unchecked parent passes.
bool placedRightly(VpNodeList *node, const char *field) {
    // A node with no parent, or with the unchecked one, skips the tests by name and is left to
    // qePFjudgeTravNode below.
    if (node->parent && node->parent != qePFuncheckedParent()) {
        const char *parent = qePFnodeTypeName(node->parent);
        // The parent's type name alone settles it here; the field is handed on just to the general
        // judgement at the end.
        if (qeStreq(parent, "Appearance") || qeStreq(parent, "Dazu_Appearance")) return true;
        // A movie also stands as the source of a Sound.
        if (node->type == qeGEvrmlMovieTexture && qeStreq(parent, "Sound")) return true;
    }
    return qePFjudgeTravNode(node, "Appearance", field) != 0;
}

} // namespace

// Gives 2 for a USE, 1 for a DEF whose lastUse is set, and 0 for the rest, including a DEF with no
// lastUse. The result goes into the useMark of the record's head.
int qePFrecordUseWord(const VpNodeList *node) {
    if (node->kind == qePEnodeUSE) return 2;
    if (node->kind == qePEnodeDEF && node->lastUse) return 1;
    return 0;
}

// Makes an empty record for the node and fills its head: use mark, dialect and DEF name. The
// caller's pointer is set at the very end, so after a failure it is null and there is nothing for
// the caller to free.
int qePFnewQeMwNode(void **record, VpNodeList *node) {
    QE_ASSERT(record && node);
    *record = nullptr;
    const MwKind *k = kindOf(node->type);
    // For a USE the name and data belong to the node it refers to, while the use mark and dialect
    // below are those of the node itself.
    VpNodeList *resolved = qePFresolveNode(node);
    void *r = k ? k->make(resolved) : nullptr;
    if (!k) qePFprintError("newQeMwNode", "'%s' is unsupported yet.", qePFnodeTypeName(node));
    // Covers both an unsupported type and a failed make; the message above was printed for the
    // first alone.
    if (!r) return -5;
    // The untyped pointer is read as a QeNode, so a record type in kKinds must begin with its
    // QeNode head.
    QeNode *head = static_cast<QeNode *>(r);
    head->useMark = qePFrecordUseWord(node);
    head->versionType = node->dialect;
    // The head takes its own copy of the name; if that fails, the half-made record is removed
    // here, since no one else knows of it yet.
    if (int status = qePFstrdupDEF(&head->comment[1], resolved->defName); status != 0) {
        qePFprintError("qePFnewQeMwNode", "cannot allocate memory for DEF name.");
        k->remove(r);
        return status;
    }
    // A status of -1 is tolerated and the record is kept; any other nonzero status undoes the
    // creation.
    if (int status = qeGFregisterNodeName(head); status != 0 && status != -1) {
        qePFprintError("qePFnewQeMwNode", "qeGFregisterNodeName( ) failed.");
        k->remove(r);
        return status;
    }
    *record = r;
    return 0;
}

// Fills a record from the node's parse data through the kind's own conversion. An unknown type
// gives -1, and a conversion that finds no parse record can still return 0, so success does not
// prove that values were copied.
int qePFsetQeMwNodeVp2Qe(void *record, VpNodeList *node) {
    QE_ASSERT(record && node);
    const MwKind *k = kindOf(node->type);
    return k ? k->vp2qe(record, node) : -1;
}

// The reverse direction; note that the arguments are in the opposite order, target first.
int qePFsetQeMwNodeQe2Vp(VpNodeList *node, void *record) {
    QE_ASSERT(record && node);
    const MwKind *k = kindOf(node->type);
    return k ? k->qe2vp(node, record) : -1;
}

int qePFaddQeMwNodeToWorld(void *record, VpNodeList *node) {
    QE_ASSERT(record && node);
    QeWorld *world = qePFgetCurrentQeWorld();
    const MwKind *k = kindOf(node->type);
    // No current world and an unknown type both give -1, without a message from here.
    if (!world || !k) return -1;
    int status = k->add(world, record);
    if (status != 0) qePFprintError("qePFaddQeMwNodeToWorld", "%s( ) failed.", k->addName);
    return status;
}

int qePFattachQeMwNodeToShape(QeObj *obj, void *record, VpNodeList *node) {
    QE_ASSERT(obj && record && node);
    const MwKind *k = kindOf(node->type);
    // A node that is no property has nothing to put on a shape, which counts as success here,
    // unlike the -1 of the conversions.
    if (!k) return 0;
    int status = k->attach(obj, record);
    if (status != 0) qePFprintError("qePFattachQeMwNodeToShape", "%s( ) failed.", k->attachName);
    return status;
}

// Takes the address of the caller's pointer so that it can be cleared along with node->mwNode;
// otherwise either could be used after the record is freed. A null record is accepted and gives 0.
int qePFdeleteQeMwNode(void **record, VpNodeList *node) {
    QE_ASSERT(record && node);
    if (!*record) return 0;
    const MwKind *k = kindOf(node->type);
    int status = k ? k->remove(*record) : -1;
    *record = nullptr;
    node->mwNode = nullptr;
    return status;
}

// Runs new, convert, add and link in that order. Until the add succeeds the record belongs to this
// function, and a failure deletes it; afterwards it belongs to the world and must not be deleted
// here.
int qePFcreateQeMwNode(VpNodeList *node) {
    QE_ASSERT(node);
    // Drops any earlier link first, so that a failure at any step before the linking leaves the
    // node without a record.
    node->mwNode = nullptr;
    void *record = nullptr;
    int status = qePFnewQeMwNode(&record, node);
    if (status != 0) {
        qePFprintError("qePFcreateQeMwNode", "qePFnewQeMwNode( ) failed.");
        return status;
    }
    status = qePFsetQeMwNodeVp2Qe(record, node);
    if (status != 0) {
        qePFprintError("qePFcreateQeMwNode", "qePFsetQeMwNodeVp2Qe( ) failed.");
        qePFdeleteQeMwNode(&record, node);
        return status;
    }
    status = qePFaddQeMwNodeToWorld(record, node);
    if (status != 0) {
        // A lent list must go back to the parse record before the delete, which would otherwise
        // clear it together with the record.
        if (const MwKind *k = kindOf(node->type); k && k->giveBack) k->giveBack(node, record);
        qePFdeleteQeMwNode(&record, node);
        return status;
    }
    // Inside a PROTO body the node's IS statements map the instance's
    // interface onto the record, as an object's do after its trvRest. From
    // here on the world owns the record, so a failure leaves it there, unlinked.
    node->mwNode = record;
    qePFlinkUseRecord(node, static_cast<QeNode *>(record));
    // Outside a PROTO instance there is no interface to map, and the record is finished once
    // linked.
    if (qePFgetCurrentProtoInstance()) {
        status = qePFaddMappingForProto(static_cast<QeNode *>(record), node);
        if (status != 0) {
            qePFprintError("qePFcreateQeMwNode", "qePFaddMappingForProto( ) failed.");
            node->mwNode = nullptr;
            return status;
        }
    }
    return 0;
}

namespace {

// The reader's PROTO instances reach the records through untyped seams.
// A record dropped from an instance may have lost its parse node: its own
// head says its type then.
void deleteDroppedRecord(void **record, VpNodeList *node) {
    if (!*record) return;
    // The node's type is preferred when there is a node; the fallback reads the record's head and
    // therefore has to happen before the removal frees it.
    const MwKind *k = kindOf(node ? node->type : static_cast<QeNode *>(*record)->vrmlType);
    if (k) k->remove(*record);
    *record = nullptr;
    if (node) node->mwNode = nullptr;
}
// The seam passes the target untyped; it must be a VpNodeList, whose type then selects the
// conversion.
int copyRecordBack(void *target, void *record) {
    auto *node = static_cast<VpNodeList *>(target);
    // Only property records have values to copy back into their parse node;
    // the world's other records (sensors, interpolators) keep theirs.
    if (!kindOf(node->type)) return 0;
    return qePFsetQeMwNodeQe2Vp(node, record);
}
void *currentElementOfType(int type) {
    return qePFgetCurrentElementOfType(type);
}

} // namespace

// Reads the present seams, replaces three entries and stores the set again. Building the set from
// nothing instead would wipe out what other modules have registered.
void qePFregisterPropertyProtoSeams() {
    VpProtoSeams seams = qePFprotoSeams();
    seams.deleteQeMwNode = deleteDroppedRecord;
    seams.setQeMwNodeQe2Vp = copyRecordBack;
    seams.getCurrentElementOfType = currentElementOfType;
    qePFsetProtoSeams(&seams);
}

// Translates a node type into the element number of its row and asks for the node current under
// it. Null stands for a type without a row as well as for no current node.
VpNodeList *qePFgetCurrentElementOfType(int type) {
    const MwKind *k = kindOf(type);
    return k ? static_cast<VpNodeList *>(qePFgetVpElement(k->element)) : nullptr;
}

// Looks through a USE to the node that holds the data, so conversions in either direction read and
// write the parse record of the DEF. The function name serves the message alone. The conversions
// in this file answer a null result with status 0, so a node without data is reported but does not
// stop the traversal.
void *qePFmwParseRecord(VpNodeList *node, const char *function) {
    VpNodeList *resolved = qePFresolveNode(node);
    if (resolved->vpRecord) return resolved->vpRecord;
    qePFprintError(function, "%s has no data.", qePFnodeTypeName(node));
    return nullptr;
}

// A 2.0 node is checked for its place and gets a record; a 1.0 node is just pushed as the current
// element; any other dialect gives -1. Both dialects share the push, which is how a later shape
// finds the property through qePFattachCurrentQeMwNode.
int qePFtrvProperty(VpNodeList *node, const VpPropertyTrv &how) {
    if (node->dialect == qePEversion20) {
        // A null field switches the context check off. A misplaced node is skipped with its
        // subtree and gives 0, so the rest of the scene is still traversed, and it does not become
        // the current element.
        if (how.field && !placedRightly(node, how.field)) {
            qePFskipSubtree(node);
            return 0;
        }
        if (int status = qePFcreateQeMwNode(node); status != 0) {
            qePFprintError(how.name, "qePFcreateQeMwNode( ) failed.");
            return status;
        }
    } else if (node->dialect != qePEversion10) {
        return -1;
    }
    int status = qePFpushVpElement(how.kind, node);
    // The traversal moves on to the next sibling once the push has succeeded; after a failure
    // nextTraverse is left as it was.
    if (status == 0) node->nextTraverse = node->next;
    return status;
}

// Puts the record of the current node of this type onto the shape. With no such node, or one
// without a record, such as a 1.0 property that qePFtrvProperty merely pushed, it does nothing and
// returns 0.
int qePFattachCurrentQeMwNode(QeObj *obj, int type, const char *function) {
    const MwKind *k = kindOf(type);
    VpNodeList *element = qePFgetCurrentElementOfType(type);
    if (!k || !element || !element->mwNode) return 0;
    int status = k->attach(obj, element->mwNode);
    if (status != 0) qePFprintError(function, "%s( ) failed.", k->attachName);
    return status;
}

// Rebuilds the list from the parsed strings, emptying it first so that a repeated conversion does
// not add to the old entries. Entries that cannot be loaded leave no gap: with three URLs of which
// the second fails, the list ends with the first and third, in that order.
int setUrlVp2Qe(MFUrlHash *list, const QeMFString *urls) {
    qeGFclearMFUrlHash(list);
    int status = qeGFinitMFUrlHash(list, 0);
    if (status != 0) {
        qePFprintError("setUrlVp2Qe", "fail to initial MFUrlHash.");
        return status;
    }
    // The number of URLs to try is what qePFurlAlternatives makes of the parsed count, not
    // necessarily that count itself.
    const int32_t count = qePFurlAlternatives("setUrlVp2Qe", urls->count);
    for (int32_t i = 0; i < count; ++i) {
        // A null string is replaced because the pointer goes both to the loader and to a %s in the
        // message.
        const char *url = urls->values[i] ? urls->values[i] : "";
        QeUrlHash *entry = qePFwwwLoadFile(url);
        // One URL that cannot be entered leaves the others to try.
        if (!entry) {
            qePFprintError("setUrlVp2Qe", "fail to load '%s' file.", url);
            continue;
        }
        // A failed add ends the conversion, unlike a failed load; the entries added so far stay in
        // the list.
        if ((status = qeGFaddMFUrlHash(list, entry)) != 0) return status;
    }
    return 0;
}

// Writes copies of the list's strings into a fresh MFString, so the two sides share no memory. Its
// slots keep the positions of the entries.
int setUrlQe2Vp(QeMFString *urls, const MFUrlHash *list) {
    qeGFclearMFString(urls);
    int status = qeGFinitMFString(urls, list->count);
    if (status != 0) {
        qePFprintError("setUrlQe2Vp", "fail to initial MFString for url.");
        return status;
    }
    for (int32_t i = 0; i < list->count; ++i) {
        // The strings are counted apart from the entries, so the index is checked against both.
        // With 3 entries and 2 strings, the third slot stays as qeGFinitMFString left it.
        const char *url = i < list->urls.count ? list->urls.values[i] : nullptr;
        if (!url) continue;
        if (!(urls->values[i] = qeStrdup(url))) {
            qePFprintError("setUrlQe2Vp", "cannot allocate memory for url.");
            return -5;
        }
    }
    return 0;
}

namespace {

// The URL list comes first because it is the step that can fail; on failure the repeat flags and
// the base entry keep their former values.
int setImageTextureVp2Qe(QeMwImageTexture *record, VpNodeList *node) {
    auto *vp = static_cast<VpImageTexture *>(qePFmwParseRecord(node, "setImageTextureVp2Qe"));
    if (!vp) return 0;
    if (int status = setUrlVp2Qe(&record->url, &vp->url); status != 0) return status;
    record->repeatS = static_cast<int32_t>(vp->repeatS);
    record->repeatT = static_cast<int32_t>(vp->repeatT);
    // Takes the entry current at the moment of conversion, so the conversion has to run while the
    // file holding this node is the current one.
    record->baseEntry = qePFgetQeUrlHash();
    return 0;
}

// Copies back the URLs and repeat flags; baseEntry has no counterpart written here.
int setImageTextureQe2Vp(VpNodeList *node, QeMwImageTexture *record) {
    auto *vp = static_cast<VpImageTexture *>(qePFmwParseRecord(node, "setImageTextureQe2Vp"));
    if (!vp) return 0;
    if (int status = setUrlQe2Vp(&vp->url, &record->url); status != 0) return status;
    vp->repeatS = static_cast<uint32_t>(record->repeatS);
    vp->repeatT = static_cast<uint32_t>(record->repeatT);
    return 0;
}

} // namespace

namespace {

int setPixelTextureVp2Qe(QeMwPixelTexture *record, VpNodeList *node) {
    auto *vp = static_cast<VpPixelTexture *>(qePFmwParseRecord(node, "setPixelTextureVp2Qe"));
    if (!vp) return 0;
    // The old image is cleared before the copy overwrites it. If the copy fails, the repeat flags
    // are left untouched.
    qeGFclearSFImage(&record->image);
    if (int status = qeGFcopySFImage(&record->image, &vp->image); status != 0) return status;
    record->repeatS = static_cast<int32_t>(vp->repeatS);
    record->repeatT = static_cast<int32_t>(vp->repeatT);
    return 0;
}

int setPixelTextureQe2Vp(VpNodeList *node, QeMwPixelTexture *record) {
    auto *vp = static_cast<VpPixelTexture *>(qePFmwParseRecord(node, "setPixelTextureQe2Vp"));
    if (!vp) return 0;
    // The same order as in the other direction: clear, copy, then the flags.
    qeGFclearSFImage(&vp->image);
    if (int status = qeGFcopySFImage(&vp->image, &record->image); status != 0) return status;
    vp->repeatS = static_cast<uint32_t>(record->repeatS);
    vp->repeatT = static_cast<uint32_t>(record->repeatT);
    return 0;
}

// Follows the ImageTexture conversion and adds the playing values; nothing after the URL list can
// fail.
int setMovieTextureVp2Qe(QeMwMovieTexture *record, VpNodeList *node) {
    auto *vp = static_cast<VpMovieTexture *>(qePFmwParseRecord(node, "setMovieTextureVp2Qe"));
    if (!vp) return 0;
    if (int status = setUrlVp2Qe(&record->url, &vp->url); status != 0) return status;
    record->loop = static_cast<QeSFBool>(vp->loop);
    record->speed = vp->speed;
    record->startTime = vp->startTime;
    record->stopTime = vp->stopTime;
    record->repeatS = static_cast<int32_t>(vp->repeatS);
    record->repeatT = static_cast<int32_t>(vp->repeatT);
    record->baseEntry = qePFgetQeUrlHash();
    return 0;
}

// The values an AudioClip's record and parse record name alike, either way.
template <class D, class S> void copyClipValues(D *dst, const S *src) {
    // One body serves both directions because the two structures use the same field names. The
    // URLs and description are left out, as they own memory and need copies of their own.
    dst->loop = src->loop;
    dst->pitch = src->pitch;
    dst->startTime = src->startTime;
    dst->stopTime = src->stopTime;
}

// The description in Shift-JIS; one that does not convert as written.
int setAudioClipVp2Qe(QeMwAudioClip *record, VpNodeList *node) {
    constexpr const char *kName = "setAudioClipVp2Qe";
    auto *vp = static_cast<VpAudioClip *>(qePFmwParseRecord(node, kName));
    if (!vp) return 0;
    if (int status = setUrlVp2Qe(&record->url, &vp->url); status != 0) return status;
    qeFree(record->description);
    // Must be null before the text is looked at: a node without a description skips the block
    // below and would otherwise keep a pointer to freed memory.
    record->description = nullptr;
    if (const char *text = vp->description) {
        record->description = qeUtf8ToSjis(text);
        // An empty text that yields no conversion is not reported as a failure, but it still goes
        // through the plain copy below.
        if (!record->description && *text)
            qePFprintError(kName, "Line %lu: fail to convert utf8 to sjis.",
                           static_cast<unsigned long>(node->line));
        // Falls back to the unconverted bytes, so a null after this line can mean nothing but a
        // failed allocation.
        if (!record->description) record->description = qeStrdup(text);
        if (!record->description) {
            qePFprintError(kName, "cannot allocate memory for description.");
            return -5;
        }
    }
    copyClipValues(record, vp);
    return 0;
}

int setAudioClipQe2Vp(VpNodeList *node, QeMwAudioClip *record) {
    constexpr const char *kName = "setAudioClipQe2Vp";
    auto *vp = static_cast<VpAudioClip *>(qePFmwParseRecord(node, kName));
    if (!vp) return 0;
    if (int status = setUrlQe2Vp(&vp->url, &record->url); status != 0) return status;
    // Copied before the old description is freed, so a failed allocation leaves the parse record
    // with a valid one.
    char *text = record->description ? qeStrdup(record->description) : nullptr;
    // Tells a failed copy from a record that simply has no description, for which null is the
    // right value to store.
    if (record->description && !text) {
        qePFprintError(kName, "cannot allocate memory for description.");
        return -5;
    }
    qeFree(vp->description);
    vp->description = text;
    copyClipValues(vp, record);
    return 0;
}

int setMovieTextureQe2Vp(VpNodeList *node, QeMwMovieTexture *record) {
    auto *vp = static_cast<VpMovieTexture *>(qePFmwParseRecord(node, "setMovieTextureQe2Vp"));
    if (!vp) return 0;
    if (int status = setUrlQe2Vp(&vp->url, &record->url); status != 0) return status;
    vp->loop = static_cast<uint32_t>(record->loop);
    vp->speed = record->speed;
    vp->startTime = record->startTime;
    vp->stopTime = record->stopTime;
    vp->repeatS = static_cast<uint32_t>(record->repeatS);
    vp->repeatT = static_cast<uint32_t>(record->repeatT);
    return 0;
}

// The record a member value's node made when it was traversed, or null.
void *memberRecord(const VpSFNode &value) {
    // The count is tested as well as the pointer, so an unset field and a member whose node made
    // no record both give null.
    return value.count > 0 && value.node ? value.node->mwNode : nullptr;
}

// The members were traversed first, so their nodes hold their records.
template <class Vp> int appearanceVp2Qe(QeMwAppearance *record, VpNodeList *node) {
    // Serves both appearance types, which need fields named material, texture and
    // textureTransform. The record receives pointers to the members' records, not copies; the
    // world owns those records.
    auto *vp = static_cast<Vp *>(qePFmwParseRecord(node, "setAppearanceVp2Qe"));
    if (!vp) return 0;
    record->material = static_cast<QeMwMaterial *>(memberRecord(vp->material));
    record->textureTransform =
        static_cast<QeMwTextureTransform *>(memberRecord(vp->textureTransform));
    void *texture = memberRecord(vp->texture);
    // The texture pointer is untyped, so the node's type decides which of the three fields takes
    // it. Without a texture the switch value is 0 and the three fields stay as they were.
    switch (texture ? vp->texture.node->type : 0) {
    case qeGEvrmlImageTexture:
        record->imageTexture = static_cast<QeMwImageTexture *>(texture);
        break;
    case qeGEvrmlMovieTexture:
        record->movieTexture = static_cast<QeMwMovieTexture *>(texture);
        break;
    case qeGEvrmlPixelTexture:
        record->pixelTexture = static_cast<QeMwPixelTexture *>(texture);
        break;
    default:
        break;
    }
    return 0;
}

// Each member record that is set goes back into its member node's record.
template <class Vp> int appearanceQe2Vp(VpNodeList *node, QeMwAppearance *record) {
    auto *vp = static_cast<Vp *>(qePFmwParseRecord(node, "setAppearanceQe2Vp"));
    if (!vp) return 0;
    // Takes the first that is set, in the order image, movie, pixel; if none is, the result is
    // null and the texture is skipped below.
    void *texture = record->imageTexture   ? static_cast<void *>(record->imageTexture)
                    : record->movieTexture ? static_cast<void *>(record->movieTexture)
                                           : static_cast<void *>(record->pixelTexture);
    const std::pair<VpSFNode *, void *> members[] = {
        {&vp->material, record->material},
        {&vp->texture, texture},
        {&vp->textureTransform, record->textureTransform},
    };
    for (const auto &[value, member] : members) {
        // A member is passed over when the record lacks it or when the parse record has no node to
        // receive it.
        if (!member || value->count == 0 || !value->node) continue;
        // The member node's type picks the conversion, so the record must be of that node's kind.
        // The first failure ends the loop, and members already copied back keep their new values.
        if (int status = qePFsetQeMwNodeQe2Vp(value->node, member); status != 0) return status;
    }
    return 0;
}

} // namespace
