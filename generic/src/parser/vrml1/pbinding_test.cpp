// Tests of MaterialBinding, NormalBinding and ShapeHints: the keyword
// conversions and how far a binding reaches through the VRML 1.0 scopes, as
// the Cube's faces record it.
#include "pnode_fake.h"

#include "pbinding.h"
#include "pfclass.h"
#include "pftrav.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the binding and shape-hint nodes both in traversal and in their parse records. The scope
// tests read whole worlds and collect the code each cube carries, or traverse one node by hand and
// ask the getters. The field tests look at the records, filled once keyword by keyword and once
// from a file. Codes are compared as bare numbers, such as 4 for PER_FACE and 7 for
// PER_VERTEX_INDEXED.
const std::string k10 = "#VRML V1.0 ascii\n";

// The material-binding word of every face of the object and of its
// descendants, depth first.
void bindings(const QeObj *obj, std::vector<int> *out) {
    // The flag is local to each call, so an object adds at most one entry and its children start
    // afresh: three cubes give three numbers, not eighteen.
    bool first = true;
    for (const QeLeaf *l = obj->leaf; l; l = l->next)
        if (l->type == QE_LEAF_FACE && first) {
            out->push_back(static_cast<const QeFace *>(l)->faceWord0);
            first = false; // the six faces of a cube agree
        }
    // An object's own entry comes before those of its children, which follow in list order. The
    // expected lists rely on this to name the cubes in file order.
    for (const QeObjCell *c = obj->child.head; c; c = c->next)
        bindings(c->obj, out);
}

// Each expected list is the code in force at each cube. In the case with OVERALL outside and
// PER_VERTEX inside, the inner cube records 6, and after its Separator closes the next cube
// records 1 again.
TEST(BindingScope, MaterialBindingReachesTheCubesOfItsScope) {
    const struct {
        const char *name;          // what the case shows
        std::string body;          // inside the root Separator
        std::vector<int> bindings; // of the cubes, in order
    } cases[] = {
        {"no binding anywhere", "Cube {} Separator { Cube {} }", {0, 0}},
        {"a Separator's binding ends with it",
         "Separator { MaterialBinding { value PER_FACE } Cube {} Cube {} } Cube {}",
         {4, 4, 0}},
        {"a TransformSeparator's binding stays",
         "TransformSeparator { MaterialBinding { value PER_FACE } Cube {} } Cube {}",
         {4, 4}},
        {"the enclosing binding comes back",
         "MaterialBinding { value OVERALL } Separator { MaterialBinding { value PER_VERTEX } "
         "Cube {} } Cube {}",
         {6, 1}},
        {"a newer binding replaces the older",
         "MaterialBinding { value PER_FACE } Cube {} MaterialBinding { value PER_PART } Cube {}",
         {4, 2}},
        {"a used binding follows its definition",
         "Separator { DEF B MaterialBinding { value PER_VERTEX_INDEXED } } Cube {} USE B Cube {}",
         {0, 7}},
    };
    for (const auto &c : cases) {
        ModuleWorld w;
        ASSERT_EQ(w.read(k10 + "Separator { " + c.body + " }"), 0) << c.name;
        std::vector<int> got;
        // The cubes of one world may hang under several top objects, so their codes are gathered
        // into a single list.
        for (QeObj *top : w.tops())
            bindings(top, &got);
        EXPECT_EQ(got, c.bindings) << c.name;
    }
}

TEST(BindingScope, NormalBindingIsCurrentUntilItsScopeCloses) {
    ModuleWorld w;
    // Opens a scope by hand, since no file is read here; the pop at the end of the test closes it.
    ASSERT_EQ(qePFpushStackVpElement(1), 0);
    EXPECT_EQ(qePFgetNormalBinding(), 0);
    VpNodeList *n = w.node(qeGEvrmlNormalBinding, qePEversion10);
    static_cast<VpNormalBinding *>(n->vpRecord)->value = qePEbindPerFace;
    ASSERT_EQ(qePFtraverseNode(n), 0);
    // The node has nothing below it to visit, so traversal goes on with its neighbour in the list.
    EXPECT_EQ(n->nextTraverse, n->next);
    EXPECT_EQ(qePFgetNormalBinding(), 4);
    EXPECT_EQ(qePFgetNormalBinding(), 4); // reading leaves it current
    // The material binding stays DEFAULT: the two kinds are separate elements, although their
    // records look alike and share a setter.
    EXPECT_EQ(qePFgetMaterialBinding(), 0);
    qePFpopStackVpElement();
}

// Sets a field of a fresh node of the type as the reader hands it on.
struct FieldCase {
    int type;            // node type
    uint32_t id;         // field id
    const char *keyword; // the keyword read
    int status;          // setField's answer
};

// Sets all the fields first and checks the records afterwards by the position of their case. A
// case inserted in the middle shifts the indexes used below.
TEST(BindingFields, KeywordsAndTheirMessages) {
    const FieldCase cases[] = {
        {qeGEvrmlMaterialBinding, qeGEfieldValue, "PER_FACE", 0},
        {qeGEvrmlMaterialBinding, qeGEfieldValue, "per_face", -1},
        {qeGEvrmlNormalBinding, qeGEfieldValue, "PER_VERTEX_INDEXED", 0},
        {qeGEvrmlShapeHints, qeGEfieldShapeType, "SOLID", 0},
        {qeGEvrmlShapeHints, qeGEfieldFaceType, "UNKNOWN_FACE_TYPE", 0},
        {qeGEvrmlShapeHints, qeGEfieldVertexOrdering, "CLOCKWISE", 0},
        {qeGEvrmlShapeHints, qeGEfieldVertexOrdering, "clockwise", -1},
        {qeGEvrmlMaterialBinding, qeGEfieldCreaseAngle, "PER_FACE", -1},
    };
    // One world serves all cases, because the nodes and the logged messages are still needed after
    // the loop.
    ModuleWorld w;
    std::vector<VpNodeList *> nodes;
    for (const FieldCase &c : cases) {
        VpNodeList *n = w.node(c.type, qePEversion10);
        VpFieldList f{};
        f.fieldId = c.id;
        // The keyword travels as the last argument while the field's value is left unset. The cast
        // relies on the setter only reading it, since the keywords are string literals.
        EXPECT_EQ(qePFsetFieldNode(n, &f, const_cast<char *>(c.keyword)), c.status) << c.keyword;
        nodes.push_back(n);
    }
    // Fits the MaterialBinding cases; the NormalBinding at index 2 is read through its own type,
    // and the hints helper fits cases 3 to 6.
    auto value = [&](int i) { return static_cast<VpMaterialBinding *>(nodes[i]->vpRecord)->value; };
    auto hints = [&](int i) { return static_cast<VpShapeHints *>(nodes[i]->vpRecord); };
    EXPECT_EQ(value(0), 4u);
    EXPECT_EQ(value(1), 0u); // unchanged
    EXPECT_EQ(static_cast<VpNormalBinding *>(nodes[2]->vpRecord)->value, 7u);
    EXPECT_EQ(hints(3)->shapeType, 1u);
    // A new record has faceType 1, so the 0 proves that the keyword was stored.
    EXPECT_EQ(hints(4)->faceType, 0u);
    EXPECT_EQ(hints(5)->vertexOrdering, 1u);
    EXPECT_EQ(hints(6)->vertexOrdering, 0u);
    EXPECT_TRUE(w.logged("qePFstr2BindingType: Unknown 'per_face' binding type."));
    EXPECT_TRUE(w.logged("Unknown 'clockwise' vertexOrdering type."));
}

TEST(BindingFields, ShapeHintsReadFromAFile) {
    ModuleWorld w;
    // The fields come in another order than in the field table, and vertexOrdering is left out to
    // show its default. The angle of 3.5 is more than pi and must be kept as given.
    ASSERT_EQ(w.read(k10 + "Separator { ShapeHints { creaseAngle 3.5 shapeType SOLID "
                           "faceType UNKNOWN_FACE_TYPE } Cube {} }"),
              0);
    const VpShapeHints *hints = nullptr;
    // Following next alone finds the ShapeHints although it is written inside the Separator.
    for (VpNodeList *n = w.head; n; n = n->next)
        if (n->type == qeGEvrmlShapeHints) hints = static_cast<const VpShapeHints *>(n->vpRecord);
    ASSERT_NE(hints, nullptr);
    EXPECT_FLOAT_EQ(hints->creaseAngle, 3.5f);
    EXPECT_EQ(hints->shapeType, 1u);
    EXPECT_EQ(hints->faceType, 0u);
    EXPECT_EQ(hints->vertexOrdering, 0u);
}

} // namespace
