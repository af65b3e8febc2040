// qealert.cpp: the collision alert and tint.
#include "qealert.h"

#include "frontend.h"
#include "instance.h"
#include "qelocal.h"
#include "qepath.h"
#include "qewtcomp.h"
#include "winsound.h"
#include "world.h"

#include <string>

namespace {

enum { ALERT_8K_RATE = 8000 };
// A COLORREF holds red in its lowest byte: 0x0000FF is pure red, and 0x8080FF a paler red with
// half of green and blue added.
const COLORREF STRONG_TINT = 0x8080FF, TINT = 0x0000FF;

const QeAlertSound engine = {qeWinSoundOpenWaveFile, qeWinSoundPlay, qeWinSoundIsDone,
                             qeWinSoundClose, qeWinSoundGetSoundOn};
QeAlertSound sound = engine;

// Doubles as the busy mark: while it is 0 or more, playAlert starts nothing, so without the tick's
// qeWFreleaseAlert the first alert would also be the last.
int channel = -1; // the alert playing, one for the library

// The runtime folder's alert for the world's sound rate.
std::string alertPath(const QeWorld *world) {
    char dir[QE_MAX_PATH] = "";
    if (qeMFgetTzDirName(6, dir, sizeof dir) <= 0) return "";
    const bool slow = world->dazuWorldInfo.soundDeviceRate == ALERT_8K_RATE;
    // Joined without a separator, so the directory name has to end in one.
    return std::string(dir) + (slow ? "alert8.wav" : "alert.wav");
}

void playAlert(const QeWorld *world) {
    if (channel >= 0 || !sound.soundOn()) return; // one alert at a time
    const std::string path = alertPath(world);
    if (path.empty()) return;
    const int c = sound.open(path.c_str());
    if (c < 0) return;
    channel = c;
    sound.play(c);
}

} // namespace

void qeInputSetAlertSound(const QeAlertSound *s) {
    if (!s) {
        sound = engine;
        return;
    }
    // A null member keeps the function set now, which may come from an earlier call rather than
    // from the engine.
    if (s->open) sound.open = s->open;
    if (s->play) sound.play = s->play;
    if (s->isDone) sound.isDone = s->isDone;
    if (s->close) sound.close = s->close;
    if (s->soundOn) sound.soundOn = s->soundOn;
}

void qeWFalertCollision(int strong) {
    QeInstance *inst = qeGetCurrentInstance();
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!world) return;
    const QeDazuWorldInfo &info = world->dazuWorldInfo;
    if (info.collisionSound) playAlert(world);
    HWND frame = static_cast<HWND>(qeGetFrameHwnd());
    // SendMessageA returns only after the frame has handled the message. The tint does not depend
    // on whether the alert could sound.
    if (info.collisionDisplay && frame)
        SendMessageA(frame, QE_WM_BLINK, 0, LPARAM(strong ? STRONG_TINT : TINT));
}

void qeWFreleaseAlert() {
    if (channel < 0 || !sound.isDone(channel)) return;
    sound.close(channel);
    channel = -1;
}

int qeWFalertChannel() {
    return channel;
}
