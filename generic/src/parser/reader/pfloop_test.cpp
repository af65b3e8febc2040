// Tests of the reader loop: node statements, DEF and USE, misplaced and
// unknown nodes, fields and their errors, PROTO instances, VRML 1.0 'fields'
// declarations, the kinematic status, the nesting bound, and reading under
// failing allocations.
#include "pfkin.h"
#include "pfloop_fake.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <vector>

namespace {

struct ReaderLoop : ::testing::Test, WorldReading {
    bool logged(const std::string &text) const {
        for (const std::string &line : fe.log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // A line that begins with text: told in the user's words, naming no function.
    bool told(const std::string &text) const {
        for (const std::string &line : fe.log)
            if (line.rfind(text, 0) == 0) return true;
        return false;
    }
};

struct StatementCase {
    std::string text;          // the file after its header
    int status;                // the loop's status
    std::vector<int> messages; // numbered messages, in order
    std::string picture;       // the parse nodes read (WorldReading::picture)
};

TEST_F(ReaderLoop, Statements) {
    const std::string longName(300, 'a');
    const StatementCase cases[] = {
        {"Group {} Group {}", 0, {}, "Group@1 Group@1"},
        {"1 , 2.5 Group {} , , 3 Group {} ,", 0, {}, "Group@1 Group@1"},
        {"Group { children [ Cone {} ] } Cone {}", 0, {}, "Group@1 Cone@2 Cone@1"},
        {"DEF A Box {} Group {} USE A", 0, {}, "Box#A@1 Group@1 Box=A@1"},
        {"DEF \"A b\" Box {} USE \"A b\"", 0, {}, "Box#A b@1 Box=A b@1"},
        // A name never defined costs only its USE.
        {"USE B Group {}", 0, {108}, "Group@1"},
        {"Group { children [ USE B Cone {} ] } Group {}", 0, {108}, "Group@1 Cone@2 Group@1"},
        {"DEF A Box {} USE", -1, {218}, "Box#A@1"},
        {"Group {", -1, {218}, "Group@1"},
        {"Shape { geometry Cone {", -1, {218, 114}, "Shape@1 Cone@2"},
        {"PROTO P [ ] { Cone {}", -1, {218}, "PROTO:P@1 Cone@2"},
        {"EXTERNPROTO E [ ]", -1, {218}, "EXTERNPROTO:E@1"},
        {"Group", -1, {218}, ""},
        {"Transform {\n Shape {} }", -1, {210}, "Transform@1"},
        // The rest of the block is skipped, and its '}' closes the Group.
        {"Group { Cone height 1 } Group {}", 0, {238}, "Group@1 Group@1"},
        // In a field's value the skip takes the '}' of the node whose field
        // it is, which closes that node: what follows is its sibling, read in
        // its place, and the elements read before stay.
        {"Group {} Transform { children Box size 2 2 2 } Group {}",
         0,
         {238},
         "Group@1 Transform@1 Group@1"},
        {"Transform { children [ Cone {} Box size 2 ] } Group {}",
         0,
         {238},
         "Transform@1 Cone@2 Group@1"},
        {"Transform { children DEF B Box size 2 } Group {}", 0, {238}, "Transform@1 Group@1"},
        {"Shape { geometry Box size 2 } Group {}", 0, {238}, "Shape@1 Group@1"},
        {"Transform { children Transform { children Box size 2 } translation 1 0 0 } Group {}",
         0,
         {238},
         "Transform@1 Transform@2 Group@1"},
        {"Group { children [ Transform { children [ Box size 2 ] } Cone {} ] } Group {}",
         0,
         {238},
         "Group@1 Transform@2 Cone@2 Group@1"},
        // "Box }" without its '{': the skip takes that '}' for the Shape's,
        // and the Shape's own, one too many in the list, is passed over.
        {"Transform { children [ Shape { geometry Box } } Cone {} ] } Group {}",
         0,
         {238},
         "Transform@1 Shape@2 Cone@2 Group@1"},
        {"Group { children [ Cone {} ] } Foo { height 1 } Group {}",
         0,
         {241},
         "Group@1 Cone@2 Group@1"},
        {"Group { children [ Foo {} Cone {} ] }", 0, {241}, "Group@1 Cone@2"},
        {"Shape { geometry Foo {} appearance Appearance {} }", 0, {241}, "Shape@1 Appearance@2"},
        {"Cone { foo 1 }", 0, {113}, "Cone@1"},
        // An unknown field's value is skipped whole, the node kept.
        {"Cone { foo [ 1 { ] } ] bar Box { } baz \"}\" height 2 }", 0, {113, 113, 113}, "Cone@1"},
        {"Cone { height x }", -1, {219, 114}, "Cone@1"},
        {"Cone { " + longName + " 1 }", 0, {113}, "Cone@1"},
        // An unknown statement at the top level is skipped to its line's end.
        {"EXPORT A AS B\nGroup {}", 0, {}, "Group@1"},
        // A PROTO body's names are its own: the file after it does not see them.
        {"PROTO P [ ] { DEF A Box {} } USE A Cone {}", 0, {108}, "PROTO:P@1 Box#A@2 Cone@1"},
        {"PROTO P [ ] { DEF A Box {} USE A }", 0, {}, "PROTO:P@1 Box#A@2 Box=A@2"},
        // A PROTO declared before makes its name a node type.
        {"PROTO Foo [ field SFFloat height 1 ] { Cone {} } Foo { height 2 }",
         0,
         {},
         "PROTO:Foo@1 Cone@2 Foo@1"},
        {"PROTO Foo [ ] { Cone {} } Foo { size 2 }", 0, {113}, "PROTO:Foo@1 Cone@2 Foo@1"},
        {"EXTERNPROTO E [ field SFFloat size ] [ \"e.wrl\" ] E { size 1 } Group {}",
         0,
         {},
         "EXTERNPROTO:E@1 E@1 Group@1"},
        {"PROTO P { }", -1, {239}, ""},
        // At the top level it costs only that node: up to the '}' that
        // closes it, or the next statement standing as no field's value.
        {"Box size 1 2 3", 0, {238}, ""},
        {"Group {} Box size 1 2 3\nDEF G Group {} Cone {}", 0, {238}, "Group@1 Group#G@1 Cone@1"},
        {"Shape geometry Box { size 1 2 3 } } Group {}", 0, {238}, "Group@1"},
        {"Transform children [ Cone {} ] translation 1 0 0 }\nGroup {}",
         0,
         {238},
         "Group@1"},
    };
    for (const StatementCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read(kHeader20 + c.text), c.status);
        EXPECT_EQ(messages.numbers(), c.messages);
        EXPECT_EQ(picture(), c.picture);
    }
}

TEST_F(ReaderLoop, MessagesNameTheirPlace) {
    read(kHeader20 + "Transform {\n Shape {} }");
    EXPECT_EQ(messages.last(210), "210 line=3 node=Shape parent=Transform field=children");
    read(kHeader20 + "Group {\n Cone\n height 1 }");
    EXPECT_EQ(messages.last(238), "238 line=3 name=Cone");
    read(kHeader20 + "\nFoo { }");
    EXPECT_EQ(messages.last(241), "241 line=3 name=Foo");
    read(kHeader20 + "Cone {\n foo 1 }");
    EXPECT_EQ(messages.last(113), "113 line=3 Cone foo");
    read(kHeader20 + "Cone {\n height x }");
    EXPECT_EQ(messages.last(114), "114 line=3 node=Cone field=height");
    read(kHeader20 + "PROTO Foo [ ] { Cone {} }\nFoo { size 2 }");
    EXPECT_EQ(messages.last(113), "113 line=3 size Foo");
    read(kHeader20 + "USE\n B");
    EXPECT_EQ(messages.last(108), "108 line=2 name=B");

    // A name over 255 characters is refused whole; nothing is cut or overrun.
    const std::string longName(300, 'n');
    read(kHeader20 + "Cone { " + longName + " 1 }");
    EXPECT_EQ(messages.last(113), "113 line=2 Cone " + longName);
}

TEST_F(ReaderLoop, UseRefersToTheLatestDef) {
    ASSERT_EQ(read(kHeader20 + "DEF A Cone {} DEF A Box {} Group { children USE A }"), 0);
    std::vector<VpNodeList *> n = nodes();
    ASSERT_EQ(n.size(), 4u);
    VpNodeList *use = n[3];
    EXPECT_EQ(use->kind, qePEnodeUSE);
    EXPECT_EQ(use->type, qeGEvrmlBox);
    EXPECT_EQ(use->defNode, n[1]);
    EXPECT_EQ(n[1]->lastUse, use);
    EXPECT_EQ(use->parent, n[2]);
    EXPECT_EQ(use->depth, 2);
    // The file's list ends with its marker.
    EXPECT_EQ(qePFgetTailVpNodeList()->depth, -1);
    EXPECT_EQ(qePFgetTailVpNodeList()->prev, use);
}

TEST_F(ReaderLoop, EmptyFilesMakeNoNodes) {
    for (const std::string &text : {kHeader20, kHeader20 + "1 2 , ] )", std::string()}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(read(text), 0);
        EXPECT_EQ(qePFgetHeadVpNodeList(), nullptr);
    }
    // A node before a valid header is refused; a refused header ends the read.
    EXPECT_EQ(read("Group {}"), -1);
    EXPECT_EQ(messages.numbers(), std::vector<int>{231});
    EXPECT_EQ(read("#VRML Draft #1 V2.0 utf8\nGroup {}"), -1);
}

TEST_F(ReaderLoop, StrayBraceReportsItsLine) {
    EXPECT_EQ(read(kHeader20 + "\n{ Cone {} }"), -1);
    EXPECT_TRUE(told("Line 3: '{' stands outside any node.\nVrmlFile: "));
}

// A '{' that opens neither a node nor the body of the PROTO just declared is
// skipped with its block: its fields and nodes went to the node the cursor
// passed last (a geometry closed already), and the node's own fields after
// it are read as its own.
TEST_F(ReaderLoop, AStrayBraceInABodyIsSkippedWithItsBlock) {
    const struct {
        std::string text;    // the file after its header
        std::string picture; // the parse nodes read
    } cases[] = {
        {"Shape { geometry Box { } }\nShape { TO { coord Box { } } geometry Cone { } }\n"
         "Group { }",
         "Shape@1 Box@2 Shape@1 Cone@2 Group@1"},
        {"PROTO P [ ] { Cone { } }\n{ Box { } } Group { }", "PROTO:P@1 Cone@2 Group@1"},
        {"Group { { { Box { } } } children [ Cone { } ] }", "Group@1 Cone@2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read(kHeader20 + c.text), 0);
        EXPECT_EQ(picture(), c.picture);
        EXPECT_TRUE(classes.named("coord").empty());
        EXPECT_TRUE(logged("a '{' that opens no node is skipped with its block."));
    }
}

TEST_F(ReaderLoop, InstanceFieldsAreTypedFromTheInterface) {
    ASSERT_EQ(read(kHeader20 + "PROTO Foo [ exposedField SFVec3f at 0 0 0 field SFFloat h 1 ]"
                               " { Cone {} }\n"
                               "Foo { h 2 at 1 2 3 }"),
              0);
    std::vector<const FakeSetField *> h = classes.named("h");
    std::vector<const FakeSetField *> at = classes.named("at");
    ASSERT_EQ(h.size(), 2u);
    ASSERT_EQ(at.size(), 2u);
    // The declaration, then the instance's value.
    EXPECT_EQ(h[1]->node->type, 0);
    EXPECT_EQ(h[1]->type, uint32_t(qeGEsfFloat));
    EXPECT_EQ(h[1]->kind, qePEkindField);
    EXPECT_EQ(h[1]->numbers, std::vector<double>{2});
    EXPECT_EQ(at[1]->type, uint32_t(qeGEsfVec3f));
    EXPECT_EQ(at[1]->kind, qePEkindExposedField);
    EXPECT_EQ(at[1]->numbers, (std::vector<double>{1, 2, 3}));
    VpNodeList *instance = nodes()[2];
    EXPECT_EQ(instance->protoDecl, nodes()[0]);
    EXPECT_STREQ(instance->protoName, "Foo");
}

TEST_F(ReaderLoop, ProtoBodiesNestAndCloseTheirLevel) {
    // A nested PROTO and a USE at the top of a body leave the body open.
    ASSERT_EQ(read(kHeader20 + "DEF X Cone {}\n"
                               "PROTO Outer [ ] { PROTO Inner [ ] { Group {} } USE X Group {} }\n"
                               "Group {}"),
              0);
    EXPECT_EQ(picture(), "Cone#X@1 PROTO:Outer@1 PROTO:Inner@2 Group@3 Cone=X@2 Group@2 Group@1");
    std::vector<VpNodeList *> n = nodes();
    EXPECT_EQ(n[1]->subtreeLast, n[5]);
    EXPECT_EQ(n[2]->subtreeLast, n[3]);
    // Two nodes at the top of a body; a second node inside a body's node is
    // refused.
    EXPECT_EQ(read(kHeader20 + "PROTO P [ ] { Group {} Group {} }"), 0);
    EXPECT_EQ(read(kHeader20 + "PROTO P [ ] { Group { Cone {} } }"), -1);
    EXPECT_EQ(messages.numbers(), std::vector<int>{210});
}

TEST_F(ReaderLoop, RoutesNeedTheirReader) {
    EXPECT_EQ(read(kHeader20 + "Group {} ROUTE a.b TO c.d"), -1);
    EXPECT_TRUE(logged("'ROUTE' is unsupported yet."));
    static std::vector<uint32_t> routeLines;
    routeLines.clear();
    qePFsetRouteReader([](uint32_t line) {
        routeLines.push_back(line);
        for (int i = 0; i < 3; ++i) // source, TO, destination
            qePFnextToken();
        return 0;
    });
    EXPECT_EQ(read(kHeader20 + "Group {}\nROUTE a.b TO c.d Group {}"), 0);
    EXPECT_EQ(routeLines, std::vector<uint32_t>{3});
    EXPECT_EQ(picture(), "Group@1 Group@1");
}

// ---- VRML 1.0 ----

TEST_F(ReaderLoop, Vrml10) {
    const StatementCase cases[] = {
        // Child nodes stand directly in a body; unknown types are skipped.
        {"Group { Cone {} Cone {} }", 0, {}, "Group@1 Cone@2 Cone@2"},
        {"Foo { Cone {} } Cone {}", 0, {203}, "Cone@1"},
        {"Material { diffuseColor 1 0 0 }", 0, {}, "Material@1"},
        // Declared fields are read (and dropped) with a notice.
        {"fields [ SFFloat w ] Cone { w 2 }", 0, {202}, "Cone@1"},
        {"fields [ SFFloat w, MFString names ] Cone { names [ \"a\" \"b\" ] w 2 }",
         0,
         {202, 202},
         "Cone@1"},
        // A second statement replaces the first.
        {"fields [ SFFloat w ] fields [ SFFloat v ] Cone { w 2 }", 0, {113}, "Cone@1"},
        {"fields [ SFFloat w ] Cone { w x }", -1, {219, 114}, "Cone@1"},
        {"fields [ SFNothing w ] Cone { }", -1, {102}, ""},
        {"fields [ SFFloat w", -1, {218}, ""},
    };
    for (const StatementCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read(kHeader10 + c.text), c.status);
        EXPECT_EQ(messages.numbers(), c.messages);
        EXPECT_EQ(picture(), c.picture);
    }
}

TEST_F(ReaderLoop, DeclaredFieldsAreReadWithTheirId) {
    ASSERT_EQ(read(kHeader10 + "fields [ SFVec3f at ] Cone {\n at 1 2 3 }"), 0);
    EXPECT_EQ(messages.last(202), "202 line=3 node=Cone field=at");
    // Read for its id 194 and dropped: nothing reached the class.
    EXPECT_TRUE(classes.named("at").empty());
    // A VRML 2.0 node does not use them.
    EXPECT_EQ(read(kHeader20 + "fields [ SFFloat w ] Cone { w 2 }"), 0);
    EXPECT_EQ(messages.numbers(), std::vector<int>{113});
}

// ---- kinematic worlds ----

TEST_F(ReaderLoop, KinematicStatusPassesUpUnreported) {
    classes.setFieldStatus = -11;
    EXPECT_EQ(read(kHeader20 + "Group { children [ Shape { geometry Cone { height 1 } } ] }"), -11);
    EXPECT_TRUE(messages.numbers().empty());
    classes.setFieldStatus = -1;
    EXPECT_EQ(read(kHeader20 + "Cone { height 1 }"), -1);
    EXPECT_EQ(messages.numbers(), std::vector<int>{114});
}

TEST(KinematicMark, TheBodyFileIsHandedOverOnce) {
    FakeFrontEnd fe;
    qePFresetKinFile();
    EXPECT_EQ(qePFgetKinFile(), nullptr);
    qePFsetKinFlag(1);
    ASSERT_EQ(qePFsetKinFile("body.wrl"), 0);
    ASSERT_EQ(qePFsetKinFile("other.wrl"), 0); // the later name replaces the first
    qePFsetKinFlag(2);
    qeFailAllocationAfter(1);
    EXPECT_EQ(qePFgetKinFile(), nullptr); // out of memory: the name stays
    EXPECT_NE(fe.lastLog().find("cannot allocate memory for kinemation filename."),
              std::string::npos);
    char *name = qePFgetKinFile();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "other.wrl");
    qeFree(name);
    EXPECT_EQ(qePFgetKinFile(), nullptr);
    EXPECT_EQ(qePFgetKinFlag(), 2);
    qeFailAllocationAfter(1);
    EXPECT_EQ(qePFsetKinFile("x"), -5);
    EXPECT_EQ(qePFgetKinFile(), nullptr);
    qePFresetKinFile();
    EXPECT_EQ(qePFgetKinFlag(), 0);
}

// ---- nesting ----

// Groups nested n deep, each the only child of the one around it.
std::string nestedGroups(int n) {
    std::string text = kHeader20;
    for (int i = 0; i < n; ++i)
        text += "Group { children [\n";
    for (int i = 0; i < n; ++i)
        text += "] }";
    return text;
}

// Runs f on a thread with a stack of the given size, as a worker thread of
// the plug-in would read.
template <class F> void onSmallStack(size_t stackBytes, F f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void *p) -> void * {
                      (*static_cast<F *>(p))();
                      return nullptr;
                  },
                  &f),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST_F(ReaderLoop, NestingIsBounded) {
    int atBound = 1, pastBound = 1;
    size_t nodesAtBound = 0;
    onSmallStack(1024 * 1024, [&] {
        atBound = read(nestedGroups(qePFmaxNesting));
        nodesAtBound = nodes().size();
        pastBound = read(nestedGroups(qePFmaxNesting + 1));
        drop();
    });
    EXPECT_EQ(atBound, 0);
    EXPECT_EQ(nodesAtBound, size_t(qePFmaxNesting));
    EXPECT_EQ(pastBound, -1);
    // One line names the place; the enclosing values add no message of
    // their own.
    EXPECT_TRUE(told("Line " + std::to_string(qePFmaxNesting + 2) + ": nodes nested deeper than " +
                     std::to_string(qePFmaxNesting) + " levels."));
    EXPECT_TRUE(messages.numbers().empty());

    // A hostile file far past the bound, through node values and PROTO
    // bodies, fails the same way.
    std::string deep = kHeader20;
    for (int i = 0; i < 100000; ++i)
        deep += i % 2 ? "Shape { geometry " : "PROTO P [ ] { ";
    EXPECT_EQ(read(deep), -1);
    // The bound holds for the next file as well.
    EXPECT_EQ(read(nestedGroups(3)), 0);
}

// ---- failing allocations ----

TEST_F(ReaderLoop, EveryAllocationMayFail) {
    const std::string world = kHeader20 +
                              "PROTO P [ field SFFloat h 1 exposedField MFNode kids [ Cone {} ]\n"
                              "          eventIn SFBool go ] { Cone { height IS h } }\n"
                              "Group { children [ DEF S Shape { geometry Cone { height 2 } }\n"
                              "  DEF \"q\" Box { size 1 2 3 } USE S ] }\n"
                              "P { h 3 } EXTERNPROTO E [ field SFFloat s ] \"e.wrl\" USE q";
    ASSERT_EQ(read(world), 0);
    // Each allocation of the read fails in turn: the read ends with -5 (or
    // -1 when the scanner's own buffer is refused), or succeeds when the
    // failure only kept an array larger than needed. Nothing leaks.
    std::vector<int> statuses;
    for (int n = 1; n <= 400; ++n) {
        qeFailAllocationAfter(n);
        statuses.push_back(read(world));
        qeFailAllocationAfter(0);
    }
    int outOfMemory = 0;
    for (size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_TRUE(statuses[i] == 0 || statuses[i] == -5 || statuses[i] == -1)
            << "allocation " << i + 1 << ": " << statuses[i];
        outOfMemory += statuses[i] == -5;
    }
    EXPECT_GT(outOfMemory, 40);
    // Past the read's last allocation every read succeeds.
    EXPECT_EQ(std::vector<int>(statuses.end() - 50, statuses.end()), std::vector<int>(50, 0));
    drop();
    EXPECT_EQ(classes.liveRecords, 0);
}

} // namespace
