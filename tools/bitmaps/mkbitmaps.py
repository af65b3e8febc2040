#!/usr/bin/env python3
"""mkbitmaps.py: draws the program's named bitmaps (the images of the panels'
buttons) and writes each as a 24-bit "NAME.bmp" into lib/runtime/bitmaps/.

Every image is drawn here from rectangles, triangles, circles and a 5 x 7
letter font; run it again after changing a drawing:

    python3 tools/bitmaps/mkbitmaps.py [output-folder]

A button's three states are drawn alike: 1 raised on a light face, 2 pressed
(sunken, on a warm face, the picture moved by a pixel), 3 disabled (flat,
the picture greyed).
"""
import os
import struct
import sys

# A 5 x 7 font: each letter seven rows of five columns, '#' set.
FONT = {
    'A': [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'B': ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    'C': [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    'D': ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    'E': ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    'F': ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    'G': [" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"],
    'H': ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'I': [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    'J': ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    'K': ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    'L': ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    'M': ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    'N': ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    'O': [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'P': ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    'Q': [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    'R': ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    'S': [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    'T': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    'U': ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'V': ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    'W': ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    'X': ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    'Y': ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    'Z': ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    '!': ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "],
    '.': ["     ", "     ", "     ", "     ", "     ", "     ", "  #  "],
    '<': ["   # ", "  #  ", " #   ", "#    ", " #   ", "  #  ", "   # "],
    '>': [" #   ", "  #  ", "   # ", "    #", "   # ", "  #  ", " #   "],
    ' ': ["     "] * 7,
}

LIGHT = (200, 200, 200)    # a raised button's face
WARM = (255, 214, 120)     # a pressed button's face
WHITE = (255, 255, 255)
SHADOW = (72, 72, 72)
INK = (16, 32, 96)         # the picture on a button
GREY = (140, 140, 140)     # a disabled picture
BLACK = (0, 0, 0)
RED = (200, 32, 32)
GREEN = (32, 150, 48)


class Canvas:
    def __init__(self, w, h, colour=LIGHT):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, top, bottom):
        for x in range(x0, x1):
            self.put(x, y0, top)
            self.put(x, y1 - 1, bottom)
        for y in range(y0, y1):
            self.put(x0, y, top)
            self.put(x1 - 1, y, bottom)

    def poly(self, pts, c):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            for x in range(int(min(xs)), int(max(xs)) + 1):
                if inside(pts, x + 0.5, y + 0.5):
                    self.put(x, y, c)

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if ring is not None and (r - 1.2) ** 2 <= d <= r * r:
                    self.put(x, y, ring)
                elif d <= r * r and ring is None:
                    self.put(x, y, c)

    def text(self, x, y, s, c):
        for i, ch in enumerate(s):
            rows = FONT[ch.upper()]
            for ry, row in enumerate(rows):
                for rx, bit in enumerate(row):
                    if bit == '#':
                        self.put(x + i * 6 + rx, y + ry, c)

    def centred_text(self, y, s, c, dx=0):
        self.text((self.w - (len(s) * 6 - 1)) // 2 + dx, y, s, c)

    def bmp(self):
        row = (self.w * 3 + 3) // 4 * 4
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            line = bytearray()
            for (r, g, b) in self.px[y]:
                line += bytes((b, g, r))
            line += bytes(row - len(line))
            data += line
        head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
        info = struct.pack('<IiiHHIIiiII', 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        return head + info + bytes(data)


def inside(pts, x, y):
    n, hit = len(pts), False
    for i in range(n):
        (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
        if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
            hit = not hit
    return hit


def button(w, h, state, draw, face=None):
    """A button of the state (1 up, 2 pressed, 3 disabled) with draw(canvas, dx, dy, ink)."""
    c = Canvas(w, h, WARM if state == 2 else (face or LIGHT))
    if state == 1:
        c.frame(0, 0, w, h, WHITE, SHADOW)
    elif state == 2:
        c.frame(0, 0, w, h, SHADOW, WHITE)
    else:
        c.frame(0, 0, w, h, GREY, GREY)
    shift = 1 if state == 2 else 0
    if state == 3:
        draw(c, 1, 1, WHITE)
    draw(c, shift, shift, GREY if state == 3 else INK)
    return c


# ---- pictures: each draws into a canvas at an offset in a colour ----

def arrow(direction, margin=2):
    def draw(c, dx, dy, ink):
        x0, y0, x1, y1 = margin + dx, margin + dy, c.w - margin + dx, c.h - margin + dy
        mx, my = (x0 + x1) / 2, (y0 + y1) / 2
        pts = {'left': [(x1, y0), (x1, y1), (x0, my)], 'right': [(x0, y0), (x0, y1), (x1, my)],
               'up': [(x0, y1), (x1, y1), (mx, y0)], 'down': [(x0, y0), (x1, y0), (mx, y1)]}
        c.poly(pts[direction], ink)
    return draw


def slide(direction):
    def draw(c, dx, dy, ink):
        arrow(direction, 3)(c, dx, dy, ink)
        x = 2 if direction == 'left' else c.w - 3
        c.rect(x + dx, 4 + dy, x + 1 + dx, c.h - 4 + dy, ink)
    return draw


def level(c, dx, dy, ink):
    c.rect(2 + dx, c.h // 2 - 1 + dy, c.w - 2 + dx, c.h // 2 + 1 + dy, ink)
    c.rect(c.w // 2 - 1 + dx, c.h // 2 - 5 + dy, c.w // 2 + 1 + dx, c.h // 2 + 5 + dy, ink)


def label(s, extra=None):
    def draw(c, dx, dy, ink):
        if extra:
            extra(c, dx, dy, ink)
        c.centred_text((c.h - 7) // 2 + dy, s, ink, dx)
    return draw


def house(c, dx, dy, ink):
    c.poly([(4 + dx, 11 + dy), (11 + dx, 4 + dy), (18 + dx, 11 + dy)], ink)
    c.rect(6 + dx, 11 + dy, 16 + dx, 19 + dy, ink)


def tool_label(s, picture=None):
    def draw(c, dx, dy, ink):
        if picture:
            picture(c, dx, dy, ink)
            c.text(24 + dx, 8 + dy, s, ink)
        else:
            c.centred_text(8 + dy, s, ink, dx)
    return draw


def small_arrow(direction):
    def draw(c, dx, dy, ink):
        if direction == 'left':
            c.poly([(17 + dx, 5 + dy), (17 + dx, 19 + dy), (5 + dx, 12 + dy)], ink)
        else:
            c.poly([(5 + dx, 5 + dy), (5 + dx, 19 + dy), (17 + dx, 12 + dy)], ink)
    return draw


def octagon(c, dx, dy, ink):
    c.poly([(7 + dx, 4 + dy), (15 + dx, 4 + dy), (19 + dx, 8 + dy), (19 + dx, 16 + dy),
            (15 + dx, 20 + dy), (7 + dx, 20 + dy), (3 + dx, 16 + dy), (3 + dx, 8 + dy)],
           RED if ink == INK else ink)


def person(c, dx, dy, ink):
    c.disc(11 + dx, 7 + dy, 3, ink)
    c.rect(7 + dx, 11 + dy, 16 + dx, 19 + dy, ink)


def people(colour):
    def draw(c, dx, dy, ink):
        col = colour if ink == INK else ink
        for ox in (0, 8):
            c.disc(7 + ox + dx, 7 + dy, 3, col)
            c.rect(3 + ox + dx, 11 + dy, 12 + ox + dx, 19 + dy, col)
    return draw


def parts(lit, ink_lit):
    """The turn button's three parts: '<' 1-18, 'O' 19-27, '>' to the end; lit one marked."""
    def draw(c, dx, dy, ink):
        spans = [(1, 19, '<'), (19, 28, 'O'), (28, c.w - 1, '>')]
        for i, (x0, x1, ch) in enumerate(spans):
            if i == lit:
                c.rect(x0, 2, x1, c.h - 2, ink_lit)
            c.text((x0 + x1) // 2 - 2 + dx, 8 + dy, ch, ink)
    return draw


def halves(lit, chosen=None):
    """The two-part switch: 'JMP' and '>'; the part pressed lit, the part it
    stands on (chosen) underlined, so that the switch shows its state."""
    def draw(c, dx, dy, ink):
        half = c.w // 2
        if lit is not None:
            c.rect(2 + lit * half, 2, half + lit * half - 2, c.h - 2, (255, 170, 60))
        if chosen is not None:
            c.rect(6 + chosen * half + dx, c.h - 5 + dy, half + chosen * half - 6 + dx, c.h - 3 + dy, ink)
        c.rect(half, 3, half + 1, c.h - 3, SHADOW)
        c.text(half // 2 - 8 + dx, 8 + dy, "JMP", ink)
        c.text(half + half // 2 - 2 + dx, 8 + dy, ">", ink)
    return draw


def face(mouth, extra=None):
    """A gesture: a round face with the mouth, and the word below."""
    def draw(c, dx, dy, ink):
        yellow = (250, 210, 40) if ink == INK else LIGHT
        cx, cy = 20 + dx, 15 + dy
        c.disc(cx, cy, 11, yellow)
        c.disc(cx, cy, 11, None, ring=ink)
        c.rect(cx - 5, cy - 4, cx - 3, cy - 1, ink)
        c.rect(cx + 3, cy - 4, cx + 5, cy - 1, ink)
        mouth(c, cx, cy, ink)
        if extra:
            extra(c, dx, dy, ink)
    return draw


def smile(c, cx, cy, ink):
    for x in range(-5, 6):
        c.put(cx + x, cy + 5 - (x * x) // 10, ink)
        c.put(cx + x, cy + 6 - (x * x) // 10, ink)


def open_mouth(c, cx, cy, ink):
    c.disc(cx, cy + 5, 3, ink)


def flat(c, cx, cy, ink):
    c.rect(cx - 4, cy + 5, cx + 5, cy + 7, ink)


def wavy(c, cx, cy, ink):
    for x in range(-5, 6):
        c.put(cx + x, cy + 5 + (1 if x % 4 in (0, 1) else 0), ink)
        c.put(cx + x, cy + 6 + (1 if x % 4 in (0, 1) else 0), ink)


def hand(c, dx, dy, ink):
    c.rect(33 + dx, 4 + dy, 37 + dx, 12 + dy, ink)
    for i in range(4):
        c.rect(32 + i + dx, 1 + dy, 33 + i + dx, 5 + dy, ink)


def gesture(word, mouth, extra=None):
    picture = face(mouth, extra)

    def draw(c, dx, dy, ink):
        picture(c, dx, dy, ink)
        c.centred_text(31 + dy, word, ink, dx)
    return draw


def text_base(state):
    """The ground a button's own name is written on: black inside (3, 3)-(37, 39)."""
    c = Canvas(40, 42, BLACK)
    ring = {1: (LIGHT, SHADOW), 2: (WARM, (150, 100, 20)), 3: (GREY, GREY)}[state]
    for i in range(3):
        c.frame(i, i, 40 - i, 42 - i, ring[0] if i == 0 else ring[1], ring[1])
    return c


def logo():
    c = Canvas(60, 27, (24, 40, 110))
    c.centred_text(10, "DAZU", (250, 210, 40))
    return c


def sets(name, w, h, draw, face_colour=None):
    return {f"{name}{s}": button(w, h, s, draw, face_colour) for s in (1, 2, 3)}


def images():
    out = {}
    # The navigation control below the view.
    out.update(sets("RETURN", 12, 24, level))
    out.update(sets("TILT_UP", 21, 6, arrow('up', 1)))
    out.update(sets("TILT_DOWN", 21, 6, arrow('down', 1)))
    for name, d in (("LT", 'left'), ("FW", 'up'), ("BK", 'down'), ("RT", 'right')):
        out.update(sets(name, 20, 20, arrow(d, 4)))
    out.update(sets("SLIDE_L", 12, 24, slide('left')))
    out.update(sets("SLIDE_R", 12, 24, slide('right')))
    out.update(sets("ELV_UP", 13, 8, arrow('up', 1)))
    out.update(sets("ELV_DOWN", 13, 8, arrow('down', 1)))
    # The tool bar beside the view.
    for name, word in (("WALK", "WALK"), ("EXAMINOR", "EXAM"), ("FLY", "FLY"), ("NONE", "NONE")):
        out.update(sets(name, 64, 24, tool_label(word)))
    out["TURN1"] = button(64, 24, 1, parts(None, WARM))
    out["TURN2"] = button(64, 24, 2, parts(1, (255, 170, 60)))
    out["TURN3"] = button(64, 24, 3, parts(None, WARM))
    out["TURN4"] = button(64, 24, 2, parts(0, (255, 170, 60)))
    out["TURN5"] = button(64, 24, 2, parts(2, (255, 170, 60)))
    out["JMP1"] = button(64, 24, 1, halves(None, 0))
    out["JMP2"] = button(64, 24, 2, halves(0, 0))
    out["JMP3"] = button(64, 24, 3, halves(None))
    out["JMP4"] = button(64, 24, 1, halves(None, 1))
    out["JMP5"] = button(64, 24, 2, halves(1, 1))
    out.update(sets("HOM", 64, 24, tool_label("HOME", house)))
    out.update(sets("STOP", 64, 24, tool_label("STOP", octagon)))
    out.update(sets("BACK", 64, 24, tool_label("BACK", small_arrow('left'))))
    out.update(sets("FORWARD", 64, 24, tool_label("FWD", small_arrow('right'))))
    out.update(sets("FIT", 64, 24, tool_label("FIT")))
    single = tool_label("ONE", person)
    out["SINGLE1"] = button(64, 24, 1, single)
    out["SINGLE2"] = button(64, 24, 2, single)
    # A shared world: not connected (offers connecting), then connected.
    out["MULTI11"] = button(64, 24, 1, tool_label("OFF", people(GREY)))
    out["MULTI12"] = button(64, 24, 2, tool_label("OFF", people(GREY)))
    out["MULTI21"] = button(64, 24, 1, tool_label("ON", people(GREEN)))
    out["MULTI22"] = button(64, 24, 2, tool_label("ON", people(GREEN)))
    # The multi-user window.
    out.update(sets("ACTEX", 60, 30, label("ACTION")))
    out["CHGACT1"] = button(44, 15, 3, label("WAKE"))
    out["CHGACT3"] = button(44, 15, 1, label("WAKE"))
    out["CHGSLP1"] = button(44, 15, 3, label("SLEEP"))
    out["CHGSLP3"] = button(44, 15, 1, label("SLEEP"))
    out.update(sets("RARW", 16, 16, arrow('down', 4)))
    out.update(sets("CHATBTN", 36, 18, label("SEND")))
    out["CHATLOG"] = button(30, 18, 1, label("LOG"))
    out["DAZU"] = logo()
    for s in (1, 2, 3):
        out[f"TEXT0{s}"] = text_base(s)
    for name, word, mouth, extra in (("HELLO", "HELLO", smile, hand), ("SMILE", "SMILE", smile, None),
                                     ("WAO", "WAO!", open_mouth, None), ("UMM", "UMM", flat, None),
                                     ("WOOO", "WOOO", wavy, None), ("BYE", "BYE", flat, hand)):
        out.update(sets(name, 40, 42, gesture(word, mouth, extra)))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "lib", "runtime", "bitmaps")
    os.makedirs(folder, exist_ok=True)
    for name, canvas in sorted(images().items()):
        with open(os.path.join(folder, name + ".bmp"), "wb") as f:
            f.write(canvas.bmp())


if __name__ == "__main__":
    main()
