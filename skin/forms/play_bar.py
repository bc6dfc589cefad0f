"""The play bar "PlayControlPanel" on the surface along the bottom of the
main window:
previous, play/pause and next at the left, the progress bar between the two
times in the middle, then the play order, the volume (mute switch and
slider), the desktop-lyric and playing-list switches at the right, with the
playing list's song count and the way back from a radio channel.
"PlayBarGallery" holds the bar alone, for the preview and the tests."""

import palette
import svg
from skin_elements import element, states

C = palette.PALETTE
G = palette.GEOMETRY
LINE = palette.STROKE["width"]
BAR = G["play_bar_height"]
PLAY = G["play_button"]
SIDE = G["side_button"]
THUMB = G["progress_thumb"]
VOLUME = G["volume_track"]
GLYPH_SIZE = 16
SWITCH = 20          # the mute switch
# The bar's face: the surface, its bottom corners rounded inside the
# window's.
INNER_RADIUS = G["window_radius"] - G["border"]
FACE = 2 * INNER_RADIUS + 1

STATES = ("normal", "hover", "down", "disabled")
GLYPH = {"normal": C["text_dim"], "hover": C["text"], "down": C["accent"],
         "disabled": C["text_faint"]}
ACCENT = {"normal": C["accent"], "hover": C["accent_hover"],
          "down": C["accent_down"], "disabled": C["text_faint"]}

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _centred(size, glyph, color):
    offset = (size - GLYPH_SIZE) / 2
    return svg.group("translate(%g %g)" % (offset, offset),
                     svg.line(glyph, color, LINE))


_PREV = "M4 3.5 V12.5 M12 3.5 L6 8 L12 12.5 Z"
_NEXT = "M12 3.5 V12.5 M4 3.5 L10 8 L4 12.5 Z"
_SPEAKER = "M2.5 6 H5 L8.5 3 V13 L5 10 H2.5 Z"
_SOUND = _SPEAKER + " M11 5.5 A3.5 3.5 0 0 1 11 10.5"
_MUTED = _SPEAKER + " M10.5 6 L14 10 M14 6 L10.5 10"
_LYRIC = "M3 4 H13 M8 4 V13 M5.5 13 H10.5"
_LIST = "M3 4.5 H13 M3 8 H13 M3 11.5 H9"


def _draw():
    for state in STATES:
        color = GLYPH[state]
        _add("play_prev_%s.png" % state, SIDE, SIDE,
             _centred(SIDE, _PREV, color))
        _add("play_next_%s.png" % state, SIDE, SIDE,
             _centred(SIDE, _NEXT, color))
        _add("volume_on_%s.png" % state, SWITCH, SWITCH,
             _centred(SWITCH, _SOUND, color))
        _add("volume_off_%s.png" % state, SWITCH, SWITCH,
             _centred(SWITCH, _MUTED, color))
        _add("lyric_switch_%s.png" % state, SIDE, SIDE,
             _centred(SIDE, _LYRIC, color))
        _add("lyric_switch_on_%s.png" % state, SIDE, SIDE,
             _centred(SIDE, _LYRIC, ACCENT[state]))
        # The play button: an accent circle with a white glyph.
        half = PLAY / 2
        circle = svg.circle(half, half, half, ACCENT[state])
        play = svg.path("M%g %g L%g %g L%g %g Z" %
                        (half - 5, half - 8, half + 8, half, half - 5,
                         half + 8), fill=C["white"])
        pause = (svg.rect(half - 7, half - 8, 4, 16, 1, C["white"]) +
                 svg.rect(half + 3, half - 8, 4, 16, 1, C["white"]))
        _add("play_play_%s.png" % state, PLAY, PLAY, circle + play)
        _add("play_pause_%s.png" % state, PLAY, PLAY, circle + pause)
        _add("list_switch_%s.png" % state, SIDE, SIDE,
             _centred(SIDE, _LIST, color))
        _add("list_switch_on_%s.png" % state, SIDE, SIDE,
             _centred(SIDE, _LIST, ACCENT[state]))
    _add("play_bar_face.png", FACE, FACE,
         svg.rect(0, 0, FACE, FACE, INNER_RADIUS, C["surface"]) +
         svg.rect(0, 0, FACE, INNER_RADIUS + 1, 0, C["surface"]))


_draw()

_LOOKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")
_FULL = ("FullSelectedNormal", "FullSelectedHover", "FullSelectedDown",
         "FullSelectedDisabled")


def _looks(pattern, names=_LOOKS):
    return dict(zip(names, states(pattern)))


def _text(role):
    return "0xFF" + C[role].lstrip("#").upper()


def play_control_panel(name, x, y, width, height=BAR, with_back=True):
    """The bar with its top-left corner at (x, y) of its parent; the way
    back to the list shares the list switch's place (one of them shows),
    so a preview leaves it out."""
    middle = height // 2
    side_top = middle - SIDE // 2
    prev = element("Button", "PlayPrevButton",
                   (24, side_top, 24 + SIDE, side_top + SIDE),
                   **_looks("play_prev_%s.png"))
    play_left = 24 + SIDE + 8
    play = element("CheckBoxButton", "PlayPauseButton",
                   (play_left, middle - PLAY // 2, play_left + PLAY,
                    middle + PLAY // 2),
                   **dict(_looks("play_play_%s.png"),
                          **_looks("play_pause_%s.png", _FULL)))
    next_left = play_left + PLAY + 8
    next_button = element("Button", "PlayNextButton",
                          (next_left, side_top, next_left + SIDE,
                           side_top + SIDE),
                          **_looks("play_next_%s.png"))
    # The right-hand group, from the right edge inwards.
    back = (width - 104, side_top, width - 16, side_top + SIDE)
    list_switch = (width - 104 + 28, side_top, width - 44, side_top + SIDE)
    count = (width - 44, middle - 8, width - 16, middle + 8)
    lyric_left = width - 104 - 8 - SIDE
    volume_right = lyric_left - 8
    volume_left = volume_right - (SWITCH + 8 + VOLUME)
    order_left = volume_left - 8 - SIDE
    time_width = 44
    total_left = order_left - 16 - time_width
    elapsed_left = next_left + SIDE + 16
    bar_left = elapsed_left + time_width + 8
    bar_right = total_left - 8
    times = {"TextColor": _text("text_dim"), "TextSize": str(
        palette.TYPE["small"])}
    children = [
        prev, play, next_button,
        element("Label", "CurrentProgress",
                (elapsed_left, middle - 8, elapsed_left + time_width,
                 middle + 8), Text="01:30", Align="2", **times),
        element("Label", "MaxProgress",
                (total_left, middle - 8, total_left + time_width, middle + 8),
                Text="03:00", **times),
        element("TrackBarControl", "PlayTrackBar",
                (bar_left, middle - THUMB // 2, bar_right,
                 middle + THUMB // 2),
                Range="0,180", Value="90", Cache="120", ShowCache="1"),
        element("PolymorphicButton", "PlayOrderButton",
                (order_left, side_top, order_left + SIDE, side_top + SIDE),
                Looks="3", Look="0", **_looks("play_order_%s.png")),
        element("Container", "VolumeControl",
                (volume_left, middle - SWITCH // 2, volume_right,
                 middle + SWITCH // 2),
                children=[
                    element("CheckBoxButton", "VolumeSwitcher",
                            (0, 0, SWITCH, SWITCH),
                            **dict(_looks("volume_on_%s.png"),
                                   **_looks("volume_off_%s.png", _FULL))),
                    element("TrackBarControl", "VolumeTrackBar",
                            (SWITCH + 8, (SWITCH - THUMB) // 2,
                             SWITCH + 8 + VOLUME, (SWITCH + THUMB) // 2),
                            Range="0,100", Value="70"),
                ]),
        element("CheckBoxButton", "DestopLyricSwitcher",
                (lyric_left, side_top, lyric_left + SIDE, side_top + SIDE),
                **dict(_looks("lyric_switch_%s.png"),
                       **_looks("lyric_switch_on_%s.png", _FULL))),
        element("CheckBoxButton", "PlayinglistSwitcher", list_switch,
                # Pressed (fully selected) while the pop-up it opened
                # stays open.
                **dict(_looks("list_switch_%s.png"),
                       **_looks("list_switch_on_%s.png", _FULL))),
        element("Label", "SongNum", count, Text="12", Align="1", **times),
    ]
    if with_back:
        children.append(element("Button", "BackPlayinglistButton", back,
                                Text="返回播放列表"))
    return element("Container", name, (x, y, x + width, y + height),
                   children=children, FramePic="play_bar_face.png",
                   FrameSep="%d,%d,%d,%d" % (INNER_RADIUS, INNER_RADIUS,
                                             INNER_RADIUS + 1,
                                             INNER_RADIUS + 1))


GALLERY_SIZE = (G["main_window"][0], BAR + 48)
GALLERY = element("Form", "PlayBarGallery", (0, 0) + GALLERY_SIZE,
                  children=[play_control_panel("PlayControlPanel", 0, 24,
                                               GALLERY_SIZE[0],
                                               with_back=False)],
                  FramePic="window_frame.png", ClipPic="window_clip.png",
                  ClipSep="0,0,0,0")

FORM = GALLERY
