// sensorleaf_fake.h: the sensor leaves' deleters registered for the life of
// a test, so that sensor objects go with their world; declared before the
// world, it unregisters them after the world is gone.
#pragma once

struct FakeSensorDeleters {
    FakeSensorDeleters();  // registers the deleters and the TouchSensor's copy
    ~FakeSensorDeleters(); // unregisters them: other tests see them as at start
    FakeSensorDeleters(const FakeSensorDeleters &) = delete;
    FakeSensorDeleters &operator=(const FakeSensorDeleters &) = delete;
};
