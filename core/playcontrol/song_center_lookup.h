// The play manager's song lookup over the program's song center.

#ifndef CORE_PLAYCONTROL_SONG_CENTER_LOOKUP_H_
#define CORE_PLAYCONTROL_SONG_CENTER_LOOKUP_H_

#include "core/playcontrol/song_lookup.h"

class SongItemCenter;

class SongCenterLookup : public SongLookup {
 public:
  // |center| outlives the lookup.
  explicit SongCenterLookup(SongItemCenter* center);
  ~SongCenterLookup() override;
  SongCenterLookup(const SongCenterLookup&) = delete;
  SongCenterLookup& operator=(const SongCenterLookup&) = delete;

  SongItemPtr FindSongItem(long song_id) override;
  void UpdateSongItemIntegerValue(long song_id,
                                  SongUpdateField field,
                                  int value) override;

 private:
  SongItemCenter* const center_;
};

#endif  // CORE_PLAYCONTROL_SONG_CENTER_LOOKUP_H_
