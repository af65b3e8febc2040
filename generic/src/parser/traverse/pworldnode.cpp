// pworldnode.cpp: node records handed to the world by nodes without objects.
#include "pworldnode.h"

#include "node.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "pfunnode.h"
#include "pfurl.h"
#include "pfutil.h"
#include "pmwnode.h"
#include "pnode.h"

int qePFjoinWorldNode(VpNodeList *node, QeNode *head, const VpWorldNodeJoin &how) {
    qePFsetNodeSource(head, 33, node->line, qePFgetQeUrlHash());
    if (int status = qePFstrdupDEF(&head->comment[1], node->defName); status != 0) {
        qePFprintError(how.name, "cannot allocate memory for DEF name.");
        how.remove(head);
        return status;
    }
    head->useMark = qePFrecordUseWord(node);
    QeWorld *world = qePFgetCurrentQeWorld();
    // Without a current world, add is not called and -1 takes the same cleanup path as a failed
    // add.
    int status = world ? how.add(world, head) : -1;
    if (status != 0) {
        if (how.addFailed) qePFprintError(how.name, "%s", how.addFailed);
        // Out of the world nobody would free it.
        how.remove(head);
        return status;
    }
    // The world's list holds head by now, so a failure here returns without how.remove, which
    // would delete a record the list still points to.
    if (status = qePFaddMappingForProto(head, node); status != 0) {
        qePFprintError(how.name, "qePFaddMappingForProto( ) failed.");
        return status;
    }
    // Set only once every step has succeeded; after a failure node->mwNode keeps its earlier
    // value.
    node->mwNode = head;
    qePFskipSubtree(node);
    return 0;
}
