"""The widgets' pictures: every state of every widget, drawn as SVG from the
palette and geometry tables. PICTURES maps a picture's file name to its
size and drawing; nine-grid pictures keep their stretchable middle pixel
plain so that they stretch cleanly."""

import palette
import svg

C = palette.PALETTE
G = palette.GEOMETRY
LINE = palette.STROKE["width"]

# The four looks of a control, in the order the widgets read them.
STATES = ("normal", "hover", "down", "disabled")

# Glyphs and outlines in each look (skin.md: idle text dim, hover text,
# down accent, disabled text faint).
GLYPH = {"normal": C["text_dim"], "hover": C["text"], "down": C["accent"],
         "disabled": C["text_faint"]}
# Accent fills of set check and radio boxes.
ACCENT = {"normal": C["accent"], "hover": C["accent_hover"],
          "down": C["accent_down"], "disabled": C["text_faint"]}
# Push button faces.
FACE = {"normal": C["raised"], "hover": C["row_hover"],
        "down": C["row_selected"], "disabled": C["surface"]}

RADIUS = G["radius_small"]
NINE = 2 * RADIUS + 1  # corners and one middle pixel
BOX = G["check_box"]
HEAD = G["list_head"]
SCROLL = 12  # scroll bar width
THUMB = G["progress_thumb"]
TRACK = G["progress_track"]

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _button_faces():
    for state in STATES:
        _add("button_%s.png" % state, NINE, NINE,
             svg.rect(0, 0, NINE, NINE, RADIUS, FACE[state], C["line"]))
    # The focus ring covers a button's full height: it stretches sideways
    # only.
    height = G["side_button"]
    _add("button_focus.png", NINE, height,
         svg.rect(0, 0, NINE, height, RADIUS, "none", C["accent"]))


def _icon_add():
    # A "+" on the 16-pixel grid, 8 pixels from the button's left edge; the
    # text starts after the picture.
    for state in STATES:
        body = svg.group("translate(8 0)", svg.line(
            "M8 3.5 V12.5 M3.5 8 H12.5", GLYPH[state], LINE))
        _add("icon_add_%s.png" % state, 28, 16, body)


def _check_boxes():
    mark = "M4.5 8.2 L7 10.6 L11.5 5.6"
    dash = "M4.5 8 H11.5"
    for state in STATES:
        _add("check_%s.png" % state, BOX, BOX,
             svg.rect(0, 0, BOX, BOX, RADIUS, "none", GLYPH[state], LINE))
        ink = C["surface"] if state == "disabled" else C["white"]
        filled = svg.rect(0, 0, BOX, BOX, RADIUS, ACCENT[state])
        _add("check_full_%s.png" % state, BOX, BOX,
             filled + svg.line(mark, ink, 1.75))
        _add("check_half_%s.png" % state, BOX, BOX,
             filled + svg.line(dash, ink, 1.75))


def _radio_boxes():
    centre = BOX / 2.0
    for state in STATES:
        _add("radio_%s.png" % state, BOX, BOX,
             svg.ring(centre, centre, centre, GLYPH[state], LINE))
        _add("radio_selected_%s.png" % state, BOX, BOX,
             svg.ring(centre, centre, centre, ACCENT[state], LINE) +
             svg.circle(centre, centre, 3.5, ACCENT[state]))


def _chevron(direction, width, height, color):
    """A small chevron pointing |direction| centred in |width| x |height|."""
    cx = width / 2.0
    cy = height / 2.0
    d = {
        "up": "M%g %g L%g %g L%g %g" % (cx - 3, cy + 1.5, cx, cy - 1.5,
                                          cx + 3, cy + 1.5),
        "down": "M%g %g L%g %g L%g %g" % (cx - 3, cy - 1.5, cx, cy + 1.5,
                                            cx + 3, cy - 1.5),
        "left": "M%g %g L%g %g L%g %g" % (cx + 1.5, cy - 3, cx - 1.5, cy,
                                            cx + 1.5, cy + 3),
        "right": "M%g %g L%g %g L%g %g" % (cx - 1.5, cy - 3, cx + 1.5, cy,
                                             cx - 1.5, cy + 3),
    }[direction]
    return svg.line(d, color, LINE)


SLIDER = {"normal": C["text_faint"], "hover": C["text_dim"],
          "down": C["text"], "disabled": C["line"]}


def _scroll_bars():
    arrow = 14  # button length along the bar
    for state in STATES:
        color = GLYPH[state] if state != "normal" else C["text_faint"]
        _add("scroll_up_%s.png" % state, SCROLL, arrow,
             _chevron("up", SCROLL, arrow, color))
        _add("scroll_down_%s.png" % state, SCROLL, arrow,
             _chevron("down", SCROLL, arrow, color))
        _add("scroll_left_%s.png" % state, arrow, SCROLL,
             _chevron("left", arrow, SCROLL, color))
        _add("scroll_right_%s.png" % state, arrow, SCROLL,
             _chevron("right", arrow, SCROLL, color))
        # A pill 8 wide with 2 pixels of track on each side; the middle row
        # (column) stretches along the bar.
        _add("scroll_slider_%s.png" % state, SCROLL, NINE,
             svg.rect(2, 0, SCROLL - 4, NINE, RADIUS, SLIDER[state]))
        _add("scroll_hslider_%s.png" % state, NINE, SCROLL,
             svg.rect(0, 2, NINE, SCROLL - 4, RADIUS, SLIDER[state]))
    _add("scroll_back.png", 1, 1, svg.rect(0, 0, 1, 1, 0, C["surface"]))


def _column_head():
    faces = {"normal": C["surface"], "hover": C["row_hover"],
             "down": C["row_selected"]}
    for state, face in faces.items():
        _add("head_%s.png" % state, NINE, HEAD,
             svg.rect(0, 0, NINE, HEAD, 0, face) +
             svg.rect(0, HEAD - 1, NINE, 1, 0, C["line"]))
    _add("head_asc.png", 8, 8, _chevron("up", 8, 8, C["accent"]))
    _add("head_desc.png", 8, 8, _chevron("down", 8, 8, C["accent"]))
    # A line between columns, 8 pixels short of the top and the bottom.
    _add("head_split.png", 1, 17, svg.rect(0, 8, 1, 1, 0, C["line"]))


THUMB_FILL = {"normal": C["text"], "hover": C["white"],
              "down": C["accent_hover"], "disabled": C["text_faint"]}


def _track_bars():
    top = (THUMB - TRACK) / 2.0
    bars = {"back": C["row_selected"], "front": C["accent"],
            "cache": C["text_faint"]}
    for name, color in bars.items():
        _add("track_%s.png" % name, NINE, THUMB,
             svg.rect(0, top, NINE, TRACK, TRACK / 2.0, color))
        _add("vtrack_%s.png" % name, THUMB, NINE,
             svg.rect(top, 0, TRACK, NINE, TRACK / 2.0, color))
        # A download row's bar: the track alone, as high as the control.
        _add("progress_%s.png" % name, NINE, TRACK,
             svg.rect(0, 0, NINE, TRACK, TRACK / 2.0, color))
    centre = THUMB / 2.0
    for state in STATES:
        _add("thumb_%s.png" % state, THUMB, THUMB,
             svg.circle(centre, centre, centre, THUMB_FILL[state]))


def _frames_and_tips():
    radius = G["radius_large"]
    size = 2 * radius + 1
    # The window's border (its inside left transparent) and the clip
    # picture whose transparent corners round the window off.
    _add("window_frame.png", size, size,
         svg.rect(0, 0, size, size, radius, "none", C["line"]))
    _add("window_clip.png", size, size,
         svg.rect(0, 0, size, size, radius, C["white"]))
    _add("tips_back.png", NINE, NINE,
         svg.rect(0, 0, NINE, NINE, RADIUS, C["raised"], C["line"]))
    _add("label_tag.png", NINE, NINE,
         svg.rect(0, 0, NINE, NINE, RADIUS, C["row_selected"]))


def _note(scale, color):
    """The line-drawn note of the default pictures, on the 16 grid."""
    return svg.group("scale(%g)" % scale, svg.line(
        "M6 11.5 V3.5 L12 2.5 V10.5", color, LINE) +
        svg.ring(4.6, 11.6, 1.9, color, LINE) +
        svg.ring(10.6, 10.6, 1.9, color, LINE))


def _default_pictures():
    size = G["current_song_picture"]
    _add("default_cover.png", size, size,
         svg.rect(0, 0, size, size, RADIUS, C["surface"], C["line"]) +
         svg.group("translate(16 16)", _note(2, C["text_faint"])))
    user = G["user_picture"]
    half = user / 2.0
    person = (svg.ring(half, 10.5, 4.5, C["text_faint"], LINE) +
              svg.line("M6 23 C7.5 17.5 20.5 17.5 22 23", C["text_faint"],
                       LINE))
    _add("default_user.png", user, user,
         svg.circle(half, half, half, C["surface"]) + person)
    _add("user_mask.png", user, user, svg.circle(half, half, half,
                                                 C["white"]))
    # A picture that stands in for a song's photo in the gallery.
    photo = ('<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">'
             '<stop offset="0" stop-color="%s"/>'
             '<stop offset="1" stop-color="%s"/></linearGradient></defs>\n'
             % (C["accent_hover"], C["accent_down"]))
    _add("gallery_photo.png", size, size,
         photo + svg.rect(0, 0, size, size, RADIUS, "url(#g)") +
         svg.group("translate(16 16)", _note(2, C["white"])))


def _playing_strip():
    # Five 16-pixel frames of three bars: frame 0 is the still picture.
    heights = ((4, 4, 4), (6, 10, 4), (10, 5, 8), (5, 11, 10), (8, 7, 5))
    body = ""
    for frame, bars in enumerate(heights):
        for i, height in enumerate(bars):
            x = frame * 16 + 3 + i * 4
            body += svg.rect(x, 14 - height, 2, height, 1, C["accent"])
    _add("playing_strip.png", 80, 16, body)


def _play_order():
    # One strip per state: list loop, repeat one, random, each a 16-pixel
    # glyph in a 32-pixel cell.
    loop = "M4 6.5 H11 A2.5 2.5 0 0 1 11 11.5 H5 M6 4.5 L4 6.5 L6 8.5"
    one = loop + " M8 5 V9"
    shuffle = ("M3 5 H5.5 L10.5 11 H13 M3 11 H5.5 L10.5 5 H13 "
               "M11.5 3.5 L13 5 L11.5 6.5 M11.5 9.5 L13 11 L11.5 12.5")
    cell = G["side_button"]
    for state in STATES:
        body = ""
        for i, glyph in enumerate((loop, one, shuffle)):
            body += svg.group("translate(%d 8)" % (i * cell + 8),
                              svg.line(glyph, GLYPH[state], LINE))
        _add("play_order_%s.png" % state, 3 * cell, cell, body)


for _draw in (_button_faces, _icon_add, _check_boxes, _radio_boxes,
              _scroll_bars, _column_head, _track_bars, _frames_and_tips,
              _default_pictures, _playing_strip, _play_order):
    _draw()
