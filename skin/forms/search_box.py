"""The search box of the top bar and its two drop lists: the pill-shaped
input with its search and clean buttons, the suggestion list
"KeywordSearchEditBox" and the history list "HistoryEditDropBox" (the
delete button in its rows' last column), with their class nodes and
pictures. "SearchBoxGallery" holds the search box alone, for the tests
that type into it and the pictures they keep."""

import palette
import svg
from skin_elements import element

C = palette.PALETTE
G = palette.GEOMETRY
LINE = palette.STROKE["width"]
BOX_WIDTH, BOX_HEIGHT = G["search_box"]
PILL = G["search_box_radius"]
PILL_NINE = 2 * PILL + 1
GLYPH_SIZE = G["title_glyph"]
# The drop lists' bottom corners; at most their 5 px bottom margin, so the
# last row keeps its square corners.
DROP_RADIUS = G["radius_small"]
DROP_NINE = 2 * DROP_RADIUS + 1
CLOSE = 10
# The drop lists' rows and the delete button's column.
ROW = 30
CLOSE_COLUMN = 20

STATES = ("normal", "hover", "down", "disabled")
GLYPH = {"normal": C["text_dim"], "hover": C["text"], "down": C["accent"],
         "disabled": C["text_faint"]}
# The input's border: lit by the mouse and by the focus.
FIELDS = {"normal": C["line"], "hover": C["text_faint"],
          "focus": C["accent"], "disabled": C["line"]}

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _argb(role):
    return "0xFF" + C[role].lstrip("#").upper()


def _magnifier(color):
    return (svg.ring(7, 7, 5.5, color, LINE) +
            svg.line("M11 11 L14 14", color, LINE))


def _cross(color, size):
    a, b = 3, size - 3
    return svg.line("M%g %g L%g %g M%g %g L%g %g" % (a, a, b, b, b, a, a, b),
                    color, LINE)


def _draw():
    for look, border in FIELDS.items():
        fill = C["surface"] if look == "disabled" else C["window"]
        _add("search_field_%s.png" % look, PILL_NINE, PILL_NINE,
             svg.rect(0, 0, PILL_NINE, PILL_NINE, PILL, fill, border))
    for state in STATES:
        _add("search_go_%s.png" % state, GLYPH_SIZE, GLYPH_SIZE,
             _magnifier(GLYPH[state]))
        _add("search_clean_%s.png" % state, GLYPH_SIZE, GLYPH_SIZE,
             _cross(GLYPH[state], GLYPH_SIZE))
        _add("search_delete_%s.png" % state, CLOSE, CLOSE,
             _cross(GLYPH[state] if state != "down" else C["danger"], CLOSE))
    # Square at the top, where it hangs under the box; rounded below.
    body = (svg.rect(0, 0, DROP_NINE, DROP_NINE, DROP_RADIUS, C["raised"]) +
            svg.rect(0, 0, DROP_NINE, DROP_RADIUS, 0, C["raised"]))
    _add("search_drop_back.png", DROP_NINE, DROP_NINE, body)


_draw()

_LOOKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")


def _button_looks(pattern):
    return dict(zip(_LOOKS, [pattern % s for s in STATES]))


# The drop lists' looks, read by type name.
_DROP_LOOKS = {
    "FramePic": "search_drop_back.png",
    "RowColor": _argb("raised"),
    "HotRowColor": _argb("row_hover"),
    "RowTextColor": _argb("text"),
    "HotRowTextColor": _argb("text"),
}
COMMON = {
    "KeywordSearchEditBox": dict(_DROP_LOOKS),
    "HistoryEditDropBox": dict(_DROP_LOOKS),
}


def search_panel(name, x, y):
    """The search box "MainForm_Search" with its top-left corner at (x, y)
    of its parent: the edit "_0" fills the pill, the clean and the search
    button sit inside its right end."""
    glyph_top = (BOX_HEIGHT - GLYPH_SIZE) // 2
    search_left = BOX_WIDTH - 12 - GLYPH_SIZE
    clean_left = search_left - 8 - GLYPH_SIZE
    edit = element("EditBox", "_0", (0, 0, BOX_WIDTH, BOX_HEIGHT),
                   FramePic="search_field_normal.png",
                   FrameSep="%d,%d,%d,%d" % (PILL, PILL, PILL + 1, PILL + 1),
                   EditBoxHover="search_field_hover.png",
                   EditBoxFocus="search_field_focus.png",
                   EditBoxDisabled="search_field_disabled.png",
                   Insets="%d,7,%d,7" % (PILL, BOX_WIDTH - clean_left + 4),
                   TextColor=_argb("text"))
    clean = element("Button", "CleanBtn",
                    (clean_left, glyph_top, clean_left + GLYPH_SIZE,
                     glyph_top + GLYPH_SIZE),
                    **_button_looks("search_clean_%s.png"))
    search = element("Button", "SearchBtn",
                     (search_left, glyph_top, search_left + GLYPH_SIZE,
                      glyph_top + GLYPH_SIZE),
                     **_button_looks("search_go_%s.png"))
    return element("SearchPanel", name,
                   (x, y, x + BOX_WIDTH, y + BOX_HEIGHT),
                   children=[edit, clean, search])


def _drop_box(name, head, tip_list, row_children=()):
    """A drop list: its hidden head and its list, whose rows
    "KeywordSearchListNode" hold |row_children| in their cells."""
    row = element("TreeNode", "KeywordSearchListNode",
                  children=list(row_children))
    return element(name, name, children=[
        element("ColumnHead", head),
        element("TreeView", tip_list, children=[row]),
    ])


# The delete button, centred in the row's last column (positions inside a
# cell are from the cell's left and the row's top).
_CLOSE_LEFT = (CLOSE_COLUMN - CLOSE) // 2
_CLOSE_TOP = (ROW - CLOSE) // 2
KEYWORD_BOX = _drop_box("KeywordSearchEditBox", "KeywordSearchTipListHead",
                        "KeywordSearchTipList")
HISTORY_BOX = _drop_box(
    "HistoryEditDropBox", "HistorySearchTipListHead", "HistorySearchTipList",
    [element("Button", "CloseBtn",
             (_CLOSE_LEFT, _CLOSE_TOP, _CLOSE_LEFT + CLOSE,
              _CLOSE_TOP + CLOSE),
             **_button_looks("search_delete_%s.png"))])

GALLERY_SIZE = (BOX_WIDTH + 80, 300)
GALLERY = element("Form", "SearchBoxGallery",
                  (0, 0) + GALLERY_SIZE,
                  children=[search_panel("MainForm_Search", 40,
                                         (G["top_bar_height"] - BOX_HEIGHT) //
                                         2)],
                  FramePic="window_frame.png", ClipPic="window_clip.png",
                  ClipSep="0,0,0,0")

FORM = GALLERY
FORMS = [GALLERY, KEYWORD_BOX, HISTORY_BOX]
