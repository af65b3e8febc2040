// unlha_fake.h: LHA archives put together byte by byte for tests: level-0
// headers of stored (-lh0-) members, each with its CRC-16 (or a wrong one).
#pragma once

#include <string>
#include <vector>

// One member of a test archive.
struct LhaMember {
    std::string name;      // its path in the archive ('/' between folders)
    std::string data;      // its bytes
    bool badCrc = false;   // the header's CRC-16 is off by one
};

// The archive's bytes, ending with the end mark.
std::string lhaArchive(const std::vector<LhaMember> &members);
// The CRC-16 LHA checks (the reflected polynomial 0xA001, starting at 0).
unsigned lhaCrc16(const std::string &data);
