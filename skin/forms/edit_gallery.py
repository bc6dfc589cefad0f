"""The "EditGallery" form: edit boxes and combo boxes in each of their looks,
for the preview tool and the tests that type into them. Besides the
widgets' own attributes its elements carry what the preview builds them
with: Text, Placeholder, State (hover, focused, disabled), Password,
ReadOnly, MultiLine, MaxLength, Select ("all"), Items ("a|b|c") and
Selected (an item's index)."""

import edit_skin
import palette
import skin_elements as s
from skin_elements import element

G = palette.GEOMETRY
WIDTH, HEIGHT = G["main_window"]
LEFT = 24
RIGHT = 516
FIELD = 32     # an input's height
WIDE = 440     # an input's width
ROW = FIELD + 16

_elements = []


def _add(*items):
    _elements.extend(items)


def _section(name, x, y, text):
    _add(element("Label", name, (x, y, x + WIDE, y + 20), Text=text,
                 TextColor=s.argb("text_dim"), TextSize="12"))


def _field(tag, name, x, y, **attributes):
    _add(element(tag, name, (x, y, x + WIDE, y + FIELD), **attributes))


def _edit_boxes(y):
    _section("EditBoxesTitle", LEFT, y, "Edit boxes")
    y += 24
    rows = (
        ("Edit_Placeholder", {"Placeholder": "输入歌手名或歌曲名"}),
        ("Edit_Text", {"Text": "夏夜 Lin Mo 2003"}),
        ("Edit_Hover", {"Text": "Hovered", "State": "hover"}),
        ("Edit_Focused", {"Text": "Focused with a selection",
                          "State": "focused", "Select": "all"}),
        ("Edit_Password", {"Text": "secret", "Password": "1"}),
        ("Edit_ReadOnly", {"Text": "Read only", "ReadOnly": "1"}),
        ("Edit_Disabled", {"Text": "Disabled", "State": "disabled"}),
        ("Edit_MaxLength", {"Text": "Twenty characters at", "MaxLength": "20"}),
    )
    for name, attributes in rows:
        _field("EditBox", name, LEFT, y, **attributes)
        y += ROW
    return y


def _right_column(y):
    _section("MultiLineTitle", RIGHT, y, "Several lines")
    y += 24
    _add(element("EditBox", "Edit_MultiLine", (RIGHT, y, RIGHT + WIDE,
                                                 y + 120),
                 Text="河边的小路 从山脚一直通到 外婆家的老院子 "
                      "A song that wraps onto the lines below it, "
                      "晚风吹过窗前的灯 Re So So Si Do Si La",
                 MultiLine="1"))
    y += 120 + 24
    _section("ComboboxesTitle", RIGHT, y, "Combo boxes")
    y += 24
    _field("Combobox", "Combo_Items", RIGHT, y,
           Items="128 kbps|192 kbps|320 kbps|无损", Selected="2")
    y += ROW
    _field("SimpleCombobox", "Combo_ReadOnly", RIGHT, y,
           Items="列表循环|单曲循环|随机播放", Selected="0", ReadOnly="1")
    y += ROW
    _field("Combobox", "Combo_Email", RIGHT, y, Items="listener@qirvo.net",
           Email="1")
    y += ROW
    _field("Combobox", "Combo_Disabled", RIGHT, y, Items="One|Two",
           Selected="1", State="disabled")
    return y + ROW


def _build():
    _add(element("Label", "Title", (LEFT, 16, LEFT + 400, 36),
                 Text="Edit gallery", TextSize=str(palette.TYPE["title"])))
    _edit_boxes(56)
    _right_column(56)
    return element("Form", "EditGallery", (0, 0, WIDTH, HEIGHT),
                   children=_elements, FramePic="window_frame.png",
                   ClipPic="window_clip.png", ClipSep="0,0,0,0")


FORM = _build()
# The edit and combo boxes' class nodes and pictures.
COMMON = edit_skin.COMMON
PICTURES = edit_skin.PICTURES
