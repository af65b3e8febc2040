// psep.cpp: the Separator and TransformSeparator node modules.
#include "psep.h"

#include "pfkeyword.h"
#include "pgroup.h"
#include "pnode.h"
#include "vrml.h"

#include <cstddef>

namespace {

// The end row closes the table, so renderCulling is the one field a Separator accepts by name.
const VpFieldTable kSeparatorTable[] = {
    qePFfieldRow(qePEkindField10, qeGEsfEnum, qeGEfieldRenderCulling, "renderCulling"),
    qePFfieldTableEnd,
};
// With nothing before the end row, a search finds no field, not even renderCulling.
const VpFieldTable kTransformSeparatorTable[] = {qePFfieldTableEnd};

// The converted code is written at this offset into the record handed to qePFstoreKeywordField, so
// the rows fit a VpSeparator and no other record.
const VpKeywordField kSeparatorKeywords[] = {
    {qeGEfieldRenderCulling, offsetof(VpSeparator, renderCulling), qePFstr2CullingType},
};

constexpr uint32_t kCullingAuto = 2;

void *qePFnewSeparator() {
    auto *r = qeNew<VpSeparator>();
    if (!r) {
        qePFprintError("qePFnewSeparator", "cannot allocate memory for %s.", "VpSeparator");
        return nullptr;
    }
    // Set explicitly because 0 would mean ON. It also remains when a keyword is refused: after
    // "FOO" the record still holds 2.
    r->renderCulling = kCullingAuto;
    return r;
}

void *qePFnewTransformSeparator() {
    auto *r = qeNew<VpTransformSeparator>();
    if (!r)
        qePFprintError("qePFnewTransformSeparator", "cannot allocate memory for %s.",
                       "VpTransformSeparator");
    return r;
}

// Serves both record types, since neither owns anything beyond its own block. A record that gains
// an owned pointer needs its own delete function.
void deleteRecord(void *record) {
    qeFree(record);
}

int qePFsetFieldSeparator(VpNodeList *node, VpFieldList *field) {
    return qePFstoreKeywordField(kSeparatorKeywords, node->vpRecord, field);
}

// The empty table already refuses each field name, so this answers a caller that sets a field
// without a successful search. The value is left untouched.
int qePFsetTransformSeparator(VpNodeList *, VpFieldList *) {
    qePFprintError("qePFsetTransformSeparator", "The field must not exist on TransformSeparator.");
    return -1;
}

// The scope itself is the grouping traverse's: it opens a frame for a
// Separator and saves the matrices for a TransformSeparator.
int qePFtrvSeparator(VpNodeList *node) {
    return qePFtrvGrouping10(
        node, VpGrouping10Names{"qePFtrvSeparator", "qePFtrvSeparator", "qePFtrvSeparator"});
}

int qePFtrvTransformSeparator(VpNodeList *node) {
    return qePFtrvGrouping10(node,
                             VpGrouping10Names{"qePFtrvSeparator", "qePFtrvTransformSeparator",
                                               "qePFtrvTransformSeparator"});
}

} // namespace

// The entries are positional and must follow the member order of VpNodeClass. The search and the
// last entry name the same table, so both must change together.
const VpNodeClass qePFnodeClassSeparator = {
    qePFnewSeparator,
    deleteRecord,
    qePFsetFieldSeparator,
    qePFsearchTable<kSeparatorTable>,
    qePFtrvSeparator,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kSeparatorTable>,
};
const VpNodeClass qePFnodeClassTransformSeparator = {
    qePFnewTransformSeparator,
    deleteRecord,
    qePFsetTransformSeparator,
    qePFsearchTable<kTransformSeparatorTable>,
    qePFtrvTransformSeparator,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kTransformSeparatorTable>,
};
