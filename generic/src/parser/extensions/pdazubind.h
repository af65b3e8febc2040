// pdazubind.h: the Dazu_BindSharedNode node (type 82): marks a top-level
// object as shared in the multi-user world. The object gets an id from the
// instance's fixed-id counter, so every client names it alike, may be bound to
// the Script that handles its shared behaviour, and carries the action panel
// (gesture buttons) the front end shows for it.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfsfnode.h"

// The action field's id. It lies past the vocabulary's ids (0-246), so it is
// known to this node's field table only: qeGFgetFieldName gives no name for it.
inline constexpr uint32_t qePFfieldAction = 247;

// The panel a shared object shows when its node names none.
inline constexpr const char *qePFdefaultActionPanel =
    "DazuActionPanel: Hello,zezezaroruv:Hello,,,; Smile,zezezaroruv:Smile,,,; "
    "Wao!,zezezaroruv:Wao,,Wao,; Umm...,zezezaroruv:Umm,,Umm,; "
    "Wooo!!,zezezaroruv:Wooo,,Wooo,; Bye,zezezaroruv:Bye,,,;";

struct VpDazu_BindSharedNode {
    VpSFNode transformNode; // the object bound: a USE of a top-level DEF'd node
    VpSFNode scriptNode;    // the Script handling the object's shared behaviour
    QeMFString action;      // action-panel strings, owned; the default panel
    VpMFIS isList;          // IS statements of the node
};

void *qePFnewDazu_BindSharedNode();
void qePFfreeDazu_BindSharedNode(void *record);
int qePFsetFieldDazu_BindSharedNode(VpNodeList *node, VpFieldList *field);
int qePFsrhDazu_BindSharedNode(VpFieldList *field);
const VpFieldTable *qePFgetDazu_BindSharedNodeFieldTable();
// Binds the object: fixed id, Script binding, action panel. Running out of
// fixed ids is fatal for the instance (-1): the shared world's id space would
// be broken.
int qePFtrvDazu_BindSharedNode(VpNodeList *node);

void qePFregisterDazu_BindSharedNodeClass();
