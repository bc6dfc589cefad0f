// The song center's in-memory store: every record by song id, with indexes
// by file path and by the two online ids. Used on the center's thread only.
// Records are never removed.

#ifndef CORE_SONGCENTER_SONG_ITEM_HOLDER_H_
#define CORE_SONGCENTER_SONG_ITEM_HOLDER_H_

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/songcenter/song_item.h"

class SongItemHolder {
 public:
  SongItemHolder();
  ~SongItemHolder();
  SongItemHolder(const SongItemHolder&) = delete;
  SongItemHolder& operator=(const SongItemHolder&) = delete;

  // Replaces a record with the same id; indexes a non-empty FileName
  // (appended to its list) and MusicId / MusicId2 above 0 (a later song
  // takes the entry).
  void AddItem(const SongItemPtr& item);
  // Null when unknown.
  SongItemPtr Find(long song_id) const;
  bool Contains(long song_id) const;
  // The ids stored under |path| in the order added; null when none.
  const std::vector<long>* FindFile(const std::wstring& path) const;
  // -1 when unknown.
  long FindMusicId(long music_id) const;
  long FindMusicId2(long music_id2) const;
  // Moves |song_id| alone from the list of |old_path| to the end of the
  // list of |new_path| (none for an empty path), so other songs of the old
  // path stay findable and a song that got its first path is found by it.
  void MoveFile(long song_id,
                const std::wstring& old_path,
                const std::wstring& new_path);

  size_t size() const { return songs_.size(); }

 private:
  std::unordered_map<long, SongItemPtr> songs_;
  std::unordered_map<std::wstring, std::vector<long>> files_;
  std::unordered_map<long, long> music_ids_;
  std::unordered_map<long, long> music_ids2_;
};

#endif  // CORE_SONGCENTER_SONG_ITEM_HOLDER_H_
