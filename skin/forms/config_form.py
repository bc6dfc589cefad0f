"""The settings dialog "ConfigForm": its title strip, the page list at the
left (rows "ConfigListNode" with their name "ConfigName"), the page area at
the right where each page's element lies, and OK, Apply and Cancel at its
foot. Every page is placed over the same area; the dialog shows one at a
time."""

import palette
import svg
from forms import dialogs
from skin_elements import element

C = palette.PALETTE
G = palette.GEOMETRY
T = palette.TYPE
PAD = G["padding"]
GLYPH = G["title_glyph"]
ROW = G["navigation_row"]
SMALL = G["radius_small"]
NINE = 9
BAR = 3

WIDTH, HEIGHT = 680, 464
FRAME_BAND = dialogs.LARGE  # the dialog face's corner, its frame's margin
TITLE_H = dialogs.TITLE_H
LIST_W = 148
BUTTON_W, BUTTON_H = dialogs.BUTTON_W, dialogs.BUTTON_H
FOOT_TOP = HEIGHT - PAD - BUTTON_H
# The page area: right of the list, between the title strip and the foot.
PAGE = (LIST_W + 24, TITLE_H + 16, WIDTH - PAD - 8, FOOT_TOP - 16)
PAGE_W = PAGE[2] - PAGE[0]
PAGE_H = PAGE[3] - PAGE[1]
LINE_H = 24      # one line of a check box, radio button or caption
FIELD_H = 32     # edit boxes, combo boxes, buttons
CAPTION_W = 112  # captions in front of a field

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _argb(role):
    return "0xFF" + C[role].lstrip("#").upper()


def _draw():
    # The list column: a step darker than the dialog's face, a line at its
    # right edge.
    _add("config_list_back.png", NINE, NINE,
         svg.rect(0, 0, NINE, NINE, 0, C["surface"]) +
         svg.rect(NINE - 1, 0, 1, NINE, 0, C["line"]))
    for name, fill in (("normal", C["surface"]), ("hot", C["row_hover"]),
                       ("selected", C["row_selected"])):
        body = svg.rect(0, 0, NINE, ROW, 0, fill)
        if name == "selected":
            body += svg.rect(0, 0, BAR, ROW, 0, C["accent"])
        # Rows cover the column's back: each carries its line on.
        body += svg.rect(NINE - 1, 0, 1, ROW, 0, C["line"])
        _add("config_row_%s.png" % name, NINE, ROW, body)


    # The program's mark: a rounded accent square holding a white note.
    _add("about_logo.png", 64, 64,
         svg.rect(0, 0, 64, 64, 14, C["accent"]) +
         svg.path("M27 44 A6 5 0 1 1 27 43.9 M33 44 L33 18 L45 22",
                  stroke=C["white"], width=3.5))
    line = palette.STROKE["width"]
    glyphs = {
        "logo_android.png": svg.path("M4 9 A6 6 0 0 1 16 9 Z M4 11 L16 11 "
                                     "L16 16 L4 16 Z", stroke=C["text_dim"],
                                     width=line),
        "logo_iphone.png": svg.rect(6, 2, 8, 16, 2, "none", C["text_dim"],
                                    line),
        "logo_ipad.png": svg.rect(3, 2, 14, 16, 2, "none", C["text_dim"],
                                  line),
    }
    for name, body in glyphs.items():
        _add(name, 20, 20, body)
    _add("config_preview_back.png", NINE, NINE,
         svg.rect(0, 0, NINE, NINE, SMALL, C["window"], C["line"]))


_draw()

# Radio buttons drawn as buttons: the face is the whole button, the chosen
# one is the accent one.
BUTTON_RADIO = {
    "NormalBack": "button_normal.png", "HoverBack": "button_hover.png",
    "DownBack": "button_down.png", "DisabledBack": "button_disabled.png",
    "SelectNormal": "dialog_ok_normal.png",
    "SelectHover": "dialog_ok_hover.png",
    "SelectDown": "dialog_ok_down.png",
    "SelectDisabled": "dialog_ok_disabled.png",
    "SelectedNormalTextColor": "0xFFFFFFFF",
    "SelectedHoverTextColor": "0xFFFFFFFF",
    "SelectedDownTextColor": "0xFFFFFFFF",
}


def caption(name, top, width=CAPTION_W, height=FIELD_H, **attributes):
    return element("Label", name, (0, top, width, top + height),
                   TextColor=_argb("text_dim"), **attributes)


def line_box(tag, name, top, left=0, right=PAGE_W):
    return element(tag, name, (left, top, right, top + LINE_H))


def page(name, children):
    return element("Container", name, PAGE, children=children)


def _general_page():
    y = 0
    items = [line_box("CheckBoxButton", "AutoLaunchCheckBox", y),
             line_box("CheckBoxButton", "AsDefaultPlayerCheckBox", y + 32)]
    y += 80
    items.append(caption("CloseOptionLabel", y, PAGE_W, LINE_H))
    y += 32
    items.append(element("RadioGroup", "CloseOptionGroup",
                         (0, y, PAGE_W, y + 56), children=[
                             line_box("RadioBoxButton",
                                      "MinizeToTrayIconRadioBox", 0, 16),
                             line_box("RadioBoxButton",
                                      "QuiteDirectlyRadioBox", 32, 16)]))
    y += 80
    items.append(caption("BindOtherAccountLabel", y, PAGE_W, LINE_H))
    y += 32
    items += [line_box("CheckBoxButton", "BindQQAccountCheckBox", y, 16, 136),
              line_box("CheckBoxButton", "BindWeiboAccountCheckBox", y, 152,
                       296)]
    return page("GeneralConfigPanel", items)


def _quality_row(name, top, levels):
    names = {2: "StandandQualityRadioBox", 3: "HighQualityRadioBox",
             4: "HigherQualityRadioBox", 5: "HighestQualityRadioBox"}
    width = 112
    buttons = []
    for level in (2, 3, 4, 5):
        if level in levels:
            left = levels.index(level) * (width + 8)
            buttons.append(element("RadioBoxButton", names[level],
                                   (left, 0, left + width, FIELD_H),
                                   **BUTTON_RADIO))
        else:
            # Not offered by this row: the skin gives it no place.
            buttons.append(element("RadioBoxButton", names[level]))
    return element("Container", name, (0, top, PAGE_W, top + FIELD_H),
                   children=[
                       caption("QualityTitle", 0),
                       element("RadioGroup", "QualityGroup",
                               (CAPTION_W, 0, PAGE_W, FIELD_H),
                               children=buttons)])


def _directory_row(name, top):
    button_w = 88
    return element("Container", name, (0, top, PAGE_W, top + FIELD_H),
                   children=[
                       caption("DirectoryLabel", 0),
                       element("EditBox", "DirectoryEdit",
                               (CAPTION_W, 0, PAGE_W - button_w - 8,
                                FIELD_H)),
                       element("Button", "ChangeDirectoryButton",
                               (PAGE_W - button_w, 0, PAGE_W, FIELD_H))])


def _download_page():
    step = FIELD_H + 12
    y = 0
    items = [_quality_row("DownloadQualityPanel", y, (3, 4, 5)),
             _quality_row("PlayOnlineQualityPanel", y + step, (2, 3, 4))]
    y += 2 * step
    items += [_directory_row("DownloadDirectoryPanel", y),
              _directory_row("CacheDirectoryPanel", y + step)]
    y += 2 * step
    thumb = G["progress_thumb"]
    bar_top = y + (FIELD_H - thumb) // 2
    items += [
        caption("CacheLimitLabel", y),
        element("TrackBarControl", "CacheLimitTrackBar",
                (CAPTION_W, bar_top, CAPTION_W + 200, bar_top + thumb)),
        element("Label", "CurCacheSizeLabel",
                (CAPTION_W + 212, y, CAPTION_W + 276, y + FIELD_H)),
        element("Button", "ClearCacheButton",
                (PAGE_W - 88, y, PAGE_W, y + FIELD_H)),
    ]
    y += step
    items += [caption("MaxDownloadingCountLabel", y),
              element("Combobox", "MaxDownloadingCountComboBox",
                      (CAPTION_W, y, CAPTION_W + 96, y + FIELD_H))]
    y += step
    items += [caption("MaxDownloadSpeedLabel", y),
              element("Combobox", "MaxDownloadSpeedComboBox",
                      (CAPTION_W, y, CAPTION_W + 128, y + FIELD_H))]
    return page("DownloadConfigPanel", items)


def _hot_key_page():
    names = ("HotKeyPlayPausePanel", "HotKeyPlayPreviousPanel",
             "HotKeyPlayNextPanel", "HotKeyUpVolumePanel",
             "HotKeyDownVolumePanel", "HotKeyWindowModePanel",
             "HotKeyDesktopLyricVisiblePanel", "HotKeyDesktopLyricLockPanel")
    row_h, step, name_w, box_w = 28, 32, 152, 176

    def row(name, top):
        return element("Container", name, (0, top, PAGE_W, top + row_h),
                       children=[
                           element("Label", "HotKeyNameLabel",
                                   (0, 0, name_w, row_h),
                                   TextColor=_argb("text_dim")),
                           element("HotKey", "HotKeyControl",
                                   (name_w + 8, 0, name_w + 8 + box_w, row_h)),
                           element("Label", "FailTipsLabel",
                                   (name_w + 16 + box_w, 0,
                                    name_w + 16 + box_w + 72, row_h),
                                   TextColor=_argb("danger"))])

    items = [caption("PlayControlLabel", 0, PAGE_W - 128, row_h),
             element("Button", "ResetHotKeyButton",
                     (PAGE_W - 112, 0, PAGE_W, row_h))]
    y = row_h + 4
    for name in names[:5]:
        items.append(row(name, y))
        y += step
    items.append(caption("WindowControlLabel", y + 4, PAGE_W, row_h))
    y += row_h + 8
    for name in names[5:]:
        items.append(row(name, y))
        y += step
    return page("HotKeyConfigPanel", items)


def _timer_page():
    def row(name, top):
        return element("Container", name, (0, top, PAGE_W, top + FIELD_H),
                       children=[
                           element("CheckBoxButton", "EnableTimerCheckBox",
                                   (0, 4, 136, 4 + LINE_H)),
                           element("Combobox", "HourInTimerComboBox",
                                   (144, 0, 232, FIELD_H)),
                           element("Combobox", "MinuteInTimerComboBox",
                                   (240, 0, 328, FIELD_H)),
                           element("Label", "ActionNameLabel",
                                   (340, 0, PAGE_W, FIELD_H),
                                   TextColor=_argb("text_dim"))])

    return page("TimerConfigPanel", [
        row("ShutDownTimerPanel", 0),
        row("PauseTimerPanel", 48),
        line_box("CheckBoxButton", "ShutDownAfterDownloadFinishCheckBox",
                 104)])


def _lyric_page():
    def combo(name, left, title_w, width):
        return element("Container", name, (left, 0, left + width, FIELD_H),
                       children=[
                           caption("ComboBoxTitle", 0, title_w),
                           element("Combobox", "ComboBoxValue",
                                   (title_w + 4, 0, width, FIELD_H))])

    def color(name, left):
        swatch = (FIELD_H - 20) // 2
        return element("Container", name, (left, 48, left + 148, 48 + FIELD_H),
                       children=[
                           element("Image", "ColorImage",
                                   (0, swatch, 20, swatch + 20)),
                           element("Button", "SelectColorButton",
                                   (28, 0, 148, FIELD_H))])

    preview_top = 132
    preview_bottom = preview_top + 96
    return page("LyricConfigPanel", [
        combo("FontSelection", 0, 48, 224),
        combo("FontSizeSelection", 236, 48, 116),
        combo("FontStyleSelection", 364, 48, PAGE_W - 364),
        caption("ColorLabel", 48, 48),
        color("NormalColorButton", 52),
        color("PlayingColorButton", 212),
        element("Button", "ResetColorButton",
                (PAGE_W - 112, 48, PAGE_W, 48 + FIELD_H)),
        caption("PreviewLabel", 96, PAGE_W, LINE_H),
        element("Image", "LyricPreviewBackgroup",
                (0, preview_top, PAGE_W, preview_bottom),
                Bitmap="config_preview_back.png"),
        element("LyricPainter", "LyricPreview",
                (8, preview_top + 4, PAGE_W - 8, preview_bottom - 4)),
        line_box("CheckBoxButton", "LockDesktopLyricCheckBox",
                 preview_bottom + 16)])


def _upgrade_page():
    items = [
        element("Label", "AppVersionLabel", (0, 0, PAGE_W - 128, FIELD_H)),
        element("Button", "CheckUpgradeButton",
                (PAGE_W - 120, 0, PAGE_W, FIELD_H)),
        caption("AbountAppLabel", 56, PAGE_W, LINE_H),
        element("Image", "CompanyLogoImage", (0, 88, 64, 152),
                Bitmap="about_logo.png"),
    ]
    editions = (("AndroidVersionDownloadButton", "AndroidLogo",
                 "logo_android.png"),
                ("iPhoneVersionDownloadButton", "iPhoneLogo",
                 "logo_iphone.png"),
                ("iPadVersionDownloadButton", "iPadLogo", "logo_ipad.png"))
    for index, (button, logo, picture) in enumerate(editions):
        left = 80 + index * 132
        items += [element("Button", button, (left, 104, left + 124, 136)),
                  element("Image", logo, (left + 10, 110, left + 30, 130),
                          Bitmap=picture)]
    items += [
        element("Label", "FeebackLabel", (0, 172, 260, 172 + FIELD_H)),
        element("Button", "FeebackButton", (268, 172, 380, 172 + FIELD_H)),
        element("Label", "NavToForumLabel", (0, 220, 120, 220 + LINE_H),
                TextColor=_argb("accent")),
    ]
    return page("UpgradeConfigPanel", items)


def _foot():
    right = WIDTH - PAD
    names = ("ConfigFormConfirm", "ConfigFormApply", "ConfigFormCancel")
    buttons = []
    for index, name in enumerate(names):
        left = right - (3 - index) * BUTTON_W - (2 - index) * 8
        attributes = {}
        if name == "ConfigFormConfirm":
            attributes = dict(
                NormalTextColor="0xFFFFFFFF", HoverTextColor="0xFFFFFFFF",
                DownTextColor="0xFFFFFFFF", NormalBack="dialog_ok_normal.png",
                HoverBack="dialog_ok_hover.png", DownBack="dialog_ok_down.png",
                DisabledBack="dialog_ok_disabled.png")
        buttons.append(element("Button", name,
                               (left, FOOT_TOP, left + BUTTON_W,
                                FOOT_TOP + BUTTON_H), **attributes))
    return buttons


PAGES = [_general_page(), _download_page(), _lyric_page(), _hot_key_page(),
         _timer_page(), _upgrade_page()]


def _build():
    top = (TITLE_H - GLYPH) // 2
    children = [
        element("Image", "ConfigTopBack", (0, 0, WIDTH, TITLE_H),
                Bitmap="dialog_title_back.png"),
        element("Label", "ConfigFormTitle", (PAD, 0, 400, TITLE_H),
                TextColor=_argb("text"), TextSize=str(T["title"])),
        element("Button", "ConfigFormClose",
                (WIDTH - PAD - GLYPH, top, WIDTH - PAD, top + GLYPH),
                NormalBack="dialog_close_normal.png",
                HoverBack="dialog_close_hover.png",
                DownBack="dialog_close_down.png",
                DisabledBack="dialog_close_disabled.png"),
        # Inside the frame's border bands, which the window keeps its
        # children out of: a list under them loses its rows' accent bar.
        element("TreeView", "ConfigList",
                (FRAME_BAND, TITLE_H, LIST_W, HEIGHT - FRAME_BAND),
                TreeViewBack="config_list_back.png",
                TreeViewBackCenter="0,0,7,8",
                RowNormalBack="config_row_normal.png",
                RowHotBack="config_row_hot.png",
                RowSelectedBack="config_row_selected.png",
                children=[element("ConfigListItem", "ConfigListNode",
                                  children=[element(
                                      "Label", "ConfigName",
                                      TextColor=_argb("text_dim"),
                                      TextSize=str(T["body"]))])]),
    ] + _foot() + PAGES
    return element("Form", "ConfigForm", (0, 0, WIDTH, HEIGHT),
                   children=children, ClipPic="window_clip.png",
                   ClipSep="0,0,0,0", FramePic="dialog_face.png",
                   FrameSep="%d,%d,%d,%d" % (8, 8, 9, 9))


def _color_select_form():
    width, height = 320, 200
    top = dialogs.TITLE_H + 12
    big = 64
    small = 28
    swatches = [element("Image", "HistoryImage0",
                        (PAD, top, PAD + big, top + big))]
    left = PAD + big + 16
    for index in (1, 2, 3):
        swatches.append(element("Image", "HistoryImage%d" % index,
                                (left, top, left + small, top + small)))
        left += small + 8
    add_top = top + small + 8
    children = dialogs._title_and_close(width) + swatches + [
        element("Button", "AddColorButton",
                (PAD + big + 16, add_top, PAD + big + 16 + 108,
                 add_top + small)),
        element("Label", "Message"),
    ] + dialogs._answer_buttons(width, height, True)
    return dialogs._dialog("ColorSelectForm", (width, height), children)


FORM = _build()
def _feedback_form():
    width, height = 420, 320
    form = dialogs._title_bar_dialog("FeedbackForm", (width, height))
    top = dialogs.TITLE_H + 12
    bottom = height - PAD - BUTTON_H - 12
    form[2].extend([
        element("EditBox", "ContactEdit", (PAD, top, width - PAD, top + 32)),
        element("EditBox", "ContentEdit",
                (PAD, top + 44, width - PAD, bottom)),
    ])
    return form


FORMS = [FORM, _color_select_form(), _feedback_form()]
