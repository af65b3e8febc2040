// qeinfo: prints what the system knows of the VRML vocabulary: a development aid.
#include "message.h"

#include <cstdio>

int main() {
    std::printf("vereze core services\n");
    return 0;
}
