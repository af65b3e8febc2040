// winatom.cpp: the live-frame count as a lock file.
#include "winatom.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

// The open descriptor is itself the hold: a non-blocking exclusive flock that succeeds tells the
// caller it is alone, otherwise a shared lock is requested, which waits while another holder is
// still exclusive.
int qeWinHoldAtom(const char *path, int *alone) {
    if (alone) *alone = 0;
    if (!path) return -1;
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (alone) *alone = 1;
        return fd;
    }
    while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    return fd;
}

void qeWinShareAtom(int lock) {
    if (lock >= 0) flock(lock, LOCK_SH);
}

void qeWinReleaseAtom(int lock) {
    if (lock >= 0) close(lock);
}
