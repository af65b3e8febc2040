// routeresolver_fake.cpp: the resolver of built-in events for tests.
#include "routeresolver_fake.h"

#include "node.h"
#include "funsf.h"
#include "route.h"
#include "vrml.h"

#include <utility>
#include <vector>

namespace {

// Lets tests add routes by event name: a FakeRouteResolver sets active and installs resolve,
// through which qeGFaddRoute looks up its ends, and FakeListener uses one to receive a sender's
// event on its own node.
FakeRouteResolver *active = nullptr;

int resolve(QeNode *node, const char *eventName, QeNode **owner, int *fieldId,
            const QeDictionaryEntry **name, int *dataType) {
    // An undeclared name fails here, even one the vocabulary knows.
    auto it = active->dataTypes.find(eventName);
    if (it == active->dataTypes.end()) return -1;
    int id = qeGFgetFieldIdByName(eventName);
    if (id == qeGEfieldUndefined) {
        std::vector<char> buffer(it->first.size() + 1);
        id = qeGFgetEventFieldId(node->vrmlType, eventName, buffer.data());
    }
    if (id == qeGEfieldUndefined) return -1;
    *owner = node;
    *fieldId = id;
    *name = nullptr;
    *dataType = it->second;
    return 0;
}

} // namespace

FakeRouteResolver::FakeRouteResolver(std::map<std::string, int> types)
    : dataTypes(std::move(types)) {
    active = this;
    qeGFsetRouteEventResolver(resolve);
}

FakeRouteResolver::~FakeRouteResolver() {
    // Uninstalled before active is cleared, since resolve dereferences active unchecked.
    qeGFsetRouteEventResolver(nullptr);
    active = nullptr;
}

// Both names get the same dataType, whatever a real translation holds, because qeGFaddRoute
// refuses ends whose types differ.
FakeListener::FakeListener(QeWorld *world, const char *out, int dataType)
    : resolver({{out, dataType}, {"set_translation", dataType}}), eventOut(out) {
    access.onSet = [this](const FakeFieldSet &s) {
        // Anything but SFBool is read as a float, so dataType must be SFBool or SFFloat.
        if (s.dataType == qeGEsfBool)
            heard.push_back(*static_cast<const QeSFBool *>(s.value));
        else
            heard.push_back(*static_cast<const float *>(s.value));
        return 0;
    };
    qeGFinitQeNode(&node, qeGEvrmlTransform, nullptr);
    node.world = world;
}

FakeListener::~FakeListener() {
    qeGFclearQeNode(&node);
}

int FakeListener::listenTo(QeNode *sender) {
    return qeGFaddRoute(sender, eventOut, &node, "set_translation");
}
