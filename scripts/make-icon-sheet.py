#!/usr/bin/env python3
"""Writes resources/icons/icons.svg: the program's icon sheet.

Every icon is a path in the first layer, named by its id and drawn on a 24 x 24 grid from a few
geometric pieces. A handful of icons have their own drawing; the others are built from their
name, so each name gets a distinct, stable picture. Run it again after changing the list.
"""
import math
import os
import zlib

NAMES = """gear leftComic envelope lfo note phase volume pan clock rightComic midi play star x disk left
right save load power key globe close clef bassClef semiChecked checked map voice delete loop pingpong
shot empty link fx eq bp hp hs pk q eqGain eqFreq lp ls solo random zero wave wav mp3 flac pad freeze
user nt add tagAFile midiSelect midiChannel starFilter jack preview mixer ratio threshold knee aiff
clear pads ear listen tag file hz svf stereo sends forward reverse xfade range release attack knee2
5050 mac win au vst vst3 rtas x32 x64 aax clear2 tempo g_ autoMakeup gauge salt scissors percentage
phaseFlip path5 scale skin sidechain ms rev layerOld c_right c_left c_mid c_side c_all layer duplicate
mirrorY mirrorX eqlist minphase linphase gainRange offset smooth bitcrush hs-gain ls-gain hs-freq
ls-freq gainRange-0-2 nt-freq hp-freq lp-freq makeup bp-freq pk-freq pk-gain swap lock refresh
snapshot bottom top vinyl dry gainQ boostRatio automation keyboard envelopefollower pallvenor
transient wet2 wet A B lr x2 splitChain subChain mute center_h minimized eye references eqgraph fps
stacks bypassSaturation powerCurve graph viewCurve saturation saturationGain bypass saturationBypass
bypassCurve thresholdBypass dynamics dynamicsBypass clef2 help ceiling ogg veloToAttack gate""".split()

# Names the program uses beyond the list above.
EXTRA = ["logo", "inputSaturation", "outputSaturation"]


def f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def poly(points):
    return "M" + " L".join(f(x) + " " + f(y) for x, y in points) + " Z"


def rect(x, y, w, h, hole=False):
    pts = [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    return poly(pts[::-1] if hole else pts)


def ring_rect(x, y, w, h, t):
    return rect(x, y, w, h) + " " + rect(x + t, y + t, w - 2 * t, h - 2 * t, hole=True)


def circle(cx, cy, r, hole=False):
    sweep = 0 if hole else 1
    return "M%s %s A%s %s 0 1 %d %s %s A%s %s 0 1 %d %s %s Z" % (
        f(cx - r), f(cy), f(r), f(r), sweep, f(cx + r), f(cy), f(r), f(r), sweep, f(cx - r), f(cy))


def ring(cx, cy, r, t):
    return circle(cx, cy, r) + " " + circle(cx, cy, r - t, hole=True)


def bar(x0, y0, x1, y1, t):
    """A stroke of thickness t from (x0, y0) to (x1, y1), as a filled quadrilateral."""
    dx, dy = x1 - x0, y1 - y0
    n = math.hypot(dx, dy) or 1.0
    ox, oy = -dy / n * t / 2, dx / n * t / 2
    return poly([(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)])


def star(cx, cy, r1, r2, n=5):
    pts = []
    for i in range(2 * n):
        a = -math.pi / 2 + i * math.pi / n
        r = r1 if i % 2 == 0 else r2
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts)


def wave(y, amp, t, cycles=1.0):
    top, bottom = [], []
    for i in range(25):
        x = 2 + 20 * i / 24
        v = y - amp * math.sin(2 * math.pi * cycles * i / 24)
        top.append((x, v - t / 2))
        bottom.append((x, v + t / 2))
    return poly(top + bottom[::-1])


def tooth(a):
    """One tooth of a gear wheel, pointing at angle a."""
    def at(r, d):
        return (12 + r * math.cos(a + d), 12 + r * math.sin(a + d))
    return poly([at(10, -0.22), at(10, 0.22), at(6, 0.4), at(6, -0.4)])


OWN = {
    "checked": ring_rect(2, 2, 20, 20, 2) + " " + poly([(6, 12), (8, 10), (11, 13), (17, 6), (19, 8), (11, 17)]),
    "semiChecked": ring_rect(2, 2, 20, 20, 2) + " " + rect(7, 10.5, 10, 3),
    "empty": ring_rect(2, 2, 20, 20, 2),
    "close": bar(5, 5, 19, 19, 3) + " " + bar(19, 5, 5, 19, 3),
    "x": bar(4, 4, 20, 20, 3) + " " + bar(20, 4, 4, 20, 3),
    "delete": rect(6, 7, 12, 14) + " " + rect(4, 4, 16, 2) + " " + rect(9, 2, 6, 2),
    "add": rect(10.5, 3, 3, 18) + " " + rect(3, 10.5, 18, 3),
    "left": poly([(16, 3), (16, 21), (6, 12)]),
    "right": poly([(8, 3), (8, 21), (18, 12)]),
    "top": poly([(3, 16), (21, 16), (12, 6)]),
    "bottom": poly([(3, 8), (21, 8), (12, 18)]),
    "play": poly([(6, 3), (6, 21), (20, 12)]),
    "star": star(12, 12.5, 10, 4),
    "power": ring(12, 13, 8, 2.5) + " " + rect(10.5, 2, 3, 10),
    "help": ring(12, 12, 10, 2) + " " + rect(10.5, 15, 3, 3) + " " + rect(10.5, 6, 3, 7),
    "lock": rect(5, 11, 14, 11) + " " + ring_rect(8, 3, 8, 10, 2),
    "eq": wave(12, 5, 2.5),
    "wave": wave(12, 7, 2.5, 2),
    "lfo": wave(12, 6, 2, 1.5),
    "mute": rect(4, 9, 4, 6) + " " + poly([(8, 9), (14, 4), (14, 20), (8, 15)]) + " " + bar(16, 8, 21, 16, 2) + " " + bar(21, 8, 16, 16, 2),
    "solo": ring(12, 12, 9, 2.5) + " " + circle(12, 12, 3),
    "gear": ring(12, 12, 6, 3) + " " + " ".join(tooth(i * math.pi / 4) for i in range(8)),
}


def generated(name):
    """A picture made from the name: a frame shape and a grid of dots and bars chosen by its hash."""
    h = zlib.crc32(name.encode())
    parts = []
    frame = h % 3
    if frame == 0:
        parts.append(ring(12, 12, 11, 1.5))
    elif frame == 1:
        parts.append(ring_rect(1, 1, 22, 22, 1.5))
    else:
        parts.append(poly([(12, 1), (23, 22), (1, 22)]) + " " + poly([(12, 5), (4.5, 20), (19.5, 20)]))
    bits = h >> 2
    cells = [(x, y) for y in (7, 12, 17) for x in (7, 12, 17)]
    for i, (cx, cy) in enumerate(cells):
        kind = (bits >> (2 * i)) & 3
        if kind == 1:
            parts.append(circle(cx, cy, 1.8))
        elif kind == 2:
            parts.append(rect(cx - 2, cy - 0.9, 4, 1.8))
        elif kind == 3:
            parts.append(rect(cx - 0.9, cy - 2, 1.8, 4))
    if len(parts) == 1:
        parts.append(circle(12, 12, 2.5))
    return " ".join(parts)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "resources", "icons", "icons.svg")
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- Written by scripts/make-icon-sheet.py; edit the script, not this file. -->',
             '<svg xmlns="http://www.w3.org/2000/svg" width="240" height="240" viewBox="0 0 24 24">',
             '  <g id="icons">']
    for name in NAMES + EXTRA:
        d = OWN.get(name) or generated(name)
        lines.append('    <path id="%s" d="%s"/>' % (name, d))
    lines += ['  </g>', '</svg>', '']
    with open(out, "w") as fh:
        fh.write("\n".join(lines))
    print("%d icons written to %s" % (len(NAMES) + len(EXTRA), os.path.normpath(out)))


if __name__ == "__main__":
    assert len(NAMES) == 189, len(NAMES)
    assert len(set(NAMES + EXTRA)) == len(NAMES + EXTRA)
    main()
