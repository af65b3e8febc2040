// unlha_fake.cpp: test archives.
#include "unlha_fake.h"

#include <cstdint>

namespace {

void put16(std::string *s, uint32_t v) {
    s->push_back(char(v & 0xFF));
    s->push_back(char(v >> 8 & 0xFF));
}

void put32(std::string *s, uint32_t v) {
    // Low half first, so the whole value is little-endian: 0x5A210000 becomes 00 00 21 5A.
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

} // namespace

unsigned lhaCrc16(const std::string &data) {
    // Works bit by bit without the table of unlha.cpp, so an error in that table would show up as
    // a CRC failure in the tests.
    unsigned crc = 0;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? crc >> 1 ^ 0xA001 : crc >> 1;
    }
    return crc & 0xFFFF;
}

std::string lhaArchive(const std::vector<LhaMember> &members) {
    std::string out;
    for (const LhaMember &m : members) {
        std::string name = m.name;
        for (char &c : name)
            if (c == '/') c = '\\'; // the separator of level-0 headers
        std::string h = "-lh0-";
        put32(&h, uint32_t(m.data.size())); // packed size: stored as it is
        put32(&h, uint32_t(m.data.size())); // original size
        put32(&h, 0x5A210000u);            // a DOS time and date
        h.push_back(0x20);                 // attribute: archive
        h.push_back(0);                    // header level 0
        h.push_back(char(name.size()));
        h += name;
        put16(&h, (lhaCrc16(m.data) + (m.badCrc ? 1 : 0)) & 0xFFFF);
        // The sum covers the header after its first two bytes, the size and the sum itself. The
        // size is 22 plus the name's length, 27 for a.txt, so a name over 233 bytes would not fit
        // its byte.
        unsigned sum = 0;
        for (unsigned char c : h)
            sum += c;
        out.push_back(char(h.size()));
        out.push_back(char(sum & 0xFF));
        out += h + m.data;
    }
    // A zero where the next header's size would stand ends the archive; with no members this byte
    // is the whole file.
    out.push_back('\0');
    return out;
}
