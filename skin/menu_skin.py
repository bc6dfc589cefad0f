"""The pop-up menus' pictures and their class node "MenuWnd": the raised
frame every menu level opens in, the tick of check and radio items and the
arrow of items with a submenu, and the items' colours (the menus draw their
items themselves; a dark skin gives them light text)."""

import palette
import svg

C = palette.PALETTE
G = palette.GEOMETRY
LINE = palette.STROKE["width"]
# Small corners: a submenu opens 3 pixels over its item and its window
# grows by the frame's border, which would hide the item's arrow behind a
# wider border.
RADIUS = G["radius_small"]
NINE = 2 * RADIUS + 1  # corners and one middle pixel
CHECK = (22, 16)      # the tick sits inside the 26-pixel text indent
ARROW = (8, 12)

PICTURES = {}


def _add(name, size, body):
    PICTURES[name] = (size[0], size[1], svg.picture(size[0], size[1], body))


def _argb(role):
    return "0xFF" + C[role].lstrip("#").upper()


def _draw():
    _add("menu_frame.png", (NINE, NINE),
         svg.rect(0, 0, NINE, NINE, RADIUS, C["raised"], C["line"]))
    for state, color in (("normal", C["accent"]), ("hover", C["accent_hover"])):
        _add("menu_check_%s.png" % state, CHECK,
             svg.line("M9 8.5 L12 11.5 L17 5", color, LINE))
    for state, color in (("normal", C["text_dim"]), ("hover", C["text"])):
        _add("menu_arrow_%s.png" % state, ARROW,
             svg.line("M2.5 2 L6 6 L2.5 10", color, LINE))


_draw()

COMMON = {
    "MenuWnd": {
        "FramePic": "menu_frame.png",
        "FrameSep": "%d,%d,%d,%d" % (RADIUS, RADIUS, RADIUS + 1, RADIUS + 1),
        "CheckNormal": "menu_check_normal.png",
        "CheckHover": "menu_check_hover.png",
        "ArrowNormal": "menu_arrow_normal.png",
        "ArrowHover": "menu_arrow_hover.png",
        "ItemTextColor": _argb("text"),
        "ItemSelectedTextColor": _argb("text"),
        "ItemDisabledTextColor": _argb("text_faint"),
        "ItemSelectedBack": _argb("row_hover"),
        "ItemMinorTextColor": _argb("text_dim"),
        "SeparatorColor": _argb("line"),
    },
}
