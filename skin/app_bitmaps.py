"""The program's small pictures by index ("AppBitmapList"): the sections
and lists of the navigation, the sync states and the tray's default
picture. BITMAPS maps an index to its file name, size and drawing; every
index from 0 to 16 is there, so that the list's count covers the last."""

import math

import palette
import program_icons
import svg

C = palette.PALETTE
LINE = palette.STROKE["width"]
DIM = C["text_dim"]


def _icon(body):
    return svg.picture(16, 16, body)


def _glyph(d, color=DIM):
    return _icon(svg.line(d, color, LINE))


def _note():
    return _icon(svg.line("M6 11.5 V3.5 L12 2.5 V10.5", DIM, LINE) +
                 svg.ring(4.6, 11.6, 1.9, DIM, LINE) +
                 svg.ring(10.6, 10.6, 1.9, DIM, LINE))


def _disc():
    return _icon(svg.ring(8, 8, 6.5, DIM, LINE) + svg.circle(8, 8, 1.5, DIM))


def _radio():
    return _icon(svg.rect(2, 6, 12, 8, 2, "none", DIM, LINE) +
                 svg.line("M5 6 L11 2.5 M5 10 H8", DIM, LINE) +
                 svg.ring(11, 10, 1.75, DIM, LINE))


def _playlists():
    return _glyph("M2.5 4 H10 M2.5 8 H10 M2.5 12 H7 M12 13 V7 L14 6.5")


def _folder():
    return _glyph("M2 4.5 V12.5 H14 V6 H8 L6.5 4 H2.5 Z")


def _heart():
    return _glyph("M8 13 C3 9.5 1.5 7 2.6 5 C3.8 3 6.5 3.3 8 5.4 "
                  "C9.5 3.3 12.2 3 13.4 5 C14.5 7 13 9.5 8 13 Z")


def _check_circle(color):
    return _icon(svg.ring(8, 8, 6.5, color, LINE) +
                 svg.line("M5.2 8.2 L7.2 10.2 L10.8 6.2", color, LINE))


def _cross_circle(color):
    return _icon(svg.ring(8, 8, 6.5, color, LINE) +
                 svg.line("M5.8 5.8 L10.2 10.2 M10.2 5.8 L5.8 10.2", color,
                          LINE))


def _user_list():
    return _glyph("M2.5 4 H13.5 M2.5 8 H13.5 M2.5 12 H9")


def _cloud():
    return _glyph("M4.5 12.5 H12 A2.5 2.5 0 0 0 12 7.5 A4 4 0 0 0 4.4 6.6 "
                  "A3 3 0 0 0 4.5 12.5 Z")


def _download():
    return _glyph("M8 2.5 V10 M4.8 7 L8 10.2 L11.2 7 M3 13.5 H13")


def _star():
    points = []
    for i in range(10):
        radius = 6.5 if i % 2 == 0 else 2.8
        angle = math.pi * (i / 5.0 - 0.5)
        points.append("%.2f %.2f" % (8 + radius * math.cos(angle),
                                     8.5 + radius * math.sin(angle)))
    return _glyph("M" + " L".join(points) + " Z")


def _clock():
    return _icon(svg.ring(8, 8, 6.5, DIM, LINE) +
                 svg.line("M8 4.5 V8 L10.5 9.5", DIM, LINE))


def _plus():
    return _glyph("M8 3 V13 M3 8 H13")


def _grid():
    return _glyph("M3 3 H7 V7 H3 Z M9 3 H13 V7 H9 Z M3 9 H7 V13 H3 Z "
                  "M9 9 H13 V13 H9 Z")


def _sync_strip():
    """Five frames of a turning arc in the warning colour; frame 0 is the
    still picture."""
    body = ""
    for frame in range(5):
        angle = frame * 72
        body += svg.group(
            "translate(%d 0) rotate(%d 8 8)" % (frame * 16, angle),
            svg.line("M8 2.5 A5.5 5.5 0 1 1 2.5 8", C["warning"], LINE) +
            svg.line("M8 0.8 L9.8 2.5 L8 4.2", C["warning"], LINE))
    return svg.picture(80, 16, body)


def _tray_picture():
    # The program's mark, as the tray and the task bar preview show it.
    return program_icons.program()


# Index -> (file name, width, height, SVG text). Index 7 is a frame strip.
BITMAPS = {
    0: ("app_note.png", 16, 16, _note()),
    1: ("app_library.png", 16, 16, _disc()),
    2: ("app_grid.png", 16, 16, _grid()),
    3: ("app_my_radio.png", 16, 16, _radio()),
    4: ("app_my_playlists.png", 16, 16, _playlists()),
    5: ("app_local_music.png", 16, 16, _folder()),
    6: ("app_favourites.png", 16, 16, _heart()),
    7: ("app_sync_running.png", 80, 16, _sync_strip()),
    8: ("app_sync_ok.png", 16, 16, _check_circle(C["accent"])),
    9: ("app_sync_failed.png", 16, 16, _cross_circle(C["danger"])),
    10: ("app_user_list.png", 16, 16, _user_list()),
    11: ("app_cloud_list.png", 16, 16, _cloud()),
    12: ("app_downloads.png", 16, 16, _download()),
    13: ("app_collected_channel.png", 16, 16, _star()),
    14: ("app_history_channel.png", 16, 16, _clock()),
    15: ("app_add_channel.png", 16, 16, _plus()),
    16: ("app_tray_picture.png", 64, 64, _tray_picture()),
}
