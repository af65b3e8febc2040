// worldclear.cpp: the world hooks that clear a world's own node settings.
#include "worldclear.h"

#include "world.h"

void qeClearWorldBackground(QeWorld *world) {
    if (world) qeGFclearQeBackground(&world->background);
}

void qeClearWorldNavigationInfo(QeWorld *world) {
    if (world) qeGFclearQeNavigationInfo(&world->navigationInfo);
}
