// nodefield.cpp: the per-type table of field setters and getters and the
// dispatch through it.
#include "nodefield.h"

#include "frametime.h"
#include "message.h"
#include "node.h"
#include "nodeuse.h"
#include "qeassert.h"
#include "qedict.h"
#include "vrml.h"

namespace {

// How a node type's fields are reached.
enum class Access : unsigned char {
    none,   // the type has no setter or getter
    byId,   // built-in fields, by field id
    byName, // user-defined fields, by name word
};

// The node types that have field access by id: cameras and viewpoints,
// sounds, attribute nodes, interpolators, geometry, grouping, lights, sensors
// and Anchor.
constexpr int kByIdTypes[] = {
    qeGEvrmlPerspectiveCamera,
    qeGEvrmlViewpoint,
    qeGEvrmlAudioClip,
    qeGEvrmlBackground,
    qeGEvrmlBillboard,
    qeGEvrmlBox,
    qeGEvrmlColor,
    qeGEvrmlColorInterpolator,
    qeGEvrmlCoordinateInterpolator,
    qeGEvrmlNormalInterpolator,
    qeGEvrmlOrientationInterpolator,
    qeGEvrmlPositionInterpolator,
    qeGEvrmlScalarInterpolator,
    qeGEvrmlCone,
    qeGEvrmlCoordinate,
    qeGEvrmlCylinder,
    qeGEvrmlDirectionalLight,
    qeGEvrmlElevationGrid,
    qeGEvrmlExtrusion,
    qeGEvrmlFog,
    qeGEvrmlFontStyle,
    qeGEvrmlGroup,
    qeGEvrmlImageTexture,
    qeGEvrmlIndexedFaceSet,
    qeGEvrmlIndexedLineSet,
    qeGEvrmlLOD,
    qeGEvrmlMaterial,
    qeGEvrmlMovieTexture,
    qeGEvrmlNavigationInfo,
    qeGEvrmlNormal,
    qeGEvrmlPixelTexture,
    qeGEvrmlPointLight,
    qeGEvrmlPointSet,
    qeGEvrmlProximitySensor,
    qeGEvrmlSound,
    qeGEvrmlSphere,
    qeGEvrmlSpotLight,
    qeGEvrmlSwitch,
    qeGEvrmlText,
    qeGEvrmlTextureTransform,
    qeGEvrmlTextureCoordinate,
    qeGEvrmlTimeSensor,
    qeGEvrmlTouchSensor,
    qeGEvrmlTransform,
    qeGEvrmlVisibilitySensor,
    qeGEvrmlAnchor,
};
// The node types whose fields are user-defined.
constexpr int kByNameTypes[] = {qeGEvrmlScript, qeGEvrmlPROTO};

// One node type's row.
struct Row {
    Access access = Access::none;        // which pair the type takes
    QeNodeFieldSetter set = nullptr;     // by-id setter, null until registered
    QeNodeFieldGetter get = nullptr;     // by-id getter, null until registered
    QeUserFieldSetter setUser = nullptr; // by-name setter, null until registered
    QeUserFieldGetter getUser = nullptr; // by-name getter, null until registered
};

struct Table {
    Row rows[qeGEvrmlMax + 1]; // indexed by node type id
    Table() {
        for (int t : kByIdTypes)
            rows[t].access = Access::byId;
        for (int t : kByNameTypes)
            rows[t].access = Access::byName;
    }
};

Table &table() {
    static Table t;
    return t;
}

// The row of a node type; a type outside the table has the empty row.
const Row &rowOf(int vrmlType) {
    static const Row none;
    if (vrmlType < 0 || vrmlType > qeGEvrmlMax) return none;
    return table().rows[vrmlType];
}

int unsupported(const char *caller, const QeNode *node) {
    const char *name = qeGFgetVrmlTypeName(node->vrmlType);
    qeLogWarning("%s : non supported VRML type '%s'", caller, name ? name : "");
    return -1;
}

bool isUserDefined(const QeNode *node) {
    return rowOf(node->vrmlType).access == Access::byName;
}

// The name word and field id under which a field name reaches the node's
// type; false after the caller's message when there are none.
bool nameToField(const char *caller, const QeNode *node, const char *fieldName,
                 const QeDictionaryEntry **word, int *fieldId) {
    if (isUserDefined(node)) {
        *word = qeRegisterWord(fieldName);
        *fieldId = qeGEfieldUserDefined;
        if (*word) return true;
        qeLogWarning("%s : fail to register field name.", caller);
        return false;
    }
    *word = nullptr;
    *fieldId = qeGFgetFieldIdByName(fieldName);
    if (*fieldId != qeGEfieldUndefined) return true;
    qeLogWarning("%s : undefined field '%s'.", caller, fieldName);
    return false;
}

// Calls the row's setter, which is registered.
int setOne(const Row &row, QeNode *node, const QeDictionaryEntry *name, int fieldId, int dataType,
           void *value) {
    if (row.access == Access::byId) return row.set ? row.set(node, fieldId, dataType, value) : -1;
    return row.setUser ? row.setUser(node, name, dataType, value) : -1;
}

// Whether a setting goes to every use of the node, as it would to one node.
// A node value does not: an object has one parent, so a child given to each
// use would move from use to use and end under the last. Nor does a binding:
// a bindable node takes one place on its stack, where the node the event was
// sent to stands.
bool followsUses(int fieldId, int dataType) {
    if (dataType == qeGEsfNode || dataType == qeGEmfNode) return false;
    return fieldId != qeGEfieldSet_bind && fieldId != qeGEfieldBind;
}

} // namespace

int qeGFregisterNodeFieldAccess(int vrmlType, QeNodeFieldSetter setter, QeNodeFieldGetter getter) {
    if (rowOf(vrmlType).access != Access::byId) return -1;
    Row &row = table().rows[vrmlType];
    row.set = setter;
    row.get = getter;
    return 0;
}

int qeGFregisterUserFieldAccess(int vrmlType, QeUserFieldSetter setter, QeUserFieldGetter getter) {
    if (rowOf(vrmlType).access != Access::byName) return -1;
    Row &row = table().rows[vrmlType];
    row.setUser = setter;
    row.getUser = getter;
    return 0;
}

bool qeGFnodeFieldAccessInForce(int vrmlType, const void **setter, const void **getter) {
    const Row &row = rowOf(vrmlType);
    const bool byName = row.access == Access::byName;
    *setter = byName ? reinterpret_cast<const void *>(row.setUser)
                     : reinterpret_cast<const void *>(row.set);
    *getter = byName ? reinterpret_cast<const void *>(row.getUser)
                     : reinterpret_cast<const void *>(row.get);
    return row.access != Access::none;
}

int qeGFsetNodeField(QeNode *node, const QeDictionaryEntry *name, int fieldId, int dataType,
                     void *value) {
    QE_ASSERT(node != nullptr);
    qeNoteWorldChange(); // the next frame shows it
    const Row &row = rowOf(node->vrmlType);
    if (row.access == Access::none || (!row.set && !row.setUser))
        return unsupported("qeGFsetNodeField", node);
    const int status = setOne(row, node, name, fieldId, dataType, value);
    if (status != 0 || !followsUses(fieldId, dataType)) return status;
    for (QeNode *use = qeGFnextUse(node); use && use != node; use = qeGFnextUse(use))
        setOne(rowOf(use->vrmlType), use, name, fieldId, dataType, value);
    return status;
}

int qeGFgetNodeField(QeNode *node, const QeDictionaryEntry *name, int fieldId, int *dataType,
                     void **value) {
    QE_ASSERT(node != nullptr && dataType != nullptr && value != nullptr);
    const Row &row = rowOf(node->vrmlType);
    if (row.access == Access::byId && row.get) return row.get(node, fieldId, dataType, value);
    if (row.access == Access::byName && row.getUser) {
        QE_ASSERT(fieldId == qeGEfieldUserDefined && name != nullptr);
        return row.getUser(node, name, dataType, value);
    }
    return unsupported("qeGFgetNodeField", node);
}

bool qeGFrejectNamedSetting(const char *caller, const QeNode *node, const char *fieldName,
                            int dataType, const void *value) {
    if (!node) {
        qeLogWarning("%s : node is null.", caller);
    } else if (!fieldName) {
        qeLogWarning("%s : field name is null.", caller);
    } else if (dataType < qeGEsfBool || dataType > qeGEsfBitMask) {
        qeLogWarning("%s : invalid data type %d.", caller, dataType);
    } else if (!value && dataType != qeGEsfNode) {
        // A null SFNode is a value (no node); nothing else may be null.
        qeLogWarning("%s : value is null.", caller);
    } else {
        return false;
    }
    return true;
}

int qeGFsetNodeFieldNamedWithString(QeNode *node, const char *fieldName, int dataType,
                                    void *value) {
    static const char *const caller = "qeGFsetNodeFieldNamedWithString";
    if (qeGFrejectNamedSetting(caller, node, fieldName, dataType, value)) return -1;
    const QeDictionaryEntry *word;
    int fieldId;
    if (!nameToField(caller, node, fieldName, &word, &fieldId)) return -1;
    return qeGFsetNodeField(node, word, fieldId, dataType, value);
}

int qeGFgetNodeFieldNamedWithString(QeNode *node, const char *fieldName, int *dataType,
                                    void **value) {
    static const char *const caller = "qeGFgetNodeFieldNamedWithString";
    if (!node || !fieldName || !dataType || !value) {
        qeLogWarning("%s : null argument.", caller);
        return -1;
    }
    const QeDictionaryEntry *word;
    int fieldId;
    if (!nameToField(caller, node, fieldName, &word, &fieldId)) return -1;
    return qeGFgetNodeField(node, word, fieldId, dataType, value);
}
