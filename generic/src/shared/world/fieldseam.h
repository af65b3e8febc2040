// fieldseam.h: what the field events of grouping, camera, light and
// background nodes need of the parts built over the scene: the renderer's
// viewpoint snapshot and background textures, the user's person (following
// the bound viewpoint, the head light) and the front end's headlight menu.
//
// Those parts register their functions here; until they do, harmless defaults
// stand in: no snapshot can be taken, there are no background textures to
// destroy, the person stays where it is, and there is no head light to switch.
#pragma once

#include "funsf.h"

struct QeInstance;
struct QeObj;
struct QeWorld;

// The registered functions; a null member keeps its default (in brackets).
struct QeFieldSeam {
    // Renderer.
    int (*takeSnapshot)(QeObj *camera, QeSFImage *image); // the view into image; 0 / -1 [-1]
    int (*destroyWorldBgTexture)(QeWorld *world);         // drop the sky's textures; 0 / -1 [0]
    // The user's person.
    int (*attachPersonToBoundCamera)(QeWorld *world); // re-parent it beside the bound camera [0]
    int (*adjustPersonToBoundCamera)(QeWorld *world); // move it to the bound camera's pose [0]
    int (*setHeadLight)(QeObj *personRoot, int on);   // switch its head light; 0 / -1 [-1]
    // Front end.
    void (*updateHeadlightMenu)(QeInstance *instance); // refresh the menu item [none]
};

// Installs the functions (null members keep the defaults); null restores every
// default.
void qeSetFieldSeam(const QeFieldSeam *seam);
// The functions in force.
const QeFieldSeam &qeFieldSeam();
