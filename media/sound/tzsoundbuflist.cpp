// tzsoundbuflist.cpp: the file buffers' list.
#include "tzsoundbuflist.h"

#include "tzsoundbufauto.h"

#include <algorithm>
#include <new>

TzSoundBufList *TzSoundBufList::instance() {
    // Never destroyed: a timer thread may still look at it while the process ends.
    alignas(TzSoundBufList) static unsigned char place[sizeof(TzSoundBufList)];
    static TzSoundBufList *list = ::new (place) TzSoundBufList;
    return list;
}

void TzSoundBufList::add(TzSoundBufAuto *buffer) {
    buffers.push_back(buffer);
    if (buffers.size() == 1) clock.start();
}

void TzSoundBufList::remove(TzSoundBufAuto *buffer) {
    const size_t before = buffers.size();
    buffers.erase(std::remove(buffers.begin(), buffers.end(), buffer), buffers.end());
    if (before && buffers.empty()) clock.stop();
}

void TzSoundBufList::tick() {
    for (TzSoundBufAuto *b : buffers)
        b->update();
}
