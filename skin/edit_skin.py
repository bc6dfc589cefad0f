"""The edit box's and the combo boxes' pictures and class nodes: input frames
in each look, the drop button's chevron, the drop list's background and its
rows' close button, as PICTURES and COMMON for the form modules that show
them (forms/edit_gallery.py)."""

import palette
import svg

C = palette.PALETTE
G = palette.GEOMETRY
LINE = palette.STROKE["width"]
RADIUS = G["radius_small"]
NINE = 2 * RADIUS + 1  # corners and one middle pixel
LARGE = G["radius_large"]
DROP_NINE = 2 * LARGE + 1
ARROW = 16
CLOSE = 10

STATES = ("normal", "hover", "down", "disabled")
GLYPH = {"normal": C["text_dim"], "hover": C["text"], "down": C["accent"],
         "disabled": C["text_faint"]}
# An input is a well darker than the panels, its border lit by the mouse and
# by the focus.
FRAMES = {
    "edit_normal": (C["window"], C["line"]),
    "edit_hover": (C["window"], C["text_faint"]),
    "edit_focus": (C["window"], C["accent"]),
    "edit_disabled": (C["surface"], C["line"]),
    "edit_selecting": (C["raised"], C["accent"]),
}

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _argb(role):
    return "0xFF" + C[role].lstrip("#").upper()


def _chevron(up, color):
    c = ARROW / 2.0
    d = ("M%g %g L%g %g L%g %g" % (c - 4, c + 2, c, c - 2, c + 4, c + 2)
         if up else
         "M%g %g L%g %g L%g %g" % (c - 4, c - 2, c, c + 2, c + 4, c - 2))
    return svg.line(d, color, LINE)


def _draw():
    for name, (fill, border) in FRAMES.items():
        _add(name + ".png", NINE, NINE,
             svg.rect(0, 0, NINE, NINE, RADIUS, fill, border))
    for state in STATES:
        # Closed: a chevron down; open (checked full): up, in the accent.
        _add("combo_arrow_%s.png" % state, ARROW, ARROW,
             _chevron(False, GLYPH[state]))
        _add("combo_arrow_open_%s.png" % state, ARROW, ARROW,
             _chevron(True, C["accent"] if state != "disabled"
                      else C["text_faint"]))
        _add("drop_close_%s.png" % state, CLOSE, CLOSE,
             svg.line("M2 2 L8 8 M8 2 L2 8", GLYPH[state], LINE))
    _add("drop_back.png", DROP_NINE, DROP_NINE,
         svg.rect(0, 0, DROP_NINE, DROP_NINE, LARGE, C["raised"], C["line"]))


_draw()

_FRAME = {
    "FramePic": "edit_normal.png",
    "FrameSep": "%d,%d,%d,%d" % (RADIUS, RADIUS, RADIUS + 1, RADIUS + 1),
    "EditBoxHover": "edit_hover.png",
    "EditBoxFocus": "edit_focus.png",
    "EditBoxDisabled": "edit_disabled.png",
    "Insets": "8,4,8,4",
    "TextColor": _argb("text"),
}

_LOOKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")
_FULL = ("FullSelectedNormal", "FullSelectedHover", "FullSelectedDown",
         "FullSelectedDisabled")

COMMON = {
    "EditBox": dict(_FRAME),
    "ComboboxEdit": dict(_FRAME, FrameSelecting="edit_selecting.png"),
    "ComboboxEditButton": dict(
        zip(_LOOKS, ["combo_arrow_%s.png" % s for s in STATES]),
        **dict(zip(_FULL, ["combo_arrow_open_%s.png" % s for s in STATES]))),
    "Combobox": {
        "DropboxWndBackground": "drop_back.png",
        "DropboxWndCenterRect": "%d,%d,%d,%d" % (LARGE, LARGE, LARGE + 1,
                                                 LARGE + 1),
    },
}


def drop_window(element):
    """The combo boxes' drop list window "CommonDropWnd": its list's rows in
    the text colour, their close button's looks."""
    close = element("Button", "_1", **dict(zip(
        _LOOKS, ["drop_close_%s.png" % s for s in STATES])))
    rows = element("SimpleDropbox", "_0", children=[close],
                   TextColor=_argb("text"), CloseButtonSize="%d,%d" %
                   (CLOSE, CLOSE), ScrollbarWidth="10")
    return element("DropboxWnd", "CommonDropWnd", children=[rows])
