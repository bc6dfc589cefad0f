"""The "WidgetGallery" form: every widget of the framework in each of its
looks, for the preview tool and the tests that drive the widgets by hand.

Besides the widgets' own attributes, its elements carry what the preview
builds them with (the preview reads them; the widgets ignore them): Text,
State (hover, down, focused, disabled), Check, Selected, Range, Value,
Cache, Page, ShowCache, Interactive, Thumb, Vertical, Orientation, Columns
("width:title|..."; width -1 stretches), Sort and Hover ("column,state"),
DrawMode, Animate, Photo, Scroll, Wrap, Align, Underline, Hovered, Looks,
Look, AppBitmap (an index of the application's bitmap list), TitleColor
and SortedTitleColor. Tags name the widget to build: the type names, and
AutoSizeLabel, AnimateImage, PolymorphicButton for the kinds that share
another's class node."""

import app_bitmaps
import palette
import skin_elements as s
from skin_elements import element

G = palette.GEOMETRY
GRID = G["grid"]
WIDTH, HEIGHT = G["main_window"]
LEFT = 24            # the first column
RIGHT = 516          # the second column
SECTION = 20         # a section title's height
BUTTON = G["side_button"]
ROW = 24             # check and radio box rows
STATE_NAMES = ("Normal", "Hover", "Down", "Disabled")
STATE_KEYS = ("normal", "hover", "down", "disabled")

_elements = []


def _add(*items):
    _elements.extend(items)


def _section(name, x, y, text):
    _add(element("Label", name, (x, y, x + 440, y + SECTION), Text=text,
                 TextColor=s.argb("text_dim"), TextSize="12"))


def _state(key):
    return {} if key == "normal" else {"State": key}


def _buttons(y):
    _section("ButtonsTitle", LEFT, y, "Buttons")
    y += 24
    for i, (key, text) in enumerate(zip(STATE_KEYS + ("focused",),
                                        STATE_NAMES + ("Focused",))):
        x = LEFT + i * 88
        _add(element("Button", "Button_" + text, (x, y, x + 80, y + BUTTON),
                     Text=text, **_state(key)))
    y += BUTTON + 8
    for i, (key, text) in enumerate(zip(STATE_KEYS, STATE_NAMES)):
        x = LEFT + i * 104
        _add(element("IconButton", "IconButton_" + text,
                     (x, y, x + 96, y + BUTTON), Text="Add",
                     IconBitmap="icon_add_%s.png" % key, **_state(key)))
    return y + BUTTON + 16


def _boxes(y):
    _section("CheckBoxesTitle", LEFT, y, "Check boxes")
    y += 24
    for check, row_name in enumerate(("Clear", "Half", "Full")):
        for i, (key, text) in enumerate(zip(STATE_KEYS, STATE_NAMES)):
            x = LEFT + i * 108
            _add(element("CheckBoxButton", "Check%s_%s" % (row_name, text),
                         (x, y, x + 100, y + ROW), Text=text,
                         Check=str(check), **_state(key)))
        y += ROW + 4
    y += 12
    _section("RadioBoxesTitle", LEFT, y, "Radio boxes")
    y += 24
    for selected in (0, 1):
        for i, (key, text) in enumerate(zip(STATE_KEYS, STATE_NAMES)):
            x = LEFT + i * 108
            _add(element("RadioBoxButton",
                         "Radio%s_%s" % ("On" if selected else "Off", text),
                         (x, y, x + 100, y + ROW), Text=text,
                         Selected=str(selected), **_state(key)))
        y += ROW + 4
    choices = [element("RadioBoxButton", "RadioGroup_" + text,
                       (i * 108, 0, i * 108 + 100, ROW), Text=text,
                       **({"Selected": "1"} if i == 0 else {}))
               for i, text in enumerate(("Songs", "Artists", "Albums"))]
    _add(element("RadioGroup", "RadioGroup", (LEFT, y, LEFT + 324, y + ROW),
                 children=choices))
    return y + ROW + 16


def _labels(y):
    _section("LabelsTitle", LEFT, y, "Labels")
    y += 24
    half = 216
    _add(element("Label", "Label_Plain", (LEFT, y, LEFT + half, y + 20),
                 Text="A plain label"),
         element("Label", "Label_Link", (LEFT + 224, y, LEFT + 224 + half,
                                         y + 20),
                 Text="A link, hovered", Underline="1", Hovered="1",
                 TextColor=s.argb("accent")))
    y += 24
    _add(element("Label", "Label_Wrapped", (LEFT, y, LEFT + half, y + 36),
                 Text="A note that wraps onto a second line of its own",
                 Wrap="1", TextColor=s.argb("text_dim"), TextSize="12"),
         element("Label", "Label_Right", (LEFT + 224, y, LEFT + 224 + half,
                                          y + 20),
                 Text="Aligned right 04:31", Align="2",
                 TextColor=s.argb("text_dim")))
    y += 40
    _add(element("Label", "Label_Marquee", (LEFT, y, LEFT + 160, y + 20),
                 Text="A marquee title that scrolls past its label",
                 Scroll="1"),
         element("AutoSizeLabel", "Label_AutoSize",
                 (LEFT + 224, y, LEFT + 224 + 40, y + 20),
                 Text="Sized to its text"),
         element("Label", "Label_Tag", (LEFT + 372, y, LEFT + 440, y + 20),
                 Text="Radio", Align="1", TextSize="12",
                 LabelBack="label_tag.png"))
    return y + 20 + 16


def _pictures(y):
    _section("PicturesTitle", LEFT, y, "Pictures")
    y += 24
    size = G["current_song_picture"]
    user = G["user_picture"]
    x = LEFT
    _add(element("Image", "Image_Fit", (x, y, x + size, y + size),
                 Bitmap="default_cover.png"))
    x += size + 8
    _add(element("DefaultImage", "DefaultImage_Photo",
                 (x, y, x + size, y + size), Photo="gallery_photo.png"))
    x += size + 8
    _add(element("DefaultImage", "DefaultImage_User",
                 (x, y, x + user, y + user), Bitmap="default_user.png"),
         element("DefaultImage", "DefaultImage_UserPhoto",
                 (x, y + 36, x + user, y + 36 + user),
                 Bitmap="default_user.png", Photo="gallery_photo.png",
                 MaskOwnerBitmap="user_mask.png"))
    x += user + 8
    _add(element("Image", "Image_Stretched", (x, y, x + 64, y + 24),
                 Bitmap="label_tag.png", DrawMode="2"),
         element("Image", "Image_Colour", (x, y + 32, x + 64, y + size),
                 ImageColor=s.argb("row_hover")))
    x += 64 + 8
    _add(element("AnimateImage", "AnimateImage_Running",
                 (x, y, x + 16, y + 16), Bitmap="playing_strip.png",
                 ImageFrameCnt="5", Animate="1"),
         element("AnimateImage", "AnimateImage_Still",
                 (x, y + 24, x + 16, y + 40),
                 Bitmap="playing_strip.png", ImageFrameCnt="5"))
    x += 16 + 16
    for i in range(3):
        _add(element("PolymorphicButton", "PlayOrder_%d" % i,
                     (x + i * 36, y, x + i * 36 + BUTTON, y + BUTTON),
                     Looks="3", Look=str(i), **_play_order_pictures()))
    for i, key in enumerate(STATE_KEYS[1:]):
        _add(element("PolymorphicButton", "PlayOrder_" + key,
                     (x + i * 36, y + 36, x + i * 36 + BUTTON,
                      y + 36 + BUTTON),
                     Looks="3", Look="0", State=key,
                     **_play_order_pictures()))
    y += size + 12
    for index in sorted(app_bitmaps.BITMAPS):
        x = LEFT + index * 24
        # Strips show their first frame; larger pictures are fitted.
        _add(element("Image", "AppBitmap_%d" % index, (x, y, x + 16, y + 16),
                     AppBitmap=str(index),
                     DrawMode="0" if app_bitmaps.BITMAPS[index][2] == 16
                     else "1"))
    return y + 16


def _play_order_pictures():
    return dict(zip(("NormalBack", "HoverBack", "DownBack", "DisabledBack"),
                    s.states("play_order_%s.png")))


def _track_bars(y):
    _section("TrackBarsTitle", RIGHT, y, "Track bars")
    y += 24
    thumb = G["progress_thumb"]
    for i, (key, text) in enumerate(zip(STATE_KEYS, STATE_NAMES)):
        _add(element("TrackBarControl", "TrackBar_" + text,
                     (RIGHT, y, RIGHT + 300, y + thumb), Range="0,100",
                     Value=str(40 + 10 * i), Cache=str(70 + 5 * i),
                     ShowCache="1", **_state(key)))
        y += thumb + 8
    _add(element("TrackBarControl", "TrackBar_Download",
                 (RIGHT, y + 4, RIGHT + 300, y + 4 + G["progress_track"]),
                 Range="0,100", Value="65", Interactive="0", Thumb="0",
                 **s.PROGRESS_BAR))
    top = y - 4 * (thumb + 8)
    _add(element("TrackBarControl", "TrackBar_Volume",
                 (RIGHT + 320, top, RIGHT + 320 + thumb, y + 8),
                 Range="0,100", Value="70", Vertical="1",
                 **s.VERTICAL_TRACK_BAR))
    return y + 8 + 16


def _scroll_bars(y):
    _section("ScrollBarsTitle", RIGHT, y, "Scroll bars")
    y += 24
    states = (("Normal", {}), ("Hover", {"State": "hover"}),
              ("Down", {"State": "down"}), ("Disabled", {"State": "disabled"}))
    for i, (text, state) in enumerate(states):
        x = RIGHT + i * 24
        _add(element("ScrollBarControl", "ScrollBar_" + text,
                     (x, y, x + 12, y + 160), Range="0,1000", Page="250",
                     Value=str(150 * i), **state))
    for i, (text, state) in enumerate(states):
        top = y + i * 24
        _add(element("ScrollBarControl", "HScrollBar_" + text,
                     (RIGHT + 112, top, RIGHT + 440, top + 12),
                     Range="0,1000", Page="300", Value=str(200 * i),
                     Orientation="0", **dict(s.HORIZONTAL_SCROLL_BAR,
                                             **state)))
    return y + 160 + 16


def _column_heads(y):
    _section("ColumnHeadsTitle", RIGHT, y, "Column heads")
    y += 24
    head = G["list_head"]
    columns = "48:#|-1:Title|120:Artist|64:Time"
    colours = {"TitleColor": s.argb("text_dim"),
               "SortedTitleColor": s.argb("text")}
    _add(element("ColumnHead", "ColumnHead_Sorted",
                 (RIGHT, y, RIGHT + 460, y + head), Columns=columns,
                 Sort="1,2", **colours),
         element("ColumnHead", "ColumnHead_Hover",
                 (RIGHT, y + head + 8, RIGHT + 460, y + 2 * head + 8),
                 Columns=columns, Sort="2,1", Hover="2,0", **colours),
         element("ColumnHead", "ColumnHead_Down",
                 (RIGHT, y + 2 * head + 16, RIGHT + 460, y + 3 * head + 16),
                 Columns=columns, Hover="3,1", **colours))
    return y + 3 * head + 16 + 16


def _build():
    y = 56
    _add(element("Label", "Title", (LEFT, 16, LEFT + 400, 36),
                 Text="Widget gallery", TextSize=str(palette.TYPE["title"])))
    for section in (_buttons, _boxes, _labels, _pictures):
        y = section(y)
    y = 56
    for section in (_track_bars, _scroll_bars, _column_heads):
        y = section(y)
    return element("Form", "WidgetGallery", (0, 0, WIDTH, HEIGHT),
                   children=_elements, FramePic="window_frame.png",
                   ClipPic="window_clip.png", ClipSep="0,0,0,0")


FORM = _build()
