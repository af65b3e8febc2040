// rftexture.cpp: textures on clumps; shapes are drawn untextured for now.
#include "rftexture.h"

int qeRenderSetObjTexture(QeObj *) {
    return 0;
}
