// What the play manager needs of the song center: a record by id, and the
// two field changes it makes (a song became playable or not, its length).

#ifndef CORE_PLAYCONTROL_SONG_LOOKUP_H_
#define CORE_PLAYCONTROL_SONG_LOOKUP_H_

#include "core/songcenter/song_item.h"

class SongLookup {
 public:
  // Empty when no song has that id. May block until the song table loaded.
  virtual SongItemPtr FindSongItem(long song_id) = 0;
  // |field| is kSongFieldPlayable or kSongFieldEndTime.
  virtual void UpdateSongItemIntegerValue(long song_id,
                                          SongUpdateField field,
                                          int value) = 0;

 protected:
  virtual ~SongLookup() = default;
};

#endif  // CORE_PLAYCONTROL_SONG_LOOKUP_H_
