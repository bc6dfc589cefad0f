"""The account dialogs: login and register "UserLoginForm", the profile
"AboutMeForm" and the four account changes ("ModifyMailForm",
"ModifyPasswordForm", "ModifyUserHeadForm", "ModifyNickNameForm"). Each is
a body panel over the dialog face with the title line and close button at
the top, its fields in one column, the message line under them and the
accent confirm button at the bottom right."""

import palette
import svg
from forms import dialogs
from skin_elements import element

C = palette.PALETTE
T = palette.TYPE
PAD = palette.GEOMETRY["padding"]
FIELD_H = 32
ROW = 40
TOP = dialogs.TITLE_H + 12
ICON = 20

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _draw():
    c = ICON / 2.0
    # The two outside accounts: a ring with a dot, in their own colours.
    _add("login_qq.png", ICON, ICON,
         svg.ring(c, c, c - 2, C["accent"], 2) +
         svg.circle(c, c, 3, C["accent"]))
    _add("login_weibo.png", ICON, ICON,
         svg.ring(c, c, c - 2, C["danger"], 2) +
         svg.circle(c, c, 3, C["danger"]))
    # The nick name's edit mark: a pencil outline; a bare stroke with a
    # corner read as an arrow.
    _add("nick_edit.png", 16, 16,
         svg.line("M3 13 L3.8 9.8 L10.5 3.1 L12.9 5.5 L6.2 12.2 Z "
                  "M8.8 4.8 L11.2 7.2", C["text_dim"], 1.5))


_draw()


def _argb(role):
    return dialogs._argb(role)


def _message(width, top):
    return element("Label", "Message", (PAD, top, width - PAD, top + 20),
                   TextColor=_argb("danger"), TextSize=str(T["small"]))


def _caption(name, x, y, width):
    return element("Label", name, (x, y, x + width, y + FIELD_H),
                   TextColor=_argb("text_dim"), TextSize=str(T["body"]))


def _link(name, position):
    return element("Label", name, position, TextColor=_argb("accent"),
                   TextSize=str(T["small"]))


def _user_login_form():
    width, height = 360, 348
    left, right = PAD, width - PAD
    y = TOP
    fields = [
        element("Combobox", "ComboBox_User", (left, y, right, y + FIELD_H)),
        element("EditBox", "UserName", (left, y, right, y + FIELD_H)),
        element("EditBox", "Password",
                (left, y + ROW, right, y + ROW + FIELD_H)),
        element("EditBox", "PasswordConfirm",
                (left, y + 2 * ROW, right, y + 2 * ROW + FIELD_H)),
        element("CheckBoxButton", "SavePassword",
                (left, y + 2 * ROW + 6, left + 100, y + 2 * ROW + 26)),
        element("CheckBoxButton", "AutoLogin",
                (left + 120, y + 2 * ROW + 6, left + 220, y + 2 * ROW + 26)),
    ]
    y += 3 * ROW
    confirm_top = y + 24
    confirm = element("Button", "Confirm",
                      (left, confirm_top, right, confirm_top + 36),
                      NormalTextColor="0xFFFFFFFF",
                      HoverTextColor="0xFFFFFFFF",
                      DownTextColor="0xFFFFFFFF",
                      **dialogs._looks("dialog_ok_%s.png"))
    links_top = confirm_top + 48
    other_top = links_top + 36
    children = dialogs._title_and_close(width) + fields + [
        _message(width, y),
        confirm,
        element("Button", "Cancel"),
        _link("LoginOrRegister", (left, links_top, left + 160,
                                  links_top + 20)),
        _link("FogotPassword", (right - 100, links_top, right,
                                links_top + 20)),
        element("Label", "OtherLogin", (left, other_top, left + 110,
                                        other_top + 28),
                TextColor=_argb("text_dim"), TextSize=str(T["small"])),
        element("IconButton", "QQLogin",
                (left + 112, other_top, left + 202, other_top + 28),
                IconBitmap="login_qq.png"),
        element("IconButton", "SinaLogin",
                (left + 212, other_top, left + 312, other_top + 28),
                IconBitmap="login_weibo.png"),
    ]
    return dialogs._dialog("UserLoginForm", (width, height), children)


def _field_dialog(name, rows, width=380, extra=()):
    """Captions right-aligned at the left, boxes beside them, one row each;
    |rows| are (caption name, box name) pairs."""
    height = TOP + len(rows) * ROW + 20 + 12 + dialogs.BUTTON_H + PAD
    children = dialogs._title_and_close(width)
    y = TOP
    for caption, box in rows:
        if caption:
            children.append(_caption(caption, PAD, y, 80))
            children.append(element("EditBox", box,
                                    (PAD + 88, y, width - PAD, y + FIELD_H)))
        else:
            children.append(element("EditBox", box,
                                    (PAD, y, width - PAD, y + FIELD_H)))
        y += ROW
    children.append(_message(width, y))
    children += list(extra)
    children += dialogs._answer_buttons(width, height, True)
    return dialogs._dialog(name, (width, height), children)


def _head_form():
    width, height = 360, 360
    side = 200
    left = (width - side) // 2
    children = dialogs._title_and_close(width) + [
        element("PictureControl", "HeadImage",
                (left, TOP, left + side, TOP + side),
                PictureBack="picture_back.png"),
        element("Button", "SelectImgBtn",
                (PAD, height - PAD - dialogs.BUTTON_H, PAD + 96,
                 height - PAD - dialogs.BUTTON_H + dialogs.BUTTON_H)),
        _message(width, TOP + side + 8),
    ] + dialogs._answer_buttons(width, height, True)
    return dialogs._dialog("ModifyUserHeadForm", (width, height), children)


def _about_me_form():
    width = 420
    head = 90
    x = PAD + head + 20
    children = dialogs._title_and_close(width) + [
        element("DefaultImage", "AboutMe_Head",
                (PAD, TOP, PAD + head, TOP + head),
                Bitmap="default_user.png"),
        element("Label", "AboutMe_NickName", (x, TOP + 8, x + 120, TOP + 32),
                TextColor="0xFFFFFFFF", TextSize="14"),
        element("Button", "AboutMe_EditNickNameBtn",
                (x + 120, TOP + 12, x + 136, TOP + 28),
                NormalBack="nick_edit.png", HoverBack="nick_edit.png",
                DownBack="nick_edit.png", DisabledBack="nick_edit.png"),
        _link("AboutMe_Logout", (x, TOP + 56, x + 80, TOP + 76)),
    ]
    y = TOP + head + 20
    caption_w = 48
    value_x = PAD + caption_w + 8
    children += [
        _caption("AboutMe_SexLabel", PAD, y, caption_w),
        element("Combobox", "AboutMe_SexCombobox",
                (value_x, y, value_x + 100, y + FIELD_H)),
    ]
    y += ROW
    children += [
        _caption("AboutMe_BirthdayLabel", PAD, y, caption_w),
        element("Combobox", "Combobox_DateYear",
                (value_x, y, value_x + 90, y + FIELD_H)),
        element("Combobox", "Combobox_DateMonth",
                (value_x + 98, y, value_x + 158, y + FIELD_H)),
        element("Combobox", "Combobox_DateDay",
                (value_x + 166, y, value_x + 226, y + FIELD_H)),
    ]
    y += ROW
    children += [
        _caption("AboutMe_ConstellationLabel", PAD, y, caption_w),
        element("Label", "AboutMe_Constellation",
                (value_x, y, value_x + 120, y + FIELD_H)),
    ]
    y += ROW
    children += [
        _caption("AboutMe_MailLabel", PAD, y, caption_w),
        element("Label", "AboutMe_MailValue",
                (value_x, y, value_x + 170, y + FIELD_H)),
        _link("AboutMe_ModifyMail", (width - PAD - 150, y + 6,
                                     width - PAD - 66, y + 26)),
        _link("AboutMe_ModifyPassword", (width - PAD - 60, y + 6,
                                         width - PAD, y + 26)),
    ]
    y += ROW
    children.append(_message(width, y))
    # The answer buttons go below the message line, never over it.
    height = y + 20 + 12 + dialogs.BUTTON_H + PAD
    height += -height % palette.GEOMETRY["grid"]
    children += dialogs._answer_buttons(width, height, True)
    return dialogs._dialog("AboutMeForm", (width, height), children)


USER_LOGIN_FORM = _user_login_form()
ABOUT_ME_FORM = _about_me_form()
MODIFY_MAIL_FORM = _field_dialog(
    "ModifyMailForm", [("ModifyMail_NewMailLabel", "ModifyMail_NewMail"),
                       ("ModifyMail_PasswordLabel", "ModifyMail_Password")])
MODIFY_PASSWORD_FORM = _field_dialog(
    "ModifyPasswordForm", [("ModifyPwd_OldPwdLabel", "ModifyPwd_OldPwd"),
                           ("ModifyPwd_NewPwdLabel", "ModifyPwd_NewPwd"),
                           ("ModifyPwd_RepeatPwdLabel", "ModifyPwd_RepeatPwd")])
MODIFY_NICK_NAME_FORM = _field_dialog(
    "ModifyNickNameForm", [(None, "ModifyNickNameForm_NickName")])
MODIFY_USER_HEAD_FORM = _head_form()

FORM = USER_LOGIN_FORM
FORMS = [USER_LOGIN_FORM, ABOUT_ME_FORM, MODIFY_MAIL_FORM,
         MODIFY_PASSWORD_FORM, MODIFY_NICK_NAME_FORM, MODIFY_USER_HEAD_FORM]
