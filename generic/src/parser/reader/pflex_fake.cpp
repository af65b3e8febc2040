// pflex_fake.cpp: temporary world texts for the scanner.
#include "pflex_fake.h"

#include "pflex.h"
#include "pfnodelist.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

// Puts a text on disk for the scanner; the stream is a temporary, so its bytes are flushed and
// closed before qePFyyopen runs, and closing precedes removal.
ScanText::ScanText(const std::string &text) {
    char name[] = "/tmp/qe_scan_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
    std::ofstream(path, std::ios::binary) << text;
    qePFyyreset();
    qePFresetVRMLVersionType();
    qePFyyopen(path.c_str());
}

ScanText::~ScanText() {
    qePFyyclose();
    std::remove(path.c_str());
}
