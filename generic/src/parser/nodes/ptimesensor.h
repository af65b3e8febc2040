// ptimesensor.h: the TimeSensor node module. A TimeSensor builds no object:
// its traverse makes the world's TimeSensor record from the parsed fields and
// registers it with the current world, which ticks it on every wake-up and
// sends its eventOuts along the routes that leave it.
#pragma once

#include "pfclass.h"
#include "pfinterface.h"

#include <cstdint>

struct VpTimeSensor {
    double cycleInterval;       // seconds; 1.0
    uint32_t enabled;           // SFBool; 1
    uint32_t loop;              // SFBool; 0
    double startTime;           // seconds since 1970; 0
    double stopTime;            // seconds since 1970; 0
    VpSFEvent cycleTime;        // eventOut SFTime "cycleTime"
    VpSFEvent fraction_changed; // eventOut SFFloat "fraction_changed"
    VpSFEvent isActive;         // eventOut SFBool "isActive"
    VpSFEvent time;             // eventOut SFTime "time"
    uint32_t eventValues[4];    // value words the four eventOuts were given, in their order; 0
    VpMFIS isList;              // IS mappings
};

extern const VpNodeClass qePFnodeClassTimeSensor;
