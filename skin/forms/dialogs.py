"""The small dialogs and the toast: the message box in its two layouts
("MessageBox_OK" shows only OK, "MessageBox_OKCANCEL" OK and Cancel), the
new-list dialog "NewListForm", the toast window "ToastBoxForm", and
"FormBaseGallery", the layout of a dialog that draws its own title bar
(its title background, title, close, OK and cancel buttons), with their
pictures. A dialog's body panel covers it and draws its raised face;
the confirming button is the accent one."""

import palette
import svg
from skin_elements import element

C = palette.PALETTE
G = palette.GEOMETRY
T = palette.TYPE
LINE = palette.STROKE["width"]
LARGE = G["radius_large"]
SMALL = G["radius_small"]
FACE_NINE = 2 * LARGE + 1
BUTTON_NINE = 2 * SMALL + 1
GLYPH = G["title_glyph"]
ICON = 32
PAD = G["padding"]
BUTTON_W, BUTTON_H = 80, G["side_button"]
TITLE_H = 44

STATES = ("normal", "hover", "down", "disabled")
GLYPHS = {"normal": C["text_dim"], "hover": C["text"], "down": C["accent"],
          "disabled": C["text_faint"]}
ACCENT = {"normal": C["accent"], "hover": C["accent_hover"],
          "down": C["accent_down"], "disabled": C["text_faint"]}
_LOOKS = ("NormalBack", "HoverBack", "DownBack", "DisabledBack")

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _argb(role):
    return "0xFF" + C[role].lstrip("#").upper()


def _draw():
    _add("dialog_face.png", FACE_NINE, FACE_NINE,
         svg.rect(0, 0, FACE_NINE, FACE_NINE, LARGE, C["raised"], C["line"]))
    _add("toast_face.png", FACE_NINE, FACE_NINE,
         svg.rect(0, 0, FACE_NINE, FACE_NINE, LARGE, C["row_selected"],
                  C["line"]))
    # The title bar's strip, tiled: the raised face with the line under it.
    _add("dialog_title_back.png", 1, TITLE_H,
         svg.rect(0, TITLE_H - 1, 1, 1, 0, C["line"]))
    for state in STATES:
        _add("dialog_close_%s.png" % state, GLYPH, GLYPH,
             svg.line("M4 4 L12 12 M12 4 L4 12", GLYPHS[state], LINE))
        _add("dialog_ok_%s.png" % state, BUTTON_NINE, BUTTON_NINE,
             svg.rect(0, 0, BUTTON_NINE, BUTTON_NINE, SMALL, ACCENT[state]))
    # The message box's note: an "i" in an accent ring.
    c = ICON / 2.0
    _add("message_info.png", ICON, ICON,
         svg.ring(c, c, c - 1, C["accent"], 2) +
         svg.circle(c, 10, 1.75, C["accent"]) +
         svg.line("M%g 15 L%g 23" % (c, c), C["accent"], 2.5))


_draw()


def _looks(pattern):
    return dict(zip(_LOOKS, [pattern % s for s in STATES]))


def _face():
    return {"FramePic": "dialog_face.png",
            "FrameSep": "%d,%d,%d,%d" % (LARGE, LARGE, LARGE + 1, LARGE + 1)}


def _title_and_close(width):
    title = element("Label", "Title", (PAD, 0, width - 48, TITLE_H),
                    TextColor=_argb("text"), TextSize=str(T["title"]))
    top = (TITLE_H - GLYPH) // 2
    close = element("Button", "Close",
                    (width - PAD - GLYPH, top, width - PAD, top + GLYPH),
                    **_looks("dialog_close_%s.png"))
    return [title, close]


def _answer_buttons(width, height, with_cancel):
    """Confirm at the right, Cancel left of it; without Cancel the skin
    gives it no place, so it is not seen."""
    top = height - PAD - BUTTON_H
    right = width - PAD
    confirm = element("Button", "Confirm",
                      (right - BUTTON_W, top, right, top + BUTTON_H),
                      NormalTextColor="0xFFFFFFFF",
                      HoverTextColor="0xFFFFFFFF",
                      DownTextColor="0xFFFFFFFF",
                      **_looks("dialog_ok_%s.png"))
    if not with_cancel:
        return [confirm, element("Button", "Cancel")]
    left = right - 2 * BUTTON_W - 8
    cancel = element("Button", "Cancel",
                     (left, top, left + BUTTON_W, top + BUTTON_H))
    return [confirm, cancel]


def _dialog(name, size, children):
    width, height = size
    panel = element("CommonFormPanelBase", name + "Panel",
                    (0, 0, width, height), children=children, **_face())
    return element("Form", name, (0, 0, width, height), children=[panel],
                   ClipPic="window_clip.png", ClipSep="0,0,0,0")


def _message_box(name, with_cancel):
    width, height = 400, 200
    icon_top = TITLE_H + 8
    children = _title_and_close(width) + [
        element("Label", "Message",
                (PAD + ICON + 16, TITLE_H, width - PAD,
                 height - PAD - BUTTON_H - 8),
                TextColor=_argb("text"), TextSize="14"),
    ] + _answer_buttons(width, height, with_cancel) + [
        element("Image", "MessageIcon",
                (PAD, icon_top, PAD + ICON, icon_top + ICON),
                Bitmap="message_info.png"),
    ]
    return element("Form", name, (0, 0, width, height), children=[
        element("CommonFormPanelBase", "MessageBoxPanel",
                (0, 0, width, height), children=children, **_face())],
        ClipPic="window_clip.png", ClipSep="0,0,0,0")


def _new_list_form():
    width, height = 360, 184
    field_top = TITLE_H + 8
    children = _title_and_close(width) + [
        element("EditBox", "NewListForm_ListName",
                (PAD, field_top, width - PAD, field_top + 32)),
        element("Label", "Message",
                (PAD, field_top + 36, width - PAD, field_top + 60),
                TextColor=_argb("danger"), TextSize=str(T["small"])),
    ] + _answer_buttons(width, height, True)
    return _dialog("NewListForm", (width, height), children)


def _toast():
    return element("Form", "ToastBoxForm",
                   children=[element("Label", "ToastTextLabel",
                                     TextColor=_argb("text"),
                                     TextSize=str(T["body"]))],
                   FramePic="toast_face.png")


def _title_bar_dialog(name, size):
    width, height = size
    top = (TITLE_H - GLYPH) // 2
    buttons = _answer_buttons(width, height, True)
    for button, title_bar_name in zip(buttons, ("FormOKButton",
                                                "FormCancelButton")):
        button[1]["Name"] = title_bar_name
    children = [
        element("Image", "FormTitleBack", (0, 0, width, TITLE_H),
                Bitmap="dialog_title_back.png"),
        element("Label", "FormTitle", (PAD, 0, width - 48, TITLE_H),
                TextColor=_argb("text"), TextSize=str(T["title"])),
        element("Button", "FormCloseButton",
                (width - PAD - GLYPH, top, width - PAD, top + GLYPH),
                **_looks("dialog_close_%s.png")),
    ] + buttons
    return element("Form", name, (0, 0, width, height), children=children,
                   ClipPic="window_clip.png", ClipSep="0,0,0,0", **_face())


MESSAGE_BOX_OK = _message_box("MessageBox_OK", False)
MESSAGE_BOX_OKCANCEL = _message_box("MessageBox_OKCANCEL", True)
NEW_LIST_FORM = _new_list_form()
TOAST = _toast()
FORM_BASE_GALLERY = _title_bar_dialog("FormBaseGallery", (400, 240))

FORM = MESSAGE_BOX_OKCANCEL
FORMS = [MESSAGE_BOX_OK, MESSAGE_BOX_OKCANCEL, NEW_LIST_FORM, TOAST,
         FORM_BASE_GALLERY]
