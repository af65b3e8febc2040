// pworldinfo.cpp: the WorldInfo node module.
#include "pworldinfo.h"

#include "pfkin.h"
#include "pftrav.h"
#include "pinfo.h"
#include "pnode.h"
#include "qealloc.h"
#include "vrml.h"

#include <cstring>

namespace {

constexpr const char *kKinKey = "Zodevozuzu"; // the key that names a body file

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindField, qeGEsfString, qeGEfieldTitle, "title"),
    qePFfieldRow(qePEkindField, qeGEmfString, qeGEfieldInfo, "info"),
    qePFfieldTableEnd,
};

// Bytes of value 32 or less separate key, colon and value; a byte of 128 or
// more (a Japanese title) is text.
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

int initWorldInfo(VpWorldInfo *) {
    return 0;
}

void clearWorldInfo(VpWorldInfo *r) {
    qePFfreeMFIS(&r->isList);
    qeGFclearMFString(&r->info);
    qeFree(r->title);
    r->title = nullptr;
}

void *qePFnewWorldInfo() {
    return qePFnewModuleRecord<VpWorldInfo, initWorldInfo>("qePFnewWorldInfo", "VpWorldInfo");
}

void qePFdeleteWorldInfo(void *record) {
    qePFdeleteModuleRecord<VpWorldInfo, clearWorldInfo>(record);
}

// While no body file is known, an info string "Zodevozuzu: file" names one:
// -11 ends the parse. A name that cannot be kept is that failure, unless a
// later such string is kept.
int scanForBody(const QeMFString &info) {
    if (qePFgetKinFlag() != 0) return 0;
    int status = 0;
    for (int32_t i = 0; i < info.count; ++i) {
        const char *text = info.values[i];
        if (!text) continue;
        char key[qePFinfoKeySize];
        size_t at = 0;
        qePFsplitInfoString(text, key, &at);
        if (std::strcmp(key, kKinKey) != 0) continue;
        status = qePFsetKinFile(text + at);
        if (status == 0) {
            qePFsetKinFlag(2);
            return -11;
        }
    }
    return status;
}

int qePFsetFieldWorldInfo(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpWorldInfo *>(node->vpRecord);
    if (!r) return -1;
    switch (field->fieldId) {
    case qeGEfieldTitle:
        qeFree(r->title);
        r->title = static_cast<char *>(field->value);
        return 0;
    case qeGEfieldInfo: {
        auto *info = static_cast<QeMFString *>(field->value);
        if (!info) return -1;
        qeGFclearMFString(&r->info);
        r->info = *info;
        *info = QeMFString{}; // taken over: whatever the answer, the reader frees nothing
        return scanForBody(r->info);
    }
    case qeGEfieldIS:
        return qePFaddMFIS(&r->isList, field);
    default:
        return -1;
    }
}

// The title as the key "Title", then each info string as its key and value.
int qePFtrvWorldInfo(VpNodeList *node) {
    const auto *r = static_cast<const VpWorldInfo *>(node->vpRecord);
    QeWorld *world = qePFgetCurrentQeWorld();
    int status = 0;
    if (r && r->title) status = qePFcallInfoHandler("Title", r->title, world);
    for (int32_t i = 0; r && status == 0 && i < r->info.count; ++i) {
        const char *text = r->info.values[i];
        if (!text) continue;
        char key[qePFinfoKeySize];
        size_t at = 0;
        qePFsplitInfoString(text, key, &at);
        status = qePFcallInfoHandler(key, text + at, world);
    }
    if (status == 0) qePFskipSubtree(node);
    return status;
}

} // namespace

const VpNodeClass qePFnodeClassWorldInfo = {
    qePFnewWorldInfo,
    qePFdeleteWorldInfo,
    qePFsetFieldWorldInfo,
    qePFsearchTable<kTable>,
    qePFtrvWorldInfo,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kTable>,
};

int qePFsplitInfoString(const char *text, char (&key)[qePFinfoKeySize], size_t *valueOffset) {
    key[0] = 0;
    *valueOffset = 0;
    if (!text) return 0;
    const char *colon = std::strchr(text, ':');
    if (!colon) return 0;
    size_t value = static_cast<size_t>(colon - text) + 1;
    while (text[value] && isBlank(text[value]))
        ++value;
    *valueOffset = value;
    size_t length = static_cast<size_t>(colon - text);
    if (length >= qePFinfoKeySize) return 0;
    while (length > 0 && isBlank(text[length - 1]))
        --length;
    std::memcpy(key, text, length);
    key[length] = 0;
    return 0;
}
