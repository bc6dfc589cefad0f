"""The skin's palette and geometry: every colour and measure the drawings
use comes from here, so that a change is made in one place."""

# Colours (sRGB), by role.
PALETTE = {
    "window": "#15171C",        # main background, behind everything
    "surface": "#1C1F26",       # panels: top bar, navigation, content, play bar
    "raised": "#242833",        # drop lists, menus, dialogs, hint windows
    "row_hover": "#2A2F3A",     # rows and menu items under the mouse
    "row_selected": "#303747",  # selected rows
    "row_even": "#1A1D23",      # even rows of zebra lists
    "line": "#2C313C",          # 1 px borders and separators
    "text": "#E6E8EC",          # primary text
    "text_dim": "#9AA1AD",      # secondary text, idle icons, times
    "text_faint": "#5F6672",    # disabled text and icons, placeholders
    "accent": "#1DB9A0",        # progress, volume, play button, focus, checks
    "accent_hover": "#34D3B9",  # accent under the mouse
    "accent_down": "#159A85",   # accent pressed
    "warning": "#E5A83B",       # paused downloads, sync in progress
    "danger": "#E5484D",        # delete, errors, failed sync
    "white": "#FFFFFF",         # glyphs on the accent
}

# Karaoke and the desktop lyric: the sung part runs along this gradient,
# the unsung part is text; an outline keeps the words readable anywhere.
KARAOKE = {
    "sung_from": "#1DB9A0",
    "sung_to": "#7CF0DC",
    "unsung": PALETTE["text"],
    "outline": "#000000",
    "outline_opacity": 0.6,
    "outline_width": 2,
}

# Measures in pixels.
GEOMETRY = {
    "main_window": (1000, 680),
    "window_radius": 8,
    "border": 1,
    "top_bar_height": 56,
    "search_box": (320, 32),
    "search_box_radius": 16,
    "user_picture": 28,
    "title_button": 32,
    "title_glyph": 16,
    "navigation_width": 220,
    "navigation_row": 36,
    "current_song_picture": 64,
    "play_bar_height": 72,
    "play_button": 44,
    "side_button": 32,
    "progress_track": 4,
    "progress_thumb": 12,
    "volume_track": 90,
    "list_head": 32,
    "list_row": 34,
    "padding": 16,
    "grid": 4,
    "radius_small": 4,   # buttons, inputs
    "radius_large": 8,   # windows, menus, drop lists
    "check_box": 16,
    "check_radius": 4,
}

# Line drawings: stroke width on the icon grid, round caps and joins.
STROKE = {
    "width": 1.5,
    "grid": 16,
    "grid_large": 20,
}

# Type sizes in pixels; the face is the one the widgets ask for.
TYPE = {
    "face": "微软雅黑",
    "small": 12,
    "body": 13,
    "title": 14,
    "mini_song": 18,
    "desktop_lyric": 30,
}
