// qealert.h: the collision feedback. A collision sounds an alert (one at a time; the tick closes it once it has
// played) and tints the 3-D view's border, each as the world's
// "collisionSound" and "collisionDisplay" switches and the user's "Sound"
// preference allow.
#pragma once

// The alert channel's operations (the sound engine's by default); tests put
// their own.
struct QeAlertSound {
    int (*open)(const char *path); // a channel for the wave file, or -1
    int (*play)(int channel);      // 0, -1
    int (*isDone)(int channel);    // 1 once it has played
    int (*close)(int channel);     // 0, -1
    int (*soundOn)();              // the "Sound" switch: 0 keeps the alert silent
};
// Takes over the non-null members; null restores the engine's.
void qeInputSetAlertSound(const QeAlertSound *sound);

// Navigation's collision: strong (non-zero) for a slide along a wall.
void qeWFalertCollision(int strong);
// Per tick: closes the alert's channel once it has played.
void qeWFreleaseAlert();
// The alert's channel, -1 when none.
int qeWFalertChannel();
