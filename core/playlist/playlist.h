// One list of songs in memory: its items in display order and an index from
// song id to position. The playlist manager is the only writer; views read
// from their own threads, so every access to the items, the index and the
// name takes the record's lock (held only for the container operations,
// never while a callback runs).

#ifndef CORE_PLAYLIST_PLAYLIST_H_
#define CORE_PLAYLIST_PLAYLIST_H_

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/synchronization/lock.h"
#include "core/playlist/iterator.h"
#include "core/playlist/playlist_item.h"

typedef VectorIterator<PlaylistItem> PlaylistItemIterator;

class Playlist {
 public:
  typedef std::function<void(const PlaylistItemPtr& item)> RemovedCallback;

  Playlist(long list_id,
           const std::wstring& name,
           PlaylistType type,
           long song_list_id);
  Playlist(const Playlist&) = delete;
  Playlist& operator=(const Playlist&) = delete;
  virtual ~Playlist();

  long list_id() const { return list_id_; }
  long song_list_id() const { return song_list_id_; }
  PlaylistType list_type() const { return list_type_; }
  std::wstring GetName() const;
  void SetName(const std::wstring& name);

  // A snapshot of the items, cursor on the first.
  virtual std::shared_ptr<Iterator<PlaylistItem>> CreateIterator();
  // Appends unless the song is already in the list (false then, and the
  // item is left untouched). AddItem also stamps the item with this list's
  // id; AppendItem keeps the id it has.
  virtual bool AddItem(const PlaylistItemPtr& item);
  bool AppendItem(const PlaylistItemPtr& item);
  // AppendItem for each of |items| under one hold of the lock;
  // |appended| gets one answer per item.
  void AppendItems(const std::vector<PlaylistItemPtr>& items,
                   std::vector<bool>* appended);
  // The changed item, or empty when the song is not in the list.
  virtual PlaylistItemPtr SetItemSortId(long song_id, int sort_id);
  // Removes every listed song that is in the list, from the last position
  // to the first, calling |removed| (if set) for each after the lock is
  // released.
  virtual void RemoveItems(const std::vector<long>& song_ids,
                           const RemovedCallback& removed);
  // Removes all items; |out| (if given) receives them in their old order.
  // An empty list leaves |out| as it was.
  virtual void Clear(std::vector<PlaylistItemPtr>* out);

  PlaylistItemPtr GetItem(long song_id);
  // Copies of the items in list order: their fields as they are at this
  // moment (the manager changes sort ids in place).
  std::vector<PlaylistItem> CopyItems();
  // The song and sort ids alone, in list order: a copy a tenth of the
  // items' size for a view reading a library's list.
  std::vector<PlaylistSlot> CopySlots();
  // False when the song is not in the list.
  bool GetItemSortId(long song_id, long* sort_id);
  // The items whose sort id lies in [low, high].
  size_t CountSortIdsIn(long low, long high);
  // -1 when the song is not in the list.
  int IndexOf(long song_id);
  size_t GetItemCount();

 private:
  bool Append(const PlaylistItemPtr& item, bool set_list_id);
  bool AppendLocked(const PlaylistItemPtr& item, bool set_list_id);
  int IndexOfLocked(long song_id);

  const long list_id_;
  const long song_list_id_;
  const PlaylistType list_type_;

  mutable base::Lock lock_;
  // Guarded by |lock_|.
  std::wstring name_;
  std::vector<PlaylistItemPtr> items_;
  std::unordered_map<long, int> index_;
};

typedef std::shared_ptr<Playlist> PlaylistPtr;
typedef VectorIterator<Playlist> PlaylistIterator;

#endif  // CORE_PLAYLIST_PLAYLIST_H_
