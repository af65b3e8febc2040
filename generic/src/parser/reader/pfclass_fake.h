// pfclass_fake.h: small node classes for the reader's tests, registered in the
// node-class table until the node-type parsers register the real ones: a
// Cone-like class (height, bottomRadius), a Box, Group- and Transform-like
// classes with an MFNode children field, a Material-like class that answers
// from its VRML 2.0 table while the IS-lookup flag is on, a Viewpoint table,
// Shape- and Appearance-like classes with SFNode fields, PROTO and
// EXTERNPROTO declarations that keep their interface as the real ones do, and
// PROTO instances.
//
// Each class records, decoded, every value it is handed, and takes the value's
// arrays, texts and pixels exactly when its answer counts as success, as a
// node parser must. IS statements are bound through qePFaddMFIS into the
// record's IS list; declarations and instance values go to the record's
// interface lists (taken over through the copy-and-free table).
#pragma once

#include "funsf.h"
#include "pfinterface.h"
#include "pfsfnode.h"

#include <cstdint>
#include <string>
#include <vector>

// The record of every test class; it begins as a PROTO record does.
struct FakeRecord {
    VpProtoInterface iface; // declarations (PROTO, EXTERNPROTO) or instance values
    VpMFIS isList;          // the IS statements bound in the node
};

// One value a test class was handed.
struct FakeSetField {
    const VpNodeList *node;         // the parse node it was for
    QePFfieldKind kind;             // the field record's kind
    uint32_t fieldId;               // its field id
    uint32_t type;                  // its type code
    std::string name;               // its name
    uint32_t line = 0;              // its line
    std::vector<double> numbers;    // the numbers of the value, elements one after another
    std::vector<std::string> texts; // the texts of SFString, MFString and SFEnum; an IS's name
    bool nullText = false;          // an SFString or SFEnum handed on as null
    int32_t count = 0;              // elements of an MF value
    QeSFImage image{};              // an SFImage's size (its pixels are in numbers)
    VpSFNode sfnode{};              // an SFNode value as handed on
    std::vector<VpSFNode> mfnode;   // the entries of an MFNode value
};

struct FakeClasses {
    std::vector<FakeSetField> sets; // the values handed on, in order
    int setFieldStatus = 0;         // what setField answers
    int liveRecords = 0;            // class records made and not yet deleted
    bool record = true;             // false: values are taken and dropped unrecorded

    FakeClasses();  // registers the classes (one instance at a time)
    ~FakeClasses(); // empties the table
    // The last value handed on; an empty record (type 0) when there is none.
    const FakeSetField &last() const;
    // The values handed on under that field name, in order.
    std::vector<const FakeSetField *> named(const std::string &name) const;
};

// The record of a parse node made by a test class (null when it has none).
FakeRecord *fakeRecord(const VpNodeList *node);
