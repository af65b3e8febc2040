// sensorleaf_fake.cpp: the sensor leaves' deleters for a test's life.
#include "sensorleaf_fake.h"

#include "mwshap.h"
#include "qeleaf.h"
#include "sensorleaf.h"

// Registers on construction and unregisters on destruction, so the object must outlive every leaf
// that is to be deleted through the scene model.
FakeSensorDeleters::FakeSensorDeleters() {
    qeGFregisterSensorLeaves();
}

FakeSensorDeleters::~FakeSensorDeleters() {
    for (int type : {QE_LEAF_VISIBILITY_SENSOR, QE_LEAF_PROXIMITY_SENSOR, QE_LEAF_TOUCH_SENSOR,
                     QE_LEAF_PLANE_SENSOR, QE_LEAF_SPHERE_SENSOR})
        qeRegisterLeafDeleter(type, nullptr, 0);
    // The copy is registered apart from the deleters, so it needs clearing too.
    qeGFregisterLeafCopier(QE_LEAF_TOUCH_SENSOR, nullptr);
}
