// pfexprot.h: EXTERNPROTO declarations. "EXTERNPROTO name [interface] url"
// is read as a parse node of type 81 holding a VpExternProto. Its traversal
// fetches every URL of the list and reads the file under a temporary object
// while an entry for the declaration sits on the load stack; each PROTO met
// in that file then becomes a PROTO world carrying an extern record with the
// EXTERNPROTO's name and the URL's '#' name, and an interface taken from the
// EXTERNPROTO typed and defaulted by the PROTO.
//
// A URL whose file is already being read (the file itself, or a chain of
// files leading back to one still loading), or a load nested deeper than
// qePFmaxExternProtoDepth, is refused with a parser error naming it: reading
// it would never end. The declaration then fails as for a URL that cannot be
// fetched: the later URLs are not tried, the load stack is left as it was
// before the declaration, no PROTO world is made for it, and the traversal of
// the file goes on (its instances report "cannot found '%s' ExternProto
// world.").
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"

#include <string>
#include <vector>

struct QeWorld;
struct VpNodeList;

// Files an EXTERNPROTO chain may load at once.
inline constexpr int qePFmaxExternProtoDepth = 16;

// The record of an EXTERNPROTO declaration's parse node.
struct VpExternProto {
    VpProtoInterface iface; // eventIns, eventOuts, fields, exposedFields (no defaults in the file)
    QeMFString url;         // the URL list
    VpMFIS isList;          // IS statements written in the node itself
};

// One entry of the load stack: a file being read for a declaration.
struct VpExternProtoLoad {
    VpNodeList *decl;               // the EXTERNPROTO's parse node
    std::string sharp;              // text after the URL's last '#'
    bool hasSharp;                  // the URL had a '#'
    const char *localFile;          // local file of the fetched URL (the cache's)
    std::string absUrl;             // absolute URL of the fetched file
    std::vector<std::string> names; // names of the PROTOs met in the file
};

// ---- node class of type 81 ----
void *qePFnewExternProto();
void qePFfreeExternProto(void *record);
int qePFsetFieldExternProto(VpNodeList *node, VpFieldList *field);
int qePFsrhExternProto(VpFieldList *field);
// Loads the declaration's files (see above); -1 outside VRML 2.0.
int qePFtrvExternProto(VpNodeList *node);
const VpFieldTable *qePFgetExternProtoFieldTable();

// ---- load stack ----
int qePFisLoadingExternProto();
VpExternProtoLoad *qePFtopExternProtoList();
int qePFpopExternProtoList();
void qePFclearExternProtoList();

// Ties a PROTO met in a file being loaded to the declaration on top of the
// load stack (extern record, interface from the EXTERNPROTO); 0 without a
// load, or a failure status (the file's read then fails, and its load leaves
// the stack with the declaration's traversal).
int qePFcreateExternProto(QeWorld *protoWorld, VpNodeList *protoNode);
