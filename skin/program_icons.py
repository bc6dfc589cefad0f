"""The program's icons: the window and tray icon (a rounded accent square
holding a white note), the tray's paused and stopped variants, and the
glyphs of the task bar's preview buttons, as SVG drawings."""

import palette
import svg

C = palette.PALETTE
LINE = palette.STROKE["width"]
GRID = palette.STROKE["grid"]

# The program icon's own grid: 32 units.
PROGRAM_GRID = 32


def _note():
    """A white eighth note centred on the square."""
    white = C["white"]
    return (svg.ellipse(12.6, 21.6, 4.3, 3.3, -20, white) +
            svg.path("M16.4 21.2 V7.6", stroke=white, width=2.2) +
            svg.path("M16.4 7.6 C17.6 10.6 22.6 11.2 22.2 16.2",
                     stroke=white, width=2.2))


def _square():
    return svg.rounded_square(1, 1, 30, 7, C["accent"])


def program():
    return svg.document(PROGRAM_GRID, _square() + _note())


def program_mark(size):
    """The program icon as a skin picture |size| pixels square."""
    scale = float(size) / PROGRAM_GRID
    return svg.picture(size, size, svg.group("scale(%g)" % scale,
                                             _square() + _note()))


def _badge(glyph):
    """A small dark disc at the lower right carrying |glyph|."""
    return (svg.circle(24.5, 24.5, 7, C["window"]) +
            svg.circle(24.5, 24.5, 6.2, C["raised"]) + glyph)


def tray_paused():
    bars = svg.path("M22.5 21.5 V27.5 M26.5 21.5 V27.5", stroke=C["text"],
                    width=2)
    return svg.document(PROGRAM_GRID, _square() + _note() + _badge(bars))


def tray_stopped():
    block = svg.rounded_square(21.75, 21.75, 5.5, 1, C["text"])
    return svg.document(PROGRAM_GRID, _square() + _note() + _badge(block))


def _glyph(d):
    return svg.document(GRID, svg.path(d, stroke=C["text"], width=LINE))


def button_previous():
    return _glyph("M4 3.5 V12.5 M12 3.5 L6.5 8 L12 12.5 Z")


def button_play():
    return _glyph("M5 3.5 L12.5 8 L5 12.5 Z")


def button_pause():
    return _glyph("M5.5 3.5 V12.5 M10.5 3.5 V12.5")


def button_next():
    return _glyph("M12 3.5 V12.5 M4 3.5 L9.5 8 L4 12.5 Z")


_PROGRAM_SIZES = (16, 20, 24, 32, 48, 64, 128, 256)
_TRAY_SIZES = (16, 20, 22, 24, 32, 48, 64)
_BUTTON_SIZES = (16, 20, 24, 32)

# Resource id -> (name, drawing, pixel sizes rendered). The ids are the
# ones the program loads; skin/program_resources.h names them.
ICONS = {
    107: ("program", program, _PROGRAM_SIZES),
    148: ("button_next", button_next, _BUTTON_SIZES),
    149: ("button_pause", button_pause, _BUTTON_SIZES),
    150: ("button_play", button_play, _BUTTON_SIZES),
    151: ("button_previous", button_previous, _BUTTON_SIZES),
    154: ("tray", program, _TRAY_SIZES),
    155: ("tray_paused", tray_paused, _TRAY_SIZES),
    156: ("tray_stopped", tray_stopped, _TRAY_SIZES),
}
