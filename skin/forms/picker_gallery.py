"""The "PickerGallery" form: the hot-key boxes and the picture control, for
the preview tool and the tests that press chords into them and drag a
picture. Besides the widgets' own attributes its elements carry what the
preview builds them with: Value (a hot-key value in hex), State
("focused"), Centred, Photo (a picture of the skin) and ShowFrame."""

import palette
import skin_elements as s
import svg
from skin_elements import element

C = palette.PALETTE
G = palette.GEOMETRY
WIDTH, HEIGHT = G["main_window"]
RADIUS = G["radius_small"]
NINE = 2 * RADIUS + 1
LEFT = 24
FIELD = 32
WIDE = 260
ROW = FIELD + 16
VIEW = 200      # the picture control's viewport, square
PHOTO = (400, 300)

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _draw():
    # Only the middle column of a hot-key box stretches: the frame's ends
    # keep their rounding at any width.
    _add("hotkey_back.png", NINE, FIELD,
         svg.rect(0, 0, NINE, FIELD, RADIUS, C["window"], C["line"]))
    _add("hotkey_focus.png", NINE, FIELD,
         svg.rect(0, 0, NINE, FIELD, RADIUS, "none", C["accent"]))
    _add("picture_back.png", 3, 3, svg.rect(0, 0, 3, 3, 0, C["surface"]))
    # A landscape in four plain fields, so that what a cut took shows.
    w, h = PHOTO
    _add("picker_photo.png", w, h, "".join([
        svg.rect(0, 0, w, h / 2, 0, "#3A6EA5"),
        svg.rect(0, h / 2, w, h / 2, 0, "#4E8A3E"),
        svg.circle(w * 0.75, h * 0.25, 40, "#F2C14E"),
        svg.path("M0 %g L%g %g L%g %g Z" % (h / 2, w * 0.3, h * 0.2, w * 0.6,
                                           h / 2), fill="#6B5B4E"),
    ]))


_draw()

COMMON = {
    "HotKey": {
        # The skins' own spelling of these names.
        "HoyKeyBackground": "hotkey_back.png",
        "HoyKeyFocus": "hotkey_focus.png",
        "TextColor": s.argb("text"),
    },
    "PictureControl": {"PictureBack": "picture_back.png"},
}


def _build():
    items = [element("Label", "Title", (LEFT, 16, LEFT + 400, 36),
                     Text="Picker gallery",
                     TextSize=str(palette.TYPE["title"]))]
    y = 56
    items.append(element("Label", "HotKeysTitle", (LEFT, y, LEFT + WIDE,
                                                    y + 20),
                         Text="Hot-key boxes",
                         TextColor=s.argb("text_dim"), TextSize="12"))
    y += 24
    for name, attributes in (
            ("HotKey_Empty", {}),
            ("HotKey_Chord", {"Value": "650"}),
            ("HotKey_Focused", {"Value": "D26", "State": "focused"}),
            ("HotKey_Centred", {"Value": "341", "Centred": "1"})):
        items.append(element("HotKey", name, (LEFT, y, LEFT + WIDE,
                                               y + FIELD), **attributes))
        y += ROW
    x = LEFT + WIDE + 40
    items.append(element("Label", "PicturesTitle", (x, 56, x + 400, 76),
                         Text="Picture controls",
                         TextColor=s.argb("text_dim"), TextSize="12"))
    items.append(element("PictureControl", "Picture_Plain",
                         (x, 80, x + VIEW, 80 + VIEW),
                         Photo="picker_photo.png"))
    x += VIEW + 40
    items.append(element("PictureControl", "Picture_Framed",
                         (x, 80, x + VIEW, 80 + VIEW),
                         Photo="picker_photo.png", ShowFrame="1"))
    return element("Form", "PickerGallery", (0, 0, WIDTH, HEIGHT),
                   children=items, FramePic="window_frame.png",
                   ClipPic="window_clip.png", ClipSep="0,0,0,0")


FORM = _build()
