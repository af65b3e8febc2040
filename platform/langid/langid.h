// langid.h: the user's default language as a language id of the platform the
// system was written for, taken from the locale variables of this system.
//
// Only the primary language matters to the system (Japanese or not), so the
// stand-in knows Japanese and answers English United States for every other
// locale.
#pragma once

#include <cstdint>

typedef uint16_t LANGID; // primary language in the low 10 bits, sub-language above

enum : LANGID {
    LANG_JAPANESE = 0x11,         // primary language Japanese
    QE_LANGID_JAPANESE = 0x0411,  // Japanese (Japan)
    QE_LANGID_ENGLISH_US = 0x0409 // English (United States)
};

// The first non-empty of LC_ALL, LC_MESSAGES and LANG decides: a value that
// begins with "ja" is Japanese; anything else, or none, is English.
LANGID GetUserDefaultLangID();
