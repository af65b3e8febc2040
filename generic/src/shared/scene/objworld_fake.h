// objworld_fake.h: a world for object tests: the record with its id hash,
// made current through an instance of the recording front end, with the
// recording object services installed and the message categories as at start.
// On destruction its top objects are deleted and what it holds is freed.
#pragma once

#include "frontend_fake.h"
#include "instance.h"
#include "objseam_fake.h"
#include "qeobj.h"
#include "qert.h"
#include "world.h"

#include <vector>

struct FakeObjWorld {
    FakeFrontEnd fe;       // records log lines and boxes
    QeInstance instance{}; // the current instance, showing world
    QeWorld world{};       // the world
    FakeObjSeam seam;      // records the object services

    FakeObjWorld();
    ~FakeObjWorld();
    FakeObjWorld(const FakeObjWorld &) = delete;
    FakeObjWorld &operator=(const FakeObjWorld &) = delete;

    // A new object of the world (qeNewQeObj) of that type, with a DEF name when
    // given; a child of parent when given, else a top object.
    QeObj *add(int vrmlType, QeObj *parent = nullptr, const char *defName = nullptr);
    // Whether a log line equal to text was written.
    bool logged(const std::string &text) const;
};

// A world's top objects first to last, into *tops; false when the walk back
// from the tail meets other cells, or an object does not know its cell.
bool fakeTopObjects(const QeWorld *world, std::vector<QeObj *> *tops);

// A frame that only moves by (x, y, z): where the tests place objects and eyes.
QeRotateTrans fakeTranslation(float x, float y, float z);
