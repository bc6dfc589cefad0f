// A song list whose rows can be dragged onto the navigation's playlists: its
// tree view (the control a drag of rows carries) implements this face, so
// the drop knows the songs and the list they come from.

#ifndef APPUI_MAINNAVPANEL_SONG_DRAG_SOURCE_H_
#define APPUI_MAINNAVPANEL_SONG_DRAG_SOURCE_H_

#include <vector>

class SongDragSource {
 public:
  // The song ids of the dragged rows, in list order; the id of their list
  // (-1 when they belong to none).
  virtual std::vector<long> GetDraggedSongIds(long* source_list_id) = 0;

 protected:
  virtual ~SongDragSource() = default;
};

#endif  // APPUI_MAINNAVPANEL_SONG_DRAG_SOURCE_H_
