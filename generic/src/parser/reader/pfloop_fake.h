// pfloop_fake.h: whole world texts read through the reader loop, for the
// reader's tests: the test classes, the test message table, the parse nodes
// read, and a compact picture of them.
#pragma once

#include "frontend_fake.h"
#include "pfclass_fake.h"
#include "pffields.h"
#include "pflex_fake.h"
#include "pfloop.h"
#include "pfmessage_fake.h"
#include "pfnodelist.h"
#include "pfread.h"
#include "qealloc.h"
#include "qeflags.h"

#include <optional>
#include <string>
#include <vector>

struct WorldReading {
    FakeFrontEnd fe;               // log lines
    FakeMessages messages{fe};     // numbered messages
    FakeClasses classes;           // the classes the values go to
    std::optional<ScanText> input; // the text being read

    WorldReading() {
        qeResetFlags();
        qePFregisterReaderLoop();
    }
    ~WorldReading() {
        drop();
        qePFsetReaderSeams(nullptr);
        qePFsetRouteReader(nullptr);
        qeFailAllocationAfter(0);
    }

    // Reads text as a whole file (its header included); the loop's status.
    int read(const std::string &text) {
        drop();
        input.emplace(text);
        messages.clear();
        classes.sets.clear();
        return qePFreadLoop(qePEloopFile);
    }
    // Frees the parse nodes of the last read and forgets its state.
    void drop() {
        qePFfreeVpNodeList(qePFgetTailVpNodeList());
        qePFresetVpNodeList();
        qePFsetNodeFlag(0);
        qePFclearFieldsXF1();
        input.reset();
    }

    // The parse nodes read, in creation order, without the end marker.
    static std::vector<VpNodeList *> nodes() {
        std::vector<VpNodeList *> out;
        for (VpNodeList *n = qePFgetHeadVpNodeList(); n; n = n->next)
            if (n->depth != -1) out.push_back(n);
        return out;
    }
    // The nodes as "Type@depth", DEF names as "#A", USEs as "=A", PROTO
    // declarations as "PROTO:Name", separated by blanks.
    static std::string picture() {
        std::string out;
        for (const VpNodeList *n : nodes()) {
            if (!out.empty()) out += ' ';
            if (n->kind == qePEnodePROTO) out += "PROTO:";
            if (n->kind == qePEnodeEXTERNPROTO) out += "EXTERNPROTO:";
            out += n->kind == qePEnodePROTO || n->kind == qePEnodeEXTERNPROTO
                       ? std::string(n->protoName ? n->protoName : "")
                       : std::string(qePFnodeTypeName(n));
            if (n->kind == qePEnodeDEF) out += std::string("#") + n->defName;
            if (n->kind == qePEnodeUSE) out += std::string("=") + n->defName;
            out += "@" + std::to_string(n->depth);
        }
        return out;
    }
};

inline const std::string kHeader20 = "#VRML V2.0 utf8\n";
inline const std::string kHeader10 = "#VRML V1.0 ascii\n";
