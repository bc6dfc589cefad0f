"""The web panels of the content area: "MusicLibraryPanel" (go back and
refresh at the left of a 48 px bar holding either the five section tabs
or the search heading with its three result kinds, the page below) and
"MyRadioPanel" (go back, refresh and the channel's name over the page).
The tabs are text on the surface, the selected one underlined in the
accent."""

import palette
import svg
from skin_elements import argb, element, states

C = palette.PALETTE
G = palette.GEOMETRY
LINE = palette.STROKE["width"]
BUTTON = G["title_button"]
GLYPH = G["title_glyph"]
PAD = G["padding"]
BAR = 48
TAB = (64, 32)
KIND = (72, 32)

_GLYPH_COLOURS = {"normal": C["text_dim"], "hover": C["text"],
                  "down": C["accent"], "disabled": C["text_faint"]}
_GLYPHS = {
    "back": "M10 3.5 L5.5 8 L10 12.5",
    # An open circle with its arrow head at the top right.
    "refresh": "M12.6 6 A5 5 0 1 0 13 9.5 M12.8 2.8 V6.2 H9.4",
}

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _draw():
    for kind, glyph in _GLYPHS.items():
        for state, colour in _GLYPH_COLOURS.items():
            back = ""
            if state in ("hover", "down"):
                back = svg.rect(0, 0, BUTTON, BUTTON, G["radius_small"],
                                C["row_hover"])
            offset = (BUTTON - GLYPH) / 2
            _add("web_%s_%s.png" % (kind, state), BUTTON, BUTTON,
                 back + svg.group("translate(%g %g)" % (offset, offset),
                                  svg.line(glyph, colour, LINE)))
    width, height = TAB
    under = svg.rect((width - 24) / 2, height - 3, 24, 3, 1.5, C["accent"])
    for state in ("normal", "hover", "down", "disabled"):
        hover = state in ("hover", "down")
        back = (svg.rect(0, 0, width, height, G["radius_small"],
                         C["row_hover"]) if hover else "")
        _add("web_tab_%s.png" % state, width, height, back)
        _add("web_tab_selected_%s.png" % state, width, height, back + under)


_draw()

_BACKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")
_SELECTED = ("SelectNormal", "SelectHover", "SelectDown", "SelectDisabled")


def _button(name, kind, left, top):
    return element("Button", name, (left, top, left + BUTTON, top + BUTTON),
                   **dict(zip(_BACKS, states("web_" + kind + "_%s.png"))))


def _tab(name, text, left, top):
    width, height = TAB
    return element("RadioBoxButton", name,
                   (left, top, left + width, top + height), Text=text,
                   Stretch="1", NormalTextColor=argb("text_dim"),
                   HoverTextColor=argb("text"), DownTextColor=argb("text"),
                   SelectedNormalTextColor=argb("text"),
                   SelectedHoverTextColor=argb("text"),
                   SelectedDownTextColor=argb("text"),
                   **dict(zip(_BACKS, states("web_tab_%s.png"))),
                   **dict(zip(_SELECTED, states("web_tab_selected_%s.png"))))


def _tab_bar(left, width, selected=None):
    top = (BAR - TAB[1]) // 2
    tabs = []
    for i, (name, text) in enumerate((("Recommend", "推荐"), ("Rank", "排行"),
                                      ("Radio", "电台"),
                                      ("Classification", "分类"),
                                      ("Singer", "歌手"))):
        tab = _tab("MusicLibraryNavigation_" + name, text,
                   i * (TAB[0] + 4), 0)
        if i == selected:
            tab[1]["Selected"] = "1"
        tabs.append(tab)
    group_width = 5 * TAB[0] + 4 * 4
    children = [
        element("RadioGroup", "MusicLibraryNavigation_Group",
                (0, top, group_width, top + TAB[1]), children=tabs),
        element("Label", "MusicLibraryNavigation_advertising",
                (width - PAD - 40, top, width - PAD, top + TAB[1]),
                Text="广告", TextColor=argb("text_faint"),
                TextSize=str(palette.TYPE["small"])),
    ]
    return element("Container", "MusicLibNavControlPanel",
                   (left, 0, left + width, BAR), children=children)


def _search_bar(left, width, keyword="", tip=""):
    top = (BAR - TAB[1]) // 2
    kinds = [element("RadioBoxButton", name,
                     (i * KIND[0], 0, (i + 1) * KIND[0], KIND[1]), Text=text,
                     **({"Selected": "1"} if keyword and i == 0 else {}))
             for i, (name, text) in enumerate((("SingleRadioBox", "单曲"),
                                               ("AlbumRadioBox", "专辑"),
                                               ("SongListRadioBox", "歌单")))]
    kinds_left = width - PAD - 3 * KIND[0]
    title = 40
    keyword_right = 2 * PAD + title + 8 * max(len(keyword), 1)
    children = [
        element("Label", "TitleLabel", (PAD, top, PAD + title, top + TAB[1]),
                Text="搜索", TextColor=argb("text_dim")),
        element("Label", "SearchLabel",
                (2 * PAD + title, top, keyword_right, top + TAB[1]),
                Text=keyword, TextColor=argb("accent")),
        element("Label", "SearchTipsLabel",
                (keyword_right + 5, top, keyword_right + 5 + 80,
                 top + TAB[1]), Text=tip, TextColor=argb("text_dim")),
        element("RadioGroup", "ClassifyRadioGroup",
                (kinds_left, top, kinds_left + 3 * KIND[0], top + KIND[1]),
                children=kinds),
    ]
    return element("Container", "MusicLibSearchControlPanel",
                   (left, 0, left + width, BAR), children=children)


def _page(width, height):
    """The browser's place under the bar, its window filling it: the
    browser is sized from its window's element, not from the control."""
    return element("Container", "WebBrowserControl", (0, BAR, width, height),
                   children=[element("Container", "WebBrowserContainer",
                                     (0, 0, width, height - BAR),
                                     WinBackColor=argb("surface"))])


def music_library_panel(name, x, y, width, height, selected=None,
                        keyword=None, bars=("tabs", "search")):
    """The library panel at (x, y) of its parent, with both bars in one
    place (the panel shows one at a time); a preview names the one it shows
    and a tab selected or a keyword searched."""
    bars_left = PAD + 2 * BUTTON + 4 + 8
    top = (BAR - BUTTON) // 2
    children = [
        _button("GoBackBtn", "back", PAD, top),
        _button("RefreshBtn", "refresh", PAD + BUTTON + 4, top),
    ]
    if "tabs" in bars:
        children.append(_tab_bar(bars_left, width - bars_left, selected))
    if "search" in bars:
        search = _search_bar(bars_left, width - bars_left, keyword or "",
                             "的单曲" if keyword else "")
        if "tabs" in bars:
            # With both, the panel opens on its tabs.
            search[1]["StartHidden"] = "1"
        children.append(search)
    children.append(_page(width, height))
    return element("Container", name, (x, y, x + width, y + height),
                   children=children)


def my_radio_panel(name, x, y, width, height, channel=""):
    top = (BAR - BUTTON) // 2
    bar = element("Container", "MyRadioControlPannel", (0, 0, width, BAR),
                  children=[
                      _button("MyRadioGoBackButton", "back", PAD, top),
                      _button("MyRadioRefreshButton", "refresh",
                              PAD + BUTTON + 4, top),
                      element("Label", "MyRadioNameLabel",
                              (PAD + 2 * BUTTON + 16, top,
                               width - PAD, top + BUTTON),
                              Text=channel,
                              TextSize=str(palette.TYPE["title"])),
                  ])
    return element("Container", name, (x, y, x + width, y + height),
                   children=[bar, _page(width, height)])


# The panels alone at the content area's size, for their previews.
_WIDTH = G["main_window"][0] - G["navigation_width"] - G["border"]
_HEIGHT = 240


def _gallery(form_name, panel):
    return element("Form", form_name, (0, 0, _WIDTH, _HEIGHT),
                   children=[panel], FramePic="window_frame.png",
                   ClipPic="window_clip.png", ClipSep="0,0,0,0")


FORMS = [
    _gallery("MusicLibraryGallery",
             music_library_panel("MusicLibraryPanel", 0, 0, _WIDTH, _HEIGHT,
                                 selected=1, bars=("tabs",))),
    _gallery("MusicLibrarySearchGallery",
             music_library_panel("MusicLibraryPanel", 0, 0, _WIDTH, _HEIGHT,
                                 keyword="Example", bars=("search",))),
    _gallery("MyRadioGallery",
             my_radio_panel("MyRadioPanel", 0, 0, _WIDTH, _HEIGHT,
                            channel="电台 9")),
]
FORM = FORMS[0]
