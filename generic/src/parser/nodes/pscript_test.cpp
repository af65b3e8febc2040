// Tests of the Script module: the choice of url, the declarations and their
// values, USE, PROTO bodies, refused declarations, routes to a Script, its
// Java object, and the VRML 1.0 Script evaluated by the next object.
#include "pnode_fake.h"
#include "pscript.h"

#include "jfseam_fake.h"
#include "mwscript.h"
#include "nodename.h"
#include "pftrav.h"
#include "qeobj.h"
#include "qeproto.h"
#include "tempdir_fake.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";
const std::string k10 = "#VRML V1.0 ascii\n";

// Collects the world's Script records in list order. The pointers are borrowed from the world's
// list, so the result must not be used after the ModuleWorld behind it is gone.
std::vector<QeMwScript *> scripts(const QeWorld &w) {
    std::vector<QeMwScript *> out;
    for (slist *c = w.scriptNodes; c; c = c->next)
        out.push_back(static_cast<QeMwScript *>(c->data));
    return out;
}

// Counts log lines that contain the text, not occurrences: a line holding it twice still counts
// once.
int count(const ModuleWorld &w, const std::string &text) {
    return static_cast<int>(std::count_if(w.fe.log.begin(), w.fe.log.end(), [&](auto &l) {
        return l.find(text) != std::string::npos;
    }));
}

// Valid only for entries whose value is a single string, since the value is cast without a look at
// the entry's type. A missing entry gives null, which EXPECT_STREQ reports as a mismatch with any
// text.
const char *text(QeMwScriptField *entry) {
    return entry ? static_cast<const char *>(entry->value) : nullptr;
}

TEST(ScriptModule, TheFirstUsableUrlIsChosen) {
    struct Case {
        std::string url;                   // the url field
        const char *chosen;                // the url chosen, null for none
        std::vector<std::string> messages; // lines logged
    };
    // The rows differ in how a url is refused. A scheme is reported by the text before its colon,
    // a path by its last part behind ".../", and a long text by its first ten characters, so
    // "abcdefghijklmn" becomes 'abcdefghij...'. "Gone.class" has an accepted form but no file,
    // hence "can not load". An empty list gets a message of its own, without the "no usable url"
    // line.
    const Case cases[] = {
        {"[ \"javascript:x\", \"Move.class\" ]",
         "Move.class",
         {"Line 2: 'javascript' is not a usable script."}},
        {"\"http://a/b/Move.js\"",
         nullptr,
         {"Line 2: '.../Move.js' is not a usable script.",
          "Line 2: the Script has no usable url."}},
        {"[ \"abcdefghijklmn\" \"Gone.class\" ]",
         nullptr,
         {"Line 2: 'abcdefghij...' is not a usable script.", "Line 2: can not load 'Gone.class'.",
          "Line 2: the Script has no usable url."}},
        {"\"Move.classic\"", "Move.classic", {}},
        {"[]", nullptr, {"line 2: Script node's url field is empty, ignored!"}},
    };
    // World and fake Java are made anew for each row, so names, records and log lines of one row
    // cannot satisfy the checks of the next.
    for (const Case &c : cases) {
        FakeJava java;
        ModuleWorld w;
        // The files must exist before the read, because a url is chosen only if its file can be
        // fetched. Gone.class is left unwritten for the third row.
        w.write("Move.class", "class");
        w.write("Move.classic", "class");
        ASSERT_EQ(w.read(k20 + "DEF S Script {\n url " + c.url + " eventIn SFTime start }\n"), 0)
            << c.url;
        for (const std::string &m : c.messages)
            EXPECT_TRUE(w.logged(m)) << c.url << ": " << m << "\n" << w.fe.lastLog();
        // The loop above finds only missing messages; comparing the totals also catches extra
        // ones. The third row expects 1, since neither "can not load" nor "has no usable url"
        // contains the phrase.
        EXPECT_EQ(
            count(w, "is not a usable"),
            std::count_if(c.messages.begin(), c.messages.end(),
                          [](auto &m) { return m.find("is not a usable") != std::string::npos; }))
            << c.url;
        auto list = scripts(w.world);
        ASSERT_EQ(list.size(), 1u) << c.url << " (the record is made all the same)";
        QeMwScript *s = list[0];
        EXPECT_EQ(s->scriptType, 2);
        if (c.chosen) {
            EXPECT_STREQ(s->url, c.chosen);
            // Asserted first because the next line builds a std::string from the pointer, which
            // must not be null.
            ASSERT_NE(s->localFile, nullptr);
            EXPECT_EQ(std::string(s->localFile), w.dir.file(c.chosen));
        } else {
            EXPECT_EQ(s->url, nullptr) << c.url;
            EXPECT_EQ(s->localFile, nullptr) << c.url;
        }
        EXPECT_EQ(s->node.world, &w.world);
        EXPECT_STREQ(s->node.comment[1], "S");
        // The name table and the parsed node must both lead to the one record in the world's list,
        // or routes and USE would reach something else.
        EXPECT_EQ(qeGFlookupNodeName("S"), &s->node);
        EXPECT_EQ(w.head->mwNode, s);
        // The Java object is asked for once the file is read.
        ASSERT_EQ(w.parse(k20), 0);
        // One request is expected even where no url was chosen. The assertion also guards the
        // index on the next line.
        ASSERT_EQ(java.instantiated.size(), 1u) << c.url;
        EXPECT_EQ(java.urls[0], c.chosen ? c.chosen : "") << c.url;
    }
}

TEST(ScriptModule, DeclarationsBecomeTheRecordsInterface) {
    ModuleWorld w;
    // Set before the read, since the texts are converted while the declarations are taken in. The
    // three bytes E6 97 A5 then become the two bytes 93 FA.
    EnvGuard japanese("LC_ALL", "ja_JP.UTF-8"); // the Shift-JIS code page
    // T and SH are defined ahead of the Script so that its USE fields can name them; the Group
    // comes last so that its USE finds a finished S.
    ASSERT_EQ(w.read(k20 + "DEF T Transform {}\n"
                           "DEF SH Shape { geometry Box {} }\n"
                           "DEF S Script {\n"
                           "  directOutput TRUE mustEvaluate TRUE\n"
                           "  field SFString jp \"\xe6\x97\xa5\xe6\x9c\xac\"\n"
                           "  field SFString empty \"\"\n"
                           "  exposedField MFString many [ \"\xe6\x97\xa5\" \"a\" ]\n"
                           "  field SFNode t USE T\n"
                           "  field SFNode sh USE SH\n"
                           "  field SFNode none NULL\n"
                           "  field MFNode kids [ USE T ]\n"
                           "  field SFVec3f v 1 2 3\n"
                           "  eventIn SFTime start\n"
                           "  eventOut SFBool done\n"
                           "}\n"
                           "Group { children USE S }\n"),
              0);
    auto list = scripts(w.world);
    ASSERT_EQ(list.size(), 1u) << "a USE makes no second record";
    QeMwScript *s = list[0];
    EXPECT_EQ(s->directOutput, 1);
    EXPECT_EQ(s->mustEvaluate, 1);
    EXPECT_EQ(s->node.useMark, 1);
    EXPECT_EQ(std::string(text(qeGFlookupScriptField(s, "jp"))), "\x93\xfa\x96\x7b");
    EXPECT_STREQ(text(qeGFlookupScriptField(s, "empty")), "");
    EXPECT_FALSE(w.logged("addScriptField: Can not convert utf8 to sjis.")); // "" gives ""
    auto *many = static_cast<QeMFString *>(qeGFlookupScriptField(s, "many")->value);
    ASSERT_EQ(many->count, 2);
    EXPECT_EQ(std::string(many->values[0]), "\x93\xfa");
    EXPECT_STREQ(many->values[1], "a");
    // An SFNode value is the address of the node itself: T is the first top object, and the field
    // holds that same pointer.
    EXPECT_EQ(qeGFlookupScriptField(s, "t")->value, w.tops()[0]);
    ASSERT_NE(w.world.shapeNodes, nullptr);
    EXPECT_EQ(qeGFlookupScriptField(s, "sh")->value, w.world.shapeNodes->data);
    // NULL still makes an entry; only its value is null.
    EXPECT_EQ(qeGFlookupScriptField(s, "none")->value, nullptr);
    auto *kids = static_cast<QeMFNode *>(qeGFlookupScriptField(s, "kids")->value);
    ASSERT_EQ(kids->count, 1);
    EXPECT_EQ(kids->values[0], w.tops()[0]) << "a USE names the DEF's node";
    auto *v = static_cast<QeSFVec3f *>(qeGFlookupScriptField(s, "v")->value);
    EXPECT_FLOAT_EQ(v->z, 3.0f);
    ASSERT_NE(qeGFlookupScriptEventIn(s, "start"), nullptr);
    EXPECT_EQ(qeGFlookupScriptEventIn(s, "start")->type, qeGEsfTime);
    ASSERT_NE(qeGFlookupScriptEventOut(s, "done"), nullptr);
    EXPECT_EQ(qeGFlookupScriptEventOut(s, "done")->type, qeGEsfBool);
}

// Nodes written in a Script's node fields are built, in order, as nodes of
// the world apart from the scene: no top object, nothing drawn, kept by the
// world until an addChildren takes them in. A Shape is named by its record.
TEST(ScriptModule, NodesWrittenInAScriptsFieldsAreBuiltApartFromTheScene) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "DEF T Transform {}\n"
                           "DEF S Script {\n"
                           "  field MFNode made [ Group {} Transform { children Transform {} }\n"
                           "                     USE T Shape { geometry Box {} } ]\n"
                           "  field SFNode one Transform {}\n"
                           "  exposedField MFNode none []\n"
                           "}\n"),
              0);
    ASSERT_EQ(w.tops().size(), 1u) << "T alone stands in the scene";
    QeMwScript *s = scripts(w.world).at(0);
    auto *made = static_cast<QeMFNode *>(qeGFlookupScriptField(s, "made")->value);
    // Only the nodes written directly in the list count: Group, the outer Transform, T and the
    // Shape. The inner Transform is reached through its parent.
    ASSERT_EQ(made->count, 4);
    std::vector<QeObj *> apart(w.world.detachedObjs.objs,
                               w.world.detachedObjs.objs + w.world.detachedObjs.count);
    auto *group = static_cast<QeObj *>(made->values[0]);
    auto *transform = static_cast<QeObj *>(made->values[1]);
    EXPECT_EQ(group->node.vrmlType, qeGEvrmlGroup);
    EXPECT_EQ(transform->node.vrmlType, qeGEvrmlTransform);
    ASSERT_NE(transform->child.head, nullptr) << "built whole";
    EXPECT_EQ(made->values[2], w.tops()[0]);
    ASSERT_NE(w.world.shapeNodes, nullptr);
    EXPECT_EQ(made->values[3], w.world.shapeNodes->data);
    auto *one = static_cast<QeObj *>(qeGFlookupScriptField(s, "one")->value);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->node.vrmlType, qeGEvrmlTransform);
    // T and the Shape are left out of this loop: T belongs to the scene, and the Shape's value is
    // a record, not a QeObj.
    for (QeObj *obj : {group, transform, one}) {
        EXPECT_EQ(obj->parent, nullptr);
        EXPECT_NE(std::find(apart.begin(), apart.end(), obj), apart.end()) << "kept by the world";
    }
    EXPECT_EQ(static_cast<QeMFNode *>(qeGFlookupScriptField(s, "none")->value)->count, 0);
}

TEST(ScriptModule, ARefusedDeclarationDropsTheScriptAndTheWorldGoesOn) {
    // Three grounds for refusal: a field name declared twice, a name shared by a field and an
    // eventOut, and a type that is not accepted.
    const std::string cases[] = {
        "DEF S Script { field SFInt32 a 1 field SFFloat a 2 }",
        "DEF S Script { field SFInt32 a 1 eventOut SFBool a }",
        "DEF S Script { eventIn SFMatrix a }",
    };
    for (const std::string &c : cases) {
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + c + "\nDEF B Transform {}\n"), 0) << c;
        EXPECT_TRUE(w.logged("trvScriptMW: line 2:")) << c << "\n" << w.fe.lastLog();
        EXPECT_TRUE(w.logged("the Script is ignored.")) << c;
        EXPECT_TRUE(scripts(w.world).empty()) << c;
        // The name goes with the record, so a later lookup cannot reach a Script that was dropped.
        EXPECT_EQ(qeGFlookupNodeName("S"), nullptr) << c;
        ASSERT_EQ(w.tops().size(), 1u) << c << ": the next node is built";
        EXPECT_EQ(qeGFlookupNodeName("B"), &w.tops()[0]->node) << c;
    }
}

TEST(ScriptModule, RoutesReachTheScriptsEvents) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 +
                     "Group { children [ Shape { geometry Box {} } DEF TS TouchSensor {} ] }\n"
                     "DEF S Script { url \"Move.class\" eventIn SFTime start }\n"
                     "ROUTE TS.touchTime TO S.start\n"),
              0);
    // The sensor is the Group's first child object although the Shape is written before it; the
    // type check below confirms that the right object was picked.
    QeObj *sensor = w.tops()[0]->child.head->obj;
    ASSERT_EQ(sensor->node.vrmlType, qeGEvrmlTouchSensor);
    ASSERT_EQ(sensor->node.routes.count, 1);
    auto list = scripts(w.world);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(sensor->node.routes.routes[0].pRefDstObj, &list[0]->node);
}

TEST(ScriptModule, InsideAProtoTheInterfaceGivesFieldsAndEvents) {
    ModuleWorld w;
    // P's instance overrides t, so s must read "y" and not the default "x", while u keeps its
    // default "Move.class".
    ASSERT_EQ(w.read(k20 + "PROTO P [ exposedField MFString u [ \"Move.class\" ]\n"
                           "          field SFString t \"x\"\n"
                           "          eventOut SFTime d eventIn SFBool go ] {\n"
                           "  Script { url IS u field SFString s IS t\n"
                           "           eventOut SFTime done IS d eventIn SFBool start IS go }\n"
                           "}\n"
                           "P { t \"y\" }\n"
                           "PROTO Q [ ] { Group {} Script { eventIn SFBool x } }\n"
                           "Q {}\n"),
              0);
    EXPECT_TRUE(w.logged("Script node's url field is empty, ignored!"));
    auto list = scripts(w.world);
    ASSERT_EQ(list.size(), 2u) << "Q's Script stands for nothing but runs";
    QeMwScript *s = list[0];
    // With url given through IS, the record's own url stays null and the value is found under a
    // field entry named "url".
    EXPECT_EQ(s->url, nullptr);
    QeMwScriptField *url = qeGFlookupScriptField(s, "url");
    ASSERT_NE(url, nullptr);
    ASSERT_EQ(url->type, qeGEmfString);
    EXPECT_STREQ(static_cast<QeMFString *>(url->value)->values[0], "Move.class");
    EXPECT_STREQ(text(qeGFlookupScriptField(s, "s")), "y");
    // Events are looked up by the names the Script declares, done and start, not by the interface
    // names d and go.
    EXPECT_NE(qeGFlookupScriptEventOut(s, "done"), nullptr);
    EXPECT_NE(qeGFlookupScriptEventIn(s, "start"), nullptr);
    qeGFdeleteProtoWorlds(&w.world);
}

TEST(ScriptModule, AVrml10ScriptIsEvaluatedOnceByTheNextObject) {
    ModuleWorld w;
    // The first and the last Script are each followed by two Cubes. A Script left pending after
    // its first report would be reported again by the second Cube, and the counts below would
    // exceed 1.
    ASSERT_EQ(w.read(k10 + "Separator {\n"
                           "  Script { scriptType \"javabc\" procedure \"a\" }\n"
                           "  Cube {} Cube {}\n"
                           "  Script { scriptType \"TCL\" procedure \"b\" }\n"
                           "  Cube {}\n"
                           "  Script { scriptType \"TCL\" }\n"
                           "  Cube {} Cube {}\n"
                           "}\n"),
              0);
    EXPECT_EQ(count(w, "qeScriptEvalStr( ) failed."), 1);
    EXPECT_EQ(count(w, "procedure is ignored for non-strings."), 1);
    EXPECT_TRUE(scripts(w.world).empty()) << "no Script record in VRML 1.0";
}

TEST(ScriptModule, AVrml10ScriptIsConsumedByTheObjectThatEvaluatesIt) {
    ModuleWorld h;
    VpNodeList *script = h.node(qeGEvrmlScript, qePEversion10);
    auto *r = static_cast<VpScript *>(script->vpRecord);
    // The record owns both texts, so it is given heap copies rather than literals.
    r->procedure = qeStrdup("set x 1");
    r->scriptType = qeStrdup("TCL");
    // Opens the scope in which the traverse leaves the Script pending; the pop at the end of the
    // test closes it.
    ASSERT_EQ(qePFpushStackVpElement(0), 0);
    ASSERT_EQ(qePFtraverseNode(script), 0);
    EXPECT_NE(qePFgetVpElement(qePEelementScript), nullptr);
    VpNodeList *cube = h.node(qeGEvrmlCube, qePEversion10);
    // The Cube's object has to exist first, as the script step returns -1 for a node without one.
    ASSERT_EQ(qePFnewQeObj(cube), 0);
    EXPECT_EQ(qePFsetQeScript(cube), 0);
    // Checked before the pop, so the element is gone because the step consumed it and not because
    // its scope was closed.
    EXPECT_EQ(qePFgetVpElement(qePEelementScript), nullptr);
    qePFpopStackVpElement();
}

} // namespace
