"""The top bar "TopPanel" of the main window on the surface: the program's
mark and name at the left, the search box in the middle, then the user's
picture and name, the settings, mini-mode, minimise and close buttons at
the right (32 px hit areas, 16 px glyphs).
"""

import palette
import program_icons
import svg
from forms import search_box
from skin_elements import element, states

C = palette.PALETTE
G = palette.GEOMETRY
LINE = palette.STROKE["width"]
HEIGHT = G["top_bar_height"]
BUTTON = G["title_button"]
GLYPH_SIZE = G["title_glyph"]
USER = G["user_picture"]
PAD = G["padding"]
MARK = 24
# The bar's face: the surface, its top corners rounded inside the window's.
INNER_RADIUS = G["window_radius"] - G["border"]
FACE = 2 * INNER_RADIUS + 1

GLYPH = {"normal": C["text_dim"], "hover": C["text"], "down": C["accent"],
         "disabled": C["text_faint"]}
_CLOSE_HOVER = {"normal": None, "hover": C["danger"], "down": C["danger"],
                "disabled": None}

PICTURES = {}

_GLYPHS = {
    # A gear: a ring with eight teeth.
    "option": None,
    "mini": "M3 4 H13 V12 H3 Z M3 9.5 H8.5 V12",
    "minimize": "M3.5 8 H12.5",
    "close": "M4 4 L12 12 M12 4 L4 12",
}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _gear(color):
    teeth = ""
    for i in range(8):
        teeth += svg.group("rotate(%d 8 8)" % (i * 45),
                           svg.line("M8 1.8 V3.6", color, LINE))
    return svg.ring(8, 8, 5.2, color, LINE) + svg.ring(8, 8, 2.2, color,
                                                       LINE) + teeth


def _button_picture(kind, state):
    back = ""
    color = GLYPH[state]
    if kind == "close" and _CLOSE_HOVER[state]:
        back = svg.rect(0, 0, BUTTON, BUTTON, G["radius_small"],
                        _CLOSE_HOVER[state])
        color = C["white"]
    elif state in ("hover", "down"):
        back = svg.rect(0, 0, BUTTON, BUTTON, G["radius_small"],
                        C["row_hover"])
    offset = (BUTTON - GLYPH_SIZE) / 2
    glyph = _gear(color) if kind == "option" else svg.line(_GLYPHS[kind],
                                                          color, LINE)
    return back + svg.group("translate(%g %g)" % (offset, offset), glyph)


def _draw():
    for kind in _GLYPHS:
        for state in GLYPH:
            _add("title_%s_%s.png" % (kind, state), BUTTON, BUTTON,
                 _button_picture(kind, state))
    # The picture of nobody: a person in text faint on the surface.
    half = USER / 2.0
    person = ("M%g %g A4 4 0 1 1 %g %g A4 4 0 1 1 %g %g Z "
              "M%g %g C%g %g %g %g %g %g" %
              (half, half - 9, half, half - 1, half, half - 9,
               half - 8, USER - 6, half - 7, half + 2, half + 7, half + 2,
               half + 8, USER - 6))
    _add("user_default.png", USER, USER,
         svg.circle(half, half, half, C["raised"]) +
         svg.line(person, C["text_faint"], LINE))
    PICTURES["program_mark.png"] = (MARK, MARK,
                                    program_icons.program_mark(MARK))
    _add("top_bar_face.png", FACE, FACE,
         svg.rect(0, 0, FACE, FACE, INNER_RADIUS, C["surface"]) +
         svg.rect(0, INNER_RADIUS, FACE, FACE - INNER_RADIUS, 0,
                  C["surface"]))


_draw()

_LOOKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")


def _button(name, kind, left, top):
    return element("Button", name, (left, top, left + BUTTON, top + BUTTON),
                   **dict(zip(_LOOKS, states("title_" + kind + "_%s.png"))))


def top_panel(name, x, y, width, height=HEIGHT):
    """The bar with its top-left corner at (x, y) of its parent."""
    middle = height // 2
    button_top = middle - BUTTON // 2
    right = width - 12
    buttons = []
    for element_name, kind in (("MainForm_Close", "close"),
                               ("MainForm_Minize", "minimize"),
                               ("MainForm_Simple", "mini"),
                               ("MainForm_Option", "option")):
        right -= BUTTON
        buttons.append(_button(element_name, kind, right, button_top))
        right -= 4
    buttons.reverse()
    search_left = (width - search_box.BOX_WIDTH) // 2
    search_right = search_left + search_box.BOX_WIDTH
    search_top = middle - search_box.BOX_HEIGHT // 2
    mark_top = middle - MARK // 2
    user_top = middle - USER // 2
    user_left = search_right + PAD
    # The name ends before the settings button, its left neighbour.
    name_right = buttons[0][1]["Position"].split(",")[0]
    text = "0xFF" + C["text"].lstrip("#").upper()
    children = [
        element("Image", "ProgramMark",
                (PAD, mark_top, PAD + MARK, mark_top + MARK),
                Bitmap="program_mark.png"),
        element("Label", "ProgramName",
                (PAD + MARK + 8, middle - 10, PAD + MARK + 8 + 80,
                 middle + 10),
                Text="Qirvo", TextSize=str(palette.TYPE["title"]),
                TextColor=text),
        element("DefaultImage", "UserImage",
                (user_left, user_top, user_left + USER, user_top + USER),
                Bitmap="user_default.png"),
        element("Label", "UserText",
                (user_left + USER + 8, middle - 10, int(name_right) - 8,
                 middle + 10),
                Text="登录Qirvo账号", TextSize=str(palette.TYPE["title"]),
                TextColor=text),
    ] + buttons + [
        search_box.search_panel("MainForm_Search", search_left, search_top),
    ]
    return element("Container", name, (x, y, x + width, y + height),
                   children=children, FramePic="top_bar_face.png",
                   FrameSep="%d,%d,%d,%d" % (INNER_RADIUS, INNER_RADIUS,
                                             INNER_RADIUS + 1,
                                             INNER_RADIUS + 1))


# The bar alone, for its preview.
GALLERY_SIZE = (G["main_window"][0], HEIGHT)
FORM = element("Form", "TopPanelGallery", (0, 0) + GALLERY_SIZE,
               children=[top_panel("TopPanel", 0, 0, GALLERY_SIZE[0])],
               FramePic="window_frame.png", ClipPic="window_clip.png",
               ClipSep="0,0,0,0")
