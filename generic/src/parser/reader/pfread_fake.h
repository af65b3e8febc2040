// pfread_fake.h: reading one field value from a text, for the field readers'
// tests: the test classes registered, the test message table, a VRML 2.0 Cone
// parse node to read for, and the input left behind.
#pragma once

#include "frontend_fake.h"
#include "pfclass_fake.h"
#include "pflex.h"
#include "pflex_fake.h"
#include "pfmessage_fake.h"
#include "pfnodelist.h"
#include "pfread.h"
#include "pfsfnode.h"
#include "qealloc.h"
#include "qeflags.h"
#include "vrml.h"

#include <optional>
#include <string>

struct FieldReading {
    FakeFrontEnd fe;               // log lines
    FakeMessages messages{fe};     // numbered messages
    FakeClasses classes;           // the classes the values go to
    std::optional<ScanText> input; // the text being read
    VpNodeList node{};             // the parse node read for
    VpFieldList field{};           // the field record of the last read
    std::string name;              // the field's name

    FieldReading() {
        qeResetFlags();
        node.type = qeGEvrmlCone;
        node.dialect = qePEversion20;
    }
    ~FieldReading() { qeFailAllocationAfter(0); }

    // Reads a value of type for the field (kind, field id, name) from text,
    // messages cleared first; the reader's status.
    int read(const std::string &text, int type, QePFfieldKind kind = qePEkindField,
             uint32_t fieldId = qeGEfieldHeight, const char *fieldName = "height") {
        open(text);
        return readOpen(type, kind, fieldId, fieldName);
    }
    // Opens text for the scanner and loads its buffer, so that a test can
    // count the allocations of the read alone.
    void open(const std::string &text) {
        input.reset();
        input.emplace(text);
        const char *lexeme = nullptr;
        uint32_t length = 0;
        qePFyylex(&lexeme, &length, nullptr);
        qePFyyunput(lexeme, length);
        messages.clear();
        classes.sets.clear();
    }
    int readOpen(int type, QePFfieldKind kind = qePEkindField, uint32_t fieldId = qeGEfieldHeight,
                 const char *fieldName = "height") {
        name = fieldName;
        qePFinitFieldList(&field);
        field.kind = kind;
        field.fieldId = fieldId;
        field.type = static_cast<uint32_t>(type);
        field.name = name.data();
        field.line = 1;
        return qePFreadField(&node, &field);
    }
    // The next token of the input ("" at its end).
    std::string rest() {
        const char *lexeme = nullptr;
        unsigned code = qePFyylex(&lexeme, nullptr, nullptr);
        return code == qePElexEOF ? "" : lexeme;
    }
};
