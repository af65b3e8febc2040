// person.h: the user's person in a world: a small tree read from
// "person.wrl" whose camera is the eye the world is drawn from and whose
// lights are the head light and, for VRML 1.0 worlds, a default light.
//
// After a world has loaded, qeSetupPerson switches the lights, hangs the
// person beside the bound camera and places it at the world's initial view;
// afterwards it follows every bind and unbind of a viewpoint.
#pragma once

struct QeMat3;
struct QeObj;
struct QeRotateTrans;
struct QeWorld;

// What the person needs of the renderer and the navigation, which register
// it; a null member keeps its default (in brackets).
struct QePersonServices {
    int (*setLightState)(QeObj *light, int on); // switch a light [-1]
    int (*placeObject)(QeObj *obj,
                       const QeRotateTrans *pose); // move the body so the eye takes pose [-1]
    void (*walkingFrame)(QeWorld *world,
                         QeMat3 *frame); // the turn of the frame the user walks in: its
                                         // rows its axes, y its up [identity]
};
// Installs the functions; null restores the defaults.
void qeSetPersonServices(const QePersonServices *services);
// The functions in force (for checks that every one was registered).
const QePersonServices &qePersonServices();

// The set-up after the world has loaded and the person was added: -1 for a
// null person or one without a world, else the placement's result.
int qeSetupPerson(QeObj *person);
// Re-parents the person beside the bound camera (a top object "PERSON" when
// that camera is a top object) keeping the eye where it was, and copies the
// bound camera's lens to the eye. 0, or -1 with a warning when the world has
// no person or eye, or when the person cannot be moved.
int qeGFattachPersonToBoundCamera(QeWorld *world);
// Places the person at the bound camera's pose and copies its lens; the
// placement's result, or -1 with a warning without person or eye.
int qeGFadjustPersonToBoundCamera(QeWorld *world);
// The object navigation moves: the person, else the default camera.
QeObj *qeGFgetBodyForNavi(QeWorld *world);
// Levels the eye: keeps its place and heading and turns its view horizontal.
// 0, or -1 with a warning without person or eye.
int qeGFresetPersonEyeTilt(QeWorld *world);
// The world's initial view for a world without a bound camera: in front of
// the world's box, looking along -z, far enough back to see it whole.
void setInitialPositionToSeeAllObjects(QeWorld *world);
// Switches the head light: the renderer's answer, -1 without person or head light.
int qeSetHeadLight(QeObj *person, int on);
// The head light's on flag; 0 without one.
int qeGetHeadLightState(QeObj *person);
// The n-th light object (from 0) of the tree, depth first, parents before children.
QeObj *qeFindNthLight(QeObj *obj, int n);
// The first light of the first top object whose tree has one; null when none.
QeObj *qeFindFirstWorldLight(QeWorld *world);
// Installs the person's functions in the field services (fieldseam.h).
void qePersonRegister();
