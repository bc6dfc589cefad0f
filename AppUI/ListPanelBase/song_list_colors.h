// The song lists' own text colours, taken from the skin's palette: the
// lists draw on the dark surface, so names use the text colour and counts,
// hints and the playing title the dim one.

#ifndef APPUI_LISTPANELBASE_SONG_LIST_COLORS_H_
#define APPUI_LISTPANELBASE_SONG_LIST_COLORS_H_

#include <stdint.h>

const uint32_t kSongListTextColor = 0xFFE6E8EC;
const uint32_t kSongListDimColor = 0xFF9AA1AD;

#endif  // APPUI_LISTPANELBASE_SONG_LIST_COLORS_H_
