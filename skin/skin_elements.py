"""What SkinResDef.xml is made of: the root's attributes, the class nodes of
"Common" (one per widget type, every state), the "AppBitmapList" element and
the forms. A form is a table of elements (forms/*.py); this module only turns
tables into XML."""

from xml.sax.saxutils import quoteattr

import app_bitmaps
import menu_skin
import palette

C = palette.PALETTE


def argb(role):
    """A palette colour as the skin writes colours: 0xAARRGGBB."""
    return "0xFF" + C[role].lstrip("#").upper()


def states(pattern):
    """The four looks of a picture name pattern, normal to disabled."""
    return [pattern % state for state in ("normal", "hover", "down",
                                          "disabled")]


def _looks(names, pictures):
    return dict(zip(names, pictures))


# The windows' background is the main colour alone: a background picture
# of one flat colour painted the same and cost a start the decoding of a
# screen-sized picture and its memory.
ROOT = {
    "MainColor": argb("window"),
    "TipsBack": "tips_back.png",
    "DefaultFace": palette.TYPE["face"],
    "DefaultTextSize": str(palette.TYPE["body"]),
}

_BUTTON_COLOURS = {
    "NormalTextColor": argb("text"),
    "HoverTextColor": argb("text"),
    "DownTextColor": argb("text"),
    "DisabledTextColor": argb("text_faint"),
}
_BUTTON_BACKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")

# Class nodes: type name -> attributes.
COMMON = {
    "Label": {"TextColor": argb("text"), "TextSize": str(palette.TYPE["body"])},
    "Button": dict(_looks(_BUTTON_BACKS, states("button_%s.png")),
                   Focused="button_focus.png", **_BUTTON_COLOURS),
    "IconButton": dict(_looks(_BUTTON_BACKS, states("button_%s.png")),
                       IconBitmap="icon_add_normal.png", **_BUTTON_COLOURS),
    "CheckBoxButton": dict(
        _looks(_BUTTON_BACKS, states("check_%s.png")),
        **_looks(("HalfSelectedNormal", "HalfSelectedHover",
                  "HalfSelectedDown", "HalfSelectedDisabled"),
                 states("check_half_%s.png")),
        **_looks(("FullSelectedNormal", "FullSelectedHover",
                  "FullSelectedDown", "FullSelectedDisabled"),
                 states("check_full_%s.png")),
        Focused="button_focus.png", **_BUTTON_COLOURS),
    "RadioBoxButton": dict(
        _looks(_BUTTON_BACKS, states("radio_%s.png")),
        **_looks(("SelectNormal", "SelectHover", "SelectDown",
                  "SelectDisabled"), states("radio_selected_%s.png")),
        SelectedNormalTextColor=argb("text"),
        SelectedHoverTextColor=argb("text"),
        SelectedDownTextColor=argb("text"),
        SelectedDisabledTextColor=argb("text_faint"),
        **_BUTTON_COLOURS),
    "ScrollBarControl": dict(
        _looks(("UpNormal", "UpHover", "UpDown", "UpDisable"),
               states("scroll_up_%s.png")),
        **_looks(("DownNomal", "DownHover", "DownDown", "DownDisable"),
                 states("scroll_down_%s.png")),
        **_looks(("SliderNomal", "SliderHover", "SliderDown",
                  "SliderDisable"), states("scroll_slider_%s.png")),
        ScrollBarBack="scroll_back.png"),
    "ColumnHead": {
        "HeadNormal": "head_normal.png",
        "HeadHover": "head_hover.png",
        "HeadSelected": "head_hover.png",
        "HeadDown": "head_down.png",
        "HeadAsc": "head_asc.png",
        "HeadDesc": "head_desc.png",
        "HeadSplitBar": "head_split.png",
        "HeadSplitBarColor": argb("line"),
    },
    "TrackBarControl": dict(
        _looks(("TrackBarThumbNormal", "TrackBarThumbHover",
                "TrackBarThumbDown", "TrackBarThumbDisable"),
               states("thumb_%s.png")),
        Background="track_back.png", TrackBarFront="track_front.png",
        TrackBarCache="track_cache.png",
        TrackBarThumbSize="%d,%d" % ((palette.GEOMETRY["progress_thumb"],) *
                                     2)),
    "Image": {"ImageFrameTick": "80"},
    "DefaultImage": {"Bitmap": "default_cover.png"},
}
COMMON.update(menu_skin.COMMON)

# Horizontal scroll bars and vertical track bars name their own pictures.
HORIZONTAL_SCROLL_BAR = dict(
    _looks(("UpNormal", "UpHover", "UpDown", "UpDisable"),
           states("scroll_left_%s.png")),
    **_looks(("DownNomal", "DownHover", "DownDown", "DownDisable"),
             states("scroll_right_%s.png")),
    **_looks(("SliderNomal", "SliderHover", "SliderDown", "SliderDisable"),
             states("scroll_hslider_%s.png")))
VERTICAL_TRACK_BAR = {"Background": "vtrack_back.png",
                      "TrackBarFront": "vtrack_front.png",
                      "TrackBarCache": "vtrack_cache.png"}
PROGRESS_BAR = {"Background": "progress_back.png",
                "TrackBarFront": "progress_front.png"}


def element(tag, name, position=None, children=(), **attributes):
    """One element of a form's table: (tag, attributes, children)."""
    values = {"Name": name}
    if position:
        values["Position"] = ",".join(str(v) for v in position)
    values.update(attributes)
    return (tag, values, list(children))


def app_bitmap_list():
    icons = []
    for index, (name, _, _, _) in sorted(app_bitmaps.BITMAPS.items()):
        icons.append(element("BitmapIcon", "_%d" % index,
                             BitmapID=str(index), Icon=name))
    return element("BitmapList", "AppBitmapList", children=icons,
                   BitmapCount=str(len(icons)))


def _xml(node, depth):
    tag, attributes, children = node
    pad = "  " * depth
    text = pad + "<" + tag
    for key, value in attributes.items():
        text += " %s=%s" % (key, quoteattr(str(value)))
    if not children:
        return text + "/>\n"
    text += ">\n"
    for child in children:
        text += _xml(child, depth + 1)
    return text + pad + "</%s>\n" % tag


def definition(modules):
    """The whole SkinResDef.xml text for the form |modules| (see forms)."""
    common = dict(COMMON)
    for module in modules:
        common.update(getattr(module, "COMMON", {}))
    forms = []
    for module in modules:
        forms.extend(getattr(module, "FORMS", [module.FORM]))
    root = element("SkinRoot", None,
                   children=[("Common", {}, [(tag, values, []) for tag, values
                                             in sorted(common.items())]),
                             ("Forms", {}, [app_bitmap_list()] + forms)],
                   **ROOT)
    del root[1]["Name"]
    return '<?xml version="1.0" encoding="utf-8"?>\n' + _xml(root, 0)
