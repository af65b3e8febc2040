// pfstandin.cpp: the registration of the reader's node classes.
#include "pfstandin.h"

#include "pfproto.h"
#include "pmodules.h"
#include "vrml.h"

// Shared with the reader's test classes (pfstandin.h).
const VpFieldTable qePFstandInGroupTable[] = {
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldAddChildren, "addChildren"),
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldRemoveChildren, "removeChildren"),
    qePFfieldRow(qePEkindExposedField, qeGEmfNode, qeGEfieldChildren, "children"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxCenter, "bboxCenter"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxSize, "bboxSize"),
    qePFfieldTableEnd,
};
// Shininess and transparency are multi-valued here like the colours, and each row has the
// qePEkindField10 kind instead of the kinds used for Group. The header declares the array without
// a length, so the end row must stay last.
const VpFieldTable qePFstandInMaterialTable[] = {
    qePFfieldRow(qePEkindField10, qeGEmfColor, qeGEfieldAmbientColor, "ambientColor"),
    qePFfieldRow(qePEkindField10, qeGEmfColor, qeGEfieldDiffuseColor, "diffuseColor"),
    qePFfieldRow(qePEkindField10, qeGEmfColor, qeGEfieldSpecularColor, "specularColor"),
    qePFfieldRow(qePEkindField10, qeGEmfColor, qeGEfieldEmissiveColor, "emissiveColor"),
    qePFfieldRow(qePEkindField10, qeGEmfFloat, qeGEfieldShininess, "shininess"),
    qePFfieldRow(qePEkindField10, qeGEmfFloat, qeGEfieldTransparency, "transparency"),
    qePFfieldTableEnd,
};

// Returns no status, so a caller cannot learn from it whether a registration failed. A repeated
// call replaces the rows again.
void qePFregisterStandInClasses() {
    qePFregisterProtoClasses();
    // Runs after the PROTO classes, so a row that both calls filled would keep the module's entry.
    qePFregisterNodeModules();
}
