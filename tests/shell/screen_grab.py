#!/usr/bin/python3
"""What the X server shows, as a person's screenshot would (Debian's python3-gi
and GDK; run with /usr/bin/python3).

  screen_grab.py grab <out.png>                 the whole screen
  screen_grab.py changed <before.png> <after.png> [x y w h]
      prints {"box": [x, y, w, h] | null, "changed": pixels, "black": fraction}
      as JSON: the box around every pixel that changed, how many changed, and
      the share of those now near black (a surface drawn as a black box);
      with a box, only the pixels inside it
  screen_grab.py shows <screen.png> <page.png> <x> <y>
      prints {"differ": fraction} as JSON: the share of the page's pixels
      (its own drawing, placed at x, y) that the screen shows otherwise
"""
import json
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf  # noqa: E402


def grab(out):
    root = Gdk.get_default_root_window()
    pix = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    pix.savev(out, "png", [], [])


def pixels(path):
    pix = GdkPixbuf.Pixbuf.new_from_file(path)
    return pix.get_width(), pix.get_height(), pix.get_rowstride(), pix.get_n_channels(), pix.get_pixels()


def changed(before, after, within=None):
    w, h, stride, n, a = pixels(before)
    w2, h2, stride2, n2, b = pixels(after)
    assert (w, h, n) == (w2, h2, n2), "screens of different sizes"
    left, top, right, bottom = (0, 0, w, h) if within is None else (
        within[0], within[1], min(w, within[0] + within[2]), min(h, within[1] + within[3]))
    x0, y0, x1, y1 = w, h, -1, -1
    dark = total = 0
    for y in range(top - top % 2, bottom, 2):  # every other row and column: fast enough, fine enough
        ra, rb = y * stride, y * stride2
        for x in range(left - left % 2, right, 2):
            i, j = ra + x * n, rb + x * n
            if max(abs(a[i] - b[j]), abs(a[i + 1] - b[j + 1]), abs(a[i + 2] - b[j + 2])) > 24:
                x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
                total += 1
                dark += b[j] < 20 and b[j + 1] < 20 and b[j + 2] < 20
    if x1 < 0:
        return {"box": None, "changed": 0, "black": 0.0}
    return {"box": [x0, y0, x1 - x0 + 1, y1 - y0 + 1], "changed": total * 4, "black": round(dark / total, 3)}

def shows(screen, page, x, y):
    w, h, stride, n, a = pixels(screen)
    pw, ph, pstride, pn, b = pixels(page)
    total = differ = 0
    for py in range(0, min(ph, h - y), 4):
        for px in range(0, min(pw, w - x), 4):
            i, j = (py + y) * stride + (px + x) * n, py * pstride + px * pn
            total += 1
            differ += max(abs(a[i] - b[j]), abs(a[i + 1] - b[j + 1]), abs(a[i + 2] - b[j + 2])) > 24
    return {"differ": round(differ / max(total, 1), 4)}


if __name__ == "__main__":
    if sys.argv[1] == "grab":
        grab(sys.argv[2])
    elif sys.argv[1] == "shows":
        print(json.dumps(shows(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))))
    else:
        box = [int(v) for v in sys.argv[4:8]] if len(sys.argv) >= 8 else None
        print(json.dumps(changed(sys.argv[2], sys.argv[3], box)))
