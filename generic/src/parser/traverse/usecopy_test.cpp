// Tests of the traversal's USE copies on whole files: each USE builds its
// own object or record, and an event routed to the DEF'd node reaches every
// use, which then reads back the value the event set.
#include "pnode_fake.h"
#include "usecopy.h"

#include "mwintp.h"
#include "mwkinds.h"
#include "mwshap.h"
#include "nodename.h"
#include "qeleaf.h"
#include "node.h"
#include "cascade.h"
#include "event.h"
#include "nodefield.h"
#include "objfield.h"
#include "qeobj.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";

// The setters a routed event goes through while a test runs.
struct Routed : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(qeGFregisterAttrNodeFieldAccess(), 0);
        ASSERT_EQ(qeGFregisterInterpolatorFieldAccess(), 0);
        ASSERT_EQ(qeGFregisterObjectFieldAccess(), 0);
    }
    void TearDown() override {
        for (int t = 0; t <= qeGEvrmlMax; ++t)
            qeGFregisterNodeFieldAccess(t, nullptr, nullptr);
    }
};

// The heads under an object that a probe looks at, in tree order: the
// objects of a node type, or the record in a slot of each object that has one
// (a record serving two shapes is there twice, once for each shape).
void collect(QeObj *obj, int type, int slot, std::vector<QeNode *> *out) {
    QeNode *head = slot >= 0 ? obj->attrNodes[slot] : &obj->node;
    if (head && head->vrmlType == type) out->push_back(head);
    for (const QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj) collect(c->obj, type, slot, out);
}

// Sets the fraction of the world's first interpolator, as its clock would.
void drive(QeWorld *world, float fraction) {
    ASSERT_NE(world->interpolatorNodes, nullptr);
    auto *interp = static_cast<QeMwInterpolator *>(world->interpolatorNodes->data);
    ASSERT_EQ(
        qeGFsetNodeField(&interp->node, nullptr, qeGEfieldSet_fraction, qeGEsfFloat, &fraction), 0);
}

// The three floats a head's field reads back (of a list: its first entry).
std::vector<float> readBack(QeNode *head, int fieldId) {
    int type = 0;
    void *value = nullptr;
    EXPECT_EQ(qeGFgetNodeField(head, nullptr, fieldId, &type, &value), 0);
    if (!value) return {};
    const float *f = static_cast<const float *>(value);
    if (type == qeGEmfVec3f) {
        const auto *list = static_cast<const QeMFVec3f *>(value);
        if (list->count < 1) return {};
        f = &list->values[0].x;
    }
    return {f[0], f[1], f[2]};
}

const char *const kBox = "geometry Box {}";
const char *const kGreen = "ColorInterpolator { key [0 1] keyValue [0 1 0, 0 1 0] }";
const char *const kRight = "PositionInterpolator { key [0 1] keyValue [3 0 0, 3 0 0] }";

// One way of showing a node twice: the file, where the routed value lands
// and what each use must read back.
struct UseCase {
    const char *what;          // the case
    std::string world;         // the file, with its ROUTE from the interpolator I
    int type;                  // type of the node's heads
    int slot;                  // the objects' slot holding them, -1: the heads are objects
    size_t count;              // the heads, one for each shape or object that shows the node
    int fieldId;               // the field the route sets
    std::vector<float> before; // its value as read
    std::vector<float> after;  // its value once the event went through
};

std::string shape(const std::string &appearance) {
    return "Shape { appearance " + appearance + " " + kBox + " }";
}
const std::string kRed = "Material { emissiveColor 1 0 0 }";
const std::string kToM = "ROUTE I.value_changed TO M.set_emissiveColor\n";
const std::string kToT = "ROUTE I.value_changed TO T.set_translation\n";

std::vector<UseCase> useCases() {
    const std::vector<float> red{1, 0, 0}, green{0, 1, 0}, home{0, 0, 0}, right{3, 0, 0};
    const int e = qeGEfieldEmissiveColor, t = qeGEfieldTranslation;
    const int material = QE_SLOT_MATERIAL, m = qeGEvrmlMaterial, tf = qeGEvrmlTransform;
    return {
        {"a Material USEd by a second shape",
         k20 + "Transform { children " + shape("Appearance { material DEF M " + kRed + " }") +
             " }\nTransform { translation 2 0 0 children " +
             shape("Appearance { material USE M }") + " }\nDEF I " + kGreen + "\n" + kToM,
         m, material, 2, e, red, green},
        {"an Appearance USEd by a second shape",
         k20 + "Transform { children " + shape("DEF A Appearance { material DEF M " + kRed + " }") +
             " }\nTransform { translation 2 0 0 children " + shape("USE A") + " }\nDEF I " +
             kGreen + "\n" + kToM,
         m, material, 2, e, red, green},
        {"a Shape USEd under a second Transform",
         k20 + "Transform { children DEF S " + shape("Appearance { material DEF M " + kRed + " }") +
             " }\nTransform { translation 2 0 0 children USE S }\nDEF I " + kGreen + "\n" + kToM,
         m, material, 2, e, red, green},
        {"a Transform USEd under a second Group",
         k20 + "Group { children DEF T Transform { children Shape { " + kBox +
             " } } }\nGroup { children USE T }\nDEF I " + kRight + "\n" + kToT,
         tf, -1, 2, t, home, right},
        {"a Transform inside a USEd Group",
         k20 + "DEF G Group { children DEF T Transform { children Shape { " + kBox +
             " } } }\nGroup { children USE G }\nDEF I " + kRight + "\n" + kToT,
         tf, -1, 2, t, home, right},
        {"a Material used twice inside a USEd Transform",
         k20 + "DEF T Transform { children [ " +
             shape("Appearance { material DEF M " + kRed + " }") + " " +
             shape("Appearance { material USE M }") +
             " ] }\nTransform { translation 0 2 0 children USE T }\nDEF I " + kGreen + "\n" + kToM,
         m, material, 4, e, red, green},
        {"a Material inside a USEd PROTO instance",
         k20 + "PROTO Lamp [ exposedField SFColor glow 1 0 0 ] { " +
             shape("Appearance { material Material { emissiveColor IS glow } }") +
             " }\nDEF L Lamp {}\nTransform { translation 2 0 0 children USE L }\nDEF I " + kGreen +
             "\nROUTE I.value_changed TO L.set_glow\n",
         m, material, 2, e, red, green},
        {"a Coordinate USEd by a second face set",
         k20 + "Shape { geometry IndexedFaceSet { coord DEF C Coordinate { point [0 0 0, 1 0 0, "
               "0 1 0] } coordIndex [0 1 2] } }\n"
               "Shape { geometry IndexedFaceSet { coord USE C coordIndex [0 1 2] } }\n"
               "DEF I CoordinateInterpolator { key [0 1] keyValue [3 0 0, 4 0 0, 3 1 0, 3 0 0, "
               "4 0 0, 3 1 0] }\nROUTE I.value_changed TO C.set_point\n",
         qeGEvrmlCoordinate, QE_SLOT_COORDINATE, 2, qeGEfieldPoint, home, right},
    };
}

// The point, the colour or the translation: each use shows what the event
// sent to the node set, and reads it back; before it, each the file's value.
TEST_F(Routed, EveryUseOfANodeFollowsTheEventsSentToIt) {
    for (const UseCase &c : useCases()) {
        SCOPED_TRACE(c.what);
        ModuleWorld w;
        ASSERT_EQ(w.read(c.world), 0);
        std::vector<QeNode *> uses;
        for (QeObj *top : w.tops())
            collect(top, c.type, c.slot, &uses);
        ASSERT_EQ(uses.size(), c.count) << "each use with a head of its own";
        for (QeNode *use : uses)
            EXPECT_EQ(readBack(use, c.fieldId), c.before);
        drive(&w.world, 0.5f);
        for (size_t i = 0; i < uses.size(); ++i)
            EXPECT_EQ(readBack(uses[i], c.fieldId), c.after) << "use " << i;
    }
}

// One shape that uses a shared node, and what it shows of the node's change.
struct SharedOwner {
    const char *what;     // the geometry
    const char *geometry; // its node, whose texCoord field (if any) is the shared node
    int type;             // the node type of the object it builds
    bool texCoord;        // it shares a TextureCoordinate, else a Material
};

// How the shared node is given: the text before the shapes, the first shape's
// use and every later one's (in an Appearance for a Material, the geometry's
// field for a TextureCoordinate).
struct SharedPlace {
    const char *what;     // the place of the DEF
    bool texCoord;        // of a TextureCoordinate, else a Material
    std::string top;      // before the shapes
    std::string firstUse; // in the first shape
    std::string laterUse; // in the others
};

const std::string kBlueM = "DEF M Material { diffuseColor 0 0 1 }";
const std::string kTC = "DEF TC TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }";

std::vector<SharedPlace> sharedPlaces() {
    const std::string inApp = "appearance Appearance { material ";
    return {
        {"a Material DEF'd in the first shape's Appearance", false, "", inApp + kBlueM + " }",
         inApp + "USE M }"},
        {"a Material DEF'd outside any Appearance", false, kBlueM, inApp + "USE M }",
         inApp + "USE M }"},
        {"a Material in an Appearance DEF'd outside any Shape", false,
         "DEF A Appearance { material " + kBlueM + " }", "appearance USE A", "appearance USE A"},
        {"a TextureCoordinate DEF'd in the first shape", true, "", kTC, "USE TC"},
        {"a TextureCoordinate DEF'd outside any shape", true, kTC, "USE TC", "USE TC"},
    };
}

// The world of the owners that share the place's node; an interpolator's red
// is routed to a shared Material.
std::string sharedWorld(const SharedPlace &place, const std::vector<SharedOwner> &owners) {
    std::string w = k20 + place.top + "\n";
    bool first = true;
    for (const SharedOwner &o : owners) {
        if (o.texCoord != place.texCoord) continue;
        const std::string &use = first ? place.firstUse : place.laterUse;
        std::string geometry = o.geometry;
        if (place.texCoord) geometry.insert(geometry.rfind('}'), " texCoord " + use + " ");
        w += "Shape { " + (place.texCoord ? std::string() : use) + " geometry " + geometry + " }\n";
        first = false;
    }
    if (!place.texCoord)
        w += "DEF I ColorInterpolator { key [0 1] keyValue [1 0 0, 1 0 0] }\n"
             "ROUTE I.value_changed TO M.set_diffuseColor\n";
    return w;
}

// The objects of a type under an object, in tree order.
void objectsOf(QeObj *obj, int type, std::vector<QeObj *> *out) {
    if (obj->node.vrmlType == type) out->push_back(obj);
    for (const QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj) objectsOf(c->obj, type, out);
}

// The diffuse colour each leaf of the object reads from its block.
std::vector<std::vector<float>> diffuseOf(const QeObj *obj) {
    std::vector<std::vector<float>> out;
    for (const QeLeaf *l = obj->leaf; l; l = l->next) {
        if (!qeIsShapeLeaf(l)) continue;
        const auto *shape = static_cast<const QeShapeLeaf *>(l);
        const QeMFColor &d = shape->material->diffuse_color;
        const int e = shape->materialEntry;
        if (e < d.count) out.push_back({d.values[e].r, d.values[e].g, d.values[e].b});
    }
    return out;
}

// The texture points the object's leaves show: each face's in turn, or a
// grid's own list.
std::vector<float> texturePointsOf(const QeObj *obj) {
    std::vector<float> out;
    auto add = [&](const QeMFVec2f &uv) {
        for (int i = 0; i < uv.count; ++i)
            out.insert(out.end(), {uv.values[i].x, uv.values[i].y});
    };
    for (const QeLeaf *l = obj->leaf; l; l = l->next) {
        if (l->type == QE_LEAF_FACE) add(static_cast<const QeShapeLeaf *>(l)->texture->uv);
        if (l->type == QE_LEAF_ELEVATION_GRID)
            add(static_cast<const QeMwElevationGrid *>(l)->texCoord);
    }
    return out;
}

// Every shape that uses a shared Material or TextureCoordinate shows its
// change, wherever the node is DEF'd: a Material changed by a route recolours
// each leaf of every owner kind, new texture points reach every face of a
// face set and an ElevationGrid's list. An ElevationGrid's Material once
// stayed as it was, told as an owner of an invalid type; a TextureCoordinate
// reached no owner; and a node DEF'd where it builds nothing (outside any
// Appearance or Shape) was a node of its own in every use, only the first use
// hearing the route.
TEST_F(Routed, EveryShapeUsingASharedNodeShowsItsChange) {
    const std::vector<SharedOwner> owners = {
        {"Box", "Box {}", qeGEvrmlBox, false},
        {"Cone", "Cone {}", qeGEvrmlCone, false},
        {"Cylinder", "Cylinder {}", qeGEvrmlCylinder, false},
        {"Sphere", "Sphere {}", qeGEvrmlSphere, false},
        {"Text", "Text { string \"A\" }", qeGEvrmlText, false},
        {"IndexedFaceSet",
         "IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
         "coordIndex [0 1 2 3 -1, 0 2 3 -1] }",
         qeGEvrmlIndexedFaceSet, false},
        {"IndexedLineSet",
         "IndexedLineSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0] } coordIndex [0 1 2 -1] "
         "}",
         qeGEvrmlIndexedLineSet, false},
        {"ElevationGrid", "ElevationGrid { xDimension 2 zDimension 2 height [0 0 0 0] }",
         qeGEvrmlElevationGrid, false},
        {"Extrusion", "Extrusion {}", qeGEvrmlExtrusion, false},
        {"IndexedFaceSet",
         "IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
         "coordIndex [0 1 2 3 -1, 3 2 1 -1] texCoordIndex [0 1 2 3 -1, 0 1 2 -1] }",
         qeGEvrmlIndexedFaceSet, true},
        {"ElevationGrid", "ElevationGrid { xDimension 2 zDimension 2 height [0 0 0 0] }",
         qeGEvrmlElevationGrid, true},
    };
    const std::vector<float> red{1, 0, 0};
    // The new points, and what each owner then shows: a face's by its
    // indices, the grid the list.
    QeSFVec2f moved[] = {{0.5f, 0.5f}, {1, 0.5f}, {1, 1}, {0.5f, 1}};
    const std::map<int, std::vector<float>> shown = {
        {qeGEvrmlIndexedFaceSet, {0.5f, 0.5f, 1, 0.5f, 1, 1, 0.5f, 1, 0.5f, 0.5f, 1, 0.5f, 1, 1}},
        {qeGEvrmlElevationGrid, {0.5f, 0.5f, 1, 0.5f, 1, 1, 0.5f, 1}},
    };
    for (const SharedPlace &place : sharedPlaces()) {
        SCOPED_TRACE(place.what);
        ModuleWorld w;
        ASSERT_EQ(w.read(sharedWorld(place, owners)), 0);
        if (place.texCoord) {
            QeNode *tc = qeGFlookupNodeName("TC");
            ASSERT_NE(tc, nullptr);
            QeMFVec2f points{4, moved};
            EXPECT_EQ(qeGFsetNodeField(tc, nullptr, qeGEfieldPoint, qeGEmfVec2f, &points), 0);
        } else {
            drive(&w.world, 0.5f);
        }
        for (const SharedOwner &o : owners) {
            if (o.texCoord != place.texCoord) continue;
            SCOPED_TRACE(o.what);
            std::vector<QeObj *> objects;
            for (QeObj *top : w.tops())
                objectsOf(top, o.type, &objects);
            ASSERT_EQ(objects.size(), 1u);
            if (o.texCoord) {
                EXPECT_EQ(texturePointsOf(objects[0]), shown.at(o.type));
                continue;
            }
            const std::vector<std::vector<float>> leaves = diffuseOf(objects[0]);
            ASSERT_FALSE(leaves.empty());
            for (const std::vector<float> &d : leaves)
                EXPECT_EQ(d, red);
        }
    }
}

// Sends a point from the sensor's head as the sensor's machine would.
int fillPoint(QeNode *, QeMwEvent *event) {
    const QeSFVec3f v{3, 0, 0};
    return qeGFsetEventValue(event, qeGEsfVec3f, &v);
}

// Every use of a sensor sends the sensor's eventOuts along the routes of the
// sensor: the ROUTE names the DEF'd one, and the copy inside the USEd Group,
// sending as a click or a drag on it does, moves the Transform all the same.
TEST_F(Routed, EveryUseOfASensorSendsAlongTheSensorsRoutes) {
    const struct {
        const char *sensor;   // the node type
        int type;             // its id
        const char *eventOut; // an SFVec3f eventOut of it
    } sensors[] = {
        {"TouchSensor", qeGEvrmlTouchSensor, "hitPoint_changed"},
        {"PlaneSensor", qeGEvrmlPlaneSensor, "translation_changed"},
        {"SphereSensor", qeGEvrmlSphereSensor, "trackPoint_changed"},
        {"ProximitySensor", qeGEvrmlProximitySensor, "position_changed"},
    };
    const std::vector<float> moved{3, 0, 0};
    for (const auto &c : sensors) {
        SCOPED_TRACE(c.sensor);
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + "DEF G Group { children [ DEF S " + c.sensor + " {} Shape { " +
                         kBox + " } ] }\nTransform { translation 4 0 0 children USE G }\n" +
                         "DEF T Transform {}\nROUTE S." + c.eventOut + " TO T.set_translation\n"),
                  0);
        std::vector<QeNode *> uses;
        for (QeObj *top : w.tops())
            collect(top, c.type, -1, &uses);
        ASSERT_EQ(uses.size(), 2u) << "the sensor and its copy";
        QeNode *t = &w.tops().back()->node;
        ASSERT_EQ(t->vrmlType, qeGEvrmlTransform);
        for (QeNode *use : {uses[1], uses[0]}) {
            QeSFVec3f home{0, 0, 0};
            ASSERT_EQ(qeGFsetNodeField(t, nullptr, qeGEfieldTranslation, qeGEsfVec3f, &home), 0);
            EXPECT_EQ(qeGFsendEventsWithCreateFunc(use, fillPoint), 0);
            EXPECT_EQ(readBack(t, qeGEfieldTranslation), moved)
                << (use == uses[0] ? "the sensor" : "its copy");
        }
    }
}

// A node that runs in the world by itself is one node, however often the
// subtree it stands in is USEd (and USEs nest): one Script, which starts and
// keeps its state once, one clock, one interpolator. The ROUTE inside a
// PROTO's body is installed once too: the copy's sensor sends along it.
TEST_F(Routed, ANodeThatRunsIsBuiltOnceWhereverItsSubtreeIsUsed) {
    const std::string used = "\nTransform { translation 3 0 0 children USE G }\n"
                             "DEF H Group { children USE G }\nGroup { children USE H }\n";
    const struct {
        const char *what;      // what the Group holds
        std::string world;     // the file
        slist *QeWorld::*list; // the world's list of such nodes
        int routes;            // the routes the world's nodes got
    } cases[] = {
        {"a Script",
         k20 + "DEF G Group { children [ DEF R Script { eventIn SFTime tick } Shape { " + kBox +
             " } ] }" + used,
         &QeWorld::scriptNodes, 0},
        {"a TimeSensor",
         k20 + "DEF G Group { children [ DEF R TimeSensor { } Shape { " + kBox + " } ] }" + used,
         &QeWorld::timeSensorNodes, 0},
        {"an interpolator",
         k20 + "DEF G Group { children [ DEF R " + kRight + " Shape { " + kBox + " } ] }" + used,
         &QeWorld::interpolatorNodes, 0},
        {"a PROTO instance with a sensor routed to a Script",
         k20 + "PROTO P [ ] { Group { children [ DEF TS TouchSensor { } Shape { " + kBox +
             " } DEF R Script { eventIn SFTime touched } ] }\n"
             "ROUTE TS.touchTime TO R.touched }\nDEF G P { }" +
             used,
         &QeWorld::scriptNodes, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ModuleWorld w;
        ASSERT_EQ(w.read(c.world), 0);
        int count = 0;
        for (slist *l = w.world.*c.list; l; l = l->next)
            ++count;
        EXPECT_EQ(count, 1);
        std::vector<QeNode *> sensors;
        for (QeObj *top : w.tops())
            collect(top, qeGEvrmlTouchSensor, -1, &sensors);
        int routes = 0;
        for (QeNode *n : sensors)
            routes += n->routes.count;
        EXPECT_EQ(routes, c.routes);
    }
}

} // namespace
