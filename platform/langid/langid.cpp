// langid.cpp: the user's default language from the locale variables.
#include "langid.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The locale that governs messages, as POSIX orders the variables; "" when none.
const char *messageLocale() {
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        if (value && *value) return value;
    }
    return "";
}

} // namespace

LANGID GetUserDefaultLangID() {
    return std::strncmp(messageLocale(), "ja", 2) == 0 ? QE_LANGID_JAPANESE : QE_LANGID_ENGLISH_US;
}
