// Which items the song menu of a list shows and greys, by the list's type
// and what the rows are: one table for the right-click menu and the hover
// tools' "more" menu.

#ifndef APPUI_LISTPANELBASE_SONG_MENU_MASKS_H_
#define APPUI_LISTPANELBASE_SONG_MENU_MASKS_H_

struct SongMenuRows {
  // Several rows are selected; the other fields then play no part.
  bool several = false;
  // The row's song is the current one and is opening or playing.
  bool playing = false;
  // The song's file exists on disk.
  bool has_file = false;
  // The song is a track of a CUE sheet: its file is the image of every
  // track, so it is never deleted from disk through one track.
  bool cue_track = false;
};

struct SongMenuMasks {
  int shown = 0;
  int disabled = 0;
};

// |list_type| is a PlaylistType.
SongMenuMasks ComputeSongMenuMasks(int list_type, const SongMenuRows& rows);

#endif  // APPUI_LISTPANELBASE_SONG_MENU_MASKS_H_
