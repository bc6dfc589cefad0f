"""The navigation "MainNavigateView" at the left of the main window: the
tree of the library, the radio channels and the playlists, with its scroll
bar; rows 36 px, first-level rows in text dim, second-level rows in text
with 16 px icons. A chosen list is marked by an accent bar at its left
edge; a selected first-level row (the library) is lit without the bar,
while the section of a chosen list stays unlit. The current-song strip
sits at the bottom. "NavigationGallery" holds
the column with room beside it, for its preview (the preview fills the tree
from Items and Selected) and for the tests that drag songs onto it."""

import palette
import skin_elements as s
import svg
from forms import current_song
from skin_elements import element, states

C = palette.PALETTE
G = palette.GEOMETRY
ROW = G["navigation_row"]
NAV = G["navigation_width"]
LINE = palette.STROKE["width"]
NINE = 9
BAR = 3
SCROLL = 8
ICON = 16
ADD = 20

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _draw():
    for name, fill, bar in (("normal", C["surface"], False),
                            ("hot", C["row_hover"], False),
                            ("root_selected", C["row_selected"], False),
                            ("selected", C["row_selected"], True)):
        body = svg.rect(0, 0, NINE, ROW, 0, fill)
        if bar:
            body += svg.rect(0, 6, BAR, ROW - 12, 1, C["accent"])
        _add("nav_row_%s.png" % name, NINE, ROW, body)
    # The column is the surface itself: no frame around the tree.
    _add("nav_back.png", NINE, NINE, svg.rect(0, 0, NINE, NINE, 0,
                                              C["surface"]))
    glyph = "M10 5 V15 M5 10 H15"
    for state, color in (("normal", C["text_dim"]), ("hover", C["text"]),
                         ("down", C["accent"]),
                         ("disabled", C["text_faint"])):
        back = (svg.rect(0, 0, ADD, ADD, G["radius_small"], C["row_hover"])
                if state in ("hover", "down") else "")
        _add("nav_add_list_%s.png" % state, ADD, ADD,
             back + svg.line(glyph, color, LINE))


_draw()
# The strip's pictures come with the column.
PICTURES.update(current_song.PICTURES)

_LOOKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")


def _row(name, first_level, extra=()):
    icon_top = (ROW - ICON) // 2
    left = 16 if first_level else 28
    label = {"TextColor": s.argb("text_dim" if first_level else "text"),
             "TextSize": str(palette.TYPE["small" if first_level else
                                          "body"])}
    children = [
        element("Image", "MainNavigationTreeNodeIcon",
                (left, icon_top, left + ICON, icon_top + ICON)),
        element("AnimateImage", "MainNavigationTreeNodeAnimateIcon",
                (left, icon_top, left + ICON, icon_top + ICON),
                ImageFrameCnt="5", ImageFrameTick="120"),
        element("Label", "MainNavigationTreeNodeLabel",
                (left + ICON + 8, ROW // 2 - 10, NAV - 48, ROW // 2 + 10),
                **label),
        element("AnimateImage", "PlayingImage",
                (4, icon_top, 4 + ICON, icon_top + ICON),
                Bitmap="playing_strip.png", ImageFrameCnt="5"),
    ] + list(extra)
    return element("Node", name, (0, 0, NAV, ROW), children=children)


def _nodes():
    top = (ROW - ADD) // 2
    right = NAV - SCROLL - 12
    add_button = element("Button", "MainNavigationAddListButton",
                         (right - ADD, top, right, top + ADD),
                         **dict(zip(_LOOKS, states("nav_add_list_%s.png"))))
    count = element("Label", "MainNavigationDownloadNumLabel",
                    (right - 28, ROW // 2 - 9, right, ROW // 2 + 9),
                    TextColor=s.argb("accent"),
                    TextSize=str(palette.TYPE["small"]))
    return [
        _row("MainNavigationFirstLevelTreeNode", True, [add_button]),
        _row("MainNavigationSecondLevelTreeNode", False),
        _row("MainNavigationMyRadioTreeNode", False),
        _row("MainNavigationDownloadTreeNode", False, [count]),
    ]


def navigation_panel(name, x, y, height, sample=False):
    """The column with its top-left corner at (x, y) of its parent; a
    sample tree for the preview when |sample|."""
    width = NAV - x
    tree_attributes = {
        "TreeViewBack": "nav_back.png",
        "TreeViewBackCenter": "1,1,8,8",
        "RowNormalBack": "nav_row_normal.png",
        "RowHotBack": "nav_row_hot.png",
        "RowSelectedBack": "nav_row_root_selected.png",
        "SecondLevelDownBackPic": "nav_row_selected.png",
        "FontColor": s.argb("text"),
    }
    if sample:
        tree_attributes.update(
            RowHeight=str(ROW),
            Items="乐库|我的电台|>添加频道|我的歌单|>本地音乐|>我的下载|"
                  ">我的最爱|>Road trip", Selected="3,6", Hot="7")
    tree_bottom = height - current_song.HEIGHT - 1
    tree = element("TreeView", "MainNavigationTreeView",
                   (0, 0, width - SCROLL, tree_bottom), children=_nodes(),
                   **tree_attributes)
    bar = element("ScrollBarControl", "MainNavigationScrollBar",
                  (width - SCROLL, 0, width, tree_bottom))
    strip = current_song.current_song_panel("CurrentSongPanel", 0,
                                            tree_bottom + 1, width)
    # The column is one surface: the scroll bar's lane (empty while the tree
    # fits) and the strip show it too, not the window behind.
    return element("Container", name, (x, y, x + width, y + height),
                   children=[bar, tree, strip], FramePic="nav_back.png",
                   FrameSep="1,1,8,8")


_GALLERY_HEIGHT = 520
# Room beside the column for the song list the tests drag songs from.
_GALLERY_WIDTH = NAV + 240
FORM = element("Form", "NavigationGallery",
               (0, 0, _GALLERY_WIDTH, _GALLERY_HEIGHT),
               children=[navigation_panel("MainNavigateView", 0, 0,
                                          _GALLERY_HEIGHT, sample=True)],
               FramePic="window_frame.png", ClipPic="window_clip.png",
               ClipSep="0,0,0,0")
