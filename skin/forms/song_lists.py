"""The content area's song lists: "GeneralListPanel" (a playlist's name,
count and buttons over its table) and "LocalMusicPanel" (the quick search,
add button, count, play-all and the four view choices over the local table,
with the guide shown while it is empty), their rows ("GeneralListNode",
"LocalListNode") with the like box and the title cell's playing mark and
hover tools, and "SongListGallery", which shows both panels for the
preview and the tests ("LocalMusicGallery" the local panel alone).

Rows are zebra-striped: "RowNormalBack" on even rows, "RowBackEvenNormalPic"
on odd ones (and across group rows), the hover picture over them, the
selected one alone with its accent mark."""

import palette
import skin_elements as s
import svg
from skin_elements import element, states

C = palette.PALETTE
G = palette.GEOMETRY
LINE = palette.STROKE["width"]
ROW = G["list_row"]
HEAD = G["list_head"]
PAD = G["padding"]
NINE = 9
BAR = 3
SCROLL = 12
TOOL = 24            # the hover tools' buttons
GLYPH_SIZE = 16
STATES = ("normal", "hover", "down", "disabled")
GLYPH = {"normal": C["text_dim"], "hover": C["text"], "down": C["accent"],
         "disabled": C["text_faint"]}
LIKED = {"normal": C["danger"], "hover": "#F06A6E", "down": "#C9383D",
         "disabled": C["text_faint"]}

# The content area's size (the main window less the top bar, play bar,
# navigation and border).
WIDTH = G["main_window"][0] - G["navigation_width"] - G["border"]
HEIGHT = G["main_window"][1] - G["top_bar_height"] - G["play_bar_height"]

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _centred(size, glyph, color, fill="none"):
    offset = (size - GLYPH_SIZE) / 2
    if fill != "none":
        return svg.group("translate(%g %g)" % (offset, offset),
                         svg.path(glyph, fill=fill, stroke=color, width=LINE))
    return svg.group("translate(%g %g)" % (offset, offset),
                     svg.line(glyph, color, LINE))


_HEART = ("M8 13 C8 13 2.5 9.6 2.5 6.2 C2.5 4.4 3.9 3 5.6 3 "
          "C6.7 3 7.6 3.6 8 4.4 C8.4 3.6 9.3 3 10.4 3 "
          "C12.1 3 13.5 4.4 13.5 6.2 C13.5 9.6 8 13 8 13 Z")
_PLAY = "M5.5 3.5 L12 8 L5.5 12.5 Z"
_PAUSE = "M5.5 3.5 V12.5 M10.5 3.5 V12.5"
_ADD = "M8 3.5 V12.5 M3.5 8 H12.5"
_MORE = "M3.5 8 H4 M7.75 8 H8.25 M12 8 H12.5"
_SEARCH = "M7 3 A4 4 0 1 1 7 11 A4 4 0 1 1 7 3 Z M10 10 L13 13"


def _draw():
    for name, fill in (("normal", C["surface"]), ("even", C["row_even"]),
                       ("hot", C["row_hover"]),
                       ("selected", C["row_selected"])):
        body = svg.rect(0, 0, NINE, ROW, 0, fill)
        if name == "selected":
            body += svg.rect(0, 0, BAR, ROW, 0, C["accent"])
        _add("song_row_%s.png" % name, NINE, ROW, body)
    for state in STATES:
        _add("like_%s.png" % state, GLYPH_SIZE, GLYPH_SIZE,
             svg.line(_HEART, GLYPH[state], LINE))
        _add("like_full_%s.png" % state, GLYPH_SIZE, GLYPH_SIZE,
             svg.path(_HEART, fill=LIKED[state], stroke=LIKED[state],
                      width=LINE))
        _add("skip_play_%s.png" % state, TOOL, TOOL,
             _centred(TOOL, _PLAY, GLYPH[state]))
        _add("skip_pause_%s.png" % state, TOOL, TOOL,
             _centred(TOOL, _PAUSE, GLYPH[state]))
        _add("skip_add_%s.png" % state, TOOL, TOOL,
             _centred(TOOL, _ADD, GLYPH[state]))
        _add("skip_more_%s.png" % state, TOOL, TOOL,
             _centred(TOOL, _MORE, GLYPH[state]))
        _add("icon_play_all_%s.png" % state, 28, 16,
             svg.group("translate(8 0)", svg.line(_PLAY, GLYPH[state], LINE)))
        _add("icon_download_all_%s.png" % state, 28, 16,
             svg.group("translate(8 0)", svg.line(
                 "M8 3 V11 M4.5 7.5 L8 11 L11.5 7.5 M3.5 13 H12.5",
                 GLYPH[state], LINE)))


_draw()

_BACKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")
_FULL = ("FullSelectedNormal", "FullSelectedHover", "FullSelectedDown",
         "FullSelectedDisabled")


def _looks(pattern, names=_BACKS):
    return dict(zip(names, states(pattern)))


TREE = {
    "RowNormalBack": "song_row_normal.png",
    "RowBackEvenNormalPic": "song_row_even.png",
    "RowHotBack": "song_row_hot.png",
    "RowSelectedBack": "song_row_selected.png",
    "FontColor": s.argb("text"),
    "SelectionBorderColor": s.argb("accent"),
    "SelectionFillColor": "0x301DB9A0",
}

# Within the title cell: the like box, then the playing title or the
# hover tools' title, the playing bars after it, the three tools.
_MIDDLE = (ROW - GLYPH_SIZE) // 2
_TOOL_TOP = (ROW - TOOL) // 2
_TITLE_LEFT = GLYPH_SIZE + 15


def _row(name):
    tools_left = 196
    return element("TreeNode", name, children=[
        element("CheckBoxButton", "ListLikeCheck",
                (0, _MIDDLE, GLYPH_SIZE, _MIDDLE + GLYPH_SIZE),
                **dict(_looks("like_%s.png"), **_looks("like_full_%s.png",
                                                       _FULL))),
        element("AutoSizeLabel", "PlayingName",
                (_TITLE_LEFT, _MIDDLE - 2, _TITLE_LEFT + 60,
                 _MIDDLE + GLYPH_SIZE + 2),
                TextColor=s.argb("accent")),
        element("AnimateImage", "PlayingImage",
                (8, _MIDDLE, 8 + GLYPH_SIZE, _MIDDLE + GLYPH_SIZE),
                Bitmap="playing_strip.png", ImageFrameCnt="5"),
        element("Label", "SkipLabel_SongName",
                (_TITLE_LEFT, _MIDDLE - 2, tools_left - 8,
                 _MIDDLE + GLYPH_SIZE + 2),
                TextColor=s.argb("text")),
        element("CheckBoxButton", "SkipButton_Play",
                (tools_left, _TOOL_TOP, tools_left + TOOL, _TOOL_TOP + TOOL),
                **dict(_looks("skip_play_%s.png"),
                       **_looks("skip_pause_%s.png", _FULL))),
        element("Button", "SkipButton_AddTo",
                (tools_left + TOOL + 4, _TOOL_TOP, tools_left + 2 * TOOL + 4,
                 _TOOL_TOP + TOOL), **_looks("skip_add_%s.png")),
        element("Button", "SkipButton_More",
                (tools_left + 2 * TOOL + 8, _TOOL_TOP,
                 tools_left + 3 * TOOL + 8, _TOOL_TOP + TOOL),
                **_looks("skip_more_%s.png")),
    ])


def _table(name, tree, row, top, width, height, with_strip=False):
    """A song table at |top| of its panel: the head, the tree under it and
    the scroll bar at its right."""
    right = width - PAD
    children = [
        element("ColumnHead", "ListHead", (PAD, 0, right - SCROLL, HEAD),
                TitleColor=s.argb("text_dim"),
                SortedTitleColor=s.argb("text")),
    ]
    if with_strip:
        # Over the top row, in a group row's look, the name where the
        # group row has it (after the number column).
        children.append(element(
            "Container", "ListGroupNameContainer",
            (PAD, 0, right - SCROLL, ROW + 2),
            FramePic="song_row_even.png", FrameSep="4,17,5,18",
            children=[element("Label", "ListGroupNameLabel",
                              (80, 0, right - SCROLL - PAD - 80, ROW + 2),
                              TextColor=s.argb("text"))]))
    children += [
        element("TreeView", tree, (PAD, HEAD, right - SCROLL, height),
                children=[_row(row)], **TREE),
        element("ScrollBarControl", "ListScrollBar",
                (right - SCROLL, HEAD, right, height)),
    ]
    return element("Container", name, (0, top, width, top + height),
                   children=children)


def _guide(name, top, width, height, buttons=False):
    middle = width // 2
    children = [element("Label", "Label", (0, 0, width, height // 2),
                        Align="1")]
    if buttons:
        children = [
            element("DefaultImage", "Image",
                    (middle - 32, height // 2 - 120, middle + 32,
                     height // 2 - 56)),
            element("Label", "Label",
                    (0, height // 2 - 48, width, height // 2 - 16),
                    Align="1"),
            element("Button", "SearchBtn",
                    (middle - 132, height // 2, middle - 8,
                     height // 2 + 32), Text="自动扫描"),
            element("Button", "AddFolderBtn",
                    (middle + 8, height // 2, middle + 132,
                     height // 2 + 32), Text="添加歌曲文件夹"),
        ]
    return element("Container", name, (0, top, width, top + height),
                   children=children)


def general_list_panel(x, y, width=WIDTH, height=HEIGHT):
    header = 56
    title = palette.TYPE["title"]
    return element("Container", "GeneralListPanel",
                   (x, y, x + width, y + height), children=[
        element("Label", "ListName", (PAD, 16, PAD + 200, 40),
                Text="<列表名字>", TextSize=str(title)),
        element("Label", "MusicNumber", (PAD + 208, 20, PAD + 288, 40),
                TextColor=s.argb("text_dim"),
                TextSize=str(palette.TYPE["small"])),
        element("IconButton", "MusicPlayAll",
                (width - PAD - 216, 12, width - PAD - 112, 44),
                IconBitmap="icon_play_all_normal.png"),
        element("IconButton", "MusicDownloadAll",
                (width - PAD - 104, 12, width - PAD, 44),
                IconBitmap="icon_download_all_normal.png"),
        _table("GeneralListPanel", "GeneralList", "GeneralListNode", header,
               width, height - header),
        _guide("ListGuidPanel", header + HEAD, width, height - header - HEAD),
    ])


def local_music_panel(x, y, width=WIDTH, height=HEIGHT):
    header = 56
    radios = 36
    top = header + radios
    field = G["search_box"]
    names = (("SongNameRadioBox", "按歌曲名称"), ("ArtistRadioBox", "按歌手"),
             ("AlbumRadioBox", "按专辑"), ("FolderRadioBox", "按文件夹"))
    choices = [element("RadioBoxButton", name,
                       (i * 104, 0, i * 104 + 96, 28), Text=text)
               for i, (name, text) in enumerate(names)]
    return element("Container", "LocalMusicPanel",
                   (x, y, x + width, y + height), children=[
        element("EditBox", "MusicQuickSearch",
                (PAD, 12, PAD + 200, 12 + field[1]),
                FramePic="search_field_normal.png",
                FrameSep="16,16,17,17",
                EditBoxHover="search_field_hover.png",
                EditBoxFocus="search_field_focus.png",
                EditBoxDisabled="search_field_disabled.png",
                Insets="16,7,16,7", TextColor=s.argb("text")),
        element("IconButton", "MusicAdd", (PAD + 212, 12, PAD + 316, 44)),
        element("Label", "MusicNumber", (PAD + 328, 20, PAD + 400, 40),
                TextColor=s.argb("text_dim"),
                TextSize=str(palette.TYPE["small"])),
        element("IconButton", "MusicPlayAll",
                (width - PAD - 104, 12, width - PAD, 44),
                IconBitmap="icon_play_all_normal.png"),
        element("RadioGroup", "ClassifyRadioGroup",
                (PAD, header, PAD + 4 * 104, header + 28), children=choices),
        _table("LocalListPanel", "LocalList", "LocalListNode", top, width,
               height - top, with_strip=True),
        _guide("LocalMusicGuidPanel", top, width, height - top, buttons=True),
    ])


# The local music panel alone, the size of the content area (it fits a
# small virtual display).
LOCAL_GALLERY = element("Form", "LocalMusicGallery", (0, 0, WIDTH, HEIGHT),
                        children=[local_music_panel(0, 0)],
                        FramePic="window_frame.png",
                        ClipPic="window_clip.png", ClipSep="0,0,0,0")

FORM = element("Form", "SongListGallery", (0, 0, 2 * WIDTH + 8, HEIGHT),
               children=[general_list_panel(0, 0),
                         local_music_panel(WIDTH + 8, 0)],
               FramePic="window_frame.png", ClipPic="window_clip.png",
               ClipSep="0,0,0,0")

FORMS = [FORM, LOCAL_GALLERY]
