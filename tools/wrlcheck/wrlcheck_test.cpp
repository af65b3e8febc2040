// Tests of the wrlcheck tool: its summary, its exit statuses and hostile
// files, in-process through its entry and once as a program.
#include "wrlcheck.h"

#include "fuzzseeds.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

struct Folder {
    std::filesystem::path path; // a fresh folder, removed afterwards
    Folder() {
        char name[] = "/tmp/wrlcheckXXXXXX";
        path = mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string write(const std::string &name, const std::string &bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
        return (path / name).string();
    }
};

int check(const std::string &file, std::string *out) {
    return wrlCheckRun({file}, out);
}

bool endsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(WrlCheck, GoodFilePrintsItsSummary) {
    Folder f;
    std::string file =
        f.write("good.wrl", "#VRML V1.0 ascii\n"
                            "Separator { Separator { Cube {} Cube {} }\n"
                            "  Translation { translation 1 0 0 } Cube {} PointLight {} }\n");
    std::string out;
    EXPECT_EQ(check(file, &out), 0);
    EXPECT_EQ(out, "top=3 objects=5 leaves=19 routes=0 protos=0 status=0\n"); // 18 + the light
}

TEST(WrlCheck, Vrml1GroupsCountTheirOwnObjects) {
    Folder f;
    std::string file =
        f.write("scopes.wrl", "#VRML V1.0 ascii\n"
                              "Separator {\n"
                              "  Separator { Translation { translation -2 0 0 }\n"
                              "    Material { diffuseColor 1 0 0 } Cube {} }\n"
                              "  TransformSeparator { Translation { translation 0 3 0 }\n"
                              "    Material { diffuseColor 0 1 0 } }\n"
                              "  Cube {}\n"
                              "  Separator { Translation { translation 2 0 0 }\n"
                              "    Material { diffuseColor 0 0 1 } Cube {} }\n"
                              "}\n");
    std::string out;
    EXPECT_EQ(check(file, &out), 0);
    EXPECT_EQ(out, "top=4 objects=6 leaves=18 routes=0 protos=0 status=0\n");
}

// A line set gives one leaf per polyline, a point set one leaf.
TEST(WrlCheck, LinesAndPointsCountTheirLeaves) {
    Folder f;
    std::string file = f.write("lines.wrl", "#VRML V2.0 utf8\n"
                                            "Shape { geometry IndexedLineSet {\n"
                                            "  coord Coordinate { point [0 0 0, 1 0 0, 1 1 0] }\n"
                                            "  coordIndex [0 1 -1 1 2 -1 2 0] } }\n"
                                            "Shape { geometry PointSet {\n"
                                            "  coord Coordinate { point [0 0 0, 1 1 1] } } }\n");
    std::string out;
    EXPECT_EQ(check(file, &out), 0);
    EXPECT_EQ(out, "top=2 objects=2 leaves=4 routes=0 protos=0 status=0\n");
}

TEST(WrlCheck, CountsThePrototypesDeclared) {
    Folder f;
    std::string file = f.write("protos.wrl", "#VRML V2.0 utf8\n"
                                             "PROTO A [ ] { Transform { } }\n"
                                             "PROTO B [ field SFVec3f t 0 0 0 ] { Group { } }\n"
                                             "A { } B { }\n");
    std::string out;
    EXPECT_EQ(check(file, &out), 1); // read, but no shape to show
    EXPECT_NE(out.find("top=2 objects=2 leaves=0 routes=0 protos=2 status=-1\n"), std::string::npos)
        << out;
}

TEST(WrlCheck, CountsTheRoutesInstalled) {
    Folder f;
    std::string file = f.write("routes.wrl", "#VRML V2.0 utf8\n"
                                             "DEF A Transform {}\n"
                                             "DEF B Transform {}\n"
                                             "ROUTE A.translation_changed TO B.set_translation\n"
                                             "ROUTE A.rotation_changed TO B.set_rotation\n"
                                             "ROUTE A.nothing_changed TO B.set_scale\n");
    std::string out;
    EXPECT_EQ(check(file, &out), 1); // read, but no shape to show
    EXPECT_NE(out.find("unknown event 'nothing_changed' in ROUTE"), std::string::npos) << out;
    EXPECT_NE(out.find("top=2 objects=2 leaves=0 routes=2 protos=0 status=-1\n"), std::string::npos)
        << out;
}

// Routes leaving a clock and an interpolator count as those leaving objects.
TEST(WrlCheck, CountsTheRoutesOfClocksAndInterpolators) {
    Folder f;
    std::string file = f.write("clock.wrl", "#VRML V2.0 utf8\n"
                                            "DEF T TimeSensor { loop TRUE }\n"
                                            "DEF I PositionInterpolator { key [ 0 1 ] "
                                            "keyValue [ 0 0 0, 1 0 0 ] }\n"
                                            "DEF X Transform { }\n"
                                            "ROUTE T.fraction_changed TO I.set_fraction\n"
                                            "ROUTE I.value_changed TO X.set_translation\n");
    std::string out;
    EXPECT_EQ(check(file, &out), 1); // read, but no shape to show
    EXPECT_NE(out.find(" routes=2 protos=0 status=-1\n"), std::string::npos) << out;
}

// Every route installed counts, whichever node sends it: here records of
// Material, Appearance and Dazu_Appearance, which no object is.
TEST(WrlCheck, CountsTheRoutesOfEveryNodeThatSends) {
    Folder f;
    std::string file =
        f.write("records.wrl", "#VRML V2.0 utf8\n"
                               "Shape { appearance DEF A Appearance {\n"
                               "    material DEF M Material { } } geometry Box { } }\n"
                               "Shape { appearance DEF B Appearance {\n"
                               "    material DEF N Material { } } geometry Box { } }\n"
                               "DEF D Dazu_Appearance { description \"d\" }\n"
                               "DEF E Dazu_Appearance { }\n"
                               "ROUTE M.diffuseColor_changed TO N.set_diffuseColor\n"
                               "ROUTE A.material_changed TO B.set_material\n"
                               "ROUTE D.description_changed TO E.set_description\n");
    std::string out;
    EXPECT_EQ(check(file, &out), 0);
    EXPECT_NE(out.find(" routes=3 "), std::string::npos) << out;
}

// A font family the browser does not know costs one warning, and the text is
// built in the default family, in either dialect and from a list of such
// names; so is an IS between fields of two types, which is skipped while the
// rest of its PROTO is built, and a PROTO interface naming one name twice,
// whose first declaration stands.
TEST(WrlCheck, AFaultOfOneFieldCostsThatFieldOnly) {
    const struct {
        const char *name;    // what the world holds
        std::string text;    // the file
        const char *warning; // what is said once
        const char *summary; // what is built
    } cases[] = {
        {"an unknown family",
         "#VRML V2.0 utf8\nShape { geometry Text { string \"a\"\n"
         "  fontStyle FontStyle { family \"FOO\" } } }\n",
         "Unknown 'FOO' family type.", "top=1 objects=1 leaves=1 "},
        {"an unknown VRML 1.0 family",
         "#VRML V1.0 ascii\nSeparator { FontStyle { family FOO }\n"
         "  AsciiText { string \"a\" } Cube { } }\n",
         "Unknown 'FOO' family type.", "top=2 objects=2 leaves=7 "},
        {"an IS between two types",
         "#VRML V2.0 utf8\nPROTO P [ field SFFloat f 1 ] {\n"
         "  Shape { appearance Appearance { material\n"
         "    Material { diffuseColor IS f } } geometry Box { } } }\n"
         "P { }\n",
         "field 'diffuseColor' IS 'f', a PROTO field of another type", "top=1 objects=1 leaves=6 "},
        // Only the family takes a list field as well as a name.
        {"a style IS a list field",
         "#VRML V2.0 utf8\nPROTO P [ field MFString s \"BOLD\" ] {\n"
         "  Shape { geometry Text { string \"a\"\n"
         "    fontStyle FontStyle { style IS s } } } }\n"
         "P { }\n",
         "field 'style' IS 's', a PROTO field of another type", "top=1 objects=1 leaves=1 "},
        {"a family list of names the browser does not know",
         "#VRML V2.0 utf8\nShape { geometry Text { string \"a\"\n"
         "  fontStyle FontStyle { family [ \"FOO\", \"BAR\" ] } } }\n",
         "Unknown 'FOO' family type.", "top=1 objects=1 leaves=1 "},
        {"a PROTO field declared twice",
         "#VRML V2.0 utf8\nPROTO P [ field SFColor c 1 0 0\n"
         "  exposedField SFColor c 0 1 0\n  eventIn SFColor c ] {\n"
         "  Shape { appearance Appearance { material\n"
         "    Material { diffuseColor IS c } } geometry Box { } } }\n"
         "P { }\n",
         "Line 3: 'c' is declared twice; the first declaration is kept.",
         "top=1 objects=1 leaves=6 "},
    };
    Folder f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(check(f.write("w.wrl", c.text), &out), 0) << out;
        const size_t first = out.find(c.warning);
        EXPECT_NE(first, std::string::npos) << out;
        EXPECT_EQ(out.find(c.warning, first + 1), std::string::npos) << out;
        EXPECT_NE(out.find(c.summary), std::string::npos) << out;
    }
}

// Values written in either form a public world uses are read without a word:
// a FontStyle's family as one name or as a list (the first the browser
// knows is taken), and a string whose last character is an escaped
// backslash, which the quote after it closes.
TEST(WrlCheck, FamilyListsAndEscapedBackslashesAreRead) {
    const std::string text = "#VRML V2.0 utf8\nShape { geometry Text { string \"a\"\n"
                             "  fontStyle FontStyle { family ";
    const struct {
        const char *name;    // what the world holds
        std::string text;    // the file
        const char *summary; // all it prints
    } cases[] = {
        {"one family", text + "\"SANS\" } } }\n", "top=1 objects=1 leaves=1 "},
        {"a family list", text + "[ \"SANS\", \"SERIF\" ] } } }\n", "top=1 objects=1 leaves=1 "},
        {"a family list beginning with a name the browser does not know",
         text + "[ \"Arial\" \"TYPEWRITER\" ] } } }\n", "top=1 objects=1 leaves=1 "},
        {"an empty family list", text + "[ ] } } }\n", "top=1 objects=1 leaves=1 "},
        {"a string ending in an escaped backslash",
         "#VRML V2.0 utf8\nShape { geometry Text { string \"C:\\\\\" } }\n"
         "Shape { geometry Text { string [ \"a\\\\\", \"say \\\"b\\\"\" ] } }\n"
         "Shape { geometry Box { } }\n",
         "top=3 objects=3 leaves=8 "},
    };
    Folder f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(check(f.write("w.wrl", c.text), &out), 0) << out;
        EXPECT_EQ(out, std::string(c.summary) + "routes=0 protos=0 status=0\n");
    }
}

// A world with no shape that could be built is a failure, its reason on the
// error side: declarations, records and settings alone show nothing. One
// that holds no node at all is an empty world, and a shared world's or a
// scripted world's shapes may come after the load.
// The summary's status and the exit agree: a world of no shape, read whole,
// is no world built in either.
TEST(WrlCheck, NoShapeBuiltIsAFailureWithItsReason) {
    const char *const noShape = "' has no shape that could be built";
    const struct {
        const char *name; // what the world holds
        const char *text; // after the header
        int status;       // the exit status
        const char *why;  // what the error side says
    } cases[] = {
        {"an instance of a missing EXTERNPROTO", "EXTERNPROTO X [ ] \"nothere.wrl#X\"\nX { }\n", 1,
         noShape},
        {"a broken first node", "Transform { translation x }\n", 1, "' could not be read (status"},
        {"unknown node types only", "Foo { }\nBar { size 1 }\n", 1, noShape},
        {"PROTOs only", "PROTO A [ ] { Group { } }\n", 1, noShape},
        {"a clock only", "TimeSensor { }\n", 1, noShape},
        {"a Background only", "Background { skyColor 0 0 1 }\n", 1, noShape},
        {"a NavigationInfo only", "NavigationInfo { type \"WALK\" }\n", 1, noShape},
        {"a WorldInfo only", "WorldInfo { title \"t\" }\n", 1, noShape},
        {"a Fog only", "Fog { visibilityRange 9 }\n", 1, noShape},
        {"empty groups", "Group { }\nTransform { children [ Group { } ] }\n", 1, noShape},
        {"a Script that may make the shapes", "Script { url \"Maker.class\" }\n", 0, ""},
        {"a shared world of no shape of its own",
         "PROTO Dazu_WorldInfo [ field SFString tzDranel \"127.0.0.1:7193\" ] { }\n"
         "Viewpoint { }\n",
         0, ""},
        {"a header alone", "", 0, ""},
        {"comments alone", "# nothing here\n\n  # nor here\n", 0, ""},
    };
    Folder f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out, err;
        const std::string file = f.write("w.wrl", std::string("#VRML V2.0 utf8\n") + c.text);
        EXPECT_EQ(wrlCheckRun({file}, &out, &err), c.status) << out << err;
        EXPECT_TRUE(endsWith(out, c.status == 0 ? " status=0\n" : " status=-1\n")) << out;
        EXPECT_EQ(err.empty(), !*c.why) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
    }
}

// What the reader skips or refuses is told in the user's words, on a line of
// its own that names no function of the reader, the world built all the same.
TEST(WrlCheck, WhatTheReaderSkipsIsToldInTheUsersWords) {
    const struct {
        const char *name; // what the world holds
        const char *text; // after the header
        const char *told; // the line, as it begins
    } cases[] = {
        {"a '}' closing a list", "Group { children [ Shape { geometry Box { } } } ] }\n",
         "Line 2: a '}' that closes no node is skipped.\n"},
        {"a stray '{'", "Shape { geometry Box { } }\n{ Cone { } }\n",
         "Line 3: a '{' that opens no node is skipped with its block.\n"},
        {"a stray word", "Shape { geometry Box { } }\n; Shape { geometry Box { } }\n",
         "Line 3: unknown statement ';' skipped.\n"},
        {"a USE inside its definition",
         "DEF A Transform { children [ USE A Shape { geometry "
         "Box { } } ] }\n",
         "Line 2: USE of 'A' inside its own definition refused.\n"},
        {"a value for an eventIn",
         "Group { addChildren [ Shape { } ] children Shape { geometry "
         "Box { } } }\n",
         "Line 2: 'addChildren' is an eventIn; its value is skipped.\n"},
    };
    Folder f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(check(f.write("w.wrl", std::string("#VRML V2.0 utf8\n") + c.text), &out), 0)
            << out;
        EXPECT_NE(("\n" + out).find(std::string("\n") + c.told), std::string::npos) << out;
    }
}

// The example of the sensors: the touch sensor's route reaches the Script,
// and the Script's and the PlaneSensor's routes their boxes; each sensor is an
// object with its leaf.
TEST(WrlCheck, CountsTheSensorsAndTheRoutesThroughAScript) {
    std::string out;
    EXPECT_EQ(check(QE_SOURCE_DIR "/examples/sensors/sensors.wrl", &out), 0) << out;
    EXPECT_NE(out.find("top=5 objects=10 leaves=17 routes=3 protos=0 status=0\n"), std::string::npos)
        << out;
}

const std::string kChoiceAndInlines =
    "#VRML V2.0 utf8\n"
    "Background { skyColor 0 0 1 }\n"
    "Viewpoint { position 0 0 10 }\n"
    "Transform { translation -2 0 0 children Switch { whichChoice 1 choice [\n"
    "  Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } geometry Box {} "
    "}\n"
    "  Shape { appearance Appearance { material Material { diffuseColor 0 1 0 } } geometry Box {} "
    "}\n"
    "  Shape { appearance Appearance { material Material { diffuseColor 0 0 1 } } geometry Box {} "
    "}\n"
    "] } }\n"
    "Transform { translation 2 0 0 children Inline { url \"yellow.wrl\" } }\n"
    "Inline { url \"missing.wrl\" }\n"
    "Inline { url \"world.wrl\" }\n";
const std::string kYellowBox = "#VRML V2.0 utf8\n"
                               "Shape { appearance Appearance { material Material { diffuseColor 1 "
                               "1 0 } } geometry Box {} }\n";

// The Inline's file is counted under its Inline; the missing file and the
// world itself add their empty Inline objects only; the Viewpoint's camera
// table is an object of the world too.
TEST(WrlCheck, CountsWhatInlineFilesBuild) {
    Folder f;
    f.write("yellow.wrl", kYellowBox);
    std::string out;
    EXPECT_EQ(check(f.write("world.wrl", kChoiceAndInlines), &out), 0) << out;
    EXPECT_NE(out.find("top=5 objects=11 leaves=25 routes=0 protos=0 status=0\n"),
              std::string::npos)
        << out;
}

// The world's own settings (title, servers, archives) and its sounds are
// the run's and go with it; what cannot be used is reported.
TEST(WrlCheck, WorldSettingsAndSoundsGoWithTheRun) {
    Folder f;
    f.write("a.wav", "RIFF");
    std::string file = f.write(
        "settings.wrl", "#VRML V2.0 utf8\n"
                        "WorldInfo { title \"T\" info [ \"TZDranel: host 9000\", \"ArmLength: x\" ] }\n"
                        "PROTO Dazu_WorldInfo [ field MFString archive [ \"a.lzh\" ]\n"
                        "  field SFString tzDranelWLS \"wls 80\" ] { }\n"
                        "Sound { source AudioClip { url \"a.wav\" description \"d\" } }\n");
    std::string out;
    EXPECT_EQ(check(file, &out), 0);
    EXPECT_NE(out.find("Can not read a number from 'x'."), std::string::npos) << out;
    EXPECT_NE(out.find("top=1 objects=1 leaves=1 "), std::string::npos) << out;
}

TEST(WrlCheck, MissingFileAndUsage) {
    std::string out;
    EXPECT_EQ(check("/nonexistent/x.wrl", &out), 1);
    EXPECT_NE(out.find("Can not open the file '/nonexistent/x.wrl'"), std::string::npos) << out;
    EXPECT_NE(out.find("status=-1"), std::string::npos);
    for (const auto &args : {std::vector<std::string>{}, {"a", "b"}, {"-x"}}) {
        out.clear();
        EXPECT_EQ(wrlCheckRun(args, &out), 2);
        EXPECT_EQ(out.rfind("usage: wrlcheck FILE", 0), 0u);
    }
    out.clear();
    EXPECT_EQ(wrlCheckRun({"--help"}, &out), 0);
}

std::string repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string randomBytes(size_t n) {
    std::mt19937 gen(7);
    std::string out(n, '\0');
    for (char &c : out)
        c = static_cast<char>(gen());
    return out;
}

struct Hostile {
    const char *name;  // what is wrong with it
    std::string bytes; // the file
};

std::vector<Hostile> hostileFiles() {
    const std::string h20 = "#VRML V2.0 utf8\n";
    const std::string h10 = "#VRML V1.0 ascii\n";
    return {
        {"empty", ""},
        {"random bytes", randomBytes(4096)},
        {"random bytes after a header", h20 + randomBytes(4096)},
        {"NUL bytes", h20 + std::string(100, '\0') + "Transform {}"},
        {"truncated mid-field", h20 + "Transform { translation 1 2"},
        {"truncated string", h10 + "Separator { DEF Zodevozuzu Info { string \"bod"},
        {"unbalanced closing", h20 + "Transform {} } ] } ]"},
        {"unbalanced opening", h10 + repeat("Separator { ", 50)},
        {"300-character names",
         h20 + "DEF " + std::string(300, 'n') + " Transform { " + std::string(300, 'f') + " 1 }"},
        {"300-character type", h20 + std::string(300, 'T') + " {}"},
        {"300-character ROUTE names",
         h20 + "ROUTE " + std::string(300, 'a') + ".b TO \"" + std::string(300, 'c') + "\".d"},
        {"ROUTE cut short", h20 + "DEF A Transform {} ROUTE A.translation TO"},
        {"100000 nested children 2.0",
         h20 + repeat("Transform { children [ ", 100000) + repeat("] } ", 100000)},
        {"100000 nested children 1.0",
         h10 + repeat("Separator { ", 100000) + "Cube {}" + repeat(" }", 100000)},
        {"huge counts and exponents",
         h20 + "Transform { translation 1e999999 -1e-99999 99999999999999999999 "
               "scale 0x7fffffffffffffff 1e38 -1e39 }"},
        {"Inline of itself", h20 + "Inline { url \"self.wrl\" }"},
    };
}

// Worlds written as public sites write them (fixtures beside the reader):
// each builds what it holds, and a PROTO is read as those worlds use it.
const std::string fixtures = QE_SOURCE_DIR "/generic/src/parser/fixtures/";

TEST(WrlCheckWorlds, PrototypesBuildAsWorldsUseThem) {
    const struct {
        const char *file;    // the fixture
        const char *summary; // the summary line it gives
    } cases[] = {
        // Bodies without a drawable node: the box after them (and the
        // sensor's object) are built.
        {"proto-no-drawable.wrl", "top=2 objects=2 leaves=7 routes=0 protos=3 status=0\n"},
        // An instance nested in its own type's MFNode field: both boxes.
        {"proto-nested-children.wrl", "top=2 objects=5 leaves=13 routes=0 protos=1 status=0\n"},
        // A value given to a geometry field mapped with IS.
        {"proto-is-geometry.wrl", "top=2 objects=2 leaves=2 routes=0 protos=1 status=0\n"},
        // A PROTO declared inside a Group's body and used in its children.
        {"proto-in-node-body.wrl", "top=1 objects=2 leaves=6 routes=0 protos=1 status=0\n"},
        // Later body nodes run: the routes into each instance's second
        // Transform stay, and so does the Transform.
        {"proto-later-objects.wrl", "top=3 objects=9 leaves=13 routes=4 protos=1 status=0\n"},
        // A Script in a PROTO used three times (it once never finished), its
        // Material's colour given through IS.
        {"proto-script-thrice.wrl", "top=4 objects=6 leaves=19 routes=3 protos=1 status=0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        std::string out;
        EXPECT_EQ(check(fixtures + c.file, &out), 0) << out;
        EXPECT_TRUE(endsWith(out, c.summary)) << out;
        EXPECT_EQ(out.find("Can not"), std::string::npos) << out;
    }
}

// A jointed figure 256 joints deep builds every joint.
TEST(WrlCheckWorlds, NestedInstancesBuild256LevelsDeep) {
    Folder f;
    const int levels = 256;
    std::string text = "#VRML V2.0 utf8\n"
                       "PROTO J [ exposedField MFNode children [ ] ] "
                       "{ Transform { children IS children } }\n" +
                       repeat("J { children [ ", levels) + "Shape { geometry Box { } }" +
                       repeat(" ] }", levels) + "\n";
    std::string out;
    EXPECT_EQ(check(f.write("deep.wrl", text), &out), 0) << out;
    EXPECT_TRUE(endsWith(out, "top=1 objects=257 leaves=6 routes=0 protos=1 status=0\n")) << out;
}

// A name DEF'd in a PROTO's body is the body's own: the file after the
// declaration does not see it, wherever it names it, and reads on. Seen, the
// USE drew a second copy of the body's node, failed the world with the IS
// mappings of that node ("no PROTO instance"), or made the body hold itself
// when the instance was given it. The body still uses its own names, and the
// file its own, the same name too.
TEST(WrlCheckWorlds, NamesDefinedInABodyStayInIt) {
    const std::string box = "PROTO P [ ] { DEF INNER Shape { geometry Box { } } }\nP { }\n";
    const std::string rest = "Shape { geometry Sphere { } }\n";
    const struct {
        const char *where;   // the USE of the body's name
        std::string world;   // after the header
        const char *summary; // what is built
        bool told;           // the USE is told as a name never defined
    } cases[] = {
        {"at the top level", box + "USE INNER\n" + rest, "top=2 objects=2 leaves=7 ", true},
        {"in a Transform's children", box + "Transform { children [ USE INNER ] }\n" + rest,
         "top=3 objects=3 leaves=7 ", true},
        {"of a node with IS mappings",
         "PROTO P [ field SFColor c 1 0 0 ] { DEF INNER Shape { appearance Appearance {\n"
         "  material Material { diffuseColor IS c } } geometry Box { } } }\n"
         "P { }\nUSE INNER\n" + rest,
         "top=2 objects=2 leaves=7 ", true},
        {"in the instance's own value",
         "PROTO Holder [ field MFNode kids [ ] ] { DEF INNER Group { children IS kids } }\n"
         "Holder { kids [ Shape { geometry Box { } } USE INNER ] }\n" + rest,
         "top=2 objects=3 leaves=7 ", true},
        {"in the body itself",
         "PROTO P [ ] { Group { children [ DEF INNER Shape { geometry Box { } }\n"
         "  Transform { children [ USE INNER ] } ] } }\nP { }\n" + rest,
         "top=2 objects=5 leaves=13 ", false},
        {"the file's own name, taken again in a body",
         "DEF INNER Shape { geometry Sphere { } }\n" + box + "USE INNER\n",
         "top=3 objects=3 leaves=8 ", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        Folder f;
        std::string out;
        EXPECT_EQ(check(f.write("scoped.wrl", "#VRML V2.0 utf8\n" + c.world), &out), 0) << out;
        EXPECT_NE(out.find(c.summary), std::string::npos) << out;
        const std::string told = "USE of 'INNER', which was never defined.";
        const size_t first = out.find(told);
        EXPECT_EQ(first != std::string::npos, c.told) << out;
        if (c.told) EXPECT_EQ(out.find(told, first + 1), std::string::npos) << out;
    }
}

// An MFNode field of an instance passed on to an inner instance through IS
// builds the outer instance's nodes, those it was given and its default.
TEST(WrlCheckWorlds, NodesPassOnThroughANestedInstance) {
    const std::string protos =
        "PROTO Inner [ field MFNode kids [ ] ] { Group { children IS kids } }\n"
        "PROTO Outer [ field MFNode kids [ Shape { geometry Box { } } ] ]\n"
        "  { Inner { kids IS kids } }\n";
    const struct {
        const char *what;    // what the outer instance is given
        const char *world;   // its statements
        const char *summary; // what is built
    } cases[] = {
        {"nothing: its default", "Outer { }\n", "top=1 objects=2 leaves=6 "},
        {"a node of its own", "Outer { kids [ Shape { geometry Sphere { } } ] }\n",
         "top=1 objects=2 leaves=1 "},
        {"two instances, each its own",
         "Outer { }\nOuter { kids [ Shape { geometry Sphere { } } ] }\n",
         "top=2 objects=4 leaves=7 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        std::string out;
        EXPECT_EQ(check(f.write("passed.wrl", "#VRML V2.0 utf8\n" + protos + c.world), &out), 0)
            << out;
        EXPECT_NE(out.find(c.summary), std::string::npos) << out;
    }
}

// A node DEF'd in a field value of an instance belongs to the file that wrote
// the instance, as a joint of a figure does to the file that animates it:
// only a PROTO's body is a scope of its own. Each world's ROUTE is installed
// (the name was unknown to the file: the route was refused, the joint still).
TEST(WrlCheckWorlds, NamesGivenInAnInstancesValuesBelongToItsWriter) {
    const std::string holder = "PROTO Holder [ exposedField MFNode kids [ ] ]\n"
                               "  { Group { children IS kids } }\n";
    const std::string path =
        "DEF PATH PositionInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 1 0 0 ] }\n";
    const std::string route = "ROUTE PATH.value_changed TO MOVER.set_translation\n";
    const struct {
        const char *what;  // where the name is given
        std::string world; // after the header
    } cases[] = {
        {"a child given to a Group",
         holder + path + "Holder { kids [ DEF MOVER Transform { } ] }\n" + route},
        {"a joint in another joint's children",
         "PROTO Joint [ exposedField SFRotation rotation 0 0 1 0\n"
         "  exposedField MFNode children [ ] ]\n"
         "  { Transform { rotation IS rotation children IS children } }\n"
         "DEF TURN OrientationInterpolator { key [ 0 1 ] keyValue [ 0 1 0 0, 0 1 0 1 ] }\n"
         "DEF HIP Joint { children [\n"
         "  DEF KNEE Joint { children [ Shape { geometry Box { } } ] } ] }\n"
         "ROUTE TURN.value_changed TO KNEE.set_rotation\n"},
        {"a ROUTE among the values",
         holder + path + "Holder { kids [ DEF MOVER Transform { } " + route + " ] }\n"},
        {"a node given to a Shape's appearance",
         "PROTO Look [ exposedField SFNode app NULL ]\n"
         "  { Shape { appearance IS app geometry Box { } } }\n"
         "DEF C ColorInterpolator { key [ 0 1 ] keyValue [ 1 0 0, 0 0 1 ] }\n"
         "Look { app Appearance { material DEF M Material { } } }\n"
         "ROUTE C.value_changed TO M.set_diffuseColor\n"},
        // Written inside a body, the instance's values name in that body.
        {"an instance written in a body",
         holder + "PROTO Room [ ] {\n" +
             "  Group { children [ Holder { kids [ DEF MOVER Transform { } ] } ] }\n" + path +
             route + "}\nRoom { }\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        std::string out;
        // A box beside, so that the world shows a shape.
        const std::string file =
            f.write("named.wrl", "#VRML V2.0 utf8\n" + c.world + "Shape { geometry Box { } }\n");
        EXPECT_EQ(check(file, &out), 0) << out;
        EXPECT_EQ(out.find("unknown node"), std::string::npos) << out;
        EXPECT_NE(out.find(" routes=1 "), std::string::npos) << out;
    }
}

// ROUTEs written inside a node's body, before or after any of its fields,
// any number of them, in a node of the file or of a PROTO's body: each is
// installed, and the fields after them are read into their node.
TEST(WrlCheckWorlds, RoutesInsideANodesBodyAreInstalled) {
    const std::string nodes = "DEF C TimeSensor { } DEF P PositionInterpolator { key [ 0 1 ] "
                              "keyValue [ 0 0 0, 1 0 0 ] } DEF T Transform { }";
    const std::string routes = " ROUTE C.fraction_changed TO P.set_fraction"
                               " ROUTE P.value_changed TO T.set_translation ";
    const struct {
        const char *where;   // where the ROUTEs stand
        std::string world;   // after the header
        const char *summary; // the summary line it gives
    } cases[] = {
        {"before the children",
         "Group {" + routes + "children [ Shape { geometry Box { } } " + nodes + " ] }",
         "top=1 objects=3 leaves=6 routes=2 protos=0 status=0\n"},
        {"after the children, a field after them",
         "Transform { children [ Shape { geometry Box { } } " + nodes + " ]" + routes +
             "translation 1 0 0 }",
         "top=1 objects=3 leaves=6 routes=2 protos=0 status=0\n"},
        {"between a Shape's fields",
         nodes + " Shape { appearance Appearance { }" + routes + "geometry Box { } }",
         "top=2 objects=2 leaves=6 routes=2 protos=0 status=0\n"},
        {"in a node of a PROTO's body, each instance's own",
         "PROTO Mover [ ] { Group { children [ " + nodes + " ]" + routes +
             "} }\nMover { } Mover { } Shape { geometry Box { } }",
         "top=3 objects=5 leaves=6 routes=4 protos=1 status=0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        Folder f;
        std::string out;
        EXPECT_EQ(check(f.write("routes.wrl", "#VRML V2.0 utf8\n" + c.world), &out), 0) << out;
        EXPECT_TRUE(endsWith(out, c.summary)) << out;
        EXPECT_EQ(out.find("unknown field"), std::string::npos) << out;
    }
    // The bouncing ball, its ROUTEs in its Group after the children.
    std::string out;
    EXPECT_EQ(check(QE_SOURCE_DIR "/tools/vrhost/fixtures/bounce.wrl", &out), 0) << out;
    EXPECT_TRUE(endsWith(out, " routes=3 protos=0 status=0\n")) << out;
}

// A USE of a name never defined is told with its line and left out, wherever
// it stands; the rest of the world is read and built.
TEST(WrlCheckWorlds, AUseOfANameNeverDefinedCostsOnlyThatUse) {
    const std::string holder = "PROTO Holder [ exposedField MFNode kids [ ] ]\n"
                               "  { Group { children IS kids } }\n";
    const std::string box = "Shape { geometry Box { } }\n";
    const struct {
        const char *where;   // where the USE stands
        std::string world;   // the whole file
        const char *summary; // the summary line it gives
    } cases[] = {
        {"a list", "#VRML V2.0 utf8\nGroup { children [ USE NOPE\n" + box + "] }",
         "top=1 objects=2 leaves=6 routes=0 protos=0 status=0\n"},
        {"an SFNode field",
         "#VRML V2.0 utf8\nShape { appearance\n USE NOPE geometry Box { } }\n",
         "top=1 objects=1 leaves=6 routes=0 protos=0 status=0\n"},
        {"the top level", "#VRML V2.0 utf8\n" + box + "USE NOPE\n" + box,
         "top=2 objects=2 leaves=12 routes=0 protos=0 status=0\n"},
        {"an instance's value", "#VRML V2.0 utf8\n" + holder + "Holder { kids [\n USE NOPE " +
                                    box + "] }\n",
         "top=1 objects=2 leaves=6 routes=0 protos=1 status=0\n"},
        {"VRML 1.0", "#VRML V1.0 ascii\nSeparator { Cube { }\n USE NOPE Cube { } }\n",
         "top=2 objects=2 leaves=12 routes=0 protos=0 status=0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        Folder f;
        std::string out;
        EXPECT_EQ(check(f.write("use.wrl", c.world), &out), 0) << out;
        EXPECT_NE(out.find("USE of 'NOPE', which was never defined"), std::string::npos) << out;
        EXPECT_TRUE(endsWith(out, c.summary)) << out;
    }
}

// A fixture read whole, with the summary line it gives and a line it prints.
struct FixtureRead {
    const char *file;    // the fixture
    const char *summary; // the summary line it gives
    const char *said;    // a line it prints, or null
    int exit = 0;        // the checker's exit code: 1 for a world refused or of no shape
};

void expectReads(const FixtureRead &c) {
    SCOPED_TRACE(c.file);
    std::string out;
    EXPECT_EQ(check(fixtures + c.file, &out), c.exit) << out;
    // A refused world's summary is followed by the line that refuses it.
    if (c.exit == 0)
        EXPECT_TRUE(endsWith(out, c.summary)) << out;
    else
        EXPECT_NE(out.find(c.summary), std::string::npos) << out;
    if (c.said) EXPECT_NE(out.find(c.said), std::string::npos) << out;
}

// Worlds that freed memory twice, read freed memory or leaked: each builds
// what it can, and the run (under the sanitizers) reports nothing.
TEST(WrlCheckWorlds, PrototypesAndUsesKeepTheirMemoryStraight) {
    const FixtureRead cases[] = {
        // The library's bodies outlive the library file's reading.
        {"proto-extern.wrl", "top=3 objects=5 leaves=8 routes=0 protos=6 status=0\n", nullptr},
        {"proto-unclosed.wrl", "top=1 objects=1 leaves=6 routes=0 protos=1 status=0\n", nullptr},
        // The line set's first object is freed once.
        {"def-use-10.wrl", "top=1 objects=5 leaves=1 routes=0 protos=0 status=0\n", nullptr},
        {"self-use.wrl", "top=2 objects=3 leaves=6 routes=0 protos=1 status=0\n",
         "USE of 'A' inside its own definition refused."},
        {"self-use10.wrl", "top=2 objects=3 leaves=7 routes=0 protos=0 status=0\n",
         "USE of 'A' inside its own definition refused."},
        // A PROTO whose body instances itself, and two files' PROTOs that
        // instance each other: the closing instance is refused.
        {"proto-recursive.wrl", "top=2 objects=4 leaves=7 routes=0 protos=1 status=0\n",
         "'Tree' is an instance inside its own PROTO's body; it is not built."},
        {"proto-loop-a.wrl", "top=2 objects=6 leaves=9 routes=0 protos=2 status=0\n",
         "'A' is an instance inside its own PROTO's body; it is not built."},
        // An interface never closed: the body's walk stays in the body.
        {"proto-open-interface.wrl", "top=1 objects=1 leaves=0 routes=0 protos=1 status=-1\n",
         "unknown statement 'I' skipped.", 1},
        // A declaration inside another's body goes with it and no later.
        {"proto-inner-declaration.wrl", "top=1 objects=1 leaves=6 routes=0 protos=2 status=0\n",
         nullptr},
        // No body: the nodes in the declaration go with the file.
        {"proto-shut-interface.wrl", "top=1 objects=1 leaves=6 routes=0 protos=1 status=0\n",
         nullptr},
        // A library's broken body ends with the body, not in its freed list.
        {"proto-cut-subtree.wrl", "top=1 objects=1 leaves=6 routes=0 protos=2 status=0\n",
         nullptr},
        // An interface never closed, whose node value made no node: no body
        // is cut at the subtree end that names the declaration itself, here
        // or in the library (the file's list ran through the kept body).
        {"proto-value-no-node.wrl", "top=1 objects=1 leaves=1 routes=0 protos=2 status=0\n",
         "Line 3: unknown node type 'Foo'."},
        // A body's EXTERNPROTO traversed again while its file is read: each
        // traversal frees its own temporary object and what the file built.
        {"proto-extern-reentry.wrl", "top=1 objects=1 leaves=1 routes=0 protos=2 status=0\n",
         "'proto-extern-reentry-lib.wrl#Wall' is being read already"},
        // Fields on a ROUTE, which takes none: skipped, no value kept.
        {"route-then-field.wrl", "top=1 objects=1 leaves=6 routes=0 protos=0 status=0\n",
         "Line 6: unknown field: , children."},
        // A declaration in a body, traversed by each instance: made once.
        {"proto-inner-twice.wrl", "top=2 objects=4 leaves=12 routes=0 protos=2 status=0\n",
         nullptr},
        // Values of sets that build objects of their own: left out, freed.
        {"set-value-object.wrl", "top=3 objects=4 leaves=8 routes=0 protos=0 status=0\n",
         "Line 15: the Transform in a field of IndexedLineSet is left out."},
        // A stray block that once led the walk back to a node built already.
        {"top-walk-loop.wrl", "top=1 objects=1 leaves=0 routes=0 protos=1 status=-1\n",
         "Line 8: a '{' that opens no node is skipped with its block.", 1},
        // One node in two fields is built once.
        {"shape-appearance-word.wrl", "top=1 objects=2 leaves=6 routes=0 protos=0 status=0\n",
         "the appearance has no node of its own; the default is used."},
        // Records built by instances at the top of a body stay with the world.
        {"proto-instance-records.wrl", "top=1 objects=1 leaves=6 routes=0 protos=2 status=0\n",
         nullptr},
        // Node values given to eventIns: skipped, no list kept for nobody.
        {"eventin-value.wrl", "top=3 objects=4 leaves=1 routes=0 protos=1 status=0\n",
         "Line 9: 'add' is an eventIn; its value is skipped."},
        // Objects built where an appearance belongs: left out, freed.
        {"appearance-objects.wrl", "top=2 objects=6 leaves=25 routes=0 protos=1 status=0\n",
         "Line 14: the Frame in a field of Shape is left out."},
        // Node values of another type than their fields take count as none.
        {"field-node-types.wrl", "top=4 objects=4 leaves=4 routes=0 protos=1 status=0\n",
         "Line 15: Box belongs in Shape.geometry."},
        // A stray block that once led an instance's body walk back to its Group.
        {"proto-stray-body-loop.wrl", "top=2 objects=2 leaves=6 routes=0 protos=2 status=0\n",
         "Line 7: a '{' that opens no node is skipped with its block."},
        // A body walk led back to a node built already stops there.
        {"proto-body-walk-loop.wrl", "top=2 objects=2 leaves=6 routes=0 protos=2 status=0\n",
         "Line 6: the file's nodes lead back to one built already; the rest is not built."},
        // A '{' that opens no node gives nothing to the node closed before it.
        {"stray-brace.wrl", "top=4 objects=4 leaves=7 routes=0 protos=0 status=0\n",
         "Line 8: a '{' that opens no node is skipped with its block."},
        // A body cut out of another's body, read again, names no freed declaration.
        {"proto-nested-cut.wrl", "top=1 objects=1 leaves=6 routes=0 protos=4 status=0\n",
         nullptr},
        // A '{' after the PROTO's level was closed opens no body: the file's
        // nodes stay in its tree and no interface record is lost.
        {"proto-body-after-close.wrl", "top=3 objects=3 leaves=1 routes=0 protos=0 status=0\n",
         "Line 10: a '{' that opens no node is skipped with its block."},
        {"proto-body-after-close10.wrl", "top=0 objects=0 leaves=0 routes=0 protos=0 status=-1\n",
         "Line 8: a VRML 1.0 file has no PROTO; the world is not built.", 1},
        // Each instance builds the nodes inside its body's values anew.
        {"proto-value-built-twice.wrl", "top=2 objects=2 leaves=12 routes=0 protos=1 status=0\n",
         nullptr},
        // A value traversed again under a USE or for the next instance
        // hands up only what it builds this time.
        {"shape-geometry-shape-again.wrl", "top=5 objects=6 leaves=20 routes=0 protos=1 status=0\n",
         nullptr},
        // An enum declared in an interface or a Script: skipped, not read
        // past its text.
        {"enum-declarations.wrl", "top=2 objects=2 leaves=7 routes=0 protos=1 status=0\n",
         "Line 6: SFEnum is no VRML 2.0 field type; 'look' is skipped."},
    };
    for (const auto &c : cases)
        expectReads(c);
}

// Declarations of damaged PROTO bodies, each met in an MFNode value or at
// the top level, whose moves before their statements took their depth to
// -2, which a declaration whose body was cut out has: each goes with the
// file, its interface record too (the run, under the sanitizers, reports
// no leak).
TEST(WrlCheckWorlds, DeclarationsOfDamagedBodiesGoWithTheFile) {
    for (const char *name : {"found-lifted-declaration.wrl", "found-lifted-declaration-2.wrl"}) {
        SCOPED_TRACE(name);
        std::string out;
        EXPECT_EQ(check(QE_SOURCE_DIR "/tools/wrlcheck/fuzz/corpus/" + std::string(name), &out), 1);
        const char *summary = "\ntop=0 objects=0 leaves=0 routes=0 protos=1 status=-1\n";
        EXPECT_NE(out.find(summary), std::string::npos) << out;
    }
}

// A file that names itself under other spellings, and a library read again
// for an EXTERNPROTO in its own PROTO's body (which makes the PROTO anew each
// time): each is known as what it is, the file as one being read, the PROTO
// as the type being built; neither is read or built without end.
TEST(WrlCheckWorlds, AFileOrTypeUnderAnotherNameIsKnown) {
    const FixtureRead cases[] = {
        {"self-spelling.wrl", "top=3 objects=3 leaves=6 routes=0 protos=0 status=0\n",
         "'.//self-spelling.wrl#A' is being read already; EXTERNPROTO A not loaded."},
        {"self-spelling.wrl", "top=3 objects=3 leaves=6 routes=0 protos=0 status=0\n",
         "fixtures//self-spelling.wrl' includes itself; not loaded."},
        {"proto-extern-reread.wrl", "top=2 objects=2 leaves=1 routes=0 protos=2 status=0\n",
         "'Ball' is an instance inside its own PROTO's body; it is not built."},
    };
    for (const auto &c : cases)
        expectReads(c);
}

// 302 PROTOs each instancing the one before in its body: an instance nested
// past the bound is refused with a message, one just inside it is built.
TEST(WrlCheckWorlds, InstancesNestUpToTheirBound) {
    Folder f;
    std::string text = "#VRML V2.0 utf8\nPROTO P0 [ ] { Group { } }\n";
    for (int i = 1; i <= 301; ++i)
        text += "PROTO P" + std::to_string(i) + " [ ] { P" + std::to_string(i - 1) + " { } }\n";
    text += "P301 { }\nP299 { }\nShape { geometry Box { } }\n";
    std::string out;
    EXPECT_EQ(check(f.write("chain.wrl", text), &out), 0) << out;
    EXPECT_NE(out.find("PROTO instances nested deeper than 300 levels; 'P1' is not built."),
              std::string::npos)
        << out;
    EXPECT_TRUE(endsWith(out, "top=2 objects=2 leaves=6 routes=0 protos=302 status=0\n")) << out;
}

// A ROUTE into an exposedField handed down by IS through nested instances:
// installed through 20 levels; through 40, past the bound, refused with a
// message that names the bound, not an unknown event.
TEST(WrlCheckWorlds, RoutesThroughNestedInstancesStopAtTheBound) {
    for (const int levels : {20, 40}) {
        SCOPED_TRACE(levels);
        std::string text = "#VRML V2.0 utf8\n"
                           "PROTO L0 [ exposedField SFVec3f e 0 0 0 ] "
                           "{ Transform { translation IS e } }\n";
        for (int i = 1; i <= levels; ++i)
            text += "PROTO L" + std::to_string(i) + " [ exposedField SFVec3f e 0 0 0 ] { L" +
                    std::to_string(i - 1) + " { e IS e } }\n";
        text += "DEF X L" + std::to_string(levels) + " { }\n" +
                "DEF S PositionInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 1 0 0 ] }\n" +
                "ROUTE S.value_changed TO X.set_e\nShape { geometry Box { } }\n";
        Folder f;
        std::string out;
        EXPECT_EQ(check(f.write("nested.wrl", text), &out), 0) << out;
        const bool past = levels > 32;
        EXPECT_EQ(out.find("unknown event"), std::string::npos) << out;
        EXPECT_EQ(out.find("nested deeper than 32 levels; it is not installed.") !=
                      std::string::npos,
                  past)
            << out;
        EXPECT_NE(out.find(past ? " routes=0 " : " routes=1 "), std::string::npos) << out;
    }
}

// An IS joining a body's eventOut to an interface's eventIn, or the reverse,
// is told once and left out; the PROTO is built without it.
TEST(WrlCheckWorlds, AnIsAgainstTheEventsDirectionIsLeftOut) {
    const struct {
        std::string world; // after the header
        const char *said;  // the line it prints
    } cases[] = {
        {"PROTO P [ eventIn SFTime go ] { TimeSensor { cycleTime IS go }\n"
         "  Shape { geometry Box { } } }\nP { } P { }\n",
         "Line 2: eventOut 'cycleTime' IS eventIn 'go': an event runs one way only"},
        {"PROTO Q [ eventOut MFNode out ] { Group { addChildren IS out\n"
         "  children Shape { geometry Box { } } } }\nQ { } Q { }\n",
         "Line 2: eventIn 'addChildren' IS eventOut 'out': an event runs one way only"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        Folder f;
        std::string out;
        EXPECT_EQ(check(f.write("is.wrl", "#VRML V2.0 utf8\n" + c.world), &out), 0) << out;
        const size_t said = out.find(c.said);
        EXPECT_NE(said, std::string::npos) << out;
        EXPECT_EQ(out.find(c.said, said + 1), std::string::npos) << out;
        EXPECT_NE(out.find(" leaves=12 routes=0 protos=1 status=0"), std::string::npos) << out;
    }
}

// An IS in a default value of the interface, and a declaration after the
// body: both would leave the body's IS pointing into a list that grew and
// moved. The file is refused with the line, nothing is read freed.
TEST(WrlCheckWorlds, AnInterfaceGrowingUnderItsIsStatementsIsRefused) {
    const struct {
        std::string file; // the world
        const char *said; // the line it prints
    } cases[] = {
        {fixtures + "proto-is-in-interface.wrl", "Line 5: 'translation' is not inside a PROTO."},
        {QE_SOURCE_DIR "/tools/wrlcheck/fuzz/corpus/found-late-declaration.wrl",
         "Line 10: a declaration after the PROTO's body is refused."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        std::string out;
        EXPECT_EQ(check(c.file, &out), 1) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_NE(out.find("protos=0 status=-1\n"), std::string::npos) << out;
    }
}

// 31 PROTOs each instancing the one before twice (2^30 instances from 2 KB):
// the instances past the file's budget are refused, the sphere after them
// is built. Each instance keeps a later object and a clock of its body, and
// the time taken follows the number of instances (it went with its square).
TEST(WrlCheckWorlds, RunawayInstancesStopAtTheFilesBudget) {
    Folder f;
    std::string text =
        "#VRML V2.0 utf8\nPROTO P0 [ ] { Group { } Transform { } TimeSensor { } }\n";
    for (int i = 1; i <= 30; ++i) {
        const std::string inner = "P" + std::to_string(i - 1) + " { } ";
        text += "PROTO P" + std::to_string(i) + " [ ] { Group { children [ " + inner + inner +
                "] } }\n";
    }
    text += "P30 { }\nDEF Last Shape { geometry Sphere { } }\n";
    std::string out;
    EXPECT_EQ(check(f.write("runaway.wrl", text), &out), 0) << out;
    EXPECT_NE(out.find("too many PROTO instances for the size of the file"), std::string::npos);
    EXPECT_TRUE(endsWith(out, "routes=0 protos=31 status=0\n")) << out;
    EXPECT_NE(out.find("top=2 "), std::string::npos) << out;
}

// Worlds that once hung or ran out of memory: each is read in bounded time
// and memory with a message, and the rest of the world is built.
TEST(WrlCheckWorlds, HugeListsAreBounded) {
    Folder f;
    std::string urls;
    for (int i = 0; i < 100000; ++i)
        urls += "\"missing" + std::to_string(i) + ".jpg\" ";
    std::string routes;
    for (int i = 0; i < 100000; ++i)
        routes += "ROUTE C.fraction_changed TO I.set_fraction\n";
    const struct {
        const char *name; // what is huge
        std::string text; // the world after its header
        const char *said; // a line it prints
        const char *summary;
    } cases[] = {
        {"100,000 texture URLs",
         "Shape { appearance Appearance { texture ImageTexture { url [ " + urls +
             "] } } geometry Box { } }\n",
         "100000 URLs given; only the first 32 are tried.",
         "top=1 objects=1 leaves=6 routes=0 protos=0 status=0\n"},
        {"100,000 identical ROUTEs",
         "DEF C TimeSensor { } DEF I ScalarInterpolator { }\n" + routes +
             "Shape { geometry Box { } }\n",
         nullptr, "top=1 objects=1 leaves=6 routes=1 protos=0 status=0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(check(f.write("huge.wrl", "#VRML V2.0 utf8\n" + c.text), &out), 0) << out;
        if (c.said) EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_TRUE(endsWith(out, c.summary)) << out;
    }
}

// 40 DEFs each USEing the one before twice (2^40 paths), in both dialects:
// the USEs past the file's budget are refused and the rest is built.
TEST(WrlCheckWorlds, RunawayUsesStopAtTheFilesBudget) {
    Folder f;
    std::string v2 = "#VRML V2.0 utf8\nDEF G0 Group { children [ Shape { geometry Box { } } ] }\n";
    std::string v1 = "#VRML V1.0 ascii\nSeparator {\nDEF G0 Separator { Cube { } }\n";
    for (int i = 1; i <= 40; ++i) {
        const std::string g = "G" + std::to_string(i), use = " USE G" + std::to_string(i - 1);
        v2 += "DEF " + g + " Group { children [" + use + use + " ] }\n";
        v1 += "DEF " + g + " Separator {" + use + use + " }\n";
    }
    for (const std::string &text : {v2, v1 + "}\n"}) {
        std::string out;
        EXPECT_EQ(check(f.write("uses.wrl", text), &out), 0) << out;
        EXPECT_NE(out.find("too many USE copies for the size of the file"), std::string::npos)
            << out.substr(0, 2000);
        EXPECT_NE(out.find(" status=0\n"), std::string::npos);
    }
}

TEST(WrlCheck, HostileFilesNeverCrash) {
    Folder f;
    for (const Hostile &h : hostileFiles()) {
        SCOPED_TRACE(h.name);
        std::string file = f.write("self.wrl", h.bytes);
        std::string out;
        int status = check(file, &out);
        EXPECT_TRUE(status == 0 || status == 1) << status;
        EXPECT_NE(out.find("status="), std::string::npos);
        if (status == 1) {
            EXPECT_GT(std::count(out.begin(), out.end(), '\n'), 1) << out;
        }
    }
}

// A file that holds no node statement is an empty world, with or without a
// header, and its load names no function of the reader; a file with no header
// whose bytes are no VRML text (a word outside any node, bytes no token
// takes) is not read.
TEST(WrlCheck, AFileWithoutNodesIsAnEmptyWorldWithOrWithoutAHeader) {
    const struct {
        const char *name;  // what the file holds
        std::string bytes; // the file
        int status;        // the exit status
        const char *said;  // a line the output holds
    } cases[] = {
        {"nothing at all", "", 0, "The file holds no VRML node."},
        {"blank lines", "\n  \n\t\n", 0, "The file holds no VRML node."},
        {"comments without a header", "# a world to come\n# later\n", 0,
         "The file holds no VRML node."},
        {"a header and comments", "#VRML V1.0 ascii\n# nothing yet\n", 0,
         "The file holds no VRML node."},
        {"a text", "this is a text, no world\n", 1, "'this' stands outside any node."},
        {"NUL bytes", std::string(64, '\0'), 1, "The file has no valid VRML header."},
        {"control bytes after a comment", "# notes\n\x01\x02\x7f\n", 1,
         "The file has no valid VRML header."},
    };
    Folder f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out, err;
        EXPECT_EQ(wrlCheckRun({f.write("w.wrl", c.bytes)}, &out, &err), c.status) << out << err;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        const std::string summary = c.status == 0 ? "top=0 objects=0 leaves=0 routes=0 protos=0 "
                                                    "status=0\n"
                                                  : " status=-1\n";
        EXPECT_TRUE(endsWith(out, summary)) << out;
        EXPECT_EQ(out.find("qePF"), std::string::npos) << out;
        EXPECT_EQ(err.empty(), c.status == 0) << err;
    }
}

// A gzip world is read as the plug-in reads it, under a .gz or a .wrl name,
// and garbage behind the data costs nothing of it; the unpacked copy goes.
TEST(WrlCheck, GzipWorldsAreReadAsThePluginReadsThem) {
    Folder f;
    const std::string world = gzipOf("#VRML V2.0 utf8\nShape { geometry Box { } }\n");
    for (const std::string &name : {"w.wrl.gz", "w.wrl", "tail.wrl"}) {
        SCOPED_TRACE(name);
        std::string bytes = world;
        if (name == "tail.wrl") bytes += std::string("\x1F\x8B", 2) + std::string(64, '\x55');
        std::string out;
        EXPECT_EQ(check(f.write(name, bytes), &out), 0) << out;
        EXPECT_TRUE(endsWith(out, "top=1 objects=1 leaves=6 routes=0 protos=0 status=0\n")) << out;
    }
}

TEST(WrlCheck, TheProgramOnAHostileFile) {
    Folder f;
    std::string file =
        f.write("deep.wrl", "#VRML V1.0 ascii\n" + repeat("Separator { ", 100000) + "Cube {");
    std::string outFile = (f.path / "out.txt").string();
    std::string cmd = std::string("'") + WRLCHECK_PROGRAM + "' '" + file + "' > '" + outFile + "'";
    int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    std::ifstream in(outFile);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(out.find("status=-1"), std::string::npos) << out;
}

} // namespace

namespace {

// The user's configuration folder stays as it was: the preferences read on
// the way (whose defaults the plug-in writes on first use) are not written.
TEST(WrlCheck, TheProgramWritesNothingOfTheUsers) {
    Folder f;
    std::string file = f.write("w.wrl", "#VRML V2.0 utf8\nShape { geometry Box { } }\n");
    std::filesystem::create_directories(f.path / "home" / "config");
    std::string cmd = "HOME='" + (f.path / "home").string() + "' XDG_CONFIG_HOME='" +
                      (f.path / "home" / "config").string() + "' '" + WRLCHECK_PROGRAM + "' '" +
                      file + "' > /dev/null";
    int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    std::vector<std::string> made;
    for (auto &e : std::filesystem::recursive_directory_iterator(f.path / "home"))
        made.push_back(e.path().string());
    EXPECT_EQ(made, std::vector<std::string>{(f.path / "home" / "config").string()});
}

// The world reader's fuzz seeds (found inputs, a gzip file, a library and an
// Inline beside the world), and the worlds it is seeded with where they lie
// (the reader's fixtures, the examples), go through its fuzz entry under
// this build's sanitizers.
TEST(WorldFuzz, SeedsReplayCleanly) {
    qeReplayFuzzSeeds(QE_FUZZ_CORPUS);
    for (const char *folder :
         {QE_SOURCE_DIR "/generic/src/parser/fixtures", QE_SOURCE_DIR "/examples"}) {
        SCOPED_TRACE(folder);
        qeReplayFuzzSeeds(folder, LLVMFuzzerTestOneInput, ".wrl");
    }
}

} // namespace
