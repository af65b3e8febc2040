// Tests of the Material module and the property conversion: defaults of both
// dialects, the ambient colour that follows ambientIntensity, the record and
// leaf part of a multi-colour material, the copy back, DEF/USE records, URL
// lists that cannot be entered, and the text conversion.
#include "pnode_fake.h"

#include "mwmaterial.h"
#include "mwtexture.h"
#include "mwkinds.h"
#include "mwvertex.h"
#include "pfclass.h"
#include "pmat.h"
#include "pftrav.h"
#include "pmwnode.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeleaf.h"
#include "qematerial.h"
#include "qeobj.h"
#include "qeproto.h"
#include "sjis.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A taken-over MF value as the reader hands it.
template <class MF, class E> VpFieldList listField(int id, MF *mf, std::initializer_list<E> v) {
    // Fills the caller's MF value and points the field at it, so mf must outlive the set call. The
    // array comes from qeNew because the Material module takes it over and later releases it with
    // qeFree.
    mf->count = static_cast<int32_t>(v.size());
    mf->values = qeNew<E>(v.size());
    int i = 0;
    for (const E &e : v)
        mf->values[i++] = e;
    VpFieldList f{};
    f.fieldId = static_cast<uint32_t>(id);
    f.value = mf;
    return f;
}

// Builds the Material under an Appearance, passed as its parent, in the dialect asked for.
VpNodeList *material(ModuleWorld &w, int dialect) {
    VpNodeList *app = w.node(qeGEvrmlAppearance, dialect);
    return w.node(qeGEvrmlMaterial, dialect, app);
}

TEST(MaterialModule, Vrml20DefaultsGiveTheRecordDefaults) {
    ModuleWorld w;
    VpNodeList *m = material(w, qePEversion20);
    // The traversal creates the Mw record, so mwNode is read only afterwards.
    ASSERT_EQ(qePFtraverseNode(m), 0);
    auto *r = static_cast<QeMwMaterial *>(m->mwNode);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->diffuseColor.r, 0.8f);
    EXPECT_FLOAT_EQ(r->ambientIntensity, 0.2f);
    EXPECT_FLOAT_EQ(r->shininess, 0.2f);
    EXPECT_FLOAT_EQ(r->transparency, 0.0f);
    // Traversing also makes the node the current Material, which qePFsetLeafMaterial depends on.
    EXPECT_EQ(qePFgetCurrentElementOfType(qeGEvrmlMaterial), m);
}

TEST(MaterialModule, Vrml10AmbientIntensityIsZero) {
    ModuleWorld w;
    // No traversal is needed, as the dialect's defaults are in the parse record once the node
    // exists.
    auto *vp = static_cast<VpMaterial *>(material(w, qePEversion10)->vpRecord);
    ASSERT_EQ(vp->ambientIntensity.count, 1);
    EXPECT_FLOAT_EQ(vp->ambientIntensity.values[0], 0.0f);
    // The ambient colour keeps its 0.2 although the intensity is 0; in this dialect the two are
    // independent.
    EXPECT_FLOAT_EQ(vp->ambientColor.values[0].r, 0.2f);
}

TEST(MaterialModule, AmbientIntensityDrivesTheAmbientColourInVrml20) {
    ModuleWorld w;
    VpNodeList *m = material(w, qePEversion20);
    QeMFFloat given{};
    VpFieldList f = listField<QeMFFloat, float>(qeGEfieldAmbientIntensity, &given, {0.5f});
    ASSERT_EQ(qePFsetFieldNode(m, &f, &given), 0);
    auto *vp = static_cast<VpMaterial *>(m->vpRecord);
    // Intensity 0.5 becomes the grey 0.5 0.5 0.5, so checking one channel other than red shows
    // that the value was spread.
    EXPECT_FLOAT_EQ(vp->ambientColor.values[0].b, 0.5f);
    // An empty list is never read: the colour falls back to 0.2.
    QeMFFloat empty{};
    // Its value pointer stays null and the empty list goes in as the third argument; the module
    // itself answers a null value with -1.
    VpFieldList e{};
    e.fieldId = qeGEfieldAmbientIntensity;
    ASSERT_EQ(qePFsetFieldNode(m, &e, &empty), 0);
    ASSERT_EQ(vp->ambientColor.count, 1);
    EXPECT_FLOAT_EQ(vp->ambientColor.values[0].r, 0.2f);
}

// A file's ambientColor list, then its ambientIntensity: in VRML 2.0 the
// intensity makes the ambient colour its grey; a VRML 1.0 Material keeps the
// colours it lists, one per element.
TEST(MaterialModule, OnlyAVrml20AmbientIntensityReplacesTheAmbientColours) {
    const struct {
        int dialect;     // of the Material
        int count;       // ambient colours after
        QeSFColor first; // the first of them
    } cases[] = {{qePEversion20, 1, {0.5f, 0.5f, 0.5f}}, {qePEversion10, 2, {1, 0, 0}}};
    for (const auto &c : cases) {
        // Prints the dialect with a failed check, since both cases share the same lines.
        SCOPED_TRACE(c.dialect);
        // A fresh world per case keeps the first dialect's nodes out of the second.
        ModuleWorld w;
        VpNodeList *m = material(w, c.dialect);
        QeMFColor colours{};
        VpFieldList a = listField<QeMFColor, QeSFColor>(qeGEfieldAmbientColor, &colours,
                                                        {{1, 0, 0}, {0, 0, 1}});
        // The colours go in before the intensity on purpose. In VRML 2.0 the two colours then
        // shrink to one grey, whereas the opposite order would leave both in place and prove
        // nothing.
        ASSERT_EQ(qePFsetFieldNode(m, &a, &colours), 0);
        QeMFFloat intensity{};
        VpFieldList i = listField<QeMFFloat, float>(qeGEfieldAmbientIntensity, &intensity, {0.5f});
        ASSERT_EQ(qePFsetFieldNode(m, &i, &intensity), 0);
        const auto *vp = static_cast<VpMaterial *>(m->vpRecord);
        ASSERT_EQ(vp->ambientColor.count, c.count);
        EXPECT_FLOAT_EQ(vp->ambientColor.values[0].r, c.first.r);
        EXPECT_FLOAT_EQ(vp->ambientColor.values[0].g, c.first.g);
        EXPECT_FLOAT_EQ(vp->ambientColor.values[0].b, c.first.b);
    }
}

TEST(MaterialModule, TwoColoursGiveFirstInRecordAndBothInLeaf) {
    ModuleWorld w;
    VpNodeList *m = material(w, qePEversion20);
    QeMFColor given{};
    VpFieldList f =
        listField<QeMFColor, QeSFColor>(qeGEfieldDiffuseColor, &given, {{1, 0, 0}, {0, 1, 0}});
    ASSERT_EQ(qePFsetFieldNode(m, &f, &given), 0);
    ASSERT_EQ(qePFtraverseNode(m), 0);
    // The Mw record has room for one diffuse colour, so it takes the first, red.
    EXPECT_FLOAT_EQ(static_cast<QeMwMaterial *>(m->mwNode)->diffuseColor.r, 1.0f);
    QeMaterial part{};
    // Needed before the fill, because filling starts by deleting the lists the part already holds.
    qeInitMaterial(&part);
    ASSERT_EQ(qePFsetLeafMaterial(&part, qePEversion20), 0);
    // Two diffuse colours against one entry in each of the other lists: the longest gives 2.
    EXPECT_EQ(part.numMaterials, 2);
    EXPECT_FLOAT_EQ(part.diffuse_color.values[1].g, 1.0f);
    // The part owns copies of the lists, apart from those in the parse record, so the test frees
    // them itself.
    qeDeleteMaterial(&part);
}

TEST(MaterialModule, CopyBackMakesOneElementLists) {
    ModuleWorld w;
    VpNodeList *m = material(w, qePEversion20);
    QeMFColor given{};
    VpFieldList f =
        listField<QeMFColor, QeSFColor>(qeGEfieldDiffuseColor, &given, {{1, 0, 0}, {0, 1, 0}});
    ASSERT_EQ(qePFsetFieldNode(m, &f, &given), 0);
    // A new record carries diffuse 0.8, so copying it back must replace both the red and the green
    // given above.
    QeMwMaterial *rec = qeGFnewQeMwMaterial();
    rec->shininess = 0.7f;
    ASSERT_EQ(qePFsetQeMwNodeQe2Vp(m, rec), 0);
    auto *vp = static_cast<VpMaterial *>(m->vpRecord);
    EXPECT_EQ(vp->diffuseColor.count, 1);
    EXPECT_FLOAT_EQ(vp->diffuseColor.values[0].r, 0.8f);
    EXPECT_EQ(vp->shininess.count, 1);
    EXPECT_FLOAT_EQ(vp->shininess.values[0], 0.7f);
    // The copy back made arrays of its own, so the record still belongs to the test.
    qeGFdeleteQeMwMaterial(rec);
}

TEST(PropertyConversion, UseOfCoordinateGetsItsOwnMarkedRecord) {
    ModuleWorld w;
    VpNodeList *def = w.node(qeGEvrmlCoordinate, qePEversion20, nullptr, "P");
    VpNodeList *use = w.node(qeGEvrmlCoordinate, qePEversion20);
    // A USE node has no parse record of its own, so the one that came with the node is freed
    // first.
    qePFdeleteNode(use);
    use->isList = nullptr; // it pointed into the freed record
    use->kind = qePEnodeUSE;
    // The link the conversion follows from the USE to its DEF; the next line sets the opposite
    // one.
    use->defNode = def;
    def->lastUse = use;
    // The DEF is converted before the USE, as in a file, and the marks 1 and 2 checked below
    // follow that order.
    ASSERT_EQ(qePFcreateQeMwNode(def), 0);
    ASSERT_EQ(qePFcreateQeMwNode(use), 0);
    auto *a = static_cast<QeMwCoordinate *>(def->mwNode);
    auto *b = static_cast<QeMwCoordinate *>(use->mwNode);
    EXPECT_EQ(a->base.node.useMark, 1);
    EXPECT_EQ(b->base.node.useMark, 2);
    // The USE's record carries the DEF name, although the USE node was made without one.
    EXPECT_STREQ(b->base.node.comment[1], "P");
}

TEST(PropertyConversion, UnloadableUrlIsSkippedAndTheRecordKept) {
    ModuleWorld w;
    VpNodeList *tex = w.node(qeGEvrmlImageTexture, qePEversion20);
    qePFdeleteNode(tex); // the test's own record stands in
    tex->isList = nullptr;
    VpImageTexture vp{};
    qeGFinitMFString(&vp.url, 1);
    vp.url.values[0] = qeStrdup("nowhere.png");
    // The record lives on the stack, so it has to be detached before the test ends, lest the
    // node's cleanup free it.
    tex->vpRecord = &vp;
    QeMwImageTexture rec{};
    // Both ways to a world are closed, the instance's pointer here and the parser's current world
    // on the next line.
    w.instance.currentWorld = nullptr; // no cache to enter URLs in: every URL fails
    qePFclearCurrentQeWorld();
    // A URL that cannot be entered is logged and skipped, and the conversion still reports
    // success.
    EXPECT_EQ(qePFsetQeMwNodeVp2Qe(&rec, tex), 0);
    // Put back before the fixture is torn down.
    w.instance.currentWorld = &w.world;
    EXPECT_TRUE(w.logged("fail to load 'nowhere.png' file."));
    EXPECT_EQ(rec.url.count, 0);
    qeGFclearMFUrlHash(&rec.url);
    qeGFclearMFString(&vp.url);
    tex->vpRecord = nullptr;
}

TEST(PropertyConversion, EmptyUrlListStillMakesARecord) {
    ModuleWorld w;
    VpNodeList *tex = w.node(qeGEvrmlImageTexture, qePEversion20);
    qePFdeleteNode(tex); // the test's own record stands in
    tex->isList = nullptr;
    VpImageTexture vp{};
    tex->vpRecord = &vp;
    // With no URL there is nothing to load, and the result must still be a record, not a failure.
    ASSERT_EQ(qePFcreateQeMwNode(tex), 0);
    EXPECT_NE(tex->mwNode, nullptr);
    tex->vpRecord = nullptr;
}

// A relative URL that climbs above the file's root cannot be entered.
std::string unusableUrl() {
    std::string s;
    for (int i = 0; i < 40; ++i)
        s += "../";
    return s + "x.png";
}
const std::string kUnusableUrl = unusableUrl();

TEST(PropertyConversion, UnusableTextureUrlIsReportedAndTheWalkGoesOn) {
    ModuleWorld w;
    ASSERT_EQ(w.read("#VRML V2.0 utf8\n"
                     "Shape { appearance Appearance { texture ImageTexture { url \"" +
                     kUnusableUrl +
                     "\" } } geometry Sphere {} }\n"
                     "Shape { geometry Box {} }\n"),
              0);
    // The same URL is tried twice, once for the Mw record here and once for the leaf's texture
    // below, and each attempt logs under its own name.
    EXPECT_TRUE(w.logged("setUrlVp2Qe: fail to load '" + kUnusableUrl + "' file."));
    // Two top objects show that the Box after the bad texture was built as well.
    ASSERT_EQ(w.tops().size(), 2u);
    // The leaf keeps its place, untextured.
    EXPECT_TRUE(w.logged("qePFsetLeafTextureMW: fail to load '" + kUnusableUrl + "' file."));
    ASSERT_NE(w.tops()[0]->leaf, nullptr);
    // The texture part exists, and only its picture is missing.
    EXPECT_EQ(static_cast<const QeShapeLeaf *>(w.tops()[0]->leaf)->texture->picture, nullptr);
    ASSERT_NE(w.world.imageTextureNodes, nullptr);
    auto *rec = static_cast<QeMwImageTexture *>(w.world.imageTextureNodes->data);
    // The record stays in the world's list with the failed URL left out, not held as an empty
    // entry.
    EXPECT_EQ(rec->url.count, 0);
}

// A Material in a PROTO body: the instance's value reaches the record (its IS
// statement is mapped onto it) and, copied back, the leaves built under it.
TEST(PropertyConversion, ProtoMaterialTakesTheInstanceValue) {
    qeGFregisterAttrNodeFieldAccess();
    ModuleWorld w;
    ASSERT_EQ(
        w.read(
            "#VRML V2.0 utf8\n"
            "PROTO Paint [ exposedField SFColor c 1 0 0 ] { Material { diffuseColor IS c } }\n"
            "Shape { appearance Appearance { material Paint { c 0 1 0 } } geometry Sphere {} }\n"),
        0);
    ASSERT_EQ(w.tops().size(), 1u);
    QeObj *sphere = w.tops()[0];
    // Read from the leaf, so this checks that the instance's value arrived before the Sphere's
    // material part was filled.
    const QeMaterial &m = *static_cast<const QeShapeLeaf *>(sphere->leaf)->material;
    ASSERT_GE(m.diffuse_color.count, 1);
    // The PROTO's default is red and the instance gives green; a red of 0 shows that the default
    // did not win.
    EXPECT_FLOAT_EQ(m.diffuse_color.values[0].r, 0.0f);
    EXPECT_FLOAT_EQ(m.diffuse_color.values[0].g, 1.0f);
    // The record attached to the shape must be the one tied to the instance, as the write below
    // goes through that link.
    auto *rec = reinterpret_cast<QeMwMaterial *>(sphere->attrNodes[QE_SLOT_MATERIAL]);
    ASSERT_NE(rec, nullptr);
    EXPECT_FLOAT_EQ(rec->diffuseColor.g, 1.0f);
    QeProtoInstance *instance = rec->base.node.protoInstance;
    ASSERT_NE(instance, nullptr);
    QeSFColor blue{0, 0, 1};
    EXPECT_EQ(
        qeGFsetProtoInstanceFieldOrEventInOut(instance, qeRegisterWord("c"), qeGEsfColor, &blue),
        0);
    // Writing c on the instance changes the existing record through the IS mapping, with no second
    // read or traversal.
    EXPECT_FLOAT_EQ(rec->diffuseColor.b, 1.0f);
}

TEST(TextConversion, PlainAsciiIsUnchangedAndEmptyGivesEmpty) {
    char *s = qeUtf8ToSjis("hello world");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "hello world");
    // The result is a new string that the caller frees.
    qeFree(s);
    // Empty input gives an allocated empty string, whereas null input gives null, so callers can
    // tell the two apart.
    s = qeUtf8ToSjis("");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "");
    qeFree(s);
    EXPECT_EQ(qeUtf8ToSjis(nullptr), nullptr);
}

} // namespace
