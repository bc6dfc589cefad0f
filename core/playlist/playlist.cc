/*
 * Holds each song at most once and records its position in an index, so that a lookup by song id
 * needs no walk. Adding, singly or in batches, ends in AppendLocked, where the index refuses a
 * song already present. Removing shifts the later items, so RemoveItems numbers them again at its
 * end. The iterator gets its own vector but shares the item objects, while CopyItems and CopySlots
 * also detach the reader from later changes to an item's fields.
 */
#include "core/playlist/playlist.h"

#include <utility>

Playlist::Playlist(long list_id,
                   const std::wstring& name,
                   PlaylistType type,
                   long song_list_id)
    : list_id_(list_id),
      song_list_id_(song_list_id),
      list_type_(type),
      name_(name) {}

Playlist::~Playlist() = default;

std::wstring Playlist::GetName() const {
  base::AutoLock hold(lock_);
  return name_;
}

void Playlist::SetName(const std::wstring& name) {
  base::AutoLock hold(lock_);
  name_ = name;
}

std::shared_ptr<Iterator<PlaylistItem>> Playlist::CreateIterator() {
  std::vector<PlaylistItemPtr> copy;
  {
    base::AutoLock hold(lock_);
    copy = items_;
  }
  return std::make_shared<PlaylistItemIterator>(std::move(copy));
}

bool Playlist::AddItem(const PlaylistItemPtr& item) {
  return Append(item, true);
}

bool Playlist::AppendItem(const PlaylistItemPtr& item) {
  return Append(item, false);
}

void Playlist::AppendItems(const std::vector<PlaylistItemPtr>& items,
                           std::vector<bool>* appended) {
  // Sized first, as the loop writes by position. A song that occurs twice in |items|, and is new
  // to the list, gets true the first time and false the second.
  appended->assign(items.size(), false);
  base::AutoLock hold(lock_);
  items_.reserve(items_.size() + items.size());
  index_.reserve(index_.size() + items.size());
  for (size_t i = 0; i < items.size(); ++i)
    (*appended)[i] = AppendLocked(items[i], false);
}

bool Playlist::Append(const PlaylistItemPtr& item, bool set_list_id) {
  base::AutoLock hold(lock_);
  return AppendLocked(item, set_list_id);
}

bool Playlist::AppendLocked(const PlaylistItemPtr& item, bool set_list_id) {
  lock_.AssertAcquired();
  if (!item)
    return false;
  // One call both looks for the song and enters it. The position is the size before the push, so
  // the first item gets 0. The stamp and the push come after, so a refused song changes nothing.
  if (!index_.emplace(item->SongId, static_cast<int>(items_.size())).second)
    return false;
  if (set_list_id)
    item->ListId = list_id_;
  items_.push_back(item);
  return true;
}

PlaylistItemPtr Playlist::SetItemSortId(long song_id, int sort_id) {
  base::AutoLock hold(lock_);
  int position = IndexOfLocked(song_id);
  if (position < 0)
    return nullptr;
  items_[position]->SortId = sort_id;
  return items_[position];
}

void Playlist::RemoveItems(const std::vector<long>& song_ids,
                           const RemovedCallback& removed) {
  if (song_ids.empty())
    return;
  // Keyed by position, which sorts the removals and merges ids given twice. For a list of 5, 6, 7,
  // 8 and the ids 8, 6, 8 it maps 1 to 6 and 3 to 8; position 3 is removed first, then 1.
  std::map<int, long> victims;
  {
    base::AutoLock hold(lock_);
    for (long id : song_ids) {
      int position = IndexOfLocked(id);
      if (position >= 0)
        victims[position] = id;
    }
  }
  if (victims.empty())
    return;
  // From the back, so the positions still to come stay valid.
  for (auto it = victims.rbegin(); it != victims.rend(); ++it) {
    PlaylistItemPtr item;
    {
      base::AutoLock hold(lock_);
      item = items_[it->first];
      index_.erase(it->second);
      items_.erase(items_.begin() + it->first);
    }
    if (removed)
      removed(item);
  }
  base::AutoLock hold(lock_);
  // Items before the lowest removed position kept their places. In the example above only 7 lies
  // behind it, and its index entry goes from 2 to 1.
  for (size_t i = victims.begin()->first; i < items_.size(); ++i)
    index_[items_[i]->SongId] = static_cast<int>(i);
}

void Playlist::Clear(std::vector<PlaylistItemPtr>* out) {
  std::vector<PlaylistItemPtr> taken;
  {
    base::AutoLock hold(lock_);
    if (items_.empty())
      return;
    // Swapped out under the lock, so that when no |out| is given the items are let go after its
    // release.
    taken.swap(items_);
    index_.clear();
  }
  if (out)
    out->swap(taken);
}

PlaylistItemPtr Playlist::GetItem(long song_id) {
  base::AutoLock hold(lock_);
  int position = IndexOfLocked(song_id);
  return position < 0 ? nullptr : items_[position];
}

std::vector<PlaylistItem> Playlist::CopyItems() {
  base::AutoLock hold(lock_);
  std::vector<PlaylistItem> copy;
  copy.reserve(items_.size());
  for (const PlaylistItemPtr& item : items_)
    copy.push_back(*item);
  return copy;
}

std::vector<PlaylistSlot> Playlist::CopySlots() {
  base::AutoLock hold(lock_);
  std::vector<PlaylistSlot> slots(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    slots[i].SongId = items_[i]->SongId;
    slots[i].SortId = items_[i]->SortId;
  }
  return slots;
}

bool Playlist::GetItemSortId(long song_id, long* sort_id) {
  base::AutoLock hold(lock_);
  int position = IndexOfLocked(song_id);
  if (position < 0)
    return false;
  *sort_id = items_[position]->SortId;
  return true;
}

size_t Playlist::CountSortIdsIn(long low, long high) {
  base::AutoLock hold(lock_);
  size_t count = 0;
  // An item whose sort id was never set holds -1 and counts only if the range includes that.
  for (const PlaylistItemPtr& item : items_) {
    if (item->SortId >= low && item->SortId <= high)
      ++count;
  }
  return count;
}

int Playlist::IndexOf(long song_id) {
  base::AutoLock hold(lock_);
  return IndexOfLocked(song_id);
}

size_t Playlist::GetItemCount() {
  base::AutoLock hold(lock_);
  return items_.size();
}

// Needs |lock_| held by the caller, as the index may be changing on another thread.
int Playlist::IndexOfLocked(long song_id) {
  auto found = index_.find(song_id);
  return found == index_.end() ? -1 : found->second;
}
