// What every panel does with songs: put them on the playing list and play
// them through the main window's playing-list adapter.

#ifndef APPUI_MAINFORM_SONG_OPERATIONS_H_
#define APPUI_MAINFORM_SONG_OPERATIONS_H_

#include <vector>

#include "core/playlist/playlist_item.h"

// Adds |ids| to the playing list (emptied first when |clear|); with |play|,
// the first of them plays once the list holds it. A single song already on
// the list is not added again.
void AddSongsToPlayingList(const std::vector<long>& ids,
                           const SongSource& source,
                           bool clear,
                           bool play);

#endif  // APPUI_MAINFORM_SONG_OPERATIONS_H_
