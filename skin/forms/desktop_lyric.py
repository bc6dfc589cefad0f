"""The desktop lyric: the window "DesktopLyricForm", whose painter
"DesktopLyricFormLyricRender" fills it inside a hover frame (a dark,
translucent rounded face shown only while the mouse rests on it), and its
tool bar "DesktopLyricToolWin", a row of line-drawn buttons on the raised
face that shows over the window's top edge."""

import palette
import svg
from skin_elements import element, states

C = palette.PALETTE
G = palette.GEOMETRY
LINE = palette.STROKE["width"]
LARGE = G["radius_large"]
NINE = 2 * LARGE + 1
GLYPH = 16
BUTTON = 28
GAP = 4
PAD = 8

STATES = ("normal", "hover", "down", "disabled")
COLOURS = {"normal": C["text_dim"], "hover": C["text"], "down": C["accent"],
           "disabled": C["text_faint"]}
_LOOKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")
_FULL = ("FullSelectedNormal", "FullSelectedHover", "FullSelectedDown",
         "FullSelectedDisabled")

# The buttons in the order the bar adds them: element suffix, glyph.
GLYPHS = [
    ("ShowMainForm", "M2.5 3.5 H13.5 V12.5 H2.5 Z M2.5 6 H13.5"),
    ("PlayPrev", "M4 3.5 V12.5 M12 3.5 L6 8 L12 12.5 Z"),
    ("PlayPause", "M5 3 L12.5 8 L5 13 Z"),
    ("PlayNext", "M12 3.5 V12.5 M4 3.5 L10 8 L4 12.5 Z"),
    ("FontInc", "M1.5 13 L5 3.5 L8.5 13 M2.8 9.5 H7.2 M10.5 6 H14.5 M12.5 4 "
                "V8"),
    ("FontDec", "M1.5 13 L5 3.5 L8.5 13 M2.8 9.5 H7.2 M10.5 6 H14.5"),
    ("Option", "M2.5 4.5 H13.5 M2.5 11.5 H13.5 M6 3 V6 M10 10 V13"),
    ("LyricForward", "M8 4 L4 8 L8 12 M13 4 L9 8 L13 12"),
    ("LyricRestore", "M12.5 8 A4.5 4.5 0 1 1 10.5 4.2 M10.5 1.8 V4.5 H13.2"),
    ("LyricBackward", "M3 4 L7 8 L3 12 M8 4 L12 8 L8 12"),
    ("SearchLyric", "M5.5 6 A2.5 2.5 0 1 1 9 8.3 C8.2 8.8 8 9.3 8 10.5 "
                    "M8 13 V13.2"),
    ("Lock", "M4 7.5 H12 V13.5 H4 Z M5.5 7.5 V5.5 A2.5 2.5 0 0 1 10.5 5.5 "
             "V7.5"),
    ("Close", "M4 4 L12 12 M12 4 L4 12"),
]
_PAUSE = "M5.5 3.5 V12.5 M10.5 3.5 V12.5"

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _centred(glyph, color):
    offset = (BUTTON - GLYPH) / 2.0
    return svg.group("translate(%g %g)" % (offset, offset),
                     svg.line(glyph, color, LINE))


def _draw():
    # The hover frame: black at a fifth, so the desktop shows through.
    _add("desktop_lyric_frame.png", NINE, NINE,
         svg.rect(0, 0, NINE, NINE, LARGE, "#000000", C["line"]) .replace(
             'fill="#000000"', 'fill="#000000" fill-opacity="0.2"'))
    _add("desktop_lyric_bar.png", NINE, NINE,
         svg.rect(0, 0, NINE, NINE, LARGE, C["raised"], C["line"]))
    for suffix, glyph in GLYPHS:
        for state in STATES:
            _add("lyric_bar_%s_%s.png" % (suffix.lower(), state), BUTTON,
                 BUTTON, _centred(glyph, COLOURS[state]))
    for state in STATES:
        _add("lyric_bar_pause_%s.png" % state, BUTTON, BUTTON,
             _centred(_PAUSE, COLOURS[state]))


_draw()


def _looks(pattern, names=_LOOKS):
    return dict(zip(names, states(pattern)))


def _tool_bar():
    children = []
    left = PAD
    top = (BUTTON + 2 * PAD - BUTTON) // 2
    for suffix, _ in GLYPHS:
        tag = "CheckBoxButton" if suffix == "PlayPause" else "Button"
        looks = _looks("lyric_bar_%s_%%s.png" % suffix.lower())
        if suffix == "PlayPause":
            looks.update(_looks("lyric_bar_pause_%s.png", _FULL))
        children.append(element(tag, "DesktopLyricToolWin_" + suffix,
                                (left, top, left + BUTTON, top + BUTTON),
                                **looks))
        left += BUTTON + GAP
    width = left - GAP + PAD
    height = BUTTON + 2 * PAD
    return element("Form", "DesktopLyricToolWin", (0, 0, width, height),
                   children=children, FramePic="desktop_lyric_bar.png",
                   ClipPic="window_clip.png", ClipSep="0,0,0,0")


TOOL_BAR = _tool_bar()
_, _, TOOL_BAR_WIDTH, TOOL_BAR_HEIGHT = (
    int(n) for n in TOOL_BAR[1]["Position"].split(","))
# The bar stands this far below the window's top while hovered (the bar's
# own code places it); the lyric starts under it, so the bar never hides
# the first row.
BAR_DROP = 3
LYRIC_TOP = BAR_DROP + TOOL_BAR_HEIGHT + GAP
# Two rows at the default font; the window fits the font the listener picks.
LYRIC_HEIGHT = 94
WIDTH = TOOL_BAR_WIDTH + 292
HEIGHT = LYRIC_TOP + LYRIC_HEIGHT + PAD

FORM = element("Form", "DesktopLyricForm", (0, 0, WIDTH, HEIGHT), children=[
    element("LyricPainter", "DesktopLyricFormLyricRender",
            (PAD, LYRIC_TOP, WIDTH - PAD, HEIGHT - PAD),
            Anchors="left,right,top,bottom"),
], FramePic="desktop_lyric_frame.png", ClipPic="window_clip.png",
    ClipSep="0,0,0,0", FrameBorders="6,6,6,6")
FORMS = [FORM, TOOL_BAR]
