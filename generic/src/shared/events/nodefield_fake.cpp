// nodefield_fake.cpp: the recording field setters and getters.
#include "nodefield_fake.h"

#include "node.h"
#include "qeassert.h"
#include "vrml.h"

namespace {

// The field table holds plain function pointers with no context argument, so the fakes reach the
// recorder through this pointer; they use it unchecked, so it must be set while they are
// registered.
FakeFieldAccess *active = nullptr;

int record(FakeFieldSet call) {
    // An SFString value is the text itself, so it is copied here and stays readable after the
    // caller's buffer changes; a null leaves text empty.
    if (call.dataType == qeGEsfString && call.value) call.text = static_cast<char *>(call.value);
    // onSet gets the local call, not the stored element, which a nested setting could move.
    active->sets.push_back(call);
    // The answer may set further fields (a cascade), which grows the record.
    return active->onSet ? active->onSet(call) : 0;
}

int fakeSet(QeNode *node, int fieldId, int dataType, void *value) {
    return record({node, nullptr, fieldId, dataType, value, {}});
}

int fakeSetUser(QeNode *node, const QeDictionaryEntry *name, int dataType, void *value) {
    return record({node, name, 0, dataType, value, {}});
}

int answerGet(QeNode *node, const QeDictionaryEntry *name, int fieldId, int *dataType,
              void **value) {
    active->gets.push_back(node->vrmlType);
    // Without onGet the outputs stay unwritten.
    return active->onGet ? active->onGet(node, name, fieldId, dataType, value) : -1;
}

int fakeGet(QeNode *node, int fieldId, int *dataType, void **value) {
    return answerGet(node, nullptr, fieldId, dataType, value);
}

int fakeGetUser(QeNode *node, const QeDictionaryEntry *name, int *dataType, void **value) {
    return answerGet(node, name, 0, dataType, value);
}

bool byName(int type) {
    return type == qeGEvrmlScript || type == qeGEvrmlPROTO;
}

} // namespace

FakeFieldAccess::FakeFieldAccess(std::initializer_list<int> types) : types_(types) {
    QE_ASSERT(active == nullptr);
    active = this;
    for (int t : types_) {
        // Each register function answers -1 for the other kind of type, or one without field
        // access, which trips the assert below.
        const int status = byName(t) ? qeGFregisterUserFieldAccess(t, fakeSetUser, fakeGetUser)
                                     : qeGFregisterNodeFieldAccess(t, fakeSet, fakeGet);
        QE_ASSERT(status == 0);
    }
}

FakeFieldAccess::~FakeFieldAccess() {
    // Nulls make these types unsupported again before active goes.
    for (int t : types_) {
        if (byName(t))
            qeGFregisterUserFieldAccess(t, nullptr, nullptr);
        else
            qeGFregisterNodeFieldAccess(t, nullptr, nullptr);
    }
    active = nullptr;
}
