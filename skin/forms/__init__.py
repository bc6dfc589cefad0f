"""The skin's forms, one module per form, listed in MODULES. A module
defines FORM (an element table built with skin_elements.element) and may
define FORMS (all its forms, FORM among them, when it has several), COMMON
(class nodes its new widget types need: type name -> attributes) and
PICTURES (its own pictures: file name -> (width, height,
SVG text)); make_skin.py adds them to the skin's."""

from forms import (accounts, common_dialogs, config_form, desktop_lyric,
                   dialogs, drop_window, edit_gallery, login_web, main_form,
                   mini_form, navigation, picker_gallery, play_bar,
                   playing_list, search_box, song_lists, top_panel,
                   tree_gallery, web_panels, widget_gallery)

MODULES = [widget_gallery, edit_gallery, drop_window, search_box,
           picker_gallery, play_bar, top_panel, navigation, main_form,
           dialogs, tree_gallery, config_form, desktop_lyric, mini_form,
           song_lists, web_panels, playing_list, accounts, common_dialogs,
           login_web]
FORMS = [form for module in MODULES
         for form in getattr(module, "FORMS", [module.FORM])]
