// qemain3d.h: the 3-D panel's overlays: the message line, the radar of the
// shared world's people and the two loading progress bars, all windowless,
// placed over the 3-D view and painted into each finished frame together with
// the view's own frame rate and border blink.
//
// The message line's text is set from any thread (the loader shows "Loading
// ..."); the painting, on the browser's thread, hands it to the widget.
#pragma once

#include "qewtgauge.h"
#include "qewtmessage.h"
#include "qewtradar.h"

struct QeInstance;
struct QeMainPanel;

enum { QE_PROGRESS_BARS = 2 };

// The overlay widgets of a main panel, placed over its 3-D view.
struct QeMain3DPanel {
    QeWTMessage *message;                    // the message line
    QeWTRadar *radar;                        // the radar
    QeWTGauge *progress[QE_PROGRESS_BARS];   // loading progress: objects, then textures
};

// Makes the overlays of the panel; 0, or -1 (nothing left) when one cannot be made.
int qeUFcreate3DPanel(QeMainPanel *panel);
// Deletes them (the panel's destroy hook).
void qeUFdelete3DPanel(QeMainPanel *panel);
// Paints the overlays into the context over the 3-D view's client area: the
// message line, the view's frame rate and blink, the radar (a shared world,
// connected or closing, radar switched on) and the progress bars by the load
// phase.
void qeUFuserDraw3DPanel(QeMainPanel *panel, QeDC *dc);
// Registers the overlays with the renderer, the message line with the core's
// messages, and the view's services (tick timing, sound, blink).
void qeUFregister3DPanel();
