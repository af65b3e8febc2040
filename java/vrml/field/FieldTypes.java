// FieldTypes: the field class of each VRML type code.
package vrml.field;

import vrml.Field;

public final class FieldTypes {
    private FieldTypes() {
    }

    // A new, unbound view of the type (its Const form when readOnly); null
    // for a type without one (SFImage and the codes of no VRML type).
    public static Field make(int type, boolean readOnly) {
        switch (type) {
        case 1:
            return readOnly ? new ConstSFBool() : new SFBool();
        case 3:
            return readOnly ? new ConstSFColor() : new SFColor();
        case 4:
            return readOnly ? new ConstMFColor() : new MFColor();
        case 5:
            return readOnly ? new ConstSFFloat() : new SFFloat();
        case 6:
            return readOnly ? new ConstMFFloat() : new MFFloat();
        case 7:
            return readOnly ? new ConstSFInt32() : new SFInt32();
        case 8:
            return readOnly ? new ConstMFInt32() : new MFInt32();
        case 9:
            return readOnly ? new ConstSFNode() : new SFNode();
        case 10:
            return readOnly ? new ConstMFNode() : new MFNode();
        case 11:
            return readOnly ? new ConstSFRotation() : new SFRotation();
        case 12:
            return readOnly ? new ConstMFRotation() : new MFRotation();
        case 13:
            return readOnly ? new ConstSFString() : new SFString();
        case 14:
            return readOnly ? new ConstMFString() : new MFString();
        case 15:
            return readOnly ? new ConstSFTime() : new SFTime();
        case 16:
            return readOnly ? new ConstMFTime() : new MFTime();
        case 17:
            return readOnly ? new ConstSFVec2f() : new SFVec2f();
        case 18:
            return readOnly ? new ConstMFVec2f() : new MFVec2f();
        case 19:
            return readOnly ? new ConstSFVec3f() : new SFVec3f();
        case 20:
            return readOnly ? new ConstMFVec3f() : new MFVec3f();
        default:
            return null;
        }
    }
}
