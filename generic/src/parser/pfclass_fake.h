// pfclass_fake.h: small node classes for the reader's tests, registered in the
// node-class table until the node-type parsers register the real ones: a
// Cone-like class (height, bottomRadius), a Group-like class with an MFNode
// children field, a Material-like class that answers from its VRML 2.0 table
// while the IS-lookup flag is on, a Viewpoint table, Shape- and
// Appearance-like classes with SFNode fields, and PROTO and EXTERNPROTO
// declarations. Each class records, decoded, every value it is handed, and
// takes the value's arrays, texts and pixels exactly when its answer counts
// as success, as a node parser must.
#pragma once

#include "funsf.h"
#include "pfsfnode.h"

#include <cstdint>
#include <string>
#include <vector>

// One value a test class was handed.
struct FakeSetField {
    const VpNodeList *node;         // the parse node it was for
    uint32_t kind;                  // the field record's kind
    uint32_t fieldId;               // its field id
    uint32_t type;                  // its type code
    std::string name;               // its name
    std::vector<double> numbers;    // the numbers of the value, elements one after another
    std::vector<std::string> texts; // the texts of SFString, MFString and SFEnum
    bool nullText = false;          // an SFString or SFEnum handed on as null
    int32_t count = 0;              // elements of an MF value
    QeSFImage image{};              // an SFImage's size (its pixels are in numbers)
    VpSFNode sfnode{};              // an SFNode value as handed on
};

struct FakeClasses {
    std::vector<FakeSetField> sets; // the values handed on, in order
    int setFieldStatus = 0;         // what setField answers
    int liveRecords = 0;            // class records made and not yet deleted

    FakeClasses();  // registers the classes (one instance at a time)
    ~FakeClasses(); // empties the table
    // The last value handed on; an empty record (type 0) when there is none.
    const FakeSetField &last() const;
};
