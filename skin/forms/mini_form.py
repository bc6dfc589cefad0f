"""The mini player "MiniPlayinglistForm": the song's picture at the left,
the song line, the play controls and volume under it (the scrolling lyric
"Mini_Lyric" takes their place while the mouse is away), the like, normal
mode and close buttons at the top right, and the foldable playing list
"MiniPlayingMusicListPanel" below, which the window loses while folded. A
row of the list holds the hover play box in its first column, the playing
mark in its title cell and the mark's duration in the last."""

import palette
import svg
from skin_elements import element, states

C = palette.PALETTE
LINE = palette.STROKE["width"]
LARGE = palette.GEOMETRY["radius_large"]
NINE = 2 * LARGE + 1
T = palette.TYPE
GLYPH = 16
BUTTON = 24
PLAY = 28
SWITCH = 20
WIDTH = 320
TOP = 72         # the song area above the list
LIST = 240       # the unfolded list
HEAD = 24
ROW = 30
BAR = 10
PHOTO = 48
PAD = 8

STATES = ("normal", "hover", "down", "disabled")
COLOURS = {"normal": C["text_dim"], "hover": C["text"], "down": C["accent"],
           "disabled": C["text_faint"]}
ACCENT = {"normal": C["accent"], "hover": C["accent_hover"],
          "down": C["accent_down"], "disabled": C["text_faint"]}
_LOOKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")
_FULL = ("FullSelectedNormal", "FullSelectedHover", "FullSelectedDown",
         "FullSelectedDisabled")

GLYPHS = {
    "prev": "M4 3.5 V12.5 M12 3.5 L6 8 L12 12.5 Z",
    "next": "M12 3.5 V12.5 M4 3.5 L10 8 L4 12.5 Z",
    "list": "M3 4.5 H13 M3 8 H13 M3 11.5 H9",
    "normal": "M2.5 3.5 H13.5 V12.5 H2.5 Z M2.5 6 H13.5",
    "close": "M4 4 L12 12 M12 4 L4 12",
    "like": "M8 13 L3 8 A2.8 2.8 0 0 1 8 4.5 A2.8 2.8 0 0 1 13 8 Z",
    "sound": "M2.5 6 H5 L8.5 3 V13 L5 10 H2.5 Z M11 5.5 A3.5 3.5 0 0 1 11 "
             "10.5",
    "muted": "M2.5 6 H5 L8.5 3 V13 L5 10 H2.5 Z M10.5 6 L14 10 M14 6 L10.5 10",
}

# The row's play box, on the 16 px grid of the glyphs.
ROW_BOX = 20
ROW_GLYPHS = {
    "play": "M5.5 3.5 L12 8 L5.5 12.5 Z",
    "pause": "M5.5 4 V12 M10.5 4 V12",
}

PICTURES = {}


def _add(name, size, body):
    PICTURES[name] = (size, size, svg.picture(size, size, body))


def _centred(size, glyph, color):
    offset = (size - GLYPH) / 2.0
    return svg.group("translate(%g %g)" % (offset, offset),
                     svg.line(glyph, color, LINE))


def _draw():
    PICTURES["mini_face.png"] = (NINE, NINE, svg.picture(NINE, NINE, svg.rect(
        0, 0, NINE, NINE, LARGE, C["raised"], C["line"])))
    # No album art: the surface with a line-drawn note in text faint.
    PICTURES["mini_photo.png"] = (PHOTO, PHOTO, svg.picture(
        PHOTO, PHOTO, svg.rect(0, 0, PHOTO, PHOTO, 4, C["surface"]) +
        svg.group("translate(12 12) scale(1.5)", svg.line(
            "M6 12.5 A2 2 0 1 1 6 12.4 M8 12.5 V3 L13 2 V4", C["text_faint"],
            LINE))))
    for state in STATES:
        for name, glyph in GLYPHS.items():
            size = SWITCH if name in ("sound", "muted") else BUTTON
            _add("mini_%s_%s.png" % (name, state), size,
                 _centred(size, glyph, COLOURS[state]))
        _add("mini_like_on_%s.png" % state, BUTTON,
             svg.group("translate(4 4)",
                       svg.path(GLYPHS["like"], fill=C["danger"])))
        _add("mini_list_on_%s.png" % state, BUTTON,
             _centred(BUTTON, GLYPHS["list"], ACCENT[state]))
        half = PLAY / 2.0
        circle = svg.circle(half, half, half, ACCENT[state])
        _add("mini_row_play_%s.png" % state, ROW_BOX,
             _centred(ROW_BOX, ROW_GLYPHS["play"], COLOURS[state]))
        _add("mini_row_pause_%s.png" % state, ROW_BOX,
             _centred(ROW_BOX, ROW_GLYPHS["pause"], ACCENT[state]))
        _add("mini_play_%s.png" % state, PLAY, circle + svg.path(
            "M%g %g L%g %g L%g %g Z" % (half - 4, half - 6, half + 6, half,
                                         half - 4, half + 6),
            fill=C["white"]))
        _add("mini_pause_%s.png" % state, PLAY, circle +
             svg.rect(half - 5, half - 6, 3, 12, 1, C["white"]) +
             svg.rect(half + 2, half - 6, 3, 12, 1, C["white"]))


_draw()


def _looks(pattern, names=_LOOKS):
    return dict(zip(names, states(pattern)))


def _button(tag, name, left, top, size, picture, on=None):
    looks = _looks(picture)
    if on:
        looks.update(_looks(on, _FULL))
    return element(tag, name, (left, top, left + size, top + size), **looks)


def _row():
    """The list's row: the play box over the free first column, the
    playing mark (title - singer and the animation) in the title cell, its
    duration in the last column."""
    top = (ROW - ROW_BOX) // 2
    return element("TreeNode", "PlayinglistNode", children=[
        element("CheckBoxButton", "PlayingList_PlayBtn",
                (5, top, 5 + ROW_BOX, top + ROW_BOX),
                **dict(_looks("mini_row_play_%s.png"),
                       **_looks("mini_row_pause_%s.png", _FULL))),
        element("AutoSizeLabel", "PlayingName",
                (5, (ROW - 20) // 2, 65, (ROW + 20) // 2),
                TextColor=_argb("accent")),
        element("AnimateImage", "PlayingImage",
                (6, (ROW - 16) // 2, 22, (ROW - 16) // 2 + 16),
                Bitmap="playing_strip.png", ImageFrameCnt="5"),
        element("Label", "Duration", (0, 0, 70, ROW),
                TextColor=_argb("accent")),
    ])


def _panel():
    row = 38
    left = PAD + PHOTO + PAD
    play_left = left + BUTTON + 4
    next_left = play_left + PLAY + 4
    volume_left = next_left + BUTTON + 8
    volume_width = SWITCH + 4 + 60
    children = [
        element("DefaultImage", "Mini_DefaultPhoto",
                (PAD, PAD + 4, PAD + PHOTO, PAD + 4 + PHOTO),
                Bitmap="mini_photo.png"),
        element("DefaultImage", "Mini_Photo",
                (PAD, PAD + 4, PAD + PHOTO, PAD + 4 + PHOTO)),
        element("Label", "Mini_SongName", (left, PAD, WIDTH - 88, PAD + 24),
                TextSize=str(T["mini_song"]), TextColor=_argb("text")),
        _button("Button", "Mini_Pre", left, row + 2, BUTTON, "mini_prev_%s.png"),
        _button("CheckBoxButton", "Mini_Play", play_left, row, PLAY,
                "mini_play_%s.png", "mini_pause_%s.png"),
        _button("Button", "Mini_Next", next_left, row + 2, BUTTON,
                "mini_next_%s.png"),
        element("Container", "VolumeControl",
                (volume_left, row + 4, volume_left + volume_width,
                 row + 4 + SWITCH), children=[
                    _button("CheckBoxButton", "VolumeSwitcher", 0, 0, SWITCH,
                            "mini_sound_%s.png", "mini_muted_%s.png"),
                    element("TrackBarControl", "VolumeTrackBar",
                            (SWITCH + 4, 4, volume_width, SWITCH - 4),
                            Range="0,100", Value="70"),
                ]),
        _button("CheckBoxButton", "Mini_ShowList", WIDTH - PAD - BUTTON,
                row + 2, BUTTON, "mini_list_%s.png", "mini_list_on_%s.png"),
        _button("CheckBoxButton", "Mini_LikeIt", WIDTH - 3 * (BUTTON + 2) - PAD,
                PAD, BUTTON, "mini_like_%s.png", "mini_like_on_%s.png"),
        _button("Button", "Mini_ShowNormal", WIDTH - 2 * (BUTTON + 2) - PAD,
                PAD, BUTTON, "mini_normal_%s.png"),
        _button("Button", "Mini_Close", WIDTH - BUTTON - PAD, PAD, BUTTON,
                "mini_close_%s.png"),
        element("MiniPlayingMusicListPanel", "MiniPlayingMusicListPanel",
                (0, TOP, WIDTH, TOP + LIST), Anchors="left,right,bottom",
                children=[
                    element("ColumnHead", "PlayinglistHead",
                            (0, 0, WIDTH - BAR, HEAD),
                            TitleColor=_argb("text_dim")),
                    element("ScrollBarControl", "PlayinglistScrollBar",
                            (WIDTH - BAR, HEAD, WIDTH, LIST - PAD)),
                    element("TreeView", "Playinglist",
                            (0, HEAD, WIDTH - BAR, LIST - PAD),
                            RowHeight=str(ROW), children=[_row()]),
                ]),
    ]
    return element("MiniPlayingListPanel", "MiniPlayingListPanel",
                   (0, 0, WIDTH, TOP + LIST), children=children,
                   Anchors="left,right,top,bottom")


def _argb(role):
    return "0xFF" + C[role].lstrip("#").upper()


FORM = element("Form", "MiniPlayinglistForm", (0, 0, WIDTH, TOP + LIST),
               children=[
                   _panel(),
                   element("LyricPainter", "Mini_Lyric",
                           (PAD + PHOTO + PAD, 34, WIDTH - PAD, TOP - 4)),
               ], FramePic="mini_face.png", ClipPic="window_clip.png",
               ClipSep="0,0,0,0")
