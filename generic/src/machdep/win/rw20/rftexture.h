// rftexture.h: an object's texture put on its clumps. Until textures are
// drawn, shapes keep their material colours and this answers 0.
#pragma once

struct QeObj;

int qeRenderSetObjTexture(QeObj *obj);
