"""The current-song strip "CurrentSongPanel" at the bottom of the
navigation: the 64 px picture (a quiet note until the artist's or the
channel's arrives, a radio tag on its corner for a channel), the title and
the singer, and the like, download and share buttons over the singer's
line at the right. A button's Position gives its width as its right edge
and the gap to the next one as its left edge: the strip packs the visible
ones from the right."""

import palette
import skin_elements as s
import svg
from skin_elements import element, states

C = palette.PALETTE
G = palette.GEOMETRY
LINE = palette.STROKE["width"]
PICTURE = G["current_song_picture"]
HEIGHT = PICTURE + 16
BUTTON = 20
GAP = 4
TAG = (28, 14)

PICTURES = {}

_GLYPH = {"normal": C["text_dim"], "hover": C["text"], "down": C["accent"],
          "disabled": C["text_faint"]}
_HEART = ("M10 16 C4.5 12 2.5 9 3.8 6.4 C5 4 8 4.2 10 6.6 "
          "C12 4.2 15 4 16.2 6.4 C17.5 9 15.5 12 10 16 Z")
_DOWNLOAD = "M10 3.5 V12 M6.5 8.5 L10 12 L13.5 8.5 M4.5 15.5 H15.5"
_SHARE = ("M12 4 L16 8 L12 12 M16 8 H9 A4.5 4.5 0 0 0 4.5 12.5 V15")


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _draw():
    for state, color in _GLYPH.items():
        _add("song_like_%s.png" % state, BUTTON, BUTTON,
             svg.line(_HEART, color, LINE))
        _add("song_liked_%s.png" % state, BUTTON, BUTTON,
             svg.path(_HEART, fill=C["danger"]))
        _add("song_download_%s.png" % state, BUTTON, BUTTON,
             svg.line(_DOWNLOAD, color, LINE))
        _add("song_share_%s.png" % state, BUTTON, BUTTON,
             svg.line(_SHARE, color, LINE))
    half = PICTURE / 2.0
    note = ("M%g %g V%g L%g %g V%g" %
            (half - 2, half + 8, half - 10, half + 10, half - 12,
             half + 6))
    _add("song_default.png", PICTURE, PICTURE,
         svg.rect(0, 0, PICTURE, PICTURE, G["radius_small"], C["raised"]) +
         svg.line(note, C["text_faint"], 2) +
         svg.ring(half - 5, half + 8, 3.2, C["text_faint"], 2) +
         svg.ring(half + 7, half + 6, 3.2, C["text_faint"], 2))
    width, height = TAG
    _add("song_channel_tag.png", width, height,
         svg.rect(0, 0, width, height, 3, C["accent"]) +
         svg.circle(width / 2.0, height / 2.0, 1.6, C["white"]) +
         svg.line("M10.5 3.5 A4.5 4.5 0 0 0 10.5 10.5 "
                  "M17.5 3.5 A4.5 4.5 0 0 1 17.5 10.5", C["white"], 1.4))


_draw()

_LOOKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")
_FULL = ("FullSelectedNormal", "FullSelectedHover", "FullSelectedDown",
         "FullSelectedDisabled")


def _looks(pattern, names=_LOOKS):
    return dict(zip(names, states(pattern)))


def current_song_panel(name, x, y, width):
    """The strip with its top-left corner at (x, y) of its parent."""
    left = 12
    top = (HEIGHT - PICTURE) // 2
    photo = (left, top, left + PICTURE, top + PICTURE)
    text_left = left + PICTURE + 12
    text_right = width - 12
    button_top = top + PICTURE - BUTTON - 4
    design = (GAP, 0, BUTTON, BUTTON)
    children = [
        element("DefaultImage", "CurrentSong_Photo", photo),
        element("DefaultImage", "CurrentSong_DefaultPhoto", photo,
                Bitmap="song_default.png"),
        element("DefaultImage", "CurrentSong_ChannelTag",
                (left + 4, top + 4, left + 4 + TAG[0], top + 4 + TAG[1]),
                Bitmap="song_channel_tag.png"),
        element("Label", "CurrentSong_SongName",
                (text_left, top + 6, text_right, top + 26),
                TextSize=str(palette.TYPE["body"]), TextColor=s.argb("text")),
        element("Label", "CurrentSong_SingerName",
                (text_left, top + 30, text_right, top + 48),
                TextSize=str(palette.TYPE["small"]),
                TextColor=s.argb("text_dim")),
        element("Container", "CurrentSong_BtnContainer",
                (text_left, button_top, text_right, button_top + BUTTON),
                children=[
                    element("CheckBoxButton", "CurrentSong_LikeIt", design,
                            **dict(_looks("song_like_%s.png"),
                                   **_looks("song_liked_%s.png", _FULL))),
                    element("Button", "CurrentSong_Download", design,
                            **_looks("song_download_%s.png")),
                    element("Button", "CurrentSong_Share", design,
                            **_looks("song_share_%s.png")),
                ]),
    ]
    return element("Container", name, (x, y, x + width, y + HEIGHT),
                   children=children)
