#!/usr/bin/env python3
"""Draws the program's skin into a skin folder.

  make_skin.py --rsvg-convert PATH --out DIR

Writes every picture of widget_pictures and app_bitmaps as DIR/svg/NAME.svg,
renders it with rsvg-convert into DIR/skin/NAME (a PNG at its size), and
writes DIR/skin/SkinResDef.xml (UTF-8 behind its mark) with the root, the
class nodes and the forms. The build packs DIR/skin with skin_pack."""

import argparse
import concurrent.futures
import os
import subprocess
import sys

# The source tree stays clean of compiled modules.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import app_bitmaps  # noqa: E402
import forms  # noqa: E402
import menu_skin  # noqa: E402
import skin_elements  # noqa: E402
import widget_pictures  # noqa: E402


def pictures():
    table = dict(widget_pictures.PICTURES)
    for name, width, height, drawing in app_bitmaps.BITMAPS.values():
        table[name] = (width, height, drawing)
    for module in forms.MODULES + [menu_skin]:
        for name, picture in getattr(module, "PICTURES", {}).items():
            if name in table:
                sys.exit("make_skin.py: %s is drawn twice" % name)
            table[name] = picture
    return table


def write_if_changed(path, data):
    """Rewrites |path| only when |data| differs, so that rendering and
    packing run again only for what changed."""
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rsvg-convert", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    svg_dir = os.path.join(args.out, "svg")
    skin_dir = os.path.join(args.out, "skin")
    os.makedirs(svg_dir, exist_ok=True)
    os.makedirs(skin_dir, exist_ok=True)

    table = pictures()
    renders = []
    for name, (width, height, drawing) in sorted(table.items()):
        svg_path = os.path.join(svg_dir, name[:-4] + ".svg")
        png_path = os.path.join(skin_dir, name)
        changed = write_if_changed(svg_path, drawing.encode("utf-8"))
        if changed or not os.path.exists(png_path):
            renders.append([args.rsvg_convert, "-w", str(width), "-h",
                            str(height), "-f", "png", "-o", png_path,
                            svg_path])
    # A few renderers at once: each is a short process.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for done in pool.map(lambda command: subprocess.run(command),
                             renders):
            if done.returncode != 0:
                sys.exit("make_skin.py: %s failed" % done.args[-1])
    # Pictures of earlier drawings that no longer exist would be packed.
    for stale in os.listdir(skin_dir):
        if stale.endswith(".png") and stale not in table:
            os.remove(os.path.join(skin_dir, stale))
    text = skin_elements.definition(forms.MODULES)
    write_if_changed(os.path.join(skin_dir, "SkinResDef.xml"),
                     b"\xef\xbb\xbf" + text.encode("utf-8"))


if __name__ == "__main__":
    main()
