// instance.h: the plug-in instance record, one per world shown in a page.
//
// The front end owns and grows this record; the core services read only the
// fields below. It lives from the browser's "new instance" call to its "destroy".
#pragma once

struct QeWorld;

struct QeInstance {
    int fatalShown;  // 1 once the instance has shown its "Fatal Error" box
    int busy;        // busy counter, changed only through qeSetCriticalSection
    QeWorld *world;  // the current world, null while none is loaded
};
