// nodefield_fake.h: recording field setters and getters for tests: registered
// for the node types a test names, they record every call and answer what the
// test decides.
#pragma once

#include "nodefield.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// One call of a fake setter.
struct FakeFieldSet {
    QeNode *node;                  // the node set
    const QeDictionaryEntry *name; // name word (Script and PROTO), else null
    int fieldId;                   // field id (types by id), else 0
    int dataType;                  // data type given
    void *value;                   // value pointer given
    std::string text;              // the text, for an SFString value
};

struct FakeFieldAccess {
    std::vector<FakeFieldSet> sets; // every setter call, in order
    std::vector<int> gets;          // node type of every getter call, in order
    // The answer of a setter call, made after it is recorded; 0 when unset.
    std::function<int(const FakeFieldSet &)> onSet;
    // The answer of a getter call (node, name word, field id, outputs); -1
    // when unset.
    std::function<int(QeNode *, const QeDictionaryEntry *, int, int *, void **)> onGet;

    // Registers the fake pair for each type (Script and PROTO by name word,
    // the others by field id); one fake at a time.
    explicit FakeFieldAccess(std::initializer_list<int> types);
    // Unregisters every type it registered.
    ~FakeFieldAccess();
    FakeFieldAccess(const FakeFieldAccess &) = delete;
    FakeFieldAccess &operator=(const FakeFieldAccess &) = delete;

  private:
    std::vector<int> types_; // types registered
};
