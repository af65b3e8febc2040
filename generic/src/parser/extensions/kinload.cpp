// kinload.cpp: loading kinematic bodies into a world.
#include "kinload.h"

#include "kinbody.h"
#include "kincap.h"
#include "kinobj.h"
#include "message.h"
#include "objtrans.h"
#include "pfparse.h"
#include "qeobj.h"
#include "urlhash.h"
#include "worldload.h"

#include <string>

namespace {

int warn(const char *text) {
    qeLogWarning("%s", text);
    return -1;
}

// The local file of url resolved against the world's own URL; "" when none.
std::string localFileOf(const char *url) {
    QeUrlHash *entry = url ? qeWwwLoadFile(url, nullptr) : nullptr;
    const char *local = entry ? qeGetLocalFile(entry) : nullptr;
    return local ? local : "";
}

// The skin file read under a new object of the world: the object, or null.
QeObj *readSkin(QeWorld *world, const char *skinUrl) {
    QeUrlHash *entry = qeWwwLoadFile(skinUrl, nullptr);
    if (!entry || !qeGetLocalFile(entry)) return warn("qeKinNew: qeWwwLoadFile failed."), nullptr;
    QeObj *skin = nullptr;
    if (qeNewQeObj(world, &skin, 0) != 0) return warn("qeKinNew: qeNewQeObj failed."), nullptr;
    if (qePFinQeObjVRML(entry, skin) != 0) {
        qeFreeQeObjTree(skin);
        return warn("qeKinNew: qePFinQeObjVRML failed."), nullptr;
    }
    if (qeValidateChildWRT(skin) != 0) {
        qeFreeQeObjTree(skin);
        return warn("qeKinNew: qeValidateChildWRT failed."), nullptr;
    }
    return skin;
}

// The dialect of the file the skin was read from: that of its objects (0
// when it built none).
int dialectOf(const QeObj *skin) {
    for (const QeObjCell *c = skin->child.head; c; c = c->next)
        if (c->obj && c->obj->node.versionType) return c->obj->node.versionType;
    return 0;
}

// The body's own objects (its root, segments and bones) are of the file
// whose pieces dress them: a VRML 1.0 world that became a body is still lit
// as one (its default light), and its pieces keep their colours.
void takeDialect(QeObj *obj, int dialect) {
    if (!obj->node.versionType) obj->node.versionType = dialect;
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj) takeDialect(c->obj, dialect);
}

} // namespace

int qeKinNew(QeWorld *world, const char *bodyUrl, const char *skinUrl, QeObj **root) {
    if (!world || !root) return -1;
    QeObj *skin = nullptr;
    QeObj *made = nullptr;
    if (skinUrl) {
        if (!(skin = readSkin(world, skinUrl))) return -1;
        if (qeNewQeObj(world, &made, 0) != 0) {
            qeFreeQeObjTree(skin);
            return warn("qeKinNew: qeNewQeObj failed.");
        }
    } else if (!*root) {
        return -1;
    }
    const std::string bodyFile = localFileOf(bodyUrl);
    QeKinBody *body = nullptr;
    int status = bodyFile.empty() ? warn("qeKinNew: qeWwwLoadFile failed.")
                                  : qeKinReadBodyFile(bodyFile.c_str(), &body);
    if (status == 0 && qeKinObjHierarchy(made ? made : *root, body, skin) != 0) {
        qeKinDeleteBody(body);
        status = warn("qeKinNew: faild.");
    }
    if (status == 0 && skin) takeDialect(made, dialectOf(skin));
    // What no segment took of the skin stays out of the scene.
    if (skin) qeFreeQeObjTree(skin);
    if (status != 0) {
        if (made) qeFreeQeObjTree(made);
        return status;
    }
    if (made) *root = made;
    return 0;
}

int qeLoadKinematicObject(QeWorld *world, const char *bodyUrl, const char *skinUrl, QeObj **obj) {
    if (!world || !obj) return -1;
    *obj = nullptr;
    QeObj *root = nullptr;
    if (int status = qeNewQeObj(world, &root, 0); status != 0) return status;
    QeObj *made = root;
    if (int status = qeKinNew(world, bodyUrl, skinUrl, &made); status != 0) {
        qeFreeQeObjTree(root);
        return status;
    }
    if (made != root) qeFreeQeObjTree(root); // the skin's body came as a new object
    if (int status = qeAddObjToViewer(made); status != 0) {
        qeFreeQeObjTree(made);
        return status;
    }
    if (int status = qeAddTopObject(made, skinUrl ? skinUrl : bodyUrl); status != 0) {
        qeDeleteQeObj(made);
        return status;
    }
    *obj = made;
    return 0;
}

void qePFregisterKinematics() {
    VpParseSeams seams = qePFgetParseSeams();
    seams.kinNew = qeKinNew;
    qePFsetParseSeams(&seams);
    qeRegisterKinematics();
}
