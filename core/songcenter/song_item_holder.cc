/*
 * Keeps the records in one hash map by song id; the path and online-id maps hold only ids, so a
 * caller passes what they give to Find. MoveFile changes the path index alone and leaves the
 * record's FileName as it is.
 */
#include "core/songcenter/song_item_holder.h"

#include <algorithm>
#include <utility>

SongItemHolder::SongItemHolder() {}

SongItemHolder::~SongItemHolder() {}

void SongItemHolder::AddItem(const SongItemPtr& item) {
  const long id = item->SongId;
  songs_[id] = item;
  if (!item->FileName.empty())
    files_[item->FileName].push_back(id);
  if (item->MusicId > 0)
    music_ids_[item->MusicId] = id;
  if (item->MusicId2 > 0)
    music_ids2_[item->MusicId2] = id;
}

SongItemPtr SongItemHolder::Find(long song_id) const {
  auto found = songs_.find(song_id);
  return found == songs_.end() ? nullptr : found->second;
}

bool SongItemHolder::Contains(long song_id) const {
  return songs_.count(song_id) != 0;
}

// The pointer leads into files_ itself: a rehash leaves it valid, but it dangles once MoveFile
// empties and erases that list.
const std::vector<long>* SongItemHolder::FindFile(
    const std::wstring& path) const {
  auto found = files_.find(path);
  return found == files_.end() ? nullptr : &found->second;
}

long SongItemHolder::FindMusicId(long music_id) const {
  auto found = music_ids_.find(music_id);
  return found == music_ids_.end() ? -1 : found->second;
}

long SongItemHolder::FindMusicId2(long music_id2) const {
  auto found = music_ids2_.find(music_id2);
  return found == music_ids2_.end() ? -1 : found->second;
}

void SongItemHolder::MoveFile(long song_id,
                              const std::wstring& old_path,
                              const std::wstring& new_path) {
  // Going on would shift the id to the end of its own list.
  if (old_path == new_path)
    return;
  auto old_entry = files_.find(old_path);
  if (old_entry != files_.end()) {
    std::vector<long>& ids = old_entry->second;
    ids.erase(std::remove(ids.begin(), ids.end(), song_id), ids.end());
    // An emptied list is dropped so that FindFile answers null, not an empty vector.
    if (ids.empty())
      files_.erase(old_entry);
  }
  if (!new_path.empty())
    files_[new_path].push_back(song_id);
}
