#!/usr/bin/env python3
"""Draws the toolbar images into normal/, hot/ and disabled/ beside this file
(a page with turning arrows for the refresh, a wand with sparkles for the
rewrite, a chip struck by a bolt for station mode, a red cross for exit), and
the device list's state images (a green tick, an amber warning, a red
no-entry sign for a device that cannot be rewritten, a blue disc with a
turning arrow for a device to plug in again, a grey padlock for a device
that cannot be opened, a violet disc with a question mark for a device
whose product id was erased, a slate disc with an hourglass for a device
being written or awaited) into state/, 16 x 16, in the toolbar's colours.

Each image is made of simple shapes, sampled 8 x 8 times per pixel and laid
one over another, so the edges stay smooth at 16 px.  Normal images are
16 x 15, hot and disabled ones 16 x 16 (the drawing keeps to the top 15
rows in all of them).  Disabled refresh, rewrite and station-mode images are
grey; the disabled exit image stays in colour, like the hot one.

Needs only Python's standard library:  python3 ui/images/draw-images.py
"""
import math
import os
import struct
import zlib

SAMPLES = 8
HERE = os.path.dirname(os.path.abspath(__file__))


# --- shapes: functions (x, y) -> bool in pixel coordinates --------------------

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            x1, y1 = points[i]
            x2, y2 = points[(i + 1) % n]
            if (y1 > y) != (y2 > y):
                if x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                    hit = not hit
        return hit
    return inside


def segment(x1, y1, x2, y2, width):
    dx, dy = x2 - x1, y2 - y1
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / length2))
        px, py = x1 + t * dx, y1 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def arc(cx, cy, r, width, start, end):
    """Ring sector from angle start to end (degrees, clockwise on screen)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > width / 2:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return (a - start) % 360 <= (end - start) % 360
    return inside


def arrow_head(cx, cy, r, angle, half_base, length):
    """Triangle at the end of an arc, pointing clockwise along it."""
    t = math.radians(angle)
    px, py = cx + r * math.cos(t), cy + r * math.sin(t)
    rx, ry = math.cos(t), math.sin(t)          # outward
    tx, ty = -math.sin(t), math.cos(t)         # clockwise tangent
    return polygon([(px + rx * half_base, py + ry * half_base),
                    (px - rx * half_base, py - ry * half_base),
                    (px + tx * length, py + ty * length)])


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def grown(shape, by):
    """The shape widened by about `by` pixels: used for dark outlines."""
    offsets = [(by * math.cos(a), by * math.sin(a))
               for a in (i * math.pi / 4 for i in range(8))] + [(0, 0)]
    return lambda x, y: any(shape(x + ox, y + oy) for ox, oy in offsets)


def star(cx, cy, long, short):
    """A four-pointed sparkle."""
    return polygon([(cx, cy - long), (cx + short, cy - short), (cx + long, cy),
                    (cx + short, cy + short), (cx, cy + long), (cx - short, cy + short),
                    (cx - long, cy), (cx - short, cy - short)])


# --- the three images: lists of (colour, shape), bottom layer first ----------

def refresh(c):
    page = polygon([(1.5, 0.5), (9.5, 0.5), (12.5, 3.5), (12.5, 14.0), (1.5, 14.0)])
    fold = polygon([(9.5, 0.5), (9.5, 3.5), (12.5, 3.5)])
    cx, cy, r = 8.6, 8.6, 4.4
    arrows = union(arc(cx, cy, r, 1.6, 195, 285), arrow_head(cx, cy, r, 283, 2.5, 2.9),
                   arc(cx, cy, r, 1.6, 15, 105), arrow_head(cx, cy, r, 103, 2.5, 2.9))
    return [
        (c["page_edge"], grown(page, 0.75)),
        (c["page"], page),
        (c["page_edge"], fold),
        (c["green_edge"], grown(arrows, 0.55)),
        (c["green"], arrows),
    ]


def reburn(c):
    stick = segment(2.0, 13.0, 8.6, 6.4, 2.4)
    tip = segment(8.0, 7.0, 10.0, 5.0, 2.4)
    sparkles = union(star(12.0, 3.0, 3.0, 0.8), star(5.5, 2.5, 2.0, 0.55),
                     star(13.5, 9.5, 2.0, 0.55))
    return [
        (c["wand_edge"], grown(union(stick, tip), 0.7)),
        (c["wand"], stick),
        (c["tip"], tip),
        (c["spark_edge"], grown(sparkles, 0.6)),
        (c["spark"], sparkles),
    ]


def rect(x1, y1, x2, y2):
    return polygon([(x1, y1), (x2, y1), (x2, y2), (x1, y2)])


def auto(c):
    # A chip struck by a bolt: every chip plugged in is flashed, no key
    # pressed.  Nothing turns in it, so it is not taken for the refresh.
    body = rect(3.0, 1.5, 13.0, 13.5)
    pins = union(*(rect(x1, y - 0.8, x2, y + 0.8)
                   for y in (4.0, 7.5, 11.0) for x1, x2 in ((0.6, 3.0), (13.0, 15.4))))
    bolt = polygon([(10.2, 0.2), (4.4, 8.4), (7.6, 8.4), (5.6, 14.8), (11.6, 6.2),
                    (8.4, 6.2), (11.6, 0.2)])
    return [
        (c["pin_edge"], grown(pins, 0.5)),
        (c["pin"], pins),
        (c["wand_edge"], grown(body, 0.6)),
        (c["wand"], body),
        (c["spark_edge"], grown(bolt, 0.6)),
        (c["spark"], bolt),
    ]


def exit_(c):
    body = disc(7.5, 7.5, 7.0)
    inner = disc(7.5, 7.5, 6.0)
    shine = minus(disc(6.0, 5.5, 3.6), disc(7.0, 7.0, 3.6))
    cross = union(segment(4.7, 4.7, 10.3, 10.3, 2.2), segment(10.3, 4.7, 4.7, 10.3, 2.2))
    return [
        (c["red_edge"], body),
        (c["red"], inner),
        (c["red_shine"], shine),
        (c["cross"], cross),
    ]


def state_ok(c):
    tick = union(segment(3.2, 8.4, 6.4, 11.6, 2.6), segment(6.4, 11.6, 12.8, 4.2, 2.6))
    return [
        (c["green_edge"], grown(tick, 0.7)),
        (c["green"], tick),
    ]


def state_warning(c):
    sign = polygon([(8.0, 0.8), (15.4, 14.6), (0.6, 14.6)])
    mark = union(segment(8.0, 5.4, 8.0, 9.4, 1.9), disc(8.0, 12.2, 1.1))
    return [
        (c["amber_edge"], sign),
        (c["amber"], polygon([(8.0, 2.6), (14.0, 13.8), (2.0, 13.8)])),
        (c["mark"], mark),
    ]


def state_replug(c):
    cx, cy, r = 8.0, 8.0, 4.3
    turn = union(arc(cx, cy, r, 1.7, 40, 320), arrow_head(cx, cy, r, 318, 2.6, 3.0))
    return [
        (c["blue_edge"], disc(8.0, 8.0, 7.6)),
        (c["blue"], disc(8.0, 8.0, 6.7)),
        (c["cross"], turn),
    ]


def state_blocked(c):
    bar = polygon([(3.6, 6.8), (12.4, 6.8), (12.4, 9.2), (3.6, 9.2)])
    return [
        (c["red_edge"], disc(8.0, 8.0, 7.4)),
        (c["red"], disc(8.0, 8.0, 6.4)),
        (c["cross"], bar),
    ]


def state_held(c):
    shackle = union(arc(8.0, 6.6, 3.1, 1.6, 180, 360), segment(4.9, 6.6, 4.9, 8.4, 1.6),
                    segment(11.1, 6.6, 11.1, 8.4, 1.6))
    body = rect(3.0, 7.8, 13.0, 14.8)
    keyhole = union(disc(8.0, 10.6, 1.2), segment(8.0, 10.6, 8.0, 13.0, 1.0))
    return [
        (c["lock_edge"], grown(shackle, 0.5)),
        (c["shackle"], shackle),
        (c["lock_edge"], grown(body, 0.7)),
        (c["lock"], body),
        (c["lock_edge"], keyhole),
    ]


def state_erased(c):
    mark = union(arc(8.0, 6.0, 2.4, 1.8, 180, 90), segment(8.0, 8.4, 8.0, 9.6, 1.8),
                 disc(8.0, 12.0, 1.1))
    return [
        (c["violet_edge"], disc(8.0, 8.0, 7.6)),
        (c["violet"], disc(8.0, 8.0, 6.7)),
        (c["cross"], mark),
    ]


def state_busy(c):
    # An hourglass: the device is being written or awaited, its state as
    # read no longer holds.
    glass = union(polygon([(4.6, 3.4), (11.4, 3.4), (8.6, 8.0), (11.4, 12.6), (4.6, 12.6),
                           (7.4, 8.0)]))
    sand = union(polygon([(6.2, 4.6), (9.8, 4.6), (8.0, 7.2)]),
                 polygon([(8.0, 9.6), (10.2, 11.8), (5.8, 11.8)]))
    caps = union(rect(4.0, 2.6, 12.0, 3.6), rect(4.0, 12.4, 12.0, 13.4))
    return [
        (c["slate_edge"], disc(8.0, 8.0, 7.6)),
        (c["slate"], disc(8.0, 8.0, 6.7)),
        (c["cross"], glass),
        (c["spark"], sand),
        (c["cross"], caps),
    ]


NORMAL = {
    "page": (255, 255, 255, 255), "page_edge": (120, 120, 120, 255),
    "text": (170, 170, 170, 255),
    "pin": (165, 165, 175, 255), "pin_edge": (60, 60, 70, 255),
    "green": (40, 170, 50, 255), "green_edge": (10, 90, 20, 255),
    "wand": (50, 50, 60, 255), "wand_edge": (10, 10, 20, 255), "tip": (250, 250, 250, 255),
    "spark": (255, 210, 0, 255), "spark_edge": (190, 110, 0, 255),
    "red": (215, 30, 30, 255), "red_edge": (130, 10, 10, 255),
    "red_shine": (240, 90, 90, 255), "cross": (255, 255, 255, 255),
    "amber": (255, 190, 20, 255), "amber_edge": (180, 110, 0, 255),
    "mark": (40, 30, 10, 255),
    "blue": (40, 120, 220, 255), "blue_edge": (10, 60, 140, 255),
    "lock": (205, 205, 212, 255), "shackle": (150, 150, 160, 255),
    "lock_edge": (70, 70, 82, 255),
    "violet": (140, 70, 200, 255), "violet_edge": (80, 30, 130, 255),
    "slate": (90, 110, 130, 255), "slate_edge": (40, 55, 70, 255),
}

# Hot: the same drawing, its colours livelier.
HOT = dict(NORMAL, **{
    "green": (60, 210, 70, 255), "green_edge": (15, 120, 25, 255),
    "spark": (255, 235, 40, 255), "spark_edge": (220, 130, 0, 255),
    "wand": (70, 70, 90, 255),
    "red": (240, 40, 40, 255), "red_edge": (160, 15, 15, 255),
    "red_shine": (255, 120, 120, 255),
})


def grey(colours):
    out = {}
    for name, (r, g, b, a) in colours.items():
        v = int(0.299 * r + 0.587 * g + 0.114 * b)
        v = 96 + v * 150 // 255           # light, flat grey: clearly unavailable
        out[name] = (v, v, v, a)
    return out


# --- rendering and PNG output -------------------------------------------------

def render(layers, width, height):
    pixels = []
    step = 1.0 / SAMPLES
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0  # premultiplied
            for colour, shape in layers:
                hits = sum(1 for sy in range(SAMPLES) for sx in range(SAMPLES)
                           if shape(px + (sx + 0.5) * step, py + (sy + 0.5) * step))
                if not hits:
                    continue
                cov = hits / (SAMPLES * SAMPLES) * colour[3] / 255
                r = colour[0] * cov + r * (1 - cov)
                g = colour[1] * cov + g * (1 - cov)
                b = colour[2] * cov + b * (1 - cov)
                a = cov + a * (1 - cov)
            if a > 0:
                row.append((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def write_png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def main():
    drawings = {"refresh": refresh, "reburn": reburn, "auto": auto, "exit": exit_}
    states = {
        "normal": (16, 15, lambda name: NORMAL),
        "hot": (16, 16, lambda name: HOT),
        "disabled": (16, 16, lambda name: HOT if name == "exit" else grey(NORMAL)),
    }
    for state, (width, height, colours) in states.items():
        os.makedirs(os.path.join(HERE, state), exist_ok=True)
        for name, draw in drawings.items():
            write_png(os.path.join(HERE, state, name + ".png"),
                      render(draw(colours(name)), width, height))
    os.makedirs(os.path.join(HERE, "state"), exist_ok=True)
    for name, draw in {"ok": state_ok, "warning": state_warning, "blocked": state_blocked,
                       "replug": state_replug, "held": state_held,
                       "erased": state_erased, "busy": state_busy}.items():
        write_png(os.path.join(HERE, "state", name + ".png"), render(draw(NORMAL), 16, 16))


if __name__ == "__main__":
    main()
