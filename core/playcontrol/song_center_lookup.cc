#include "core/playcontrol/song_center_lookup.h"

#include <memory>

#include "core/songcenter/song_item_center.h"

SongCenterLookup::SongCenterLookup(SongItemCenter* center) : center_(center) {}

SongCenterLookup::~SongCenterLookup() = default;

SongItemPtr SongCenterLookup::FindSongItem(long song_id) {
  // The center changes its records in place on its own thread; the play
  // manager reads several fields together, so it gets a copy.
  auto copy = std::make_shared<SongItem>();
  if (!center_->GetSongItemCopy(song_id, copy.get()))
    return nullptr;
  return copy;
}

void SongCenterLookup::UpdateSongItemIntegerValue(long song_id,
                                                  SongUpdateField field,
                                                  int value) {
  center_->UpdateSongItemIntegerValue(song_id, field, value);
}
