// insttext.cpp: the per-instance result texts.
#include "insttext.h"

#include <array>
#include <map>
#include <mutex>
#include <optional>

namespace {

using Slots = std::array<std::optional<std::string>, QE_TEXT_COUNT>;

std::mutex textsLock;                      // the map is shared by every thread
std::map<const QeInstance *, Slots> texts; // node-based: a slot's address never moves

} // namespace

const char *qeSetInstanceText(QeInstance *inst, QeInstanceText slot, std::string text) {
    std::lock_guard<std::mutex> hold(textsLock);
    std::optional<std::string> &s = texts[inst][slot];
    s = std::move(text);
    return s->c_str();
}

const char *qeGetInstanceText(QeInstance *inst, QeInstanceText slot) {
    std::lock_guard<std::mutex> hold(textsLock);
    auto it = texts.find(inst);
    if (it == texts.end() || !it->second[slot]) return nullptr;
    return it->second[slot]->c_str();
}

void qeForgetInstanceTexts(QeInstance *inst) {
    std::lock_guard<std::mutex> hold(textsLock);
    texts.erase(inst);
}
