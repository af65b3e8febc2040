// qewinver.cpp: the platform family.
#include "qewinver.h"

int qeWinGetPlatform() {
    return 3;
}
