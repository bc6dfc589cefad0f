"""The "CommonDropWnd" form: the window the combo boxes' drop lists open
in (its pictures come with the edit gallery's module)."""

import edit_skin
from skin_elements import element

FORM = edit_skin.drop_window(element)
