// spheretest.h: a sphere (centre and radius in world coordinates) against
// the geometry of a shape object, chosen by the type of its first leaf, and
// against an object's box.
//
// What counts as meeting: points within the sphere; lines and face outlines
// that cross its surface within their length (a polyline wholly inside does
// not); a face whose plane passes within the radius with its outline crossing
// the surface or the centre's foot inside it; the surface of a sphere leaf
// (one sphere wholly inside the other does not meet it); the side profile or
// a cap of a cone or cylinder. Spheres, cones and cylinders under a
// non-uniform scale are answered with 1 untested. Lights, cameras and sounds
// never meet anything. Callers hold the render lock.
#pragma once

#include "funsf.h"

struct QeObj;

// 1 when the sphere meets the object's geometry, else 0. An object without a
// leaf warns "qeIntersectSphereAndQeObj: no leaf"; an unknown first leaf
// "qeIntersectSphereAndQeObj: unknown leaf type: %d"; a chain mixing another
// type in warns and answers 0.
int qeIntersectSphereAndQeObj(const QeSFVec3f *centre, float radius, QeObj *obj);
// 1 when the cube around the sphere overlaps the object's box in its world
// frame; 0 without a box.
int qeIntersectSphereAndQeObjBox(const QeSFVec3f *centre, float radius, QeObj *obj);
