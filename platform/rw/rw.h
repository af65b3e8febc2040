// rw.h: the whole retained-mode 3-D layer for the renderer: library, matrices, clumps,
// scenes, lights, cameras, rasters, textures and immediate-mode lines.
#pragma once

#include "rwcamera.h"
#include "rwclump.h"
#include "rwimm.h"
#include "rwlib.h"
#include "rwlight.h"
#include "rwmatrix.h"
#include "rwpick.h"
#include "rwraster.h"
#include "rwscene.h"
#include "rwtexture.h"
#include "rwtypes.h"
