"""The playing list's pop-up "PlayinglistForm" over the play bar, and the
download view "DownloadListPanel" that the content area shows (with
"DownloadGallery", a form that holds it alone for the preview and the
tests). Both are song lists: a head over a tree of rows and a scroll bar
beside it; the controls a row shows in a cell (the playing mark, the hover
tools, the progress of a running download) are placed inside that cell by
the row's element."""

import palette
import svg
from skin_elements import element, states

C = palette.PALETTE
G = palette.GEOMETRY
T = palette.TYPE
LINE = palette.STROKE["width"]
HEAD = G["list_head"]
ROW = G["list_row"]
PAD = G["padding"]
GLYPH = G["title_glyph"]
BUTTON = 24
BAR = 12
TITLE_H = 44
PLAYING_ROW = 38
# A download row's status line and the bar under it.
STATUS_H = 16
PROGRESS_H = 6

POPUP_W, POPUP_H = 560, 420

STATES = ("normal", "hover", "down", "disabled")
_GLYPH = {"normal": C["text_dim"], "hover": C["text"], "down": C["accent"],
          "disabled": C["text_faint"]}
_ACCENT = {"normal": C["accent"], "hover": C["accent_hover"],
           "down": C["accent_down"], "disabled": C["text_faint"]}
_LOOKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")
_FULL = ("FullSelectedNormal", "FullSelectedHover", "FullSelectedDown",
         "FullSelectedDisabled")

# Glyphs on the 16 px grid.
_GLYPHS = {
    "add": "M8 3 V13 M3 8 H13",
    "delete": "M3.5 4.5 H12.5 M6.5 4.5 V3 H9.5 V4.5 M5 4.5 L5.5 13 H10.5 L11 4.5",
    "download": "M8 3 V11 M4.5 7.5 L8 11 L11.5 7.5 M3.5 13 H12.5",
    "close": "M4 4 L12 12 M12 4 L4 12",
    "more": "M4 8 H4.01 M8 8 H8.01 M12 8 H12.01",
    "play": "M5.5 3.5 L12 8 L5.5 12.5 Z",
    "pause": "M5.5 4 V12 M10.5 4 V12",
    "heart": "M8 13 L3.2 8.2 A2.7 2.7 0 0 1 8 4.6 A2.7 2.7 0 0 1 12.8 8.2 Z",
    "folder": "M2.5 4.5 H6.5 L8 6 H13.5 V12.5 H2.5 Z",
}

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _centred(size, glyph, color, width=LINE):
    offset = (size - 16) / 2.0
    return svg.group("translate(%g %g)" % (offset, offset),
                     svg.line(glyph, color, width))


def _draw():
    for state in STATES:
        for name in ("add", "delete", "download", "close", "more", "play",
                     "pause", "folder"):
            _add("plist_%s_%s.png" % (name, state), BUTTON, BUTTON,
                 _centred(BUTTON, _GLYPHS[name], _GLYPH[state]))
        _add("plist_heart_%s.png" % state, BUTTON, BUTTON,
             _centred(BUTTON, _GLYPHS["heart"], _GLYPH[state]))
        _add("plist_heart_on_%s.png" % state, BUTTON, BUTTON,
             svg.group("translate(4 4)",
                       svg.path(_GLYPHS["heart"], fill=C["danger"])))
        _add("plist_pause_on_%s.png" % state, BUTTON, BUTTON,
             _centred(BUTTON, _GLYPHS["pause"], _ACCENT[state], 2))
    # The downloading row's bar: a dim track under an accent fill.
    _add("plist_progress_track.png", 9, PROGRESS_H,
         svg.rect(0, 0, 9, PROGRESS_H, PROGRESS_H / 2, C["row_selected"]))
    _add("plist_progress_fill.png", 9, PROGRESS_H,
         svg.rect(0, 0, 9, PROGRESS_H, PROGRESS_H / 2, C["accent"]))
    # The radio buttons of the download view: an accent underline when
    # chosen.
    _add("plist_tab.png", 9, 32, "")
    _add("plist_tab_on.png", 9, 32, svg.rect(0, 29, 9, 3, 1, C["accent"]))


_draw()


def _looks(pattern, names=_LOOKS):
    return dict(zip(names, states(pattern)))


def _argb(role):
    return "0xFF" + C[role].lstrip("#").upper()


def _button(kind, name, box, **attributes):
    return element("Button", name, box, **dict(_looks("plist_%s_%%s.png" %
                                                      kind), **attributes))


def _cell_box(left, row_height, size=16):
    top = (row_height - size) // 2
    return (left, top, left + size, top + size)


def _playing_row():
    """The playing list's row: the play button over the number, the mark
    in the title cell, add-to, like and menu in the duration column."""
    h = PLAYING_ROW
    return element("TreeNode", "PlayinglistNode", children=[
        element("CheckBoxButton", "SkipButton_Play", _cell_box(3, h, BUTTON),
                **dict(_looks("plist_play_%s.png"),
                       **_looks("plist_pause_on_%s.png", _FULL))),
        element("Label", "PlayingName", (5, 0, 265, h),
                TextColor=_argb("accent")),
        element("AnimateImage", "PlayingImage", _cell_box(6, h),
                Bitmap="playing_strip.png", ImageFrameCnt="5"),
        _button("add", "SkipButton_AddTo", _cell_box(6, h, BUTTON)),
        element("CheckBoxButton", "PlayingList_LikeItBtn",
                _cell_box(36, h, BUTTON),
                **dict(_looks("plist_heart_%s.png"),
                       **_looks("plist_heart_on_%s.png", _FULL))),
        _button("more", "SkipButton_More", _cell_box(66, h, BUTTON)),
        element("Label", "Artist", (0, 0, 100, h), TextColor=_argb("accent"),
                Align="1"),
        element("Label", "Duration", (0, 0, 100, h),
                TextColor=_argb("accent"), Align="1"),
    ])


def _popup():
    w, h = POPUP_W, POPUP_H
    top = (TITLE_H - BUTTON) // 2
    right = w - PAD
    list_w = w - 2 * 8
    list_h = h - TITLE_H - 8
    tree = (0, HEAD, list_w - BAR, list_h)
    panel = element("Container", "PlayingListPanel", (0, 0, w, h), children=[
        element("Label", "Playinglist_Name", (PAD, 0, 200, TITLE_H),
                TextSize=str(T["title"])),
        _button("add", "Playinglist_AddAllTo",
                (right - 4 * BUTTON - 24, top, right - 3 * BUTTON - 24,
                 top + BUTTON)),
        _button("delete", "Playinglist_DeleteAll",
                (right - 3 * BUTTON - 16, top, right - 2 * BUTTON - 16,
                 top + BUTTON)),
        _button("download", "Playinglist_DownloadAll",
                (right - 2 * BUTTON - 8, top, right - BUTTON - 8,
                 top + BUTTON)),
        element("Container", "PlayingMusicListPanel",
                (8, TITLE_H, 8 + list_w, TITLE_H + list_h), children=[
                    element("ColumnHead", "PlayinglistHead",
                            (0, 0, list_w - BAR, HEAD),
                            TitleColor=_argb("text_dim")),
                    element("ScrollBarControl", "PlayinglistScrollBar",
                            (list_w - BAR, HEAD, list_w, list_h)),
                    element("TreeView", "Playinglist", tree,
                            children=[_playing_row()]),
                ]),
    ])
    close = _button("close", "Playinglist_Close",
                    (right - BUTTON, top, right, top + BUTTON))
    return element("Form", "PlayinglistForm", (0, 0, w, h),
                   children=[panel, close], FramePic="dialog_face.png",
                   FrameSep="8,8,9,9", ClipPic="window_clip.png",
                   ClipSep="0,0,0,0")


def _download_row(name, running):
    """A download row: the like box before the title; a running one has
    its bar and status in the progress column, its hover tools (toggle,
    delete, title) in the title cell."""
    h = ROW
    # The status line over the bar, the pair centred in the row: a line of
    # small print is taller than its size, so it gets room of its own.
    status_top = (h - (STATUS_H + 4 + PROGRESS_H)) // 2
    children = [
        element("CheckBoxButton", "ListLikeCheck", _cell_box(0, h),
                **dict(_looks("plist_heart_%s.png"),
                       **_looks("plist_heart_on_%s.png", _FULL))),
        element("Label", "PlayingName", (31, 0, 260, h),
                TextColor=_argb("accent")),
        element("AnimateImage", "PlayingImage", _cell_box(6, h),
                Bitmap="playing_strip.png", ImageFrameCnt="5"),
        element("Label", "SkipLabel_SongName", (31, 0, 200, h),
                TextColor=_argb("text_dim")),
    ]
    if running:
        children += [
            element("CheckBoxButton", "SkipButton_Download",
                    _cell_box(206, h, BUTTON),
                    **dict(_looks("plist_download_%s.png"),
                           **_looks("plist_pause_on_%s.png", _FULL))),
            _button("delete", "SkipButton_Delete", _cell_box(234, h, BUTTON)),
            element("TrackBarControl", "DownloadProgress",
                    (0, status_top + STATUS_H + 4, 90,
                     status_top + STATUS_H + 4 + PROGRESS_H),
                    Background="plist_progress_track.png",
                    TrackBarFront="plist_progress_fill.png"),
            element("Label", "DownloadStatusLabel",
                    (0, status_top, 90, status_top + STATUS_H),
                    TextColor=_argb("text_dim"),
                    TextSize=str(T["small"])),
        ]
    else:
        children += [
            element("CheckBoxButton", "SkipButton_Play",
                    _cell_box(206, h, BUTTON),
                    **dict(_looks("plist_play_%s.png"),
                           **_looks("plist_pause_on_%s.png", _FULL))),
            _button("add", "SkipButton_AddTo", _cell_box(234, h, BUTTON)),
            _button("more", "SkipButton_More", _cell_box(262, h, BUTTON)),
        ]
    return element("TreeNode", name, children=children)


def _download_list(row, running, width, height):
    tree = (0, HEAD, width - BAR, height)
    return [
        element("ColumnHead", "ListHead", (0, 0, width - BAR, HEAD),
                TitleColor=_argb("text_dim")),
        element("ScrollBarControl", "ListScrollBar",
                (width - BAR, HEAD, width, height)),
        element("TreeView", "DownloadTreeView", tree,
                children=[_download_row(row, running)]),
    ]


_TAB = dict(
    zip(_LOOKS, ["plist_tab.png"] * 4),
    **dict(zip(("SelectNormal", "SelectHover", "SelectDown", "SelectDisabled"),
               ["plist_tab_on.png"] * 4)))


def download_list_panel(x, y, width, height):
    """The download view with its top-left corner at (x, y) of its
    parent."""
    bar_h = 48
    top = (bar_h - BUTTON) // 2
    list_top = bar_h
    list_h = height - list_top
    control = element("Container", "DownloadControlPanel",
                      (0, 0, width, bar_h), children=[
        element("RadioGroup", "DownloadStatusRadioGroup",
                (PAD, 8, PAD + 180, 8 + 32), children=[
                    element("RadioBoxButton", "DownloadedRadio", (0, 0, 80, 32),
                            **_TAB),
                    element("RadioBoxButton", "DownloadingRadio",
                            (92, 0, 172, 32), **_TAB),
                ]),
        _button("download", "DownloadAllButton",
                (PAD + 196, top, PAD + 196 + BUTTON, top + BUTTON)),
        _button("pause", "PauseAllButton",
                (PAD + 228, top, PAD + 228 + BUTTON, top + BUTTON)),
        element("Label", "DownloadDirectoryLabel",
                (PAD + 264, 0, width - 200, bar_h),
                TextColor="0xFF999999", TextSize=str(T["small"])),
        element("Button", "ChangeDownloadDirectoryButton",
                (width - 192, top, width - 104, top + BUTTON)),
        element("Button", "OpenDownloadConfigureButton",
                (width - 96, top, width - PAD, top + BUTTON)),
    ])
    return element("Container", "DownloadListPanel",
                   (x, y, x + width, y + height), children=[
        control,
        element("Container", "DownloadingTreeViewWrapper",
                (0, list_top, width, height), children=_download_list(
                    "DownloadingListNode", True, width, list_h)),
        element("Container", "DownloadedTreeViewWrapper",
                (0, list_top, width, height), children=_download_list(
                    "DownloadedListNode", False, width, list_h)),
        element("Container", "ListGuidPanel", (0, list_top + HEAD, width,
                                               height), children=[
            element("Label", "Label", (0, 0, width, list_h - HEAD),
                    TextColor="0xFF898989", TextSize="16", Align="1")]),
    ])


def _gallery():
    width = G["main_window"][0] - G["navigation_width"]
    height = G["main_window"][1] - G["top_bar_height"] - G["play_bar_height"]
    return element("Form", "DownloadGallery", (0, 0, width, height),
                   children=[download_list_panel(0, 0, width, height)],
                   FramePic="window_frame.png", ClipPic="window_clip.png",
                   ClipSep="0,0,0,0")


FORM = _popup()
FORMS = [FORM, _gallery()]
