"""The web login "LoginWebForm": a dialog face with the close button in
its top strip and the provider's page below ("WebBrowserContainer", the
native browser's place). "Foreground", under the page at the same place,
shows "正在登录..." once the page is hidden and the login goes on."""

import palette
import svg
from forms import dialogs
from skin_elements import argb, element

C = palette.PALETTE
T = palette.TYPE
G = palette.GEOMETRY
WIDTH, HEIGHT = 600, 440
# The page inset in the face: clear of its rounded corners and border.
INSET = 8
NINE = 2 * G["radius_small"] + 1

PICTURES = {}


def _draw():
    PICTURES["login_web_wait.png"] = (
        NINE, NINE,
        svg.picture(NINE, NINE, svg.rect(0, 0, NINE, NINE, G["radius_small"],
                                         C["surface"])))


_draw()


def _login_web_form():
    glyph = G["title_glyph"]
    top = (dialogs.TITLE_H - glyph) // 2
    page = (INSET, dialogs.TITLE_H, WIDTH - INSET, HEIGHT - INSET)
    page_w, page_h = page[2] - page[0], page[3] - page[1]
    sep = G["radius_small"]
    children = [
        element("Container", "WebBrowserContainer", page,
                WinBackColor=argb("surface")),
        element("Container", "Foreground", page, children=[
            element("Label", "ForegroundLabel", (0, 0, page_w, page_h),
                    TextColor=argb("text_dim"), TextSize=str(T["title"])),
        ], FramePic="login_web_wait.png",
            FrameSep="%d,%d,%d,%d" % (sep, sep, sep + 1, sep + 1)),
        element("Button", "Close",
                (WIDTH - G["padding"] - glyph, top, WIDTH - G["padding"],
                 top + glyph),
                **dialogs._looks("dialog_close_%s.png")),
    ]
    container = element("Container", "WebContainer", (0, 0, WIDTH, HEIGHT),
                        children=children, **dialogs._face())
    return element("Form", "LoginWebForm", (0, 0, WIDTH, HEIGHT),
                   children=[container], ClipPic="window_clip.png",
                   ClipSep="0,0,0,0")


LOGIN_WEB_FORM = _login_web_form()
FORM = LOGIN_WEB_FORM
