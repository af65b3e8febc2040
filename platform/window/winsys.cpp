// winsys.cpp: tick count, login name and message boxes.
#include "winsys.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

uint32_t GetTickCount() {
    return static_cast<uint32_t>(qeWinClockMs());
}

uint32_t timeGetTime() {
    return static_cast<uint32_t>(qeWinClockMs());
}

namespace {

std::string loginName() {
    if (const char *user = std::getenv("USER"); user && *user) return user;
    char buffer[256];
    if (getlogin_r(buffer, sizeof buffer) == 0 && buffer[0]) return buffer;
    struct passwd entry, *found = nullptr;
    char text[1024];
    if (getpwuid_r(getuid(), &entry, text, sizeof text, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "";
}

} // namespace

unsigned long WNetGetUserA(const char *, char *name, unsigned long *length) {
    if (!name || !length) return ERROR_NOT_CONNECTED;
    std::string user = loginName();
    if (user.empty()) return ERROR_NOT_CONNECTED;
    if (user.size() + 1 > *length) {
        *length = static_cast<unsigned long>(user.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, user.c_str(), user.size() + 1);
    return NO_ERROR;
}

int MessageBoxA(HWND, const char *text, const char *caption, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return IDOK;
}
