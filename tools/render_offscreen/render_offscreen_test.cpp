// Tests of the render_offscreen tool: the pictures of small worlds, plain and
// gzip-compressed, the PPM it writes, and the runs that must leave no image.
#include "render_offscreen.h"
#include "imagefixture_fake.h"

#include "rwimagefile_fake.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

// The software GL driver keeps allocations for the life of the process; the
// suppressions name only its libraries.
extern "C" const char *__lsan_default_options() {
    return "suppressions=" QE_SOURCE_DIR "/platform/rw/lsan.supp:print_suppressions=0";
}

namespace {

struct Folder {
    std::filesystem::path path; // a fresh folder, removed afterwards
    Folder() {
        char name[] = "/tmp/renderoffXXXXXX";
        path = mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string file(const std::string &name) const { return (path / name).string(); }
    std::string write(const std::string &name, const std::string &bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
        return file(name);
    }
    std::string write(const std::string &name, const std::vector<std::uint8_t> &bytes) const {
        return write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string writeGzip(const std::string &name, const std::string &bytes) const {
        gzFile gz = gzopen(file(name).c_str(), "wb");
        gzwrite(gz, bytes.data(), unsigned(bytes.size()));
        gzclose(gz);
        return file(name);
    }
};

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A binary PPM read back: its size and RGB bytes; width 0 when malformed.
struct Ppm {
    int width = 0;   // pixels
    int height = 0;  // pixels
    std::string rgb; // top row first
    explicit Ppm(const std::string &bytes) {
        int w = 0, h = 0, max = 0, used = 0;
        if (std::sscanf(bytes.c_str(), "P6\n%d %d\n%d\n%n", &w, &h, &max, &used) != 3) return;
        if (max != 255 || bytes.size() != size_t(used) + size_t(w) * size_t(h) * 3) return;
        width = w;
        height = h;
        rgb = bytes.substr(size_t(used));
    }
    int channel(int x, int y, int c) const {
        return static_cast<unsigned char>(rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + c]);
    }
    // Channel c above 0.3 and more than twice each of the other two.
    bool dominant(int x, int y, int c) const {
        int v = channel(x, y, c), a = channel(x, y, (c + 1) % 3), b = channel(x, y, (c + 2) % 3);
        return v > 0.3 * 255 && v > 2 * a && v > 2 * b;
    }
    bool redDominant(int x, int y) const { return dominant(x, y, 0); }
    bool greenDominant(int x, int y) const { return dominant(x, y, 1); }
    // Red and green each more than twice blue.
    bool yellow(int x, int y) const {
        int r = channel(x, y, 0), g = channel(x, y, 1), b = channel(x, y, 2);
        return r > 2 * b && g > 2 * b;
    }
    bool rowHasYellow(int y) const {
        for (int x = 0; x < width; ++x)
            if (yellow(x, y)) return true;
        return false;
    }
};

int render(const std::vector<std::string> &args, std::string *out) {
    return renderOffscreenRun(args, out);
}

const std::string kRedBox = "#VRML V2.0 utf8\n"
                            "Shape {\n"
                            "  appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
                            "  geometry Box {}\n"
                            "}\n"
                            "Background { skyColor 0 0 1 }\n";

// Renders world at 64 x 64; the image read back (width 0 when none).
Ppm picture(const std::string &world, std::string *out) {
    std::string image = world + ".ppm";
    EXPECT_EQ(render({"--size", "64x64", world, image}, out), 0) << *out;
    return Ppm(readAll(image));
}

TEST(RenderOffscreenPictures, RedBoxOnABlueSky) {
    Folder f;
    std::string out;
    Ppm ppm = picture(f.write("box.wrl", kRedBox), &out);
    ASSERT_EQ(ppm.width, 64) << out;
    ASSERT_EQ(ppm.height, 64);
    EXPECT_TRUE(ppm.redDominant(32, 32));
    EXPECT_EQ(ppm.channel(0, 0, 0), 0);
    EXPECT_EQ(ppm.channel(0, 0, 1), 0);
    EXPECT_EQ(ppm.channel(0, 0, 2), 255);
}

// A size given to a prototype's instance reaches the Sphere inside it
// through IS, as in the browser: the tool registers the objects' field access
// the plug-in's start-up registers (without it the sphere kept its radius 1,
// told as "non supported VRML type 'Sphere'").
TEST(RenderOffscreenPictures, ASizeGivenThroughIsReachesThePrototypesSphere) {
    Folder f;
    std::string out;
    Ppm ppm = picture(f.write("proto.wrl", "#VRML V2.0 utf8\n"
                                           "PROTO Ball [ field SFFloat size 1 ] {\n"
                                           "  Shape { appearance Appearance {\n"
                                           "    material Material { diffuseColor 1 0 0 } }\n"
                                           "    geometry Sphere { radius IS size } } }\n"
                                           "Viewpoint { position 0 0 10 }\n"
                                           "Ball { size 2 }\n"
                                           "Background { skyColor 0 0 1 }\n"),
                      &out);
    ASSERT_EQ(ppm.width, 64) << out;
    // Radius 1 stands about 8 pixels from the middle at this distance, 2 about 16.
    EXPECT_TRUE(ppm.redDominant(32, 32)) << out;
    EXPECT_TRUE(ppm.redDominant(44, 32)) << out;
    EXPECT_EQ(out.find("non supported VRML type"), std::string::npos) << out;
}

TEST(RenderOffscreenPictures, TheViewIsTheUsersEyeAtTheFirstViewpoint) {
    // Two boxes; the first Viewpoint stands before the green one.
    Folder f;
    std::string out;
    Ppm ppm = picture(f.write("vp.wrl", "#VRML V2.0 utf8\n"
                                        "Viewpoint { position 4 0 6 }\n"
                                        "Viewpoint { position -4 0 6 }\n"
                                        "Transform { translation 4 0 0 children Shape {\n"
                                        "  appearance Appearance { material Material { diffuseColor 0 1 0 emissiveColor 0 1 0 } }\n"
                                        "  geometry Box {} } }\n"
                                        "Transform { translation -4 0 0 children Shape {\n"
                                        "  appearance Appearance { material Material { diffuseColor 1 0 0 emissiveColor 1 0 0 } }\n"
                                        "  geometry Box {} } }\n"),
                      &out);
    ASSERT_EQ(ppm.width, 64) << out;
    EXPECT_TRUE(ppm.greenDominant(32, 32));
    EXPECT_EQ(ppm.channel(2, 32, 0), 0) << "the red box is out of view";
}

// In each way of naming the family (none, one name, a list of them, whose
// first known one is taken) the text is drawn.
TEST(RenderOffscreenPictures, YellowTextDrawsAsGlyphsOnTheSky) {
    for (const char *family : {"", "family \"TYPEWRITER\"", "family [ \"SANS\", \"SERIF\" ]"}) {
        SCOPED_TRACE(family);
        Folder f;
        std::string out;
        Ppm ppm =
            picture(f.write("text.wrl",
                            std::string("#VRML V2.0 utf8\n"
                                        "Background { skyColor 0 0 1 }\n"
                                        "Viewpoint { position 0 0 10 }\n"
                                        "Shape { appearance Appearance { material Material {\n"
                                        "  diffuseColor 1 1 0 emissiveColor 1 1 0 } }\n"
                                        "  geometry Text { string \"HI\" fontStyle FontStyle {\n"
                                        "    ") +
                                family + " size 4 justify [ \"MIDDLE\" \"MIDDLE\" ] } } }\n"),
                    &out);
        ASSERT_EQ(ppm.width, 64) << out;
        int yellow = 0, sky = 0;
        for (int y = 20; y < 44; ++y)
            for (int x = 8; x < 56; ++x) {
                if (ppm.yellow(x, y)) ++yellow;
                if (ppm.channel(x, y, 2) == 255 && ppm.channel(x, y, 0) == 0) ++sky;
            }
        EXPECT_GT(yellow, 40) << "the letters";
        EXPECT_GT(sky, 40) << "between and around them";
    }
}

// A prototype's family field, of either type, reaches the FontStyle it is
// joined to with IS: each picture is the one of the family named directly,
// a list giving its first name the browser knows. A list field was once told
// as "a PROTO field of another type" and the text drawn in the default family.
TEST(RenderOffscreenPictures, AFamilyGivenThroughIsIsTheFamilyDrawn) {
    const std::string head = "#VRML V2.0 utf8\n"
                             "Background { skyColor 0 0 1 }\n"
                             "Viewpoint { position 0 0 10 }\n";
    const auto text = [](const std::string &family) {
        return "Shape { appearance Appearance { material Material { emissiveColor 1 1 0 } }\n"
               "  geometry Text { string \"Wil\" fontStyle FontStyle { size 3 "
               "justify \"MIDDLE\" family " +
               family + " } } }\n";
    };
    const auto draw = [](const Folder &f, const std::string &world, std::string *out) {
        return picture(f.write("family.wrl", world), out).rgb;
    };
    Folder f;
    std::string out;
    const std::string typewriter = draw(f, head + text("\"TYPEWRITER\""), &out);
    ASSERT_FALSE(typewriter.empty()) << out;
    ASSERT_NE(draw(f, head + text("\"SANS\""), &out), typewriter) << "the families look alike";
    const struct {
        const char *declaration; // the prototype's field
        const char *given;       // the instance's value
    } cases[] = {
        {"field SFString fam \"SANS\"", "fam \"TYPEWRITER\""},
        {"field MFString fam \"SANS\"", "fam [ \"Arial\" \"TYPEWRITER\" ]"},
        {"field MFString fam [ \"GOTHIC\" \"TYPEWRITER\" \"SANS\" ]", ""},
        {"field MFString fam [ ]", "fam \"TYPEWRITER\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.declaration + std::string(" / ") + c.given);
        const std::string world = head + "PROTO Label [ " + c.declaration + " ] {\n" +
                                  text("IS fam") + "}\nLabel { " + c.given + " }\n";
        EXPECT_EQ(draw(f, world, &out), typewriter);
        EXPECT_EQ(out.find("another type"), std::string::npos) << out;
    }
}

// The world the user sees: the sky, a lit sphere before the eye at the first
// Viewpoint, a checkered box and a yellow text; no light of the world's own.
TEST(RenderOffscreenPictures, SphereBoxAndTextFromTheViewpointLitByTheHeadLight) {
    Folder f;
    const RwFakePixels checker = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};
    const std::vector<std::uint8_t> bmp = rwFakeBmp(2, 2, checker);
    f.write("checker.bmp", bmp);
    const std::string body = "Background { skyColor 0 0 1 }\n"
                             "Viewpoint { position 1 0 10 }\n"
                             "Transform { translation 1 0 0 children Shape {\n"
                             "  appearance Appearance { material Material { diffuseColor 1 1 1 } }\n"
                             "  geometry Sphere { radius 0.8 } } }\n"
                             "Transform { translation -1.4 0 0 children Shape {\n"
                             "  appearance Appearance { material Material { diffuseColor 1 1 1 }\n"
                             "    texture ImageTexture { url \"checker.bmp\" } }\n"
                             "  geometry Box { size 1.6 1.6 1.6 } } }\n"
                             "Transform { translation 1 -2.5 0 children Shape {\n"
                             "  appearance Appearance { material Material {\n"
                             "    diffuseColor 1 1 0 emissiveColor 1 1 0 } }\n"
                             "  geometry Text { string \"HI\" } } }\n";
    auto draw = [&](const std::string &name, const std::string &nav) {
        std::string out;
        const std::string world = f.write(name + ".wrl", "#VRML V2.0 utf8\n" + nav + body);
        EXPECT_EQ(render({"--size", "128x128", world, world + ".ppm"}, &out), 0) << out;
        return Ppm(readAll(world + ".ppm"));
    };
    Ppm lit = draw("lit", "");
    ASSERT_EQ(lit.width, 128);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(lit.channel(0, 0, c), c == 2 ? 255 : 0) << c;
    // The head light shines along the view: the sphere is brightest where it
    // faces the eye.
    const int centre = lit.channel(64, 64, 0), rim = lit.channel(74, 64, 0);
    EXPECT_FALSE(lit.channel(64, 64, 2) == 255 && centre == 0) << "sphere, not sky";
    EXPECT_GT(centre, rim + 30);
    Ppm dark = draw("dark", "NavigationInfo { headlight FALSE }\n");
    ASSERT_EQ(dark.width, 128);
    EXPECT_LT(dark.channel(64, 64, 0), centre - 30);
    // The box's front face, 9.2 units away: each quadrant shows its texel.
    EXPECT_TRUE(lit.redDominant(17, 57));
    EXPECT_TRUE(lit.greenDominant(30, 57));
    EXPECT_TRUE(lit.dominant(17, 71, 2));
    EXPECT_TRUE(lit.yellow(30, 71));
    // The text's rows hold letters and the sky between them.
    int yellow = 0, sky = 0;
    for (int y = 88; y < 104; ++y)
        for (int x = 0; x < 128; ++x) {
            if (lit.yellow(x, y)) ++yellow;
            if (lit.channel(x, y, 2) == 255 && lit.channel(x, y, 0) == 0) ++sky;
        }
    EXPECT_GT(yellow, 10);
    EXPECT_GT(sky, 100);
}

TEST(RenderOffscreenPictures, ABackgroundFrontImageSurroundsTheScene) {
    Folder f;
    const std::vector<std::uint8_t> bmp = rwFakeBmp(2, 2, RwFakePixels(4, 0xff0000));
    f.write("red.bmp", bmp);
    std::string out;
    Ppm ppm = picture(f.write("bg.wrl", "#VRML V2.0 utf8\n"
                                        "Background { skyColor 0 0 1 frontUrl \"red.bmp\" }\n"
                                        "Shape { geometry Box { size 0.5 0.5 0.5 } }\n"),
                      &out);
    ASSERT_EQ(ppm.width, 64) << out;
    // The cube's front face fills the view behind the box.
    EXPECT_TRUE(ppm.redDominant(2, 2));
    EXPECT_TRUE(ppm.redDominant(60, 60));
    EXPECT_FALSE(ppm.redDominant(32, 32)) << "the box stands before it";
}

TEST(RenderOffscreenPictures, AGzipWorldGivesTheSameImageByteForByte) {
    Folder f;
    std::string out;
    std::string plain = f.write("box.wrl", kRedBox);
    std::string packed = f.writeGzip("packed.wrl.gz", kRedBox);
    ASSERT_EQ(render({"--size", "64x64", plain, f.file("plain.ppm")}, &out), 0) << out;
    ASSERT_EQ(render({"--size", "64x64", packed, f.file("packed.ppm")}, &out), 0) << out;
    std::string a = readAll(f.file("plain.ppm")), b = readAll(f.file("packed.ppm"));
    EXPECT_EQ(Ppm(a).width, 64);
    EXPECT_TRUE(a == b);
}

TEST(RenderOffscreenPictures, Vrml1MaterialAndCubeOnBlack) {
    Folder f;
    std::string out;
    Ppm ppm = picture(f.write("cube.wrl", "#VRML V1.0 ascii\n"
                                          "Material { diffuseColor 1 0 0 }\n"
                                          "Cube {}\n"),
                      &out);
    ASSERT_EQ(ppm.width, 64) << out;
    EXPECT_TRUE(ppm.redDominant(32, 32));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(ppm.channel(0, 0, c), 0);
}

// A world without a camera opens on what it draws: an empty group far off
// (here beside a room modelled in inches and scaled to metres by a matrix,
// and beside a VRML 2.0 box) is no part of the world's box, which would
// otherwise shrink the scene to a dot in the middle of a black view; nor is
// a Transform whose place overflows (each value finite, their sum not),
// which would put the view at infinity: it is left out, told in one line.
TEST(RenderOffscreenPictures, AWorldWithoutCameraOpensOnWhatItDraws) {
    const struct {
        const char *name;  // the case
        const char *world; // the file
        const char *said;  // a line the run tells, or ""
    } cases[] = {
        {"VRML 1.0 room in inches", "#VRML V1.0 ascii\n"
                                    "Separator {\n"
                                    "  MatrixTransform { matrix 0.0762 0 0 0  0 0.0762 0 0\n"
                                    "                           0 0 0.0762 0  0 0 0 1 }\n"
                                    "  Material { diffuseColor 1 0 0 }\n"
                                    "  Cube { width 400 height 100 depth 300 }\n"
                                    "  Separator { Translation { translation 5000 0 0 }\n"
                                    "              Separator { } }\n"
                                    "}\n",
         ""},
        {"VRML 2.0 box", "#VRML V2.0 utf8\n"
                         "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
                         "        geometry Box { } }\n"
                         "Transform { translation 500 0 0 }\n"
                         "Transform { translation 0 -500 0 children Group { } }\n",
         ""},
        {"VRML 2.0 box beside an overflowing Transform",
         "#VRML V2.0 utf8\n"
         "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
         "        geometry Box { } }\n"
         "Transform { translation 3e38 0 0 children\n"
         "  Transform { translation 3e38 0 0 children Shape { geometry Box { } } } }\n",
         "The Transform at line 5 cannot be drawn: the world is shown without it."},
        {"VRML 1.0 cube beside translations that overflow",
         "#VRML V1.0 ascii\n"
         "Separator {\n"
         "  Separator { Translation { translation 3e38 0 0 }\n"
         "              Translation { translation 3e38 0 0 } Cube { } }\n"
         "  Material { diffuseColor 1 0 0 }\n"
         "  Cube { }\n"
         "}\n",
         "The Cube at line 4 cannot be drawn: the world is shown without it."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        std::string out;
        const Ppm ppm = picture(f.write("world.wrl", c.world), &out);
        ASSERT_EQ(ppm.width, 64) << out;
        // The shape spans the middle half of the view's width.
        for (int x : {20, 32, 44})
            EXPECT_TRUE(ppm.redDominant(x, 32)) << "x " << x;
        EXPECT_EQ(ppm.channel(4, 32, 0), 0);
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
    }
}

// A VRML 1.0 world without a camera opens on what it draws, whatever group
// follows a transform: the world's box takes every transform once. A Group
// after a transform counted it twice (a room scaled to metres by a matrix
// framed at a tenth of its size, the eye inside it, all black), an LOD whose
// level was not yet picked counted for nothing.
TEST(RenderOffscreenPictures, AVrml1WorldWithoutCameraIsFramedWhateverGroupFollowsATransform) {
    Folder f;
    std::string out;
    const std::string v1 = "#VRML V1.0 ascii\n";
    const std::string red = "Material { diffuseColor 1 0 0 } ";
    f.write("cube.wrl", v1 + red + "Cube { }\n");
    const Ppm plain = picture(f.write("plain.wrl", v1 + "Separator { " + red + "Cube { } }\n"), &out);
    ASSERT_EQ(plain.width, 64) << out;
    ASSERT_TRUE(plain.redDominant(32, 32)) << out;

    // The worlds the cube is drawn in whole and in the middle, as alone: a
    // transform that only scales it changes nothing.
    const std::string middle[] = {
        "Separator { MatrixTransform { matrix 0.0762 0 0 0  0 0.0762 0 0  0 0 0.0762 0  0 0 0 1 }"
        "  Group { Material { diffuseColor 1 0 0 } Cube { width 60 height 60 depth 60 } } }",
        "Separator { Scale { scaleFactor 2 2 2 } Group { " + red + "Cube { } } }",
        "Separator { Group { Scale { scaleFactor 3 3 3 } Group { " + red + "Cube { } } } }",
    };
    for (const std::string &world : middle) {
        SCOPED_TRACE(world);
        const Ppm ppm = picture(f.write("middle.wrl", v1 + world + "\n"), &out);
        ASSERT_EQ(ppm.width, 64) << out;
        EXPECT_EQ(ppm.rgb, plain.rgb);
    }

    // Every kind of transform before every kind of group draws and frames
    // the cube as the transform before the cube itself does.
    const char *const transforms[] = {
        "Translation { translation 5 0 0 }",
        "Rotation { rotation 0 1 0 0.7854 }",
        "Scale { scaleFactor 2 1 0.5 }",
        "MatrixTransform { matrix 2 0 0 0  0 2 0 0  0 0 2 0  1 0 0 1 }",
        "Transform { translation 0 0 2 rotation 0 0 1 0.5 scaleFactor 1.5 1.5 1.5 }",
        "Rotation { rotation 1 0 0 0.4 } Translation { translation 0 0 -4 }",
    };
    const std::string groups[][2] = {
        {"Group { ", " }"},
        {"Separator { ", " }"},
        {"TransformSeparator { ", " }"},
        {"Switch { whichChild -3 ", " }"},
        {"WWWAnchor { name \"elsewhere.wrl\" ", " }"},
        {"LOD { range [ 1000 ] ", " }"},
        {"Group { Group { ", " } }"},
    };
    for (const char *t : transforms) {
        const std::string before = "Separator { " + red + t + " ";
        const Ppm alone = picture(f.write("alone.wrl", v1 + before + "Cube { } }\n"), &out);
        ASSERT_EQ(alone.width, 64) << out;
        std::vector<std::string> worlds;
        for (const auto &g : groups)
            worlds.push_back(before + g[0] + "Cube { }" + g[1] + " }");
        worlds.push_back(before + "WWWInline { name \"cube.wrl\" } }");
        for (const std::string &world : worlds) {
            SCOPED_TRACE(world);
            const Ppm ppm = picture(f.write("grouped.wrl", v1 + world + "\n"), &out);
            ASSERT_EQ(ppm.width, 64) << out;
            EXPECT_EQ(ppm.rgb, alone.rgb);
        }
    }
}

// A room modelled in inches and scaled to metres by a matrix, its parts in
// Groups (as exporters write them), opens on the room as the same room in
// inches does; and a file of that kind brought in by an Inline is drawn at
// its own size, where it was drawn scaled twice.
TEST(RenderOffscreenPictures, ARoomScaledByAMatrixOpensOnTheRoomAndInlinesAtItsSize) {
    Folder f;
    std::string out;
    const std::string v1 = "#VRML V1.0 ascii\n";
    const std::string parts = "  Group { Separator { Translation { translation 0 -60 0 }\n"
                              "    Material { diffuseColor 0.6 0.5 0.3 }\n"
                              "    Cube { width 400 height 4 depth 300 } } }\n"
                              "  Group { Separator { Translation { translation 0 0 -150 }\n"
                              "    Material { diffuseColor 0.8 0.8 0.7 }\n"
                              "    Cube { width 400 height 120 depth 4 } } }\n"
                              "  Group { Translation { translation 0 -40 0 }\n"
                              "    Material { diffuseColor 0.2 0.3 0.9 }\n"
                              "    Cube { width 100 height 40 depth 60 } }\n";
    const std::string matrix =
        "  MatrixTransform { matrix 0.0762 0 0 0  0 0.0762 0 0  0 0 0.0762 0  0 0 0 1 }\n";
    const Ppm inches = picture(f.write("inches.wrl", v1 + "Separator {\n" + parts + "}\n"), &out);
    ASSERT_EQ(inches.width, 64) << out;
    int lit = 0;
    for (int x = 0; x < 64; ++x)
        if (inches.channel(x, 32, 0) + inches.channel(x, 32, 1) + inches.channel(x, 32, 2) > 0) ++lit;
    ASSERT_GT(lit, 16) << "the room across the middle row";
    const Ppm metres =
        picture(f.write("room.wrl", v1 + "Separator {\n" + matrix + parts + "}\n"), &out);
    ASSERT_EQ(metres.width, 64) << out;
    EXPECT_EQ(metres.rgb, inches.rgb);

    const std::string camera = "PerspectiveCamera { position 0 0 10 } ";
    f.write("scaled.wrl", v1 + "Separator { Scale { scaleFactor 2 2 2 } Group { Cube { } } }\n");
    const Ppm direct = picture(f.write("direct.wrl", v1 + "Separator { " + camera +
                                                         "Scale { scaleFactor 2 2 2 } Group { "
                                                         "Cube { } } }\n"),
                               &out);
    const Ppm inlined = picture(
        f.write("inlined.wrl", v1 + "Separator { " + camera + "WWWInline { name \"scaled.wrl\" } }\n"),
        &out);
    ASSERT_EQ(direct.width, 64) << out;
    EXPECT_EQ(inlined.rgb, direct.rgb);
    EXPECT_EQ(direct.channel(2, 32, 0), 0) << "the cube leaves the view's edges free";
}

TEST(RenderOffscreenPictures, IndexedFaceSetQuadOfTwoTriangles) {
    Folder f;
    std::string out;
    Ppm ppm = picture(f.write("faces.wrl", "#VRML V2.0 utf8\n"
                                           "Shape {\n"
                                           "  appearance Appearance { material Material {"
                                           " diffuseColor 1 0 0 } }\n"
                                           "  geometry IndexedFaceSet {\n"
                                           "    coord Coordinate { point [-2 -2 0, 2 -2 0,"
                                           " 2 2 0, -2 2 0] }\n"
                                           "    coordIndex [0 1 2 -1 0 2 3]\n"
                                           "  }\n"
                                           "}\n"),
                      &out);
    ASSERT_EQ(ppm.width, 64) << out;
    EXPECT_TRUE(ppm.redDominant(32, 32)) << out;
    EXPECT_TRUE(ppm.redDominant(26, 38)); // inside the second triangle
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(ppm.channel(0, 0, c), 0);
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

// A Switch showing its second Box and an Inline's yellow Box beside it; the
// Inlines of a missing file and of the world itself cost nothing else.
TEST(RenderOffscreenPictures, SwitchChoiceAndInlineFile) {
    Folder f;
    std::string out;
    f.write("yellow.wrl", kYellowBox);
    Ppm ppm = picture(f.write("world.wrl", kChoiceAndInlines), &out);
    ASSERT_EQ(ppm.width, 64) << out;
    const int sw = 16, inl = 47, mid = 32;
    const int r = ppm.channel(sw, mid, 0), g = ppm.channel(sw, mid, 1), b = ppm.channel(sw, mid, 2);
    EXPECT_TRUE(g > 0.3 * 255 && g > 2 * r && g > 2 * b) << r << " " << g << " " << b;
    const int yr = ppm.channel(inl, mid, 0), yg = ppm.channel(inl, mid, 1),
              yb = ppm.channel(inl, mid, 2);
    EXPECT_TRUE(yr > 2 * yb && yg > 2 * yb && yr > 0.3 * 255) << yr << " " << yg << " " << yb;
    EXPECT_EQ(ppm.channel(0, 0, 0), 0);
    EXPECT_EQ(ppm.channel(0, 0, 1), 0);
    EXPECT_EQ(ppm.channel(0, 0, 2), 255);
}

TEST(RenderOffscreenPictures, Vrml1ScopesOfSeparatorsAndATransformSeparator) {
    // The middle cube takes the green Material that leaks out of the
    // TransformSeparator, but not its translation.
    Folder f;
    std::string out;
    Ppm ppm =
        picture(f.write("scopes.wrl", "#VRML V1.0 ascii\n"
                                      "Separator {\n"
                                      "  Separator { Translation { translation -2 0 0 }\n"
                                      "    Material { diffuseColor 1 0 0 } Cube {} }\n"
                                      "  TransformSeparator { Translation { translation 0 3 0 }\n"
                                      "    Material { diffuseColor 0 1 0 } }\n"
                                      "  Cube {}\n"
                                      "  Separator { Translation { translation 2 0 0 }\n"
                                      "    Material { diffuseColor 0 0 1 } Cube {} }\n"
                                      "}\n"),
                &out);
    ASSERT_EQ(ppm.width, 64) << out;
    // The three cubes side by side across the middle row, the world seen
    // whole from the user's eye (it has no camera of its own).
    EXPECT_TRUE(ppm.dominant(20, 32, 0));
    EXPECT_TRUE(ppm.dominant(32, 32, 1));
    EXPECT_TRUE(ppm.dominant(44, 32, 2));
    // Where a cube would stand had the translation leaked out.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(ppm.channel(32, 5, c), 0);
}

// A green flat ElevationGrid of 3 x 3 points, both faces drawn, with the
// spacing fields given.
std::string greenGrid(const std::string &spacing) {
    return "Shape { appearance Appearance { material Material { diffuseColor 0 1 0 } }\n"
           "  geometry ElevationGrid { xDimension 3 zDimension 3 " +
           spacing + "\n    height [0 0 0 0 0 0 0 0 0] solid FALSE } }\n";
}

// A flat grid stood upright left of the centre, the default extrusion right
// of it and a yellow line along the bottom; 7.7 pixels a unit at the
// viewpoint's distance.
TEST(RenderOffscreenPictures, GridExtrusionAndLine) {
    Folder f;
    std::string out;
    const std::string grid = "Transform { translation -2 -1 0 rotation 1 0 0 1.5708 children [\n"
                             "  Transform { translation -1 0 -1 children [\n" +
                             greenGrid("xSpacing 1 zSpacing 1") + " ] } ] }\n";
    Ppm ppm = picture(
        f.write("surfaces.wrl",
                "#VRML V2.0 utf8\n"
                "Viewpoint { position 0 0 10 }\n"
                "Background { skyColor 0 0 1 }\n" +
                    grid +
                    "Transform { translation 2 0 0 children [\n"
                    "  Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
                    "    geometry Extrusion {} } ] }\n"
                    "Shape { geometry IndexedLineSet {\n"
                    "  coord Coordinate { point [-4 -3 0, 4 -3 0] }\n"
                    "  color Color { color [1 1 0] } coordIndex [0 1] } }\n"),
        &out);
    ASSERT_EQ(ppm.width, 64) << out;
    EXPECT_TRUE(ppm.greenDominant(17, 40)) << "the grid's centre (-2, -1, 0)";
    EXPECT_TRUE(ppm.redDominant(48, 27)) << "the extrusion's front at (2, 0.5, 1)";
    for (int y = 0; y < 48; ++y)
        EXPECT_FALSE(ppm.rowHasYellow(y)) << y;
    EXPECT_TRUE(ppm.rowHasYellow(54) || ppm.rowHasYellow(55) || ppm.rowHasYellow(56))
        << "the line at y = -3";
}

// A grid that leaves its spacing out is one unit a step: turned to face the
// eye it covers the two units right of and below the centre, green on the
// sky, and nothing further; it once drew nothing at all.
TEST(RenderOffscreenPictures, AGridWithoutSpacingIsOneUnitAStep) {
    Folder f;
    std::string out;
    Ppm ppm = picture(f.write("grid.wrl", "#VRML V2.0 utf8\n"
                                          "Viewpoint { position 0 0 10 }\n"
                                          "Background { skyColor 0 0 1 }\n"
                                          "Transform { rotation 1 0 0 1.5708 children [\n" +
                                              greenGrid("") + " ] }\n"),
                      &out);
    ASSERT_EQ(ppm.width, 64) << out;
    EXPECT_TRUE(ppm.greenDominant(40, 40)) << "the grid's middle at (1, -1, 0)";
    for (const auto &p : {std::pair{24, 24}, std::pair{52, 52}, std::pair{40, 24}})
        EXPECT_TRUE(ppm.dominant(p.first, p.second, 2)) << "sky at " << p.first << ", " << p.second;
}

// A grid drawn from both sides is lit on the side the eye sees as its front
// would be from there, whichever way its faces run and whether its normals
// are the grid's own (per vertex) or the faces': with ccw FALSE the normals
// computed per vertex kept pointing up while the faces were turned round, so
// the side seen was lit from behind and stood dark.
TEST(RenderOffscreenPictures, ATwoSidedGridIsLitOnEitherSideWhicheverWayItRuns) {
    Folder f;
    int reference = -1; // the green of the first picture's middle
    const std::pair<const char *, const char *> grids[] = {
        {"TRUE", "TRUE"}, {"FALSE", "TRUE"}, {"FALSE", "FALSE"}}; // ccw, normalPerVertex
    for (const auto &[ccw, perVertex] : grids)
        for (const char *eye : {"position 0 6 0 orientation 1 0 0 -1.5708",
                                "position 0 -6 0 orientation 1 0 0 1.5708"}) {
            SCOPED_TRACE(std::string("ccw ") + ccw + ", normalPerVertex " + perVertex + ", " + eye);
            std::string out;
            const Ppm ppm = picture(
                f.write("twosided.wrl",
                        std::string("#VRML V2.0 utf8\nViewpoint { ") + eye +
                            " }\nTransform { translation -1 0 -1 children Shape {\n"
                            "  appearance Appearance { material Material { diffuseColor 0 1 0 } }\n"
                            "  geometry ElevationGrid { xDimension 3 zDimension 3 xSpacing 1 "
                            "zSpacing 1\n    height [0 0 0 0 0 0 0 0 0] ccw " +
                            ccw + " normalPerVertex " + perVertex + " solid FALSE } } }\n"),
                &out);
            ASSERT_EQ(ppm.width, 64) << out;
            const int green = ppm.channel(32, 32, 1);
            if (reference < 0) reference = green;
            EXPECT_NEAR(green, reference, 3);
            EXPECT_GT(green, 80) << "lit, not its ambient share alone";
        }
}

// Two tubes whose near end is the end cap: the left one leaves out its
// begin cap only and is closed towards the eye, the right one leaves out its
// end cap and shows the sky through it (the begin cap faces away).
TEST(RenderOffscreenPictures, EachCapOfAnExtrusionFollowsItsOwnField) {
    Folder f;
    std::string out;
    std::string world = "#VRML V2.0 utf8\n"
                        "Viewpoint { position 0 0 10 }\n"
                        "Background { skyColor 0 0 1 }\n";
    const std::pair<const char *, const char *> tubes[] = {{"-2", "beginCap FALSE"},
                                                           {"2", "endCap FALSE"}};
    for (const auto &[x, cap] : tubes)
        world += std::string("Transform { translation ") + x +
                 " 0 0 rotation 1 0 0 1.5708 children [\n"
                 "  Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
                 "    geometry Extrusion { " +
                 cap + " } } ] }\n";
    Ppm ppm = picture(f.write("caps.wrl", world), &out);
    ASSERT_EQ(ppm.width, 64) << out;
    EXPECT_TRUE(ppm.redDominant(15, 32)) << "the left tube's end cap";
    EXPECT_TRUE(ppm.dominant(49, 32, 2)) << "the sky through the right tube's open end";
}

// A textured Extrusion whose TextureTransform takes its picture beyond a
// float is drawn with its picture as without that transform, beside the Box
// it stands with: each picture is the untransformed one's to the byte. One
// infinite value took the whole world down in a fatal box.
TEST(RenderOffscreenPictures, AnExtrusionShowsItsPictureAsWithoutATextureTransformBeyondAFloat) {
    Folder f;
    const auto world = [](const std::string &transform) {
        return "#VRML V2.0 utf8\n"
               "Viewpoint { position 0 0 10 }\n"
               "Transform { translation -2 0 0 children Shape {\n"
               "  appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
               "  geometry Box { } } }\n"
               "Transform { translation 2 0 0 rotation 1 0 0 0.6 children Shape {\n"
               "  appearance Appearance {\n"
               "    texture PixelTexture { image 2 2 3 0xff0000 0x00ff00 0x0000ff 0xffffff }\n"
               "    textureTransform TextureTransform { " +
               transform + " } }\n  geometry Extrusion { } } }\n";
    };
    std::string plainOut;
    const Ppm plain = picture(f.write("plain.wrl", world("")), &plainOut);
    ASSERT_EQ(plain.width, 64) << plainOut;
    EXPECT_TRUE(plain.redDominant(17, 32)) << "the box";
    for (const char *transform : {"scale 1e39 1e39", "translation 1e39 0", "rotation 1e39",
                                  "center 1e39 0", "scale 3e38 3e38 translation 3e38 3e38"}) {
        SCOPED_TRACE(transform);
        std::string out;
        const Ppm ppm = picture(f.write("far.wrl", world(transform)), &out);
        ASSERT_EQ(ppm.width, 64) << out;
        EXPECT_TRUE(ppm.rgb == plain.rgb) << out;
        EXPECT_EQ(out.find("Fatal"), std::string::npos) << out;
    }
}

// A 2 x 2 checker on the front of a box seen face on: each quadrant of the
// face shows its texel, the image's top-left at the face's top-left.
TEST(RenderOffscreenPictures, CheckerTextureOnABoxFace) {
    Folder f;
    const RwFakePixels checker = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};
    const std::vector<std::uint8_t> bmp = rwFakeBmp(2, 2, checker);
    f.write("checker.bmp", bmp);
    std::string out;
    Ppm ppm = picture(f.write("textured.wrl", "#VRML V2.0 utf8\n"
                                              "Viewpoint { position 0 0 4 }\n"
                                              "Shape { appearance Appearance {\n"
                                              "    material Material { diffuseColor 1 1 1 }\n"
                                              "    texture ImageTexture { url \"checker.bmp\" } }\n"
                                              "  geometry Box {} }\n"),
                      &out);
    ASSERT_EQ(ppm.width, 64) << out;
    // Seen from the Viewpoint 3 units before it, the face spans x and y 6 to
    // 58; the texels' centres lie a quarter of the face in from each side.
    EXPECT_TRUE(ppm.redDominant(19, 19)) << out;
    EXPECT_TRUE(ppm.greenDominant(45, 19));
    EXPECT_TRUE(ppm.dominant(19, 45, 2));
    EXPECT_TRUE(ppm.yellow(45, 45));
}

// A red and a blue texel side by side (or one over the other) on the front
// of a box seen face on, drawn filtered: where the file keeps an axis from
// repeating, the edge of the face shows its own texel, unmixed with the
// opposite edge's.
TEST(RenderOffscreenPictures, TexturesRepeatOrStopAtTheEdgesAsTheFileSays) {
    struct Case {
        const char *texture; // the Appearance's texture node
        int x, y;            // a pixel just inside the face's edge
        bool mixed;          // whether the opposite edge's blue shows there
    } const cases[] = {
        {"ImageTexture { url \"across.bmp\" }", 7, 32, true},
        {"ImageTexture { url \"across.bmp\" repeatS FALSE }", 7, 32, false},
        {"ImageTexture { url \"across.bmp\" repeatT FALSE }", 7, 32, true},
        {"PixelTexture { image 1 2 3 0xFF0000 0x0000FF }", 32, 56, true},
        {"PixelTexture { image 1 2 3 0xFF0000 0x0000FF repeatT FALSE }", 32, 56, false},
        {"PixelTexture { image 1 2 3 0xFF0000 0x0000FF repeatS FALSE }", 32, 56, true},
    };
    Folder f;
    const std::vector<std::uint8_t> bmp = rwFakeBmp(2, 1, {0xff0000, 0x0000ff});
    f.write("across.bmp", bmp);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texture);
        std::string out;
        Ppm ppm =
            picture(f.write("edge.wrl", std::string("#VRML V2.0 utf8\n"
                                                    "Viewpoint { position 0 0 4 }\n"
                                                    "Shape { appearance Appearance {\n"
                                                    "    material Material { diffuseColor 1 1 1 }\n"
                                                    "    texture ") +
                                            c.texture + " }\n  geometry Box {} }\n"),
                    &out);
        ASSERT_EQ(ppm.width, 64) << out;
        EXPECT_GT(ppm.channel(c.x, c.y, 0), 100) << "the edge's own red texel";
        EXPECT_EQ(ppm.channel(c.x, c.y, 2) > 40, c.mixed) << ppm.channel(c.x, c.y, 2);
    }
}

namespace {

// An 8 x 8 PixelTexture of four 4 x 4 blocks: red over blue on the left,
// green over yellow on the right (the image's rows go up from the bottom).
// Filtering mixes colours only near the blocks' borders.
std::string quarteredPixels(const std::string &extra) {
    std::string image = "PixelTexture { image 8 8 3";
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image +=
                y < 4 ? (x < 4 ? " 0x0000FF" : " 0xFFFF00") : (x < 4 ? " 0xFF0000" : " 0x00FF00");
    return image + " " + extra + " }";
}

// The colour of a pixel as one letter: r, g, b, y (red and green), m (red
// and blue), c (green and blue), or ? for a mixed one or one darker than dark.
char colourAt(const Ppm &ppm, int x, int y, int dark = 60) {
    const int r = ppm.channel(x, y, 0), g = ppm.channel(x, y, 1), b = ppm.channel(x, y, 2);
    const int top = std::max({r, g, b});
    if (top < dark) return '?';
    const bool R = r > 0.6 * top, G = g > 0.6 * top, B = b > 0.6 * top;
    if (R && !G && !B) return 'r';
    if (G && !R && !B) return 'g';
    if (B && !R && !G) return 'b';
    if (R && G && !B) return 'y';
    if (R && B && !G) return 'm';
    if (G && B && !R) return 'c';
    return '?';
}

} // namespace

// The texture covers each shape once, edge to edge, whether the file lets it
// repeat or clamps both axes: the four blocks show each in its own quarter of
// the shape seen face on (from the front; a cylinder's top and a grid from
// above, the world's -z up), none stretched over the whole shape.
TEST(RenderOffscreenPictures, ATextureCoversEachShapeOnceRepeatingOrClamped) {
    struct Case {
        const char *what;     // the shape
        const char *view;     // the Viewpoint's fields
        const char *geometry; // the Shape's geometry node
        int at[4][2];        // pixels in its top-left, top-right, bottom-left, bottom-right quarter
        const char *colours; // the colours there
    } const cases[] = {
        {"Box", "position 0 0 4", "Box {}", {{38, 38}, {90, 38}, {38, 90}, {90, 90}}, "rgby"},
        {"IndexedFaceSet",
         "position 0 0 3",
         "IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] } "
         "coordIndex [ 0 1 2 3 -1 ] }",
         {{38, 38}, {90, 38}, {38, 90}, {90, 90}},
         "rgby"},
        {"Sphere", "position 0 0 3", "Sphere {}", {{31, 31}, {97, 31}, {31, 97}, {97, 97}}, "rgby"},
        {"Cylinder's side",
         "position 0 0 3",
         "Cylinder {}",
         {{26, 31}, {102, 31}, {26, 97}, {102, 97}},
         "rgby"},
        {"Cone's side",
         "position 0 0 3",
         "Cone {}",
         {{55, 50}, {73, 50}, {38, 94}, {90, 94}},
         "rgby"},
        {"Cylinder's top",
         "position 0 4 0 orientation 1 0 0 -1.5708",
         "Cylinder {}",
         {{38, 38}, {90, 38}, {38, 90}, {90, 90}},
         "rgby"},
        {"Extrusion",
         "position 0 0 4",
         "Extrusion { crossSection [ -1 1, 1 1 ] spine [ 0 -1 0, 0 1 0 ] solid FALSE "
         "beginCap FALSE endCap FALSE }",
         {{38, 38}, {90, 38}, {38, 90}, {90, 90}},
         "rgby"},
        {"ElevationGrid",
         "position 1 3 1 orientation 1 0 0 -1.5708",
         "ElevationGrid { xDimension 2 zDimension 2 xSpacing 2 zSpacing 2 "
         "height [ 0 0 0 0 ] solid FALSE }",
         {{38, 38}, {90, 38}, {38, 90}, {90, 90}},
         "byrg"},
    };
    Folder f;
    for (const Case &c : cases)
        for (const char *repeat : {"", "repeatS FALSE repeatT FALSE"}) {
            SCOPED_TRACE(std::string(c.what) + " " + repeat);
            const std::string world = f.write(
                "cover.wrl", std::string("#VRML V2.0 utf8\n"
                                         "Viewpoint { ") +
                                 c.view +
                                 " }\n"
                                 "Shape { appearance Appearance {\n"
                                 "    material Material { diffuseColor 1 1 1 }\n"
                                 "    texture " +
                                 quarteredPixels(repeat) + " }\n  geometry " + c.geometry + " }\n");
            std::string out;
            ASSERT_EQ(render({"--size", "128x128", world, world + ".ppm"}, &out), 0) << out;
            Ppm ppm(readAll(world + ".ppm"));
            ASSERT_EQ(ppm.width, 128) << out;
            std::string seen;
            for (const auto &p : c.at)
                seen += colourAt(ppm, p[0], p[1]);
            EXPECT_EQ(seen, c.colours);
        }
}

// A VRML 1.0 world: a Texture2 in a Separator checkers the Cube inside, the
// image's top-left at the face's top-left; the yellow AsciiText below it,
// outside that Separator, is drawn untextured. All stand in one root
// Separator: a file's first Separator builds no scope of its own.
TEST(RenderOffscreenPictures, Vrml1CheckeredCubeAndAsciiText) {
    Folder f;
    const RwFakePixels checker = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
    const std::vector<std::uint8_t> bmp = rwFakeBmp(2, 2, checker);
    f.write("checker.bmp", bmp);
    std::string out;
    const std::string world = f.write("v1.wrl", "#VRML V1.0 ascii\n"
                                                "Separator {\n"
                                                "  Separator {\n"
                                                "    Texture2 { filename \"checker.bmp\" }\n"
                                                "    Cube {}\n"
                                                "  }\n"
                                                "  Translation { translation 0 -2.5 0 }\n"
                                                "  Material { diffuseColor 1 1 0 }\n"
                                                "  FontStyle { size 1 }\n"
                                                "  AsciiText { string \"HI\" }\n"
                                                "}\n");
    ASSERT_EQ(render({"--size", "128x128", world, world + ".ppm"}, &out), 0) << out;
    Ppm ppm(readAll(world + ".ppm"));
    ASSERT_EQ(ppm.width, 128) << out;
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(ppm.channel(0, 0, c), 0) << "black background";
    // The cube's front face spans x and y 52 to 76; a texel's centre lies a
    // quarter of the face in from each side.
    EXPECT_TRUE(ppm.redDominant(58, 58)) << out;
    EXPECT_TRUE(ppm.greenDominant(70, 58));
    EXPECT_TRUE(ppm.dominant(58, 70, 2));
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(ppm.channel(70, 70, c), 150) << "white texel, channel " << c;
    // The text's rows, 2.5 units lower: yellow letters on black, nothing of
    // the checker.
    int yellow = 0, background = 0, other = 0;
    for (int y = 78; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            const int sum = ppm.channel(x, y, 0) + ppm.channel(x, y, 1) + ppm.channel(x, y, 2);
            if (sum == 0)
                ++background;
            else if (ppm.yellow(x, y) && ppm.channel(x, y, 0) > 0.3 * 255)
                ++yellow;
            else
                ++other;
        }
    EXPECT_GT(yellow, 10);
    EXPECT_GT(background, 1000);
    EXPECT_EQ(other, 0);
}

// In a VRML 1.0 file of several top-level nodes a first Separator keeps its
// state to itself, as any Separator does: the file draws as its nodes under
// one root Separator. Its texture, transforms, materials, lights and
// cameras reached the nodes after it (the green cube beside the checkered
// one came checkered and touching it; after translations that overflow,
// it was left out with them).
TEST(RenderOffscreenPictures, Vrml1SeparatorsOfAFileOfSeveralNodesKeepTheirStateToThemselves) {
    Folder f;
    const RwFakePixels checker = {0xff0000, 0xffffff, 0x0000ff, 0xffffff};
    const std::vector<std::uint8_t> bmp = rwFakeBmp(2, 2, checker);
    f.write("checker.bmp", bmp);
    std::string out;
    const std::string v1 = "#VRML V1.0 ascii\n";
    const std::string first = "Separator { Translation { translation -2 0 0 }\n"
                              "  Texture2 { filename \"checker.bmp\" } Cube { } }\n";
    const std::string green = "Material { diffuseColor 0 1 0 } Cube { }";
    const std::string pair = first + "Separator { Translation { translation 2 0 0 } " + green + " }\n";
    const Ppm ppm = picture(f.write("pair.wrl", v1 + pair), &out);
    ASSERT_EQ(ppm.width, 64) << out;
    // The world runs from x -3 to 3, the view facing its middle: the front
    // faces span x 16 to 26 and 37 to 47, two units clear between them; the
    // second plain green, the first checkered.
    const int y = 32;
    for (int x : {38, 42, 46})
        EXPECT_TRUE(ppm.greenDominant(x, y)) << "x " << x;
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(ppm.channel(32, y, c), 0) << "the gap, channel " << c;
    bool red = false, blue = false, white = false;
    for (int fy = 28; fy < 36; ++fy)
        for (int x = 17; x < 26; ++x) {
            red = red || ppm.redDominant(x, fy);
            blue = blue || ppm.dominant(x, fy, 2);
            white = white || (ppm.channel(x, fy, 0) > 150 && ppm.channel(x, fy, 1) > 150 &&
                              ppm.channel(x, fy, 2) > 150);
        }
    EXPECT_TRUE(red && blue && white) << "the first cube's picture";

    const std::string camera = "Separator { Translation { translation -3 0 0 }\n"
                               "  PerspectiveCamera { position 3 0 12 } Cube { } }\n";
    const std::string light = "Separator { DirectionalLight { color 1 0 0 direction 0 0 -1 }\n"
                              "  Translation { translation -3 0 0 } Cube { } }\n";
    const std::string cases[] = {
        pair,
        first + "Group { Translation { translation 2 0 0 } " + green + " }\n",
        first + "Sphere { }\n",
        first + green + "\n",
        camera + "Separator { " + green + " }\n",
        light + "Separator { " + green + " }\n",
        light + green + "\n",
    };
    for (const std::string &body : cases) {
        SCOPED_TRACE(body);
        const Ppm several = picture(f.write("several.wrl", v1 + body), &out);
        const Ppm rooted = picture(f.write("rooted.wrl", v1 + "Separator {\n" + body + "}\n"), &out);
        ASSERT_EQ(several.width, 64) << out;
        EXPECT_EQ(several.rgb, rooted.rgb);
    }

    // Translations that overflow leave out the first Separator's cube alone.
    out.clear();
    const Ppm far = picture(f.write("far.wrl", v1 +
                                                   "Separator { Translation { translation 3e38 0 0 }\n"
                                                   "  Translation { translation 3e38 0 0 } Cube { } }\n"
                                                   "Separator { " + green + " }\n"),
                            &out);
    ASSERT_EQ(far.width, 64) << out;
    EXPECT_TRUE(far.greenDominant(32, 32)) << out;
    EXPECT_NE(out.find("The Cube at line 3 cannot be drawn"), std::string::npos) << out;
    EXPECT_EQ(out.find("Separator at line 4"), std::string::npos) << out;
}

// A Cube seen from a corner, the Material listing a colour for each face in
// the order front, back, left, right, top, bottom: under a binding per part
// or per face each face shows its own (and a shorter list starts again from
// its first), under any other the whole cube the first colour. Every face
// once showed the first.
TEST(RenderOffscreenPictures, Vrml1CubeFacesTakeTheirMaterialsByTheBinding) {
    const std::string six = "1 0 0, 0 1 0, 0 0 1, 1 1 0, 1 0 1, 0 1 1";
    const struct {
        const char *binding; // the MaterialBinding's value
        std::string colours; // the Material's diffuse colours
        const char *seen;    // the front, right and top faces
    } cases[] = {
        {"PER_FACE", six, "rym"},
        {"PER_FACE_INDEXED", six, "rym"},
        {"PER_PART", six, "rym"},
        {"PER_PART_INDEXED", six, "rym"},
        {"PER_FACE", "1 0 0, 0 1 0, 0 0 1", "rrg"},
        {"PER_VERTEX", six, "rrr"},
        {"OVERALL", six, "rrr"},
        {"DEFAULT", six, "rrr"},
    };
    Folder f;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.binding) + " of " + c.colours);
        std::string out;
        const std::string world =
            "#VRML V1.0 ascii\nSeparator {\n"
            "  PerspectiveCamera { position 3 3 3 orientation -0.7071 0.7071 0 0.9553 }\n"
            "  Material { diffuseColor [ " +
            c.colours + " ] }\n  MaterialBinding { value " + c.binding + " }\n  Cube { }\n}\n";
        const Ppm ppm = picture(f.write("cube.wrl", world), &out);
        ASSERT_EQ(ppm.width, 64) << out;
        // The top face shows the darkest of the three.
        const std::string seen = {colourAt(ppm, 20, 36, 20), colourAt(ppm, 44, 36, 20),
                                  colourAt(ppm, 30, 16, 20)};
        EXPECT_EQ(seen, c.seen);
    }
}

// A VRML 1.0 OrthographicCamera draws a parallel view as high as its
// height: a red cube and a green one thirty units farther are squares of
// the same size, 2 / height of the view's side, where they stand; the eye's
// ray through a pixel follows the view and finds each there.
TEST(RenderOffscreenPictures, AnOrthographicCameraShowsAParallelViewAsHighAsItsHeight) {
    Folder f;
    for (int height : {8, 16}) {
        SCOPED_TRACE("height " + std::to_string(height));
        const std::string world =
            f.write("ortho" + std::to_string(height) + ".wrl",
                    "#VRML V1.0 ascii\nSeparator {\n"
                    "  OrthographicCamera { position 0 0 10 height " +
                        std::to_string(height) +
                        " }\n"
                        "  Separator { Translation { translation -2 0 0 }\n"
                        "    Material { diffuseColor 1 0 0 } DEF NEAR Cube {} }\n"
                        "  Separator { Translation { translation 2 0 -30 }\n"
                        "    Material { diffuseColor 0 1 0 } DEF FAR Cube {} }\n"
                        "}\n");
        std::string out;
        const Ppm ppm = picture(world, &out);
        ASSERT_EQ(ppm.width, 64) << out;
        const int unit = 64 / height, side = 2 * unit; // pixels of a world unit, of a cube
        const struct {
            const char *name; // the cube
            int colour;       // its channel
            int centre;       // its column
        } cubes[] = {{"NEAR", 0, 32 - 2 * unit}, {"FAR", 1, 32 + 2 * unit}};
        for (const auto &c : cubes) {
            SCOPED_TRACE(c.name);
            int count = 0, left = 64, right = -1;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    if (ppm.dominant(x, y, c.colour)) {
                        ++count;
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            EXPECT_NEAR(count, side * side, 2 * side + 1);
            EXPECT_NEAR(left, c.centre - unit, 1);
            EXPECT_NEAR(right, c.centre + unit - 1, 1);
            float x = 0, y = 0, z = 0;
            const std::string pixel = std::to_string(c.centre) + ",32";
            std::string line;
            ASSERT_EQ(render({"--size", "64x64", "--pick", pixel, world, world + ".ppm"}, &line),
                      0);
            line = line.substr(std::min(line.find("pick: "), line.size()));
            ASSERT_EQ(
                std::sscanf(line.c_str(),
                            ("pick: " + std::string(c.name) + " leaf 8 at (%f, %f, %f)").c_str(),
                            &x, &y, &z),
                3)
                << line;
            EXPECT_NEAR(x, c.colour == 0 ? -2 : 2, 1.5f / unit);
        }
    }
}

// An OrthographicCamera whose height cannot make a view (none, below none, a
// speck, beyond a float) is told in the user's words and draws with the
// default height 2, in the world's own file or in an inlined one (each
// height once, the two ways taken in turn): the red box 2 high and 1 wide
// fills the view's middle from top to bottom, the sky beside it.
TEST(RenderOffscreenPictures, AnOrthographicCameraOfAnUnusableHeightDrawsWithTheDefault) {
    Folder f;
    const std::string camera = "#VRML V1.0 ascii\nSeparator {\n"
                               "  OrthographicCamera { position 0 0 10 height ";
    const std::string box = " }\n  Material { diffuseColor 1 0 0 } Cube { width 1 }\n}\n";
    const std::string inlining = "#VRML V1.0 ascii\nWWWInline { name \"camera.wrl\" }\n";
    const struct {
        const char *height; // as the file writes it
        const char *told;   // as the note tells it
        bool inlined;       // whether the camera's file is inlined
    } cases[] = {{"0", "0", false},      {"-2", "-2", true},        {"1e-45", "1e-45", false},
                 {"1e39", "1e39", true}, {"1e-20", "1e-20", false}, {"3e38", "3e38", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.height) + (c.inlined ? " inlined" : " alone"));
        const std::string own = f.write("camera.wrl", camera + c.height + box);
        const std::string world = c.inlined ? f.write("world.wrl", inlining) : own;
        std::string out;
        const Ppm ppm = picture(world, &out);
        ASSERT_EQ(ppm.width, 64) << out;
        EXPECT_NE(out.find("the OrthographicCamera's height " + std::string(c.told) +
                           " cannot be used; the height 2 is used."),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("Fatal"), std::string::npos) << out;
        for (int y : {1, 32, 62})
            EXPECT_TRUE(ppm.redDominant(32, y)) << y;
        EXPECT_FALSE(ppm.redDominant(4, 32));
    }
}

// A camera value that cannot be used is told in the file's own words and the
// world is drawn as without it: a camera that cannot be placed (beyond a
// float, farther than the eye's distances are reckoned, turned by a turn
// beyond a float, under a Transform that puts it so) as a world without that
// camera, a lens or a distance that cannot be used as with the default. Each
// picture is the other's to the byte, and shows the red cube. A Viewpoint is
// named as such, and a camera that draws nothing is not told as a shape that
// cannot be drawn.
TEST(RenderOffscreenPictures, ACameraValueThatCannotBeUsedLeavesTheWorldAsWithoutIt) {
    Folder f;
    const std::string v2 = "#VRML V2.0 utf8\n", v1 = "#VRML V1.0 ascii\nSeparator {\n";
    const std::string box2 =
        "\nShape { appearance Appearance { material Material { diffuseColor 1 0 0 } } "
        "geometry Box { } }\n";
    const std::string box1 = "\nMaterial { diffuseColor 1 0 0 } Cube { }\n}\n";
    const struct {
        bool vrml1;         // the dialect
        const char *camera; // the camera (its own line)
        const char *as;     // what it draws as
        const char *told;   // the note
    } cases[] = {
        {false, "Viewpoint { position 0 1e39 10 }", "",
         "Line 2: the Viewpoint's position 0 1e39 10 cannot be used; the world is shown without "
         "it."},
        {false, "Viewpoint { position 0 -1e39 10 }", "", "position 0 -1e39 10 cannot be used"},
        {false, "Viewpoint { position 3e38 0 0 }", "", "position 3e38 0 0 cannot be used"},
        {false, "Viewpoint { orientation 0 1e39 0 1e39 }", "",
         "orientation 0 1e39 0 1e39 cannot be used"},
        {false, "Transform { translation 3e38 0 0 children Viewpoint { } }", "",
         "The Viewpoint at line 2 cannot be used: the world is shown without it."},
        {false, "Viewpoint { fieldOfView 1e-30 }", "Viewpoint { }",
         "the Viewpoint's fieldOfView 1e-30 cannot be used; the fieldOfView 0.785398 is used."},
        {false, "NavigationInfo { visibilityLimit 1e39 }", "NavigationInfo { }", nullptr},
        {false, "NavigationInfo { visibilityLimit 3e38 }", "NavigationInfo { }", nullptr},
        {true, "PerspectiveCamera { position 0 1e39 10 }", "",
         "Line 3: the PerspectiveCamera's position 0 1e39 10 cannot be used; the world is shown "
         "without it."},
        {true, "OrthographicCamera { position 0 1e39 10 }", "",
         "the OrthographicCamera's position 0 1e39 10 cannot be used"},
        {true, "Separator { Translation { translation 1e39 0 0 } PerspectiveCamera { } }",
         "Separator { }",
         "The PerspectiveCamera at line 3 cannot be used: the world is shown without it."},
        {true, "PerspectiveCamera { position 0 0 10 heightAngle 3e38 }",
         "PerspectiveCamera { position 0 0 10 }",
         "the PerspectiveCamera's heightAngle 3e38 cannot be used; the heightAngle 0.785398 is "
         "used."},
        {true, "PerspectiveCamera { position 0 0 10 nearDistance 1e39 }",
         "PerspectiveCamera { position 0 0 10 }",
         "the PerspectiveCamera's nearDistance 1e39 cannot be used; the nearDistance 0 is used."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.camera);
        const std::string &head = c.vrml1 ? v1 : v2, &box = c.vrml1 ? box1 : box2;
        std::string out, plain;
        const Ppm seen = picture(f.write("camera.wrl", head + c.camera + box), &out);
        const Ppm as = picture(f.write("as.wrl", head + c.as + box), &plain);
        ASSERT_EQ(seen.width, 64) << out;
        ASSERT_EQ(as.width, 64) << plain;
        EXPECT_TRUE(seen.rgb == as.rgb) << out;
        EXPECT_TRUE(seen.redDominant(32, 32)) << out;
        if (c.told) {
            EXPECT_NE(out.find(c.told), std::string::npos) << out;
        }
        for (const char *unwanted : {"Fatal", "cannot be drawn", " inf "})
            EXPECT_EQ(out.find(unwanted), std::string::npos) << unwanted << ": " << out;
    }
}

// A Texture2 naming no file shows the image it gives inline, its first pixel
// at the bottom left, on each face of the Cube after it; without an image
// the cube is drawn plain. No file is asked for either way: the world's
// folder was once opened as the picture, once for every face, and the cube
// drawn plain. A file named beside the image is shown when it can be had;
// when it cannot, the image is (the cube was once drawn plain), and the
// missing file is told.
TEST(RenderOffscreenPictures, Vrml1Texture2ShowsItsInlineImageUnlessItsFileCanBeHad) {
    const struct {
        const char *texture; // the Texture2's fields
        const char *seen;    // the left and the right of the front face
        bool missing;        // a file named cannot be had, and the log says so
    } cases[] = {
        {"image 2 1 3 0xFF0000 0x00FF00", "rg", false},
        {"filename \"\" image 2 1 3 0x0000FF 0xFF0000", "br", false},
        {"", "yy", false},
        {"filename \"gone.bmp\" image 2 1 3 0xFF0000 0x00FF00", "rg", true},
        {"image 2 1 3 0xFF0000 0x00FF00 filename \"blue.bmp\"", "bb", false},
    };
    Folder f;
    const std::vector<std::uint8_t> blue = rwFakeBmp(1, 1, {0x0000ff});
    f.write("blue.bmp", blue);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texture);
        const std::string world =
            f.write("inline.wrl", "#VRML V1.0 ascii\nSeparator {\n"
                                  "  Material { diffuseColor 1 1 0 }\n"
                                  "  Texture2 { " +
                                      std::string(c.texture) + " }\n  Cube {}\n}\n");
        std::string out;
        ASSERT_EQ(render({"--size", "128x128", world, world + ".ppm"}, &out), 0) << out;
        const Ppm ppm(readAll(world + ".ppm"));
        ASSERT_EQ(ppm.width, 128) << out;
        // The front face spans x and y 52 to 76; a texel's centre lies a
        // quarter of the face in from its side.
        EXPECT_EQ(std::string({colourAt(ppm, 58, 64), colourAt(ppm, 70, 64)}), c.seen);
        EXPECT_EQ(out.find("Can not open") != std::string::npos, c.missing) << out;
        EXPECT_EQ(out.find("gone.bmp") != std::string::npos, c.missing) << out;
        if (!c.missing) {
            EXPECT_EQ(out.find("cannot read texture"), std::string::npos) << out;
        }
    }
}

// An inline image shows on a Cube whatever its number of components and
// whether it repeats (the default) or clamps: an image with alpha looks as
// the same colours without it, an intensity image with alpha as the same
// intensities without it, each face dark where its texel is dark.
TEST(RenderOffscreenPictures, Vrml1InlineImagesOfEveryComponentCountAreDrawnRepeatedOrClamped) {
    const struct {
        const char *image; // the Texture2's image
        const char *like;  // the same picture without alpha
    } cases[] = {
        {"2 1 2 0xFFFF 0x00FF", "2 1 1 0xFF 0x00"},
        {"2 1 4 0xFF0000FF 0x00FF00FF", "2 1 3 0xFF0000 0x00FF00"},
    };
    Folder f;
    // The left and right texels' pixels of the front face.
    auto seen = [&](const std::string &image, const char *wrap) {
        const std::string world = f.write("components.wrl", "#VRML V1.0 ascii\nSeparator {\n"
                                                            "  Texture2 { image " +
                                                                image + " " + wrap +
                                                                " }\n  Cube {}\n}\n");
        std::string out;
        EXPECT_EQ(render({"--size", "128x128", world, world + ".ppm"}, &out), 0) << out;
        const Ppm ppm(readAll(world + ".ppm"));
        std::vector<int> rgb;
        for (int x : {58, 70})
            for (int c = 0; c < 3; ++c)
                rgb.push_back(ppm.width ? ppm.channel(x, 64, c) : -1);
        return rgb;
    };
    for (const auto &c : cases)
        for (const char *wrap : {"", "wrapS CLAMP wrapT CLAMP"}) {
            SCOPED_TRACE(std::string(c.image) + " " + wrap);
            const std::vector<int> with = seen(c.image, wrap), without = seen(c.like, wrap);
            EXPECT_EQ(with, without);
            EXPECT_GT(with[0] + with[1] + with[2], 0);
            EXPECT_NE(std::vector<int>(with.begin(), with.begin() + 3),
                      std::vector<int>(with.begin() + 3, with.end()));
        }
}

// A 64 x 64 checker of four 32 x 32 squares: red, green on top, blue, white
// below, as indexes 0 to 3 of a four-colour table.
std::vector<uint8_t> checkerIndexes() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.push_back(uint8_t((y < 32 ? 0 : 2) + (x < 32 ? 0 : 1)));
    return pixels;
}
const uint32_t kCheckerColours[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};

std::string checkerJpeg() {
    JpegFixture f;
    f.width = f.height = 64;
    f.quality = 95;
    for (uint8_t i : checkerIndexes())
        for (int shift : {16, 8, 0})
            f.pixels.push_back(uint8_t(kCheckerColours[i] >> shift));
    return jpegBytes(f);
}

// The checker as a GIF with its own colour table; transparent: white lets
// what lies behind show.
std::string checkerGif(bool transparent) {
    std::string gif = "GIF89a";
    gif += std::string("\x40\x00\x40\x00", 4) + char(0x81) + std::string(2, '\0');
    for (uint32_t c : kCheckerColours)
        for (int shift : {16, 8, 0})
            gif += char(uint8_t(c >> shift));
    if (transparent) gif += gifGraphicControl(1, 0, 3);
    return gif + gifImage(64, 64, 0, false, 2, checkerIndexes()) + gifTrailer();
}

// The fetched JPEG and GIF textures become BMPs on their way to the box.
TEST(RenderOffscreenPictures, JpegAndGifCheckersOnABoxFace) {
    struct Case {
        const char *file;  // the texture's name
        std::string bytes; // its content
        bool seeThrough;   // the white square shows the sky
    };
    const Case cases[] = {
        {"checker.jpg", checkerJpeg(), false},
        {"checker.gif", checkerGif(false), false},
        {"clear.gif", checkerGif(true), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Folder f;
        f.write(c.file, c.bytes);
        std::string out;
        Ppm ppm = picture(
            f.write("textured.wrl", std::string("#VRML V2.0 utf8\n"
                                                "Background { skyColor 0 0 1 }\n"
                                                "Viewpoint { position 0 0 4 }\n"
                                                "Shape { appearance Appearance {\n"
                                                "    material Material { diffuseColor 1 1 1 }\n"
                                                "    texture ImageTexture { url \"") +
                                        c.file + "\" } }\n  geometry Box {} }\n"),
            &out);
        ASSERT_EQ(ppm.width, 64) << out;
        // The face spans x and y 24 to 40; the quadrants' centres are 4 pixels in.
        EXPECT_TRUE(ppm.redDominant(28, 28)) << out;
        EXPECT_TRUE(ppm.greenDominant(36, 28));
        EXPECT_TRUE(ppm.dominant(28, 36, 2));
        const bool white = ppm.channel(36, 36, 0) > 160 && ppm.channel(36, 36, 1) > 160 &&
                           ppm.channel(36, 36, 2) > 160;
        EXPECT_EQ(white, !c.seeThrough);
        if (c.seeThrough) {
            EXPECT_TRUE(ppm.dominant(36, 36, 2)) << "the sky behind";
        }
    }
}

// Light from +x: the right half of a sphere is brighter than its left.
TEST(RenderOffscreenPictures, DirectionalLightFromTheRight) {
    Folder f;
    std::string out;
    Ppm ppm = picture(f.write("lit.wrl", "#VRML V2.0 utf8\n"
                                         "NavigationInfo { headlight FALSE }\n"
                                         "DirectionalLight { direction -1 0 0 }\n"
                                         "Shape { appearance Appearance { material Material {} }\n"
                                         "  geometry Sphere { radius 3 } }\n"),
                      &out);
    ASSERT_EQ(ppm.width, 64) << out;
    const int right = ppm.channel(40, 32, 0) + ppm.channel(40, 32, 1);
    const int left = ppm.channel(24, 32, 0) + ppm.channel(24, 32, 1);
    EXPECT_GT(right, left + 40) << out;
}

// Fog whitens a red box against the same world without it.
TEST(RenderOffscreenPictures, FogWhitensTheBox) {
    Folder f;
    const std::string box = "Shape { appearance Appearance { material Material {\n"
                            "    diffuseColor 1 0 0 } } geometry Box {} }\n";
    std::string out;
    Ppm clear = picture(f.write("clear.wrl", "#VRML V2.0 utf8\n" + box), &out);
    Ppm fogged = picture(f.write("fog.wrl", "#VRML V2.0 utf8\n"
                                            "Fog { color 1 1 1 visibilityRange 20 }\n" +
                                                box),
                         &out);
    ASSERT_EQ(clear.width, 64) << out;
    ASSERT_EQ(fogged.width, 64) << out;
    EXPECT_TRUE(clear.redDominant(32, 32));
    EXPECT_GT(fogged.channel(32, 32, 1), clear.channel(32, 32, 1) + 30) << out;
    EXPECT_GT(fogged.channel(32, 32, 2), clear.channel(32, 32, 2) + 30);
}

// A row of DEF'd shapes along x, each 2 wide with its top at a height of
// its own: Box (top 1), Sphere (1.5), Cylinder (2.5), ElevationGrid (0.5),
// Extrusion (3).
const std::string kShapeRow =
    "#VRML V2.0 utf8\n"
    "Transform { translation -8 0 0 children DEF BOX Shape { geometry Box {} } }\n"
    "Transform { translation -4 0.5 0 children DEF BALL Shape { geometry Sphere {} } }\n"
    "DEF TUBE Transform { translation 0 0.5 0\n"
    "  children Shape { geometry Cylinder { height 4 } } }\n"
    "DEF FIELD Transform { translation 3 0 -1 children Shape {\n"
    "  geometry ElevationGrid { xDimension 3 zDimension 3 xSpacing 1 zSpacing 1\n"
    "    height [ 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 ] } } }\n"
    "DEF PIPE Transform { translation 8 0 0 children Shape {\n"
    "  geometry Extrusion { spine [ 0 0 0, 0 3 0 ] } } }\n";

// What the ray tool answers for the ray from p0 through p1 in the world:
// the name, leaf type, parameter and point of its line, or "nothing".
struct Point {
    float x, y, z; // coordinates
};
struct RayAnswer {
    std::string name; // the DEF name above the object hit, "nothing" for none
    int leaf = 0;     // its leaf type
    float t = 0;      // the ray's parameter there
    Point point{};    // the hit point
};

RayAnswer castRay(const Folder &f, const std::string &world, Point p0, Point p1) {
    char ray[160];
    std::snprintf(ray, sizeof ray, "%g,%g,%g,%g,%g,%g", p0.x, p0.y, p0.z, p1.x, p1.y, p1.z);
    std::string out;
    RayAnswer a;
    EXPECT_EQ(render({"--size", "16x16", "--ray", ray, world, f.file("ray.ppm")}, &out), 0) << out;
    const size_t at = out.find("ray: ");
    if (at == std::string::npos) {
        ADD_FAILURE() << out;
        return a;
    }
    if (out.substr(at) == "ray: nothing\n") {
        a.name = "nothing";
        return a;
    }
    char name[32] = "";
    EXPECT_EQ(std::sscanf(out.c_str() + at, "ray: %31s leaf %d t=%f at (%f, %f, %f)", name, &a.leaf,
                          &a.t, &a.point.x, &a.point.y, &a.point.z),
              6)
        << out;
    a.name = name;
    return a;
}

TEST(RenderOffscreenRay, NamesTheShapeBelowADownwardRay) {
    Folder f;
    std::string world = f.write("row.wrl", kShapeRow);
    const struct {
        float x;          // where the ray comes down
        const char *name; // the shape it hits, null for none
        int leaf;         // its leaf type
        float top;        // the height it hits at
    } cases[] = {
        {-8.2f, "BOX", 8, 1},      {-4, "BALL", 11, 1.5f}, {0.1f, "TUBE", 6, 2.5f},
        {4.3f, "FIELD", 12, 0.5f}, {8.2f, "PIPE", 13, 3},  {-6, nullptr, 0, 0},
        {6.5f, nullptr, 0, 0},
    };
    for (const auto &c : cases) {
        const RayAnswer a = castRay(f, world, {c.x, 10, 0}, {c.x, 9, 0});
        if (!c.name) {
            EXPECT_EQ(a.name, "nothing") << c.x;
            continue;
        }
        EXPECT_EQ(a.name, c.name);
        EXPECT_EQ(a.leaf, c.leaf) << c.name;
        EXPECT_NEAR(a.point.y, c.top, 1e-4) << c.name;
        EXPECT_NEAR(a.t, 10 - c.top, 1e-4) << c.name;
        EXPECT_NEAR(a.point.x, c.x, 1e-4) << c.name;
    }
}

// Shapes of no height at y 0 along x, each 3 wide: a Cone and a Cylinder
// (drawn as their caps), a Box and a square IndexedFaceSet.
const std::string kFlatRow =
    "#VRML V2.0 utf8\n"
    "Transform { translation -6 0 0 children DEF DISC Shape {\n"
    "  geometry Cone { height 0 bottomRadius 1.5 } } }\n"
    "Transform { translation -2 0 0 children DEF COIN Shape {\n"
    "  geometry Cylinder { height 0 radius 1.5 } } }\n"
    "Transform { translation 2 0 0 children DEF SLAB Shape { geometry Box { size 3 0 3 } } }\n"
    "Transform { translation 6 0 0 children DEF SHEET Shape { geometry IndexedFaceSet {\n"
    "  coord Coordinate { point [ -1.5 0 -1.5, 1.5 0 -1.5, 1.5 0 1.5, -1.5 0 1.5 ] }\n"
    "  coordIndex [ 0 1 2 3 -1 ] solid FALSE } } }\n";

TEST(RenderOffscreenRay, FlatShapesAreHitFromAboveAndBelow) {
    Folder f;
    const std::string world = f.write("flat.wrl", kFlatRow);
    const struct {
        float x;          // where the rays pass
        const char *name; // the shape there
        int down, up;     // the leaf types a ray coming down and one coming up hit
    } cases[] = {
        {-6.5f, "DISC", 3, 3},
        {-2.5f, "COIN", 6, 5},
        {2.5f, "SLAB", 8, 8},
        {6.5f, "SHEET", 8, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const float from : {10.0f, -10.0f}) {
            const float step = from > 0 ? -1.0f : 1.0f;
            const RayAnswer a = castRay(f, world, {c.x, from, 0.5f}, {c.x, from + step, 0.5f});
            EXPECT_EQ(a.name, c.name) << "from " << from;
            EXPECT_EQ(a.leaf, from > 0 ? c.down : c.up) << "from " << from;
            EXPECT_NEAR(a.t, 10, 1e-4) << "from " << from;
            EXPECT_NEAR(a.point.x, c.x, 1e-4);
            EXPECT_NEAR(a.point.y, 0, 1e-4);
        }
    }
}

// What the eye sees through one pixel of the pick fixture (a floor with its
// top at y 0 and a wall whose front is at z -4.9, seen from (0, 1.6, 10)),
// the wall plain or inside a Collision that takes it out of the tests.
std::string pickLine(const std::string &world, const char *pixel) {
    std::string out;
    EXPECT_EQ(render({"--pick", pixel, world, world + ".ppm"}, &out), 0) << out;
    const size_t at = out.find("pick: ");
    return at == std::string::npos ? out : out.substr(at);
}

TEST(RenderOffscreenPick, TheEyesRayThroughAPixelFindsTheWallTheFloorOrNothing) {
    Folder f;
    const std::string fixture = readAll(QE_SOURCE_DIR "/examples/pick.wrl");
    ASSERT_NE(fixture.find("DEF Wall Transform {"), std::string::npos);
    const std::string world = f.write("pick.wrl", fixture);
    float x = 0, y = 0, z = 0;
    std::string line = pickLine(world, "160,120");
    ASSERT_EQ(std::sscanf(line.c_str(), "pick: Wall leaf 8 at (%f, %f, %f)", &x, &y, &z), 3)
        << line;
    EXPECT_NEAR(z, -4.9f, 1e-3);
    EXPECT_NEAR(y, 1.6f, 1e-3);
    line = pickLine(world, "160,230");
    ASSERT_EQ(std::sscanf(line.c_str(), "pick: Floor leaf 8 at (%f, %f, %f)", &x, &y, &z), 3)
        << line;
    EXPECT_NEAR(y, 0, 1e-3);
    EXPECT_GT(z, -4.9f);
    EXPECT_EQ(pickLine(world, "2,2"), "pick: nothing\n");

    std::string hidden = fixture;
    hidden.replace(hidden.find("DEF Wall Transform {"), 20,
                   "Collision { collide FALSE children DEF Wall Transform {");
    hidden += "}\n";
    EXPECT_EQ(pickLine(f.write("hidden.wrl", hidden), "160,120"), "pick: nothing\n");
}

// Text is met by its box, which lies in the plane of the glyphs: the rays
// across the word, those in its plane coming from above or from the side,
// and the eye's ray through a drawn letter hit it, VRML 2.0 Text and VRML
// 1.0 AsciiText alike; a ray beside the word finds nothing.
TEST(RenderOffscreenRay, TextIsMetByItsBoxAcrossAndInItsPlane) {
    Folder f;
    const struct {
        const char *dialect; // the file's
        std::string world;   // a yellow "HELLO" at the origin, DEF WORDS
    } worlds[] = {
        {"VRML 2.0", "#VRML V2.0 utf8\nDEF WORDS Transform { children Shape {\n"
                     "  appearance Appearance { material Material { diffuseColor 1 1 0 } }\n"
                     "  geometry Text { string \"HELLO\" } } }\n"},
        {"VRML 1.0", "#VRML V1.0 ascii\nSeparator { DEF WORDS Separator {\n"
                     "  FontStyle { size 1 } Material { diffuseColor 1 1 0 }\n"
                     "  AsciiText { string \"HELLO\" } } }\n"},
    };
    const struct {
        Point p0, p1; // the ray
        Point at;     // the hit, NAN where the box's extent decides it
    } rays[] = {
        {{0.3f, 0.3f, 10}, {0.3f, 0.3f, 9}, {0.3f, 0.3f, 0}},
        {{1.5f, 0.3f, 10}, {1.5f, 0.3f, 9}, {1.5f, 0.3f, 0}},
        {{2.7f, 0.5f, -10}, {2.7f, 0.5f, -9}, {2.7f, 0.5f, 0}},
        {{1.2f, 10, 0}, {1.2f, 9, 0}, {1.2f, NAN, 0}},
        {{-10, 0.3f, 0}, {-9, 0.3f, 0}, {NAN, 0.3f, 0}},
    };
    for (const auto &w : worlds) {
        SCOPED_TRACE(w.dialect);
        const std::string world = f.write("hello.wrl", w.world);
        for (const auto &r : rays) {
            const RayAnswer a = castRay(f, world, r.p0, r.p1);
            EXPECT_EQ(a.name, "WORDS") << r.p0.x << " " << r.p0.y << " " << r.p0.z;
            EXPECT_EQ(a.leaf, 1);
            for (const auto &[got, want] :
                 {std::pair{a.point.x, r.at.x}, {a.point.y, r.at.y}, {a.point.z, r.at.z}})
                if (!std::isnan(want)) {
                    EXPECT_NEAR(got, want, 1e-4);
                }
        }
        EXPECT_EQ(castRay(f, world, {-1, 0.3f, 10}, {-1, 0.3f, 9}).name, "nothing");
        std::string out;
        ASSERT_EQ(render({world, world + ".ppm"}, &out), 0) << out;
        const Ppm ppm(readAll(world + ".ppm"));
        std::string letter;
        for (int y = 0; y < ppm.height && letter.empty(); ++y)
            for (int x = 0; x < ppm.width && letter.empty(); ++x)
                if (ppm.yellow(x, y) && ppm.channel(x, y, 0) > 100)
                    letter = std::to_string(x) + "," + std::to_string(y);
        ASSERT_FALSE(letter.empty()) << "the word is drawn";
        EXPECT_EQ(pickLine(world, letter.c_str()).rfind("pick: WORDS leaf 1 at", 0), 0u) << letter;
    }
}

// A text whose size cannot be used (its box would overflow: 1e39, -1e39, or
// 3e38 over five letters) has no box and draws nothing: rays pass it by to
// the wall behind, VRML 2.0 Text and VRML 1.0 AsciiText alike, standing in
// no group (a group's box already leaves such a box out), where the pick met
// it "at (-nan, -nan, -nan)".
TEST(RenderOffscreenRay, ATextWhoseSizeCannotBeUsedIsLeftOutOfRays) {
    Folder f;
    for (const std::string size : {"1e39", "-1e39", "3e38"}) {
        const std::string worlds[] = {
            "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n"
            "DEF WALL Transform { translation 0 0 -5\n"
            "  children Shape { geometry Box { size 40 40 0.1 } } }\n"
            "Shape { geometry Text { string \"HELLO\" fontStyle FontStyle { size " + size +
                " } } }\n",
            "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 10 }\n"
            "  DEF WALL Separator { Translation { translation 0 0 -5 }\n"
            "    Cube { width 40 height 40 depth 0.1 } }\n"
            "  FontStyle { size " + size + " } AsciiText { string \"HELLO\" } }\n",
        };
        for (const std::string &text : worlds) {
            const std::string world = f.write("huge.wrl", text);
            for (const char *pixel : {"160,120", "200,120", "100,120"})
                EXPECT_EQ(pickLine(world, pixel).rfind("pick: WALL leaf", 0), 0u)
                    << pixel << " through\n" << text;
            EXPECT_EQ(castRay(f, world, {0.3f, 0.3f, 10}, {0.3f, 0.3f, 9}).name, "WALL") << text;
        }
    }
}

TEST(RenderOffscreenArgs, UsageErrorsWriteNothing) {
    Folder f;
    std::string world = f.write("w.wrl", "#VRML V2.0 utf8\n");
    std::string image = f.file("out.ppm");
    const std::vector<std::string> cases[] = {
        {},
        {world},
        {world, image, "extra"},
        {"--size", "64x64", world},
        {"--size", "0x64", world, image},
        {"--size", "64", world, image},
        {"--size", "64x64x", world, image},
        {"--size", "99999x2", world, image},
        {"--size", "-4x4", world, image},
        {"-x", image},
        {"--ray", "0,1,0,0,0", world, image},
        {"--ray", "0,1,0,0,0,0,0", world, image},
        {"--ray", "0,nan,0,0,0,0", world, image},
        {world, image, "--ray"},
        {"--pick", "3", world, image},
        {"--pick", "320,0", world, image},
        {"--size", "8x8", "--pick", "4,8", world, image},
        {"--pick", "-1,4", world, image},
    };
    for (const auto &args : cases) {
        std::string out;
        EXPECT_EQ(render(args, &out), 2) << testing::PrintToString(args);
        EXPECT_NE(out.find("usage: render_offscreen"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(image));
    }
}

// A texture repeats as many times across a shape as its coordinates or its
// texture transform ask, 40 here: a red and a blue texel side by side, a row
// through a strip seen face on, as wide as the picture, shows about 40 runs
// of red. Past 32 repeats the shape was once drawn plain, without its
// texture. The VRML 2.0 strips lie one above the other in one world.
TEST(RenderOffscreenPictures, ATextureRepeatsAsOftenAsTheShapeAsks) {
    const std::string texture = "texture PixelTexture { image 2 1 3 0xFF0000 0x0000FF }";
    const std::string scaled = " textureTransform TextureTransform { scale 40 1 }";
    // A strip from x -1 to 1 and y 0.4 high about its row's middle, y 0.6, 0
    // or -0.6: the picture's rows 51, 128 and 205.
    const auto strip = [](float y) {
        const std::string lo = std::to_string(y - 0.2f), hi = std::to_string(y + 0.2f);
        return "coord Coordinate { point [ -1 " + lo + " 0, 1 " + lo + " 0, 1 " + hi + " 0, -1 " +
               hi + " 0 ] } coordIndex [ 0 1 2 3 -1 ]";
    };
    const std::string v2 =
        "#VRML V2.0 utf8\nViewpoint { position 0 0 2.4 }\n"
        "Shape { appearance Appearance { " +
        texture + " }\n  geometry IndexedFaceSet { " + strip(0.6f) +
        " texCoord TextureCoordinate { point [ 0 0, 40 0, 40 1, 0 1 ] } } }\n"
        "Shape { appearance Appearance { " +
        texture + scaled + " }\n  geometry IndexedFaceSet { " + strip(0) +
        " } }\n"
        "Shape { appearance Appearance { " +
        texture + scaled +
        " }\n  geometry Extrusion { crossSection [ -1 0, 1 0 ] spine [ 0 -0.8 0, 0 -0.4 0 ] "
        "solid FALSE beginCap FALSE endCap FALSE } }\n";
    const std::string v1 = "#VRML V1.0 ascii\nSeparator {\n"
                           "  PerspectiveCamera { position 0 0 2.4 }\n"
                           "  Texture2 { image 2 1 3 0xFF0000 0x0000FF }\n"
                           "  Texture2Transform { scaleFactor 40 1 }\n"
                           "  Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] }\n"
                           "  IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n}\n";
    const struct {
        const char *what;
        const std::string *world;
        int row; // of the picture
    } cases[] = {
        {"face set, its own coordinates", &v2, 51},
        {"face set, a texture transform", &v2, 128},
        {"extrusion, a texture transform", &v2, 205},
        {"VRML 1.0 face set, a texture transform", &v1, 128},
    };
    Folder f;
    std::map<const std::string *, std::pair<Ppm, std::string>> drawn; // world: picture, output
    for (const std::string *world : {&v2, &v1}) {
        const std::string file = f.write("repeat.wrl", *world);
        std::string out;
        EXPECT_EQ(render({"--size", "256x256", file, file + ".ppm"}, &out), 0) << out;
        drawn.emplace(world, std::make_pair(Ppm(readAll(file + ".ppm")), out));
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto &[ppm, out] = drawn.at(c.world);
        ASSERT_EQ(ppm.width, 256) << out;
        int runs = 0;
        for (int x = 0; x < 256; ++x)
            if (colourAt(ppm, x, c.row) == 'r' && (x == 0 || colourAt(ppm, x - 1, c.row) != 'r'))
                ++runs;
        EXPECT_GE(runs, 35) << out;
        EXPECT_LE(runs, 45) << out;
        EXPECT_EQ(out.find("drawn without its texture"), std::string::npos) << out;
    }
}

// A colour picture replaces the colours a Color node (or an elevation grid's
// colors) gives the shape: each coloured shape is drawn as the plain one of
// its row, which has none. They once dimmed it to about half its brightness,
// by their own. Rows: a face set with a PixelTexture, with an ImageTexture,
// an elevation grid (turned to face the eye) with a PixelTexture.
TEST(RenderOffscreenPictures, AColourPictureIsDrawnAsWithoutTheShapesColours) {
    const char *const quad =
        "IndexedFaceSet { coord Coordinate { point [ -0.5 -0.5 0, 0.5 -0.5 0, 0.5 0.5 0, "
        "-0.5 0.5 0 ] } coordIndex [ 0 1 2 3 -1 ] ";
    const char *const grid = "ElevationGrid { xDimension 2 zDimension 2 height [ 0 0 0 0 ] "
                             "solid FALSE ";
    const char *const pixels = "PixelTexture { image 1 1 3 0xFFFF00 }";
    const char *const file = "ImageTexture { url \"yellow.bmp\" }";
    const struct {
        const char *texture, *geometry, *colours; // the shape: colours none in a row's first
    } rows[3][3] = {
        {{pixels, quad, ""},
         {pixels, quad, "color Color { color [ 1 0 0, 0 1 0, 0 0 1, 0 0 0 ] }"},
         {pixels, quad, "colorPerVertex FALSE color Color { color [ 0.2 0 0 ] }"}},
        {{file, quad, ""},
         {file, quad, "color Color { color [ 1 0 0, 0 1 0, 0 0 1, 0 0 0 ] }"},
         {file, quad, "colorPerVertex FALSE color Color { color [ 0.2 0 0 ] }"}},
        {{pixels, grid, ""},
         {pixels, grid, "colorPerVertex FALSE color Color { color [ 0 0 0.1 ] }"},
         {pixels, grid, "color Color { color [ 0 0 0.1, 0 0 0.1, 0 0 0.1, 0 0 0.1 ] }"}},
    };
    Folder f;
    const std::vector<std::uint8_t> bmp = rwFakeBmp(1, 1, {0xffff00});
    f.write("yellow.bmp", bmp);
    // Shapes 1.5 apart around the middle, each a unit square seen face on.
    std::string world = "#VRML V2.0 utf8\nViewpoint { position 0 0 6 }\n";
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const auto &shape = rows[row][col];
            const bool isGrid = shape.geometry == grid; // its corner at its origin
            const float x = 1.5f * float(col - 1) - (isGrid ? 0.5f : 0);
            const float y = 1.5f * float(1 - row) + (isGrid ? 0.5f : 0);
            world += "Transform { translation " + std::to_string(x) + " " + std::to_string(y) +
                     " 0" + (isGrid ? " rotation 1 0 0 1.5708" : "") +
                     " children Shape { appearance Appearance { material Material { } texture " +
                     shape.texture + " }\n  geometry " + shape.geometry + shape.colours +
                     " } } }\n";
        }
    std::string out;
    const std::string path = f.write("coloured.wrl", world);
    ASSERT_EQ(render({"--size", "128x128", path, path + ".ppm"}, &out), 0) << out;
    const Ppm ppm(readAll(path + ".ppm"));
    ASSERT_EQ(ppm.width, 128) << out;
    const auto centre = [&](int row, int col) {
        // 6 units from the eye the picture is 2 * 6 * tan(22.5 degrees) high.
        const double perUnit = 128 / (12 * std::tan(M_PI / 8));
        const int x = int(64 + 1.5 * (col - 1) * perUnit), y = int(64 - 1.5 * (1 - row) * perUnit);
        return std::vector<int>{ppm.channel(x, y, 0), ppm.channel(x, y, 1), ppm.channel(x, y, 2)};
    };
    for (int row = 0; row < 3; ++row) {
        const std::vector<int> plain = centre(row, 0);
        EXPECT_GT(plain[0], 100) << "row " << row << " lit yellow";
        for (int col = 1; col < 3; ++col)
            EXPECT_EQ(centre(row, col), plain) << "row " << row << ", " << rows[row][col].colours;
    }
}

// A shape the renderer cannot build leaves the rest of the world drawn: the
// red box right of the centre shows, the shape left of it is left out, and
// one line names the node and its line. The whole world once failed to load,
// drawn in one colour.
TEST(RenderOffscreenPictures, AShapeThatCannotBeDrawnLeavesTheRestOfTheWorldDrawn) {
    const struct {
        const char *shape; // the Shape's fields, on line 4 of the file
        const char *said;  // the line that tells of it
    } cases[] = {
        {"geometry Cone { height 1e39 }",
         "The Cone at line 4 cannot be drawn: the world is shown without it."},
        {"geometry Cylinder { radius 1e39 }",
         "The Cylinder at line 4 cannot be drawn: the world is shown without it."},
        {"geometry Sphere { radius 1e39 }",
         "The Sphere at line 4 cannot be drawn: the world is shown without it."},
    };
    Folder f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        const std::string world =
            f.write("left.wrl", std::string("#VRML V2.0 utf8\n"
                                            "Viewpoint { position 0 0 10 }\n"
                                            "Transform { translation -2 0 0 children Shape {\n") +
                                    c.shape +
                                    " } }\n"
                                    "Transform { translation 2 0 0 children Shape {\n"
                                    "  appearance Appearance { material Material { diffuseColor "
                                    "1 0 0 } }\n"
                                    "  geometry Box { } } }\n"
                                    "Background { skyColor 0 0 1 }\n");
        std::string out;
        const Ppm ppm = picture(world, &out);
        ASSERT_EQ(ppm.width, 64) << out;
        EXPECT_TRUE(ppm.redDominant(47, 32)) << "the box";
        EXPECT_EQ(colourAt(ppm, 16, 29), 'b') << "the sky where the shape would be";
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
    }
}

// A VRML 1.0 face set is drawn from both its sides unless its ShapeHints say
// it is a solid whose vertex ordering is known: then only the side its
// corners run around as the ordering says is drawn. The corners run
// clockwise as seen from +z, counter-clockwise from -z.
TEST(RenderOffscreenPictures, Vrml1FaceSetIsSeenFromBehindUnlessSolidWithAKnownOrdering) {
    const struct {
        const char *hints; // the ShapeHints before the face set, if any
        bool fromFront;    // the red square shows from +z
        bool fromBack;     // and from -z
    } cases[] = {
        {"", true, true},
        {"ShapeHints { shapeType SOLID }", true, true},
        {"ShapeHints { vertexOrdering COUNTERCLOCKWISE }", true, true},
        {"ShapeHints { vertexOrdering CLOCKWISE }", true, true},
        {"ShapeHints { shapeType SOLID vertexOrdering COUNTERCLOCKWISE }", false, true},
        {"ShapeHints { shapeType SOLID vertexOrdering CLOCKWISE }", true, false},
    };
    const char *cameras[] = {"position 0 0 4", "position 0 0 -4 orientation 0 1 0 3.14159"};
    Folder f;
    for (const auto &c : cases)
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(std::string(c.hints) + (side ? " from -z" : " from +z"));
            const std::string world = f.write(
                "behind.wrl", std::string("#VRML V1.0 ascii\nSeparator {\n  PerspectiveCamera { ") +
                                  cameras[side] + " }\n  " + c.hints +
                                  "\n  Material { diffuseColor 1 0 0 }\n"
                                  "  Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] }\n"
                                  "  IndexedFaceSet { coordIndex [ 0, 3, 2, 1, -1 ] }\n}\n");
            std::string out;
            const Ppm ppm = picture(world, &out);
            ASSERT_EQ(ppm.width, 64) << out;
            EXPECT_EQ(ppm.redDominant(32, 32), side ? c.fromBack : c.fromFront) << out;
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(ppm.channel(2, 2, ch), 0) << "black background";
        }
}

// The masked-picture worlds below: a 2x2 picture of one colour, and a 2x2
// mask whose black left column cuts a hole in whatever it masks.
std::vector<std::uint8_t> solidBmp(std::uint32_t colour) {
    return rwFakeBmp(2, 2, RwFakePixels(4, colour));
}
std::vector<std::uint8_t> holeMaskBmp() { return rwFakeBmp(2, 2, {0, 0xffffff, 0, 0xffffff}); }

// A TransparentTexture2's mask belongs to the Cube it textures: a Texture2
// of the same picture elsewhere shows it whole, whichever of the two comes
// first. The mask's black left column makes a hole in the masked cube's
// front; the plain cube's front is red all over.
TEST(RenderOffscreenPictures, AMaskHidesPartOfItsOwnShapeOnly) {
    Folder f;
    f.write("red.bmp", solidBmp(0xff0000));
    f.write("mask.bmp", holeMaskBmp());
    const std::string masked =
        "TransparentTexture2 { filename \"red.bmp\" maskFilename \"mask.bmp\" }";
    const std::string plain = "Texture2 { filename \"red.bmp\" }";
    for (bool maskedFirst : {true, false}) {
        SCOPED_TRACE(maskedFirst ? "masked first" : "plain first");
        // The masked cube stands left, the plain one right, either way.
        const std::string left =
            "  Separator { Translation { translation -1.5 0 0 } " + masked + " Cube { } }\n";
        const std::string right =
            "  Separator { Translation { translation 1.5 0 0 } " + plain + " Cube { } }\n";
        const std::string world =
            f.write("masks.wrl", "#VRML V1.0 ascii\nSeparator {\n  PerspectiveCamera { position "
                                 "0 0 10 }\n" +
                                     (maskedFirst ? left + right : right + left) + "}\n");
        std::string out;
        ASSERT_EQ(render({"--size", "128x128", world, world + ".ppm"}, &out), 0) << out;
        const Ppm ppm(readAll(world + ".ppm"));
        ASSERT_EQ(ppm.width, 128) << out;
        // Each front face spans 18 pixels either side of its centre, 33 and 95.
        EXPECT_TRUE(ppm.redDominant(87, 64)) << "the plain cube's left half";
        EXPECT_TRUE(ppm.redDominant(103, 64)) << "the plain cube's right half";
        EXPECT_TRUE(ppm.redDominant(41, 64)) << "the masked cube's right half";
        EXPECT_FALSE(ppm.redDominant(25, 64)) << "the hole in the masked cube";
    }
}

// Two pictures cut by one mask file each show their own texels through it:
// the red cube red, the green one green, both with the mask's hole in their
// left column. Copies found by their mask alone would show the first
// picture on both.
TEST(RenderOffscreenPictures, TwoPicturesCutByOneMaskEachShowTheirOwn) {
    Folder f;
    f.write("red.bmp", solidBmp(0xff0000));
    f.write("green.bmp", solidBmp(0x00ff00));
    f.write("mask.bmp", holeMaskBmp());
    const auto cube = [](const char *x, const char *picture) {
        return std::string("  Separator { Translation { translation ") + x +
               " 0 0 } TransparentTexture2 { filename \"" + picture +
               "\" maskFilename \"mask.bmp\" } Cube { } }\n";
    };
    const std::string world = f.write(
        "two.wrl", "#VRML V1.0 ascii\nSeparator {\n  PerspectiveCamera { position 0 0 10 }\n" +
                       cube("-1.5", "red.bmp") + cube("1.5", "green.bmp") + "}\n");
    std::string out;
    ASSERT_EQ(render({"--size", "128x128", world, world + ".ppm"}, &out), 0) << out;
    const Ppm ppm(readAll(world + ".ppm"));
    ASSERT_EQ(ppm.width, 128) << out;
    // Each front face spans 18 pixels either side of its centre, 33 and 95.
    EXPECT_TRUE(ppm.redDominant(41, 64)) << "the red cube's right half";
    EXPECT_FALSE(ppm.redDominant(25, 64)) << "the hole in the red cube";
    EXPECT_TRUE(ppm.greenDominant(103, 64)) << "the green cube's right half";
    EXPECT_FALSE(ppm.greenDominant(87, 64)) << "the hole in the green cube";
}

// Five cubes of one masked picture: as the world ends, each lets its texture
// go without a line, whichever went first; a mask not of its picture's size
// is told once, in the user's words, and no shape calls the picture, which
// reads well, unreadable.
TEST(RenderOffscreenFailures, ASharedMaskedPictureIsToldOnceOrNotAtAll) {
    Folder f;
    f.write("red.bmp", solidBmp(0xff0000));
    f.write("mask.bmp", holeMaskBmp());
    f.write("big.bmp", rwFakeBmp(4, 4, RwFakePixels(16, 0xffffff)));
    auto count = [](const std::string &text, const std::string &part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    for (const char *maskFile : {"mask.bmp", "big.bmp"}) {
        SCOPED_TRACE(maskFile);
        std::string text = "#VRML V1.0 ascii\nSeparator {\n  PerspectiveCamera { position 0 0 20 }\n";
        for (int i = 0; i < 5; ++i)
            text += "  Separator { Translation { translation " + std::to_string(3 * i - 6) +
                    " 0 0 } TransparentTexture2 { filename \"red.bmp\" maskFilename \"" +
                    maskFile + "\" } Cube { } }\n";
        const std::string world = f.write("cubes.wrl", text + "}\n");
        std::string out, err;
        ASSERT_EQ(renderOffscreenRun({"--size", "64x64", world, world + ".ppm"}, &out, &err), 0)
            << err;
        EXPECT_EQ(count(err, "cannot get texture"), 0) << err;
        EXPECT_EQ(count(err, "cannot read texture"), 0) << err;
        EXPECT_EQ(count(err, "cannot load textures"), 0) << err;
        const bool fits = std::string(maskFile) == "mask.bmp";
        EXPECT_EQ(count(err, "Mismatch texture and mask."), fits ? 0 : 1) << err;
        EXPECT_EQ(count(err, "is not the size of its picture"), fits ? 0 : 1) << err;
        if (!fits) {
            EXPECT_NE(err.find("The mask 'file://" + f.file("big.bmp") +
                               "' is not the size of its picture 'file://" + f.file("red.bmp") +
                               "': shapes that name both show no texture."),
                      std::string::npos)
                << err;
        }
    }
}

TEST(RenderOffscreenFailures, MissingOrBrokenWorldsLeaveNoImage) {
    Folder f;
    const struct {
        const char *name;    // what the case shows
        std::string world;   // the world file
        const char *message; // what the output says
    } cases[] = {
        {"missing", f.file("none.wrl"), "cannot read"},
        {"broken", f.write("b.wrl", "#VRML V2.0 utf8\nTransform { translation 1 2 }\n}}"),
         "cannot load"},
        {"not VRML", f.write("t.wrl", "just some text\n"), "cannot load"},
        {"broken gzip", f.write("g.wrl.gz", std::string("\x1f\x8b\x08\x00garbage", 11)), "cannot"},
    };
    for (const auto &c : cases) {
        std::string image = f.file(std::string(c.name) + ".ppm");
        std::string out;
        EXPECT_EQ(render({"--size", "8x8", c.world, image}, &out), 1) << c.name;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
        EXPECT_FALSE(std::filesystem::exists(image)) << c.name;
    }
}

TEST(RenderOffscreenProgram, WritesABinaryPpmOfTheSizeAsked) {
    Folder f;
    std::string world = f.write("box.wrl", kRedBox);
    std::string image = f.file("out.ppm");
    std::string cmd = std::string(RENDER_OFFSCREEN_PROGRAM) + " --size 8x6 " + world + " " + image;
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0);
    Ppm ppm(readAll(image));
    EXPECT_EQ(ppm.width, 8);
    EXPECT_EQ(ppm.height, 6);
}

// The answers alone go to standard output, where a script reads them; the
// reader's notes on the world go to standard error.
TEST(RenderOffscreenProgram, AnswersGoToStandardOutputAndNotesToStandardError) {
    Folder f;
    const std::string world = f.write("noted.wrl", "#VRML V2.0 utf8\n"
                                                   "DEF Box Shape { geometry Box { } colour 1 }\n"
                                                   "Wobble { }\n");
    const std::string image = f.file("out.ppm"), out = f.file("out.txt"), err = f.file("err.txt");
    std::string cmd = std::string(RENDER_OFFSCREEN_PROGRAM) + " --size 64x64 --pick 32,32 --ray " +
                      "0,0,5,0,0,0 " + world + " " + image + " >" + out + " 2>" + err;
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0) << readAll(err);
    const std::string answers = readAll(out), notes = readAll(err);
    EXPECT_EQ(answers.rfind("ray: Box leaf ", 0), 0u) << answers;
    EXPECT_EQ(std::count(answers.begin(), answers.end(), '\n'), 2) << answers;
    EXPECT_NE(answers.find("\npick: Box leaf "), std::string::npos) << answers;
    EXPECT_NE(notes.find("colour"), std::string::npos) << notes;
    EXPECT_NE(notes.find("Wobble"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("pick:"), std::string::npos) << notes;
}

TEST(RenderOffscreenProgram, ExitsNonzeroWithAMessageAndNoImage) {
    Folder f;
    std::string image = f.file("out.ppm");
    std::string err = f.file("err.txt");
    std::string cmd = std::string(RENDER_OFFSCREEN_PROGRAM) + " --size 8x8 " + f.file("none.wrl") +
                      " " + image + " 2>" + err;
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_NE(readAll(err).find("cannot read"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(image));
}

} // namespace
