// qewtradar.h: the radar (kind 13): a windowless map of the shared world's
// people round the user, drawn by the main panel over the 3-D view: a grey
// circle and cross, and a small red square for each person within 30 world
// units, turned so that the user looks up the map.
#pragma once

#include "qewtcomp.h"

struct QeObj;
struct QeRotateTrans;
struct QeWorld;

struct QeWTRadar {
    QeWTComponent head;  // kind 13
    HPEN greyPen;        // the circle and the cross
    HPEN redPen;         // the people
    COLORREF background; // 0x7F7F7F
    int windowless;      // always 1: drawn by its owner
};

// The people a world shares but the user, one call of visit each; the
// browser frame registers the shared-world client's table (none until then).
typedef void (*QeWTRadarVisit)(QeObj *person, void *data);
typedef void (*QeWTRadarPeople)(QeWorld *world, QeWTRadarVisit visit, void *data);
void qeUFsetRadarPeopleWT(QeWTRadarPeople people); // null: none
QeWTRadarPeople qeUFradarPeopleWT();               // the one in force

// A windowless radar; null without memory.
QeWTRadar *qeUFnewRadarWT(QeWTComponent *parent, int width, int height, void *userData);
// Draws the radar of the current world into its window's context at its place.
void qeUFdrawRadarWT(QeWTRadar *radar, QeDC *dc);
// Where an object at world transform obj lies on a radar of radius r pixels
// round the person at world transform person, who looks up the map: 1 with
// the offset from the centre in (*px, *py) when it lies within 30 world units
// across and along, else 0.
int qeUFradarProjectWT(const QeRotateTrans *person, const QeRotateTrans *obj, int r, int *px,
                       int *py);
