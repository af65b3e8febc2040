// pref.cpp: the preference table and its lazy loading from the key store.
#include "pref.h"

#include "message.h"
#include "qewfreg.h"
#include "registry.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

enum QePrefKind { QE_PREF_YES_NO = 0, QE_PREF_TEXT = 1, QE_PREF_BYTES = 2 };

enum { QE_PREF_MAX_SIZE = 260 }; // the largest row

// One preference of the table.
struct QePrefRow {
    const char *section;      // "Options", "Preference" or "Install"
    const char *name;         // the value's name in the store
    uint32_t size;            // bytes of the value, as stored
    QePrefKind kind;          // yes/no, text or raw bytes
    uint32_t id;              // the number callers use
    std::string_view initial; // the default's bytes (zero-padded to size)
};

using namespace std::string_view_literals;

const QePrefRow rows[] = {
    {"Options", "WireFrame", 4, QE_PREF_YES_NO, 1, "no"},
    {"Options", "Sound", 4, QE_PREF_YES_NO, 2, "yes"},
    {"Options", "Texture", 4, QE_PREF_YES_NO, 3, "yes"},
    {"Options", "LoadTexture", 4, QE_PREF_YES_NO, 5, "yes"},
    {"Options", "LoadSound", 4, QE_PREF_YES_NO, 6, "yes"},
    {"Options", "ShowUrlBar", 4, QE_PREF_YES_NO, 21, "yes"},
    {"Options", "ShowToolBar", 4, QE_PREF_YES_NO, 22, "yes"},
    {"Options", "ShowNaviBar", 4, QE_PREF_YES_NO, 23, "yes"},
    {"Preference", "Verbose", 4, QE_PREF_YES_NO, 7, "no"},
    {"Preference", "NickName", 32, QE_PREF_TEXT, 8, "(nik)"},
    {"Preference", "SOCKS Host", 256, QE_PREF_TEXT, 10, ""},
    {"Preference", "SOCKS Port", 256, QE_PREF_TEXT, 11, ""},
    {"Preference", "VoiceChat", 4, QE_PREF_YES_NO, 15, "yes"},
    {"Preference", "VoiceDuprex", 4, QE_PREF_YES_NO, 16, "yes"},
    {"Preference", "VoiceType", 4, QE_PREF_BYTES, 17, "\0\0\0\0"sv},
    {"Preference", "VoiceFactor", 4, QE_PREF_BYTES, 18, "\x32\0\0\0"sv},
    {"Preference", "VoiceFix", 4, QE_PREF_BYTES, 19, "\x32\0\0\0"sv},
    {"Preference", "VoiceReverse", 4, QE_PREF_BYTES, 20, "\x32\0\0\0"sv},
    {"Install", "Directory", 260, QE_PREF_TEXT, 12, ""},
    {"Install", "Directory_plugin", 260, QE_PREF_TEXT, 14, ""},
};
constexpr size_t rowCount = sizeof rows / sizeof rows[0];

// What a row holds in this process once it is loaded.
struct QePrefState {
    bool loaded;                           // read from (or written to) the store once
    unsigned char value[QE_PREF_MAX_SIZE + 1]; // the current value, size bytes of the row, and a zero
};

std::array<QePrefState, rowCount> states{};
// Rows are loaded by whichever thread asks first; the logging that a failed
// write does may ask for "Verbose" again on the same thread.
std::recursive_mutex prefLock;

const QePrefRow *findRow(uint32_t id, QePrefState **state) {
    for (size_t i = 0; i < rowCount; ++i) {
        if (rows[i].id == id) {
            *state = &states[i];
            return &rows[i];
        }
    }
    return nullptr;
}

unsigned storeType(const QePrefRow &row) {
    return row.kind == QE_PREF_BYTES ? REG_BINARY : REG_SZ;
}

// A text fills at most size - 1 bytes: a value read from the store whose text
// runs to the end of the row is cut, never left without its terminator.
void terminate(const QePrefRow &row, unsigned char *value) {
    if (row.kind != QE_PREF_BYTES) value[row.size - 1] = 0;
}

void fillDefault(const QePrefRow &row, unsigned char *value) {
    std::memset(value, 0, QE_PREF_MAX_SIZE);
    std::memcpy(value, row.initial.data(), std::min<size_t>(row.initial.size(), row.size));
    terminate(row, value);
}

// Loads the row once: from the store, else its default, written back.
int load(const QePrefRow &row, QePrefState &state) {
    if (state.loaded) return 0;
    fillDefault(row, state.value);
    state.loaded = true;
    // One byte more than the row: a text that fills its row still reads, and is cut.
    if (qeWFregGetValue(row.section, row.name, state.value, row.size + 1, storeType(row)) == 0) {
        terminate(row, state.value);
        return 0;
    }
    fillDefault(row, state.value);
    return qeWFregSetValue(row.section, row.name, state.value, row.size, storeType(row));
}

// The value in that the caller hands qeSetPreference, in the row's stored form.
void storedFormOf(const QePrefRow &row, const void *in, unsigned char *out) {
    std::memset(out, 0, QE_PREF_MAX_SIZE);
    if (row.kind == QE_PREF_YES_NO) {
        int32_t flag;
        std::memcpy(&flag, in, sizeof flag);
        std::strcpy(reinterpret_cast<char *>(out), flag == 1 ? "yes" : "no");
    } else if (row.kind == QE_PREF_TEXT) {
        const char *text = static_cast<const char *>(in);
        std::memcpy(out, text, strnlen(text, row.size - 1));
    } else {
        std::memcpy(out, in, row.size);
    }
}

bool sameValue(const QePrefRow &row, const unsigned char *a, const unsigned char *b) {
    if (row.kind == QE_PREF_BYTES) return std::memcmp(a, b, row.size) == 0;
    return std::strcmp(reinterpret_cast<const char *>(a), reinterpret_cast<const char *>(b)) == 0;
}

} // namespace

int qeGetPreference(uint32_t id, void *out) {
    std::lock_guard<std::recursive_mutex> hold(prefLock);
    QePrefState *state = nullptr;
    const QePrefRow *row = findRow(id, &state);
    if (!row || !out) return -1;
    int status = load(*row, *state);
    const char *text = reinterpret_cast<const char *>(state->value);
    if (row->kind == QE_PREF_YES_NO) {
        int32_t flag = std::strcmp(text, "yes") == 0 ? 1 : 0;
        std::memcpy(out, &flag, sizeof flag);
    } else if (row->kind == QE_PREF_TEXT) {
        std::memcpy(out, text, std::strlen(text) + 1);
    } else {
        std::memcpy(out, state->value, row->size);
    }
    return status == 0 ? 0 : -1;
}

int qeSetPreference(uint32_t id, const void *in) {
    std::lock_guard<std::recursive_mutex> hold(prefLock);
    QePrefState *state = nullptr;
    const QePrefRow *row = findRow(id, &state);
    if (!row || !in) return -1;
    load(*row, *state);
    unsigned char next[QE_PREF_MAX_SIZE];
    storedFormOf(*row, in, next);
    if (sameValue(*row, next, state->value)) return -1;
    std::memcpy(state->value, next, row->size);
    return qeWFregSetValue(row->section, row->name, state->value, row->size, storeType(*row));
}

const void *qeGetPreferenceDefault(uint32_t id) {
    // Each default in full: size bytes, so a caller may read the row's size.
    static const auto defaults = [] {
        std::array<std::array<unsigned char, QE_PREF_MAX_SIZE>, rowCount> d{};
        for (size_t i = 0; i < rowCount; ++i)
            fillDefault(rows[i], d[i].data());
        return d;
    }();
    QePrefState *state = nullptr;
    const QePrefRow *row = findRow(id, &state);
    return row ? defaults[static_cast<size_t>(row - rows)].data() : nullptr;
}

int qeIsVerbosePreference() {
    int32_t verbose = 0;
    return qeGetPreference(QE_PREF_VERBOSE, &verbose) == 0 && verbose == 1 ? 1 : 0;
}

void qeRegisterVerbosePreference() {
    qeSetVerboseSource(qeIsVerbosePreference);
}

void qeResetPreferences() {
    std::lock_guard<std::recursive_mutex> hold(prefLock);
    for (QePrefState &s : states)
        s.loaded = false;
}
