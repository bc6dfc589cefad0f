"""The "TreeGallery" form: tree views in their looks, for the preview tool
and the tests that look at them. A song list (a column head over it and a
scroll bar beside it, rows selected and one under the mouse) and a folder
tree opened three levels deep.

Besides the widgets' own attributes its elements carry what the preview
builds them with: Head and Bar (the names of the column head and scroll bar
the tree takes), RowHeight, Songs (a number of sample songs), Items ("a|>b|
>>c": one row per item, each '>' a level deeper, every level open),
Selected (row indexes in display order, comma-separated) and Hot (the row
shown under the mouse)."""

import palette
import skin_elements as s
import svg
from skin_elements import element

C = palette.PALETTE
G = palette.GEOMETRY
WIDTH, HEIGHT = G["main_window"]
LEFT = 24
ROW = G["list_row"]
HEAD = G["list_head"]
NINE = 9           # a row picture: its middle pixel stretches
BAR = 3            # the selected row's accent mark at its left edge

PICTURES = {}


def _add(name, width, height, body):
    PICTURES[name] = (width, height, svg.picture(width, height, body))


def _rows():
    # Rows are separated by a line at their bottom; the selected one is
    # marked by an accent bar at its left edge.
    for name, fill in (("normal", C["surface"]), ("hot", C["row_hover"]),
                       ("selected", C["row_selected"])):
        body = (svg.rect(0, 0, NINE, ROW, 0, fill) +
                svg.rect(0, ROW - 1, NINE, 1, 0, C["line"]))
        if name == "selected":
            body += svg.rect(0, 0, BAR, ROW - 1, 0, C["accent"])
        _add("tree_row_%s.png" % name, NINE, ROW, body)
    _add("tree_back.png", NINE, NINE,
         svg.rect(0, 0, NINE, NINE, 0, C["line"]) +
         svg.rect(1, 1, NINE - 2, NINE - 2, 0, C["surface"]))


_rows()

COMMON = {
    "TreeView": {
        "TreeViewBack": "tree_back.png",
        "TreeViewBackCenter": "1,1,8,8",
        "RowNormalBack": "tree_row_normal.png",
        "RowHotBack": "tree_row_hot.png",
        "RowSelectedBack": "tree_row_selected.png",
        "FontColor": s.argb("text"),
        "SelectionBorderColor": s.argb("accent"),
        "SelectionFillColor": "0x301DB9A0",
    },
}


def _build():
    elements = [element("Label", "Title", (LEFT, 16, LEFT + 400, 36),
                        Text="Tree gallery",
                        TextSize=str(palette.TYPE["title"]))]
    top = 56
    songs_right = LEFT + 600
    bar = 12
    list_bottom = top + HEAD + 12 * ROW
    # The head and the bar come first: the tree takes them as they are.
    elements += [
        element("ColumnHead", "SongHead", (LEFT, top, songs_right, top + HEAD),
                Columns="48:#|-1:Title|180:Artist|64:Time",
                TitleColor=s.argb("text_dim"), SortedTitleColor=s.argb("text")),
        element("ScrollBarControl", "SongScrollBar",
                (songs_right - bar, top + HEAD, songs_right, list_bottom)),
        element("TreeView", "SongTree",
                (LEFT, top + HEAD, songs_right - bar, list_bottom),
                Head="SongHead", Bar="SongScrollBar", RowHeight=str(ROW),
                Songs="200", Selected="2,3,4", Hot="6"),
    ]
    folders_left = songs_right + 24
    elements.append(element(
        "TreeView", "FolderTree",
        (folders_left, top, WIDTH - LEFT, top + HEAD + 12 * ROW),
        RowHeight="28", Selected="3", Hot="5",
        Items="音乐库|>本地音乐|>>华语|>>>夏夜晚风.mp3|>>>河边的小路.flac|"
              ">>Western|>>>Paper Boats.ogg|>下载|我的歌单|>我的最爱|"
              ">Road trip"))
    return element("Form", "TreeGallery", (0, 0, WIDTH, HEIGHT),
                   children=elements, FramePic="window_frame.png",
                   ClipPic="window_clip.png", ClipSep="0,0,0,0")


FORM = _build()
