// qewtradar.cpp: the radar.
#include "qewtradar.h"

#include "frontend.h"
#include "instance.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeobj.h"
#include "qevec.h"
#include "world.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws a map of the people near the user. The function registered through qeUFsetRadarPeopleWT,
// shared by all radars, walks a world's people and calls plotPerson for each, which passes the two
// world transforms to qeUFradarProjectWT and draws a square at the offset it gives. Each radar
// owns its two pens from creation until freePens.
const COLORREF grey = 0x7F7F7F;
const COLORREF red = 0x0000FF;
constexpr double kRange = 30.0;  // world units shown from the centre to the circle
constexpr double kFlat = 1e-7;   // a view direction shorter than this is left as it is
enum { MARK = 3 };               // a person's square, pixels

QeWTRadarPeople people = nullptr;

// Clearing both handles keeps a second call from deleting a handle the system may have given out
// again.
void freePens(QeWTComponent *c) {
    auto *r = reinterpret_cast<QeWTRadar *>(c);
    DeleteObject(r->greyPen);
    DeleteObject(r->redPen);
    r->greyPen = r->redPen = nullptr;
}

void nothing(QeWTComponent *) {}

struct Plot {
    QeDC *dc;          // drawn into
    QeRotateTrans eye; // the person's world transform
    int cx, cy, r;     // the centre and the circle's radius
};

void plotPerson(QeObj *obj, void *data) {
    auto *p = static_cast<Plot *>(data);
    QeRotateTrans at{};
    if (!obj || !getQeObjWRT(&at, obj)) return;
    int px = 0, py = 0;
    if (!qeUFradarProjectWT(&p->eye, &at, p->r, &px, &py)) return;
    const int x = p->cx + px, y = p->cy + py;
    // The projected point is the square's top-left corner, not its middle: x 50 gives sides at 50
    // and 53.
    MoveToEx(p->dc, x, y, nullptr);
    LineTo(p->dc, x + MARK, y);
    LineTo(p->dc, x + MARK, y + MARK);
    LineTo(p->dc, x, y + MARK);
    LineTo(p->dc, x, y);
}

void drawRadar(QeWTRadar *radar, QeDC *dc) {
    const int w = radar->head.width, h = radar->head.height;
    // For 120 by 90 pixels r is 30 and each arm of the cross 36, inside the shorter half of 45.
    const int cx = w / 2, cy = h / 2, r = std::min(w, h) / 3;
    HGDIOBJ old = SelectObject(dc, radar->greyPen);
    // Equal start and end points make Arc draw the full circle.
    Arc(dc, cx - r, cy - r, cx + r, cy + r, cx + r, cy, cx + r, cy);
    const int arm = r + r / 5;
    MoveToEx(dc, cx - arm, cy, nullptr);
    LineTo(dc, cx + arm, cy);
    MoveToEx(dc, cx, cy - arm, nullptr);
    LineTo(dc, cx, cy + arm);
    QeInstance *inst = static_cast<QeInstance *>(radar->head.userData);
    QeWorld *world = inst ? inst->currentWorld : qeGetCurrentWorld();
    if (people && world && world->personRoot) {
        Plot plot{dc, {}, cx, cy, r};
        if (getQeObjWRT(&plot.eye, world->personRoot)) {
            SelectObject(dc, radar->redPen);
            people(world, plotPerson, &plot);
        }
    }
    // The old pen goes back in, since a pen must not be deleted while a context still has it
    // selected.
    SelectObject(dc, old ? old : GetStockObject(BLACK_PEN));
}

} // namespace

void qeUFsetRadarPeopleWT(QeWTRadarPeople p) {
    people = p;
}

QeWTRadarPeople qeUFradarPeopleWT() {
    return people;
}

QeWTRadar *qeUFnewRadarWT(QeWTComponent *parent, int width, int height, void *userData) {
    static const QeWTKindOps ops{freePens, nothing, nullptr, nullptr};
    qeUFsetKindOpsWT(QE_WT_RADAR, &ops);
    auto *radar = qeNew<QeWTRadar>();
    if (!radar) return nullptr;
    qeUFinitComponentWT(&radar->head, parent, 0, 0, width, height, userData);
    radar->head.kind = QE_WT_RADAR;
    radar->greyPen = CreatePen(PS_SOLID, 0, grey);
    radar->redPen = CreatePen(PS_SOLID, 0, red);
    radar->background = grey;
    radar->windowless = 1;
    if (!radar->greyPen || !radar->redPen) {
        qeUFdeleteComponentWT(&radar->head);
        return nullptr;
    }
    return radar;
}

void qeUFdrawRadarWT(QeWTRadar *radar, QeDC *dc) {
    if (!radar || !dc) return;
    QeWTDrawState state{};
    qeUFbeginDrawWT(&radar->head, dc, &state);
    drawRadar(radar, dc);
    qeUFendDrawWT(&radar->head, dc, &state);
}

int qeUFradarProjectWT(const QeRotateTrans *person, const QeRotateTrans *obj, int r, int *px,
                       int *py) {
    if (!person || !obj) return 0;
    const double dx = double(obj->t.x) - person->t.x, dz = double(obj->t.z) - person->t.z;
    double ex = person->r.m[6], ez = person->r.m[8]; // row 2: where the person looks
    const double length = std::sqrt(ex * ex + ez * ez);
    // Someone looking straight up or down has almost no direction on the floor, and dividing by
    // that length would be meaningless.
    if (length > kFlat) {
        ex /= length;
        ez /= length;
    }
    // Rounding can push ez just past 1, where acos gives NaN. acos covers 0 to pi, so the sign of
    // ex tells the two sides apart. Looking along +x gives theta and a of pi/2; someone at dx 10
    // then has u 0 and v -10, which on a radius of 60 is 20 pixels up.
    double theta = std::acos(std::clamp(ez, -1.0, 1.0));
    if (ex < 0.0) theta = -theta;
    const double a = M_PI - theta;
    const double u = std::cos(a) * dx + std::sin(a) * dz;
    const double v = std::cos(a) * dz - std::sin(a) * dx;
    // Both sides bounded: someone far behind is not shown at the edge.
    if (std::fabs(u) > kRange || std::fabs(v) > kRange) return 0;
    // The limits form a square, so someone at u and v of 29 is still shown, outside the circle.
    if (px) *px = int(u * r / kRange);
    if (py) *py = int(v * r / kRange);
    return 1;
}
