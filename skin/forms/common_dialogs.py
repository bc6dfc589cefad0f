"""The common dialogs: the disk scan "ScanDriverForm", the lyric search
"SearchLyricForm" (a dialog with its own title bar), the share dialog
"ShareForm" and the song information "SongInfoForm". The song information
holds the elements of both its layouts: the short one (a song of another
list: "Label_4_", "Label_5_", ... and the lyric box) and the full one (a
file of the local music or download list); a dialog binds only the
elements of the layout it builds."""

import palette
import svg
from forms import dialogs
from skin_elements import element

C = palette.PALETTE
T = palette.TYPE
PAD = palette.GEOMETRY["padding"]
TOP = dialogs.TITLE_H + 12
FIELD_H = 28
ROW = 34

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _draw():
    # The scan's busy mark: four frames of a dot running round a ring.
    frame = 24
    body = ""
    for i in range(4):
        x = i * frame + frame / 2.0
        body += svg.ring(x, frame / 2.0, 8, C["line"], 2)
        dx = [0, 8, 0, -8][i]
        dy = [-8, 0, 8, 0][i]
        body += svg.circle(x + dx, frame / 2.0 + dy, 3, C["accent"])
    _add("scan_busy.png", frame * 4, frame, body)
    _add("share_cover.png", 80, 80,
         svg.rect(0, 0, 80, 80, 4, C["row_selected"]) +
         svg.circle(40, 40, 14, C["text_faint"]))


_draw()


def _argb(role):
    return dialogs._argb(role)


def _label(name, position, role="text", size=None):
    return element("Label", name, position, TextColor=_argb(role),
                   TextSize=str(size or T["body"]))


def _scan_driver_form():
    width, height = 420, 220
    children = dialogs._title_and_close(width) + [
        element("AnimateImage", "ScanDriverImage",
                (PAD, TOP, PAD + 24, TOP + 24), Bitmap="scan_busy.png",
                ImageFrameCnt="4"),
        _label("Message", (PAD + 36, TOP, width - PAD, TOP + 24)),
        _label("ScanDriverScanedCount", (PAD, TOP + 36, width - PAD,
                                         TOP + 56)),
        _label("ScanDriverScanningDir", (PAD, TOP + 60, width - PAD,
                                         TOP + 100), "text_dim",
               T["small"]),
        element("Button", "Confirm"),
    ]
    top = height - PAD - dialogs.BUTTON_H
    children.append(element("Button", "Cancel",
                            (width - PAD - dialogs.BUTTON_W, top,
                             width - PAD, top + dialogs.BUTTON_H)))
    return dialogs._dialog("ScanDriverForm", (width, height), children)


def _search_lyric_form():
    width, height = 620, 440
    form = dialogs._title_bar_dialog("SearchLyricForm", (width, height))
    y = TOP
    edit_w = 200
    list_top = y + ROW + 8
    list_bottom = height - PAD - dialogs.BUTTON_H - 32
    head = palette.GEOMETRY["list_head"]
    form[2].extend([
        _label("SongTitleLable", (PAD, y, PAD + 48, y + FIELD_H)),
        element("EditBox", "SongTitleEdit",
                (PAD + 48, y, PAD + 48 + edit_w, y + FIELD_H)),
        _label("SingerLable", (PAD + 260, y, PAD + 308, y + FIELD_H)),
        element("EditBox", "SingerEdit",
                (PAD + 308, y, PAD + 308 + 150, y + FIELD_H)),
        element("Button", "SearchLyricButton",
                (width - PAD - 80, y, width - PAD, y + FIELD_H)),
        element("Container", "ListPanel",
                (PAD, list_top, width - PAD, list_bottom), children=[
                    element("ColumnHead", "TreeViewHead",
                            (0, 0, width - 2 * PAD, head),
                            TitleColor=_argb("text_dim")),
                    element("ScrollBarControl", "TreeViewScrollBar",
                            (width - 2 * PAD - 10, head, width - 2 * PAD,
                             list_bottom - list_top)),
                    element("TreeView", "TreeView",
                            (0, head, width - 2 * PAD - 10,
                             list_bottom - list_top),
                            Head="TreeViewHead", Bar="TreeViewScrollBar",
                            RowHeight="31"),
                ]),
        _label("LyricTipsLabel", (PAD, list_bottom + 6, width - PAD,
                                  list_bottom + 26), "text_dim", T["small"]),
    ])
    return form


def _share_form():
    width, height = 440, 320
    cover = 80
    x = PAD + cover + 12
    y = TOP
    children = dialogs._title_and_close(width) + [
        element("Image", "HeadImage", (PAD, y, PAD + cover, y + cover),
                Bitmap="share_cover.png"),
        _label("SongName", (x, y, width - PAD, y + 24)),
        element("EditBox", "Text", (x, y + 28, width - PAD, y + cover + 40),
                MultiLine="1"),
        element("Label", "ForegroundLabel",
                (x, y + 28, width - PAD, y + cover + 40),
                TextColor=_argb("accent"), TextSize=str(T["title"])),
        _label("Share_Label", (PAD, y + cover + 56, PAD + 60,
                               y + cover + 76), "text_dim"),
        element("CheckBoxButton", "Share_SinaWeibo",
                (PAD + 64, y + cover + 56, PAD + 164, y + cover + 76)),
        element("CheckBoxButton", "Share_QQZone",
                (PAD + 176, y + cover + 56, PAD + 276, y + cover + 76)),
        _label("Message", (PAD, height - PAD - dialogs.BUTTON_H - 28,
                           width - PAD, height - PAD - dialogs.BUTTON_H - 8),
               "danger", T["small"]),
    ] + dialogs._answer_buttons(width, height, True)
    return dialogs._dialog("ShareForm", (width, height), children)


def _song_info_form():
    width, height = 560, 500
    caption_w = 56
    col = (width - 2 * PAD) // 2
    children = dialogs._title_and_close(width)
    y = TOP
    # Title, artist, album: caption and box across the dialog.
    for i in range(3):
        children += [
            _label("Label_%d" % i, (PAD, y, PAD + caption_w, y + FIELD_H),
                   "text_dim"),
            element("EditBox", "Edit_%d" % i,
                    (PAD + caption_w, y, width - PAD, y + FIELD_H)),
        ]
        y += ROW
    top = y
    # The full layout: pairs in two columns, then the path and the note.
    pairs = [("Label_3", "ComboBox_Genre"), ("Label_10", "Edit_3"),
             ("Label_4", "Label_5"), ("Label_13", "Edit_4"),
             ("Label_6", "Label_7"), ("Label_14", "Label_15"),
             ("Label_8", "Label_9"), ("Label_16", "Label_17"),
             ("Label_11", "Label_12"), ("Label_20", "Edit_5")]
    for n, (caption, value) in enumerate(pairs):
        left = PAD + (n % 2) * col
        row_top = top + (n // 2) * ROW
        kind = ("Combobox" if value.startswith("ComboBox") else
                "EditBox" if value.startswith("Edit") else "Label")
        # The gap sits between the columns only: the right column ends
        # with the full-width boxes above it.
        right = left + col - 8 if n % 2 == 0 else width - PAD
        children += [
            _label(caption, (left, row_top, left + caption_w,
                             row_top + FIELD_H), "text_dim"),
            element(kind, value, (left + caption_w, row_top,
                                  right, row_top + FIELD_H)),
        ]
    y = top + 5 * ROW
    children += [
        _label("Label_18", (PAD, y, PAD + caption_w, y + FIELD_H),
               "text_dim"),
        _label("Label_19", (PAD + caption_w, y, width - PAD, y + FIELD_H),
               "text_dim", T["small"]),
        _label("Label_21", (PAD + caption_w, y + 24, width - PAD, y + 44),
               "danger", T["small"]),
    ]
    # The short layout: length, format and bitrate in one row, the lyric
    # below them.
    for n, (caption, value) in enumerate([("Label_4_", "Label_5_"),
                                          ("Label_8_", "Label_9_"),
                                          ("Label_11_", "Label_12_")]):
        left = PAD + n * ((width - 2 * PAD) // 3)
        children += [
            _label(caption, (left, top, left + caption_w, top + FIELD_H),
                   "text_dim"),
            _label(value, (left + caption_w, top, left + 170,
                           top + FIELD_H)),
        ]
    buttons_top = height - PAD - dialogs.BUTTON_H
    children += [
        element("EditBox", "RichEdit_Lyric",
                (PAD, top + ROW, width - PAD, buttons_top - 36),
                MultiLine="1"),
        _label("Message", (PAD, buttons_top - 28, width - PAD,
                           buttons_top - 8), "danger", T["small"]),
    ] + dialogs._answer_buttons(width, height, True)
    return dialogs._dialog("SongInfoForm", (width, height), children)


SCAN_DRIVER_FORM = _scan_driver_form()
SEARCH_LYRIC_FORM = _search_lyric_form()
SHARE_FORM = _share_form()
SONG_INFO_FORM = _song_info_form()

FORM = SCAN_DRIVER_FORM
FORMS = [SCAN_DRIVER_FORM, SEARCH_LYRIC_FORM, SHARE_FORM, SONG_INFO_FORM]
