// rifffuzz.cpp: the fuzz entry of the RIFF wave reader. Each input is written
// to a file of its own and opened as a sound file; an opened file must hold
// what its reader promises: a playable format, data no longer than the file,
// block reads that add up to the data's length, and seeks that stay in it.
// Any read outside the data is the sanitizers' finding; a broken promise traps.
#include "tzsoundreaderriff.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void require(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "rifffuzz.cpp:%d: broken promise\n", line);
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char input[] = "/tmp/qe_rifffuzz_XXXXXX";
    int fd = mkstemp(input);
    require(fd >= 0);
    require(write(fd, data, size) == ssize_t(size));
    close(fd);
    TzSoundReaderRiff reader(input);
    if (reader.open()) {
        require(reader.format().playable());
        require(reader.dataBytes() >= 0 && size_t(reader.dataBytes()) <= size);
        require(reader.dataOffset() + reader.dataBytes() <= long(size));
        char block[1000];
        int total = 0, n, asked = 1;
        while ((n = reader.read(block, asked)) > 0) {
            require(n <= asked);
            total += n;
            asked = asked * 3 % int(sizeof block) + 1;
        }
        require(n == 0);
        require(total <= reader.dataBytes());
        require(total >= reader.dataFrames() * int(reader.format().blockAlign));
        const int at = reader.seekByTime(int(size % 5000));
        require(at >= 0 && at <= reader.dataBytes() && at % int(reader.format().blockAlign) == 0);
        require(reader.length() >= 0);
    }
    unlink(input);
    return 0;
}
