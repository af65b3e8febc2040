// pref.h: the user's preferences, kept per user in the key store and reached
// by a small integer id.
//
// A static table names each preference's section and value name in the store,
// its kind (yes/no, text or raw bytes), its size and default. A value is read
// from the store on its first use and never again in the process; a value the
// store lacks is written back with its default, so that the store holds every
// preference the system has touched. Texts in the table's storage always end
// with a zero byte.
//
// Ids: 1 "WireFrame", 2 "Sound", 3 "Texture", 5 "LoadTexture", 6 "LoadSound",
// 21 "ShowUrlBar", 22 "ShowToolBar", 23 "ShowNaviBar" (section "Options");
// 7 "Verbose", 8 "NickName", 10 "SOCKS Host", 11 "SOCKS Port", 15 "VoiceChat",
// 16 "VoiceDuprex", 17 "VoiceType", 18 "VoiceFactor", 19 "VoiceFix",
// 20 "VoiceReverse" (section "Preference"); 12 "Directory", 14
// "Directory_plugin" (section "Install"). Ids 4, 9 and others have no row.
#pragma once

#include <cstdint>

enum QePrefId : uint32_t {
    QE_PREF_WIREFRAME = 1,
    QE_PREF_SOUND = 2,
    QE_PREF_TEXTURE = 3,
    QE_PREF_LOAD_TEXTURE = 5,
    QE_PREF_LOAD_SOUND = 6,
    QE_PREF_VERBOSE = 7,
    QE_PREF_NICKNAME = 8,
    QE_PREF_SOCKS_HOST = 10,
    QE_PREF_SOCKS_PORT = 11,
    QE_PREF_DIRECTORY = 12,
    QE_PREF_DIRECTORY_PLUGIN = 14,
    QE_PREF_VOICE_CHAT = 15,
    QE_PREF_VOICE_DUPREX = 16,
    QE_PREF_VOICE_TYPE = 17,
    QE_PREF_VOICE_FACTOR = 18,
    QE_PREF_VOICE_FIX = 19,
    QE_PREF_VOICE_REVERSE = 20,
    QE_PREF_SHOW_URL_BAR = 21,
    QE_PREF_SHOW_TOOL_BAR = 22,
    QE_PREF_SHOW_NAVI_BAR = 23,
};

// Copies the value out, loading it first: a yes/no value as the int32_t 1 for
// exactly "yes", else 0; a text with its terminator (at most the row's size);
// raw bytes as the row's size in bytes. 0, or -1 for an id without a row or a
// load whose write-back of the default failed (the default then stays).
int qeGetPreference(uint32_t id, void *out);
// Stores a new value, loading the row first: yes/no takes an int32_t (1 "yes",
// anything else "no"); text a zero-terminated text (cut to the row's size
// minus one); raw bytes the row's size in bytes. A changed value is written to
// the store and the write's result returned; an unchanged value writes nothing
// and returns -1.
int qeSetPreference(uint32_t id, const void *in);
// The row's default value (not the current one); null for an id without a row.
const void *qeGetPreferenceDefault(uint32_t id);

// 1 when "Verbose" is "yes".
int qeIsVerbosePreference();
// Makes qeIsVerbosePreference the source qeLogVerbose asks; the core start-up
// calls it (a program that never does keeps verbose lines under "warning" and
// never reads the store for them).
void qeRegisterVerbosePreference();

// Test hook: forgets every loaded value, so the next use reads the store again.
void qeResetPreferences();
