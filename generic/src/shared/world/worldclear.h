// worldclear.h: the world hooks that empty a world's own Background and
// NavigationInfo records when the world's contents go, so that a world read
// again starts from the defaults. The world's initialisation registers them.
#pragma once

struct QeWorld;

// Clear world->background / world->navigationInfo; a null world is ignored.
void qeClearWorldBackground(QeWorld *world);
void qeClearWorldNavigationInfo(QeWorld *world);
