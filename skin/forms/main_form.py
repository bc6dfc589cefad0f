"""The main window "MainForm": the top bar with the search box across the
top, the play bar along the bottom, the navigation at the left and the
content area filling the rest. The panels bring their own elements; until
a panel exists its element is an empty area of its place."""

import palette
from forms import (navigation, play_bar, playing_list, song_lists, top_panel,
                   web_panels)
from skin_elements import element

G = palette.GEOMETRY
WIDTH, HEIGHT = G["main_window"]
TOP = G["top_bar_height"]
BAR = G["play_bar_height"]
NAV = G["navigation_width"]
BORDER = G["border"]

TOP_PANEL = top_panel.top_panel("TopPanel", BORDER, BORDER,
                                 WIDTH - 2 * BORDER, TOP - BORDER)
PLAY_CONTROL_PANEL = play_bar.play_control_panel(
    "PlayControlPanel", BORDER, HEIGHT - BAR, WIDTH - 2 * BORDER,
    BAR - BORDER)
NAVIGATION_PANEL = navigation.navigation_panel("MainNavigateView", BORDER, TOP,
                                               HEIGHT - BAR - TOP)


def _on_demand(page):
    """A page of the content area the window shows when it is chosen: the
    window opens on the library page."""
    page[1]["StartHidden"] = "1"
    return page


CONTENT_PANEL = element("Container", "ContentPanel",
                        (NAV, TOP, WIDTH - BORDER, HEIGHT - BAR),
                        children=[_on_demand(song_lists.general_list_panel(
                                      0, 0)),
                                  _on_demand(song_lists.local_music_panel(
                                      0, 0)),
                                  _on_demand(playing_list.download_list_panel(
                                      0, 0, WIDTH - BORDER - NAV,
                                      HEIGHT - BAR - TOP)),
                                  web_panels.music_library_panel(
                                      "MusicLibraryPanel", 0, 0,
                                      WIDTH - BORDER - NAV,
                                      HEIGHT - BAR - TOP),
                                  _on_demand(web_panels.my_radio_panel(
                                      "MyRadioPanel", 0, 0,
                                      WIDTH - BORDER - NAV,
                                      HEIGHT - BAR - TOP))])

FORM = element("Form", "MainForm", (0, 0, WIDTH, HEIGHT),
               children=[TOP_PANEL, PLAY_CONTROL_PANEL, NAVIGATION_PANEL,
                         CONTENT_PANEL],
               FramePic="window_frame.png", ClipPic="window_clip.png",
               ClipSep="0,0,0,0")
