// pffields.cpp: the VRML 1.0 'fields' declarations.
#include "pffields.h"

#include "pflex.h"
#include "pfinterface.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfread.h"
#include "pfsfnode.h"
#include "vrml.h"

namespace {

VpMFField declarations; // of the latest 'fields' statement: type and name, no value

} // namespace

int qePFreadFieldsXF1() {
    qePFclearFieldsXF1();
    int type = 0; // the type name just read, 0 while a type name is awaited
    for (;;) {
        VpToken t = qePFnextToken();
        switch (t.code) {
        case qePElexNone:
            return -1;
        case qePElexEOF:
            qePFprintNumberedMessage("qePFreadFieldsXF1", 218);
            return -1;
        case qePElexCB2:
            return 0;
        case qePElexCHR:
            if (type == 0) {
                type = qeGFgetDataTypeByName(t.text);
                if (type == 0) {
                    qePFprintNumberedMessage("fieldTypeXF1", 102, t.line, t.text);
                    return -1;
                }
            } else {
                VpFieldList declared;
                qePFinitFieldList(&declared);
                declared.type = static_cast<uint32_t>(type);
                declared.name = const_cast<char *>(t.text); // copied by the add
                declared.line = t.line;
                if (int status = qePFaddMFField(&declarations, &declared); status != 0)
                    return status;
                type = 0;
            }
            break;
        default: // brackets, commas and anything else between the names
            break;
        }
    }
}

void qePFclearFieldsXF1() {
    qePFfreeMFField(&declarations);
}

int qePFreadDeclaredField(VpNodeList *node, VpFieldList *field) {
    if (!node || node->dialect != qePEversion10 || declarations.count == 0 || !field->name)
        return -13;
    uint32_t type = qePFgetMFFieldType(&declarations, field->name);
    if (type == 0) return -13;
    field->type = type;
    field->fieldId = qeGEfieldFields;
    return qePFreadField(node, field);
}
