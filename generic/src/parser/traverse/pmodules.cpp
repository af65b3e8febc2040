// pmodules.cpp: the node modules' rows of the node-class table.
#include "pmodules.h"

#include "pambient.h"
#include "panchor.h"
#include "pappear.h"
#include "pascii.h"
#include "pbehave.h"
#include "pbillboard.h"
#include "pbinding.h"
#include "pbackground.h"
#include "pbox.h"
#include "pcamera.h"
#include "pcollision.h"
#include "pcone.h"
#include "pcube.h"
#include "pcylinder.h"
#include "pdazuinfo.h"
#include "pelevgrid.h"
#include "pextrusion.h"
#include "pfaceset.h"
#include "pfog.h"
#include "pgroup.h"
#include "pinfo.h"
#include "pinline.h"
#include "pinterp.h"
#include "plineset.h"
#include "plight.h"
#include "plod.h"
#include "pnavinfo.h"
#include "ppointset.h"
#include "pscript.h"
#include "psensor.h"
#include "psep.h"
#include "psound.h"
#include "pshape.h"
#include "psphere.h"
#include "pswitch.h"
#include "ptimesensor.h"
#include "ptexture.h"
#include "ptexture2.h"
#include "ptrans10.h"
#include "ptransform.h"
#include "pfclass.h"
#include "pfontstyle.h"
#include "ptext.h"
#include "pfproto.h"
#include "pmat.h"
#include "pmovie.h"
#include "pmwnode.h"
#include "ptxtf.h"
#include "pvertex.h"
#include "pviewpoint.h"
#include "pworldinfo.h"
#include "sensorleaf.h"
#include "vrml.h"

namespace {
// Binds node type ids to the operations of the modules that handle them. A constant table pairs an
// id with the address of a class object named in one of the included module headers, and a single
// function walks that table, passing each pair to qePFregisterNodeClass. The same function then
// installs hooks that do not belong to one node type: the PROTO seams, the font keywords and the
// sensor leaves. Nothing is kept here besides the table, so the whole effect lies in the
// registries the called functions fill. A further node type needs its module's header among the
// includes and a row in the table.
struct ModuleRow {
    int type;               // node type id
    const VpNodeClass *ops; // its module's operations
};
// A type id stands in one row here, so the order of the rows decides nothing. A second row for the
// same id would win over the first, because registering a class replaces the one that stood for
// that type. The id and the class need not share a name: qeGEvrmlCoordinate goes with
// qePFnodeClassCoordinate3, qeGEvrmlTextureTransform with qePFnodeClassTexture2Transform and
// qeGEvrmlAnchor with qePFnodeClassWWWAnchor, so match a row by its id when looking for a node's
// module.
const ModuleRow kModules[] = {
    {qeGEvrmlCone, &qePFnodeClassCone},
    {qeGEvrmlMaterial, &qePFnodeClassMaterial},
    {qeGEvrmlCoordinate, &qePFnodeClassCoordinate3},
    {qeGEvrmlNormal, &qePFnodeClassNormal},
    {qeGEvrmlColor, &qePFnodeClassColor},
    {qeGEvrmlTextureCoordinate, &qePFnodeClassTextureCoordinate2},
    {qeGEvrmlTextureTransform, &qePFnodeClassTexture2Transform},
    {qeGEvrmlAppearance, &qePFnodeClassAppearance},
    {qeGEvrmlImageTexture, &qePFnodeClassImageTexture},
    {qeGEvrmlPixelTexture, &qePFnodeClassPixelTexture},
    {qeGEvrmlMovieTexture, &qePFnodeClassMovieTexture},
    {qeGEvrmlShape, &qePFnodeClassShape},
    {qeGEvrmlBox, &qePFnodeClassBox},
    {qeGEvrmlCube, &qePFnodeClassCube},
    {qeGEvrmlCylinder, &qePFnodeClassCylinder},
    {qeGEvrmlSphere, &qePFnodeClassSphere},
    {qeGEvrmlText, &qePFnodeClassText},
    {qeGEvrmlFontStyle, &qePFnodeClassFontStyle},
    {qeGEvrmlTransform, &qePFnodeClassTransform},
    {qeGEvrmlGroup, &qePFnodeClassGroup},
    {qeGEvrmlSwitch, &qePFnodeClassSwitch},
    {qeGEvrmlLOD, &qePFnodeClassLOD},
    {qeGEvrmlBillboard, &qePFnodeClassBillboard},
    {qeGEvrmlCollision, &qePFnodeClassCollision},
    {qeGEvrmlAnchor, &qePFnodeClassWWWAnchor},
    {qeGEvrmlInline, &qePFnodeClassWWWInline},
    {qeGEvrmlBackground, &qePFnodeClassBackground},
    {qeGEvrmlTimeSensor, &qePFnodeClassTimeSensor},
    {qeGEvrmlScalarInterpolator, &qePFnodeClassScalarInterpolator},
    {qeGEvrmlPositionInterpolator, &qePFnodeClassPositionInterpolator},
    {qeGEvrmlOrientationInterpolator, &qePFnodeClassOrientationInterpolator},
    {qeGEvrmlNormalInterpolator, &qePFnodeClassNormalInterpolator},
    {qeGEvrmlCoordinateInterpolator, &qePFnodeClassCoordinate3Interpolator},
    {qeGEvrmlColorInterpolator, &qePFnodeClassColorInterpolator},
    {qeGEvrmlIndexedFaceSet, &qePFnodeClassIndexedFaceSet},
    {qeGEvrmlSpotLight, &qePFnodeClassSpotLight},
    {qeGEvrmlPointLight, &qePFnodeClassPointLight},
    {qeGEvrmlDirectionalLight, &qePFnodeClassDirectionalLight},
    {qeGEvrmlViewpoint, &qePFnodeClassViewpoint},
    {qeGEvrmlNavigationInfo, &qePFnodeClassNavigationInfo},
    {qeGEvrmlFog, &qePFnodeClassFog},
    {qeGEvrmlSeparator, &qePFnodeClassSeparator},
    {qeGEvrmlTransformSeparator, &qePFnodeClassTransformSeparator},
    {qeGEvrmlTranslation, &qePFnodeClassTranslation},
    {qeGEvrmlRotation, &qePFnodeClassRotation},
    {qeGEvrmlMatrixTransform, &qePFnodeClassMatrixTransform},
    {qeGEvrmlScale, &qePFnodeClassScale},
    {qeGEvrmlMaterialBinding, &qePFnodeClassMaterialBinding},
    {qeGEvrmlNormalBinding, &qePFnodeClassNormalBinding},
    {qeGEvrmlShapeHints, &qePFnodeClassShapeHints},
    {qeGEvrmlAttributes, &qePFnodeClassAttributes},
    {qeGEvrmlSporadicTask, &qePFnodeClassSporadicTask},
    {qeGEvrmlPeriodicTask, &qePFnodeClassPeriodicTask},
    {qeGEvrmlCalendarTask, &qePFnodeClassCalendarTask},
    {qeGEvrmlEventHandler, &qePFnodeClassEventHandler},
    {qeGEvrmlElevationGrid, &qePFnodeClassElevationGrid},
    {qeGEvrmlExtrusion, &qePFnodeClassExtrusion},
    {qeGEvrmlIndexedLineSet, &qePFnodeClassIndexedLineSet},
    {qeGEvrmlPointSet, &qePFnodeClassPointSet},
    {qeGEvrmlPerspectiveCamera, &qePFnodeClassPerspectiveCamera},
    {qeGEvrmlOrthographicCamera, &qePFnodeClassOrthographicCamera},
    {qeGEvrmlAmbientSound, &qePFnodeClassAmbientSound},
    {qeGEvrmlAsciiText, &qePFnodeClassAsciiText},
    {qeGEvrmlTexture2, &qePFnodeClassTexture2},
    {qeGEvrmlTransparentTexture2, &qePFnodeClassTransparentTexture2},
    {qeGEvrmlMovie2, &qePFnodeClassMovie2},
    {qeGEvrmlInfo, &qePFnodeClassInfo},
    {qeGEvrmlWorldInfo, &qePFnodeClassWorldInfo},
    {qeGEvrmlSound, &qePFnodeClassSound},
    {qeGEvrmlAudioClip, &qePFnodeClassAudioClip},
    {qeGEvrmlTouchSensor, &qePFnodeClassTouchSensor},
    {qeGEvrmlPlaneSensor, &qePFnodeClassPlaneSensor},
    {qeGEvrmlSphereSensor, &qePFnodeClassSphereSensor},
    {qeGEvrmlCylinderSensor, &qePFnodeClassCylinderSensor},
    {qeGEvrmlProximitySensor, &qePFnodeClassProximitySensor},
    {qeGEvrmlVisibilitySensor, &qePFnodeClassVisibilitySensor},
    {qeGEvrmlScript, &qePFnodeClassScript},
};
} // namespace

// Returns nothing, so a caller learns of no failure from it. As a registration replaces the class
// already standing for a type, whatever is registered for one of these types after this call takes
// the module's place, and whatever was registered before it is lost.
void qePFregisterNodeModules() {
    // Rows are taken by reference; the table is constant and lives as long as the program, as do
    // the addresses in it.
    for (const ModuleRow &m : kModules)
        qePFregisterNodeClass(m.type, m.ops);
    // Puts the property records' delete, copy-back and current-element functions (pmwnode.cpp)
    // into the PROTO seams. It starts from the seams as they stand and changes three entries, so
    // seams set earlier survive; code that later sets a whole fresh set would drop these three.
    qePFregisterPropertyProtoSeams();
    qePFregisterDazuInfoHooks();
    qePFregisterScriptProtoSeam();
    qePFregisterFontKeywords();
    // The sensor modules hang leaves that the scene model frees and copies.
    qeGFregisterSensorLeaves();
}
