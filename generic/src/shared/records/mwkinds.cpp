// mwkinds.cpp: the registration of the attribute-node record kinds.
#include "mwkinds.h"

#include "mwfont.h"
#include "mwmaterial.h"
#include "mwmvtx.h"
#include "mwtexture.h"
#include "mwtxtf.h"
#include "mwvertex.h"
#include "nodefield.h"
#include "vrml.h"

namespace {

// One row of the registration table: a node type with the two functions through which its fields
// are written and read.
struct Access {
    int vrmlType;             // node type
    QeNodeFieldSetter setter; // its setter
    QeNodeFieldGetter getter; // its getter
};

// A kind added here needs no other change in the registration; the order of the rows does not
// matter as long as no type appears twice.
constexpr Access kAccess[] = {
    {qeGEvrmlColor, qeGFsetColorField, qeGFgetColorField},
    {qeGEvrmlCoordinate, qeGFsetCoordinateField, qeGFgetCoordinateField},
    {qeGEvrmlFontStyle, qeGFsetFontStyleFieldOrList, qeGFgetFontStyleField},
    {qeGEvrmlImageTexture, qeGFsetImageTextureField, qeGFgetImageTextureField},
    {qeGEvrmlMaterial, qeGFsetMaterialField, qeGFgetMaterialField},
    {qeGEvrmlMovieTexture, qeGFsetMovieTextureField, qeGFgetMovieTextureField},
    {qeGEvrmlNormal, qeGFsetNormalField, qeGFgetNormalField},
    {qeGEvrmlPixelTexture, qeGFsetPixelTextureField, qeGFgetPixelTextureField},
    {qeGEvrmlText, qeGFsetTextField, qeGFgetTextField},
    {qeGEvrmlTextureCoordinate, qeGFsetTextureCoordinateField, qeGFgetTextureCoordinateField},
    {qeGEvrmlTextureTransform, qeGFsetTextureTransformField, qeGFgetTextureTransformField},
};

} // namespace

// Hands the rows to the field table one by one. The result can change from 0 to -1 but not back,
// so a later success does not hide an earlier refusal: if the third row is refused, the remaining
// eight are still tried and the call gives -1.
int qeGFregisterAttrNodeFieldAccess() {
    int result = 0;
    for (const Access &a : kAccess)
        if (qeGFregisterNodeFieldAccess(a.vrmlType, a.setter, a.getter) != 0) result = -1;
    return result;
}
