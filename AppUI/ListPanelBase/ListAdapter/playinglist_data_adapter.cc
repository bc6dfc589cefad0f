#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"

namespace {

constexpr long kPlayingListId = PlaylistManager::kPlayingListId;

}  // namespace

PlayinglistDataAdapter::PlayinglistDataAdapter(
    const ListAdapterServices& services)
    : PlaylistDataAdapter(kPlayingListId, services),
      PlayQueue(kPlayQueueList),
      shuffle_random_(std::random_device()()) {}

PlayinglistDataAdapter::~PlayinglistDataAdapter() {
  StopWorker();
}

void PlayinglistDataAdapter::PlayWhenLoaded(long song_id) {
  base::AutoLock hold(pending_plays_lock_);
  pending_plays_.push_back(song_id);
}

void PlayinglistDataAdapter::SetActive(velk_ui::ExtTreeView* view) {
  if (view == this->view())
    return;
  PlaylistDataAdapter::SetActive(view);
  NotifySongItemClear(kPlayingListId);
  PostToWorker(FROM_HERE, NewRunnableMethod(
                              this, &PlayinglistDataAdapter::ReloadOnWorker));
}

void PlayinglistDataAdapter::AddSongs(const std::vector<long>& song_ids,
                                      const SongSource& source,
                                      int position) {
  if (song_ids.empty())
    return;
  ids_.QueueRequest(position);
  services().lists->AddSong(kPlayingListId, song_ids, source);
}

long PlayinglistDataAdapter::GetItemAt(int group, int index) {
  if (group != -1)
    return 0;
  const long id = ids_.At(index);
  return id == -1 ? 0 : id;
}

bool PlayinglistDataAdapter::FindItemPosition(long song_id,
                                              int* group,
                                              int* index) {
  *group = -1;
  *index = ids_.RowOf(song_id);
  return *index >= 0;
}

void PlayinglistDataAdapter::GetAllItemIds(std::vector<long>* song_ids) {
  *song_ids = ids_.Copy();
}

long PlayinglistDataAdapter::GetQueueId() {
  return kPlayingListId;
}

bool PlayinglistDataAdapter::IsEmpty() {
  return ids_.size() == 0;
}

long PlayinglistDataAdapter::First() {
  return ids_.First();
}

long PlayinglistDataAdapter::Next(long song_id) {
  return ids_.Next(song_id);
}

long PlayinglistDataAdapter::Prev(long song_id) {
  return ids_.Prev(song_id);
}

long PlayinglistDataAdapter::Last() {
  return ids_.Last();
}

long PlayinglistDataAdapter::Random() {
  base::AutoLock hold(shuffle_lock_);
  if (shuffle_bag_.empty())
    shuffle_bag_ = ids_.Copy();
  if (shuffle_bag_.empty())
    return -1;
  std::uniform_int_distribution<size_t> pick(0, shuffle_bag_.size() - 1);
  const size_t drawn = pick(shuffle_random_);
  const long song_id = shuffle_bag_[drawn];
  shuffle_bag_[drawn] = shuffle_bag_.back();
  shuffle_bag_.pop_back();
  return song_id;
}

void PlayinglistDataAdapter::SeedShuffleForTesting(uint32_t seed) {
  base::AutoLock hold(shuffle_lock_);
  shuffle_random_.seed(seed);
}

void PlayinglistDataAdapter::DoLoad(long list_id,
                                    long song_id,
                                    OperationStep step) {
  if (list_id != kPlayingListId)
    return;
  switch (step) {
    case kOperationBegin:
      loading_ = services().lists->GetPlaylist(kPlayingListId);
      if (IsActive())
        NotifySongItemClear(kPlayingListId);
      return;
    case kOperationItem: {
      PlaylistPtr playlist = loading_;
      long sort_id = -1;
      if (!playlist || !playlist->GetItemSortId(song_id, &sort_id) ||
          ids_.RowOf(song_id) >= 0)
        return;
      ids_.InsertSorted(song_id, sort_id, [&playlist](long listed) {
        long listed_sort_id = -1;
        playlist->GetItemSortId(listed, &listed_sort_id);
        return listed_sort_id;
      });
      return;
    }
    case kOperationEnd:
      loading_.reset();
      WriteSortIds(ids_.NumberAll(), 0);
      NotifySongItemAdd(kPlayingListId, ids_.Copy(), -1, -1);
      return;
    case kOperationCleared:
      return;
  }
}

void PlayinglistDataAdapter::DoItemsAdded(long list_id,
                                          long song_id,
                                          OperationStep step) {
  if (list_id != kPlayingListId)
    return;
  switch (step) {
    case kOperationBegin:
      // Songs nobody asked a place for go to the end.
      ids_.BeginAdd(-1);
      return;
    case kOperationItem:
      if (ids_.AddOne(song_id))
        AddToShuffle(song_id);
      return;
    case kOperationEnd: {
      OrderedIdList::Added added;
      if (!ids_.EndAdd(&added))
        return;
      if (!added.song_ids.empty()) {
        WriteSortIds(added.renumbered, added.first_renumbered);
        NotifySongItemAdd(kPlayingListId, added.song_ids, added.position, -1);
      }
      PlayNextLoaded();
      return;
    }
    case kOperationCleared:
      return;
  }
}

void PlayinglistDataAdapter::DoItemsDeleted(long list_id,
                                            long song_id,
                                            OperationStep step) {
  if (list_id != kPlayingListId)
    return;
  switch (step) {
    case kOperationBegin:
      return;
    case kOperationItem:
      if (ids_.DeleteOne(song_id))
        RemoveFromShuffle(song_id);
      return;
    case kOperationEnd: {
      OrderedIdList::Removed removed;
      if (!ids_.EndDelete(&removed))
        return;
      NotifySongItemDelete(kPlayingListId, removed.rows, -1);
      WriteSortIds(removed.renumbered, removed.first_renumbered);
      return;
    }
    case kOperationCleared:
      ids_.Clear();
      NotifySongItemClear(kPlayingListId);
      RemoveFromShuffle(-1);
      return;
  }
}

void PlayinglistDataAdapter::DoItemUpdated(long song_id,
                                           SongUpdateField field) {
  const int row = ids_.RowOf(song_id);
  if (row >= 0)
    NotifySongItemUpdate(kPlayingListId, song_id, row, -1, field);
}

void PlayinglistDataAdapter::ReloadOnWorker() {
  if (ids_.size() == 0) {
    PlaylistPtr playlist = services().lists->GetPlaylist(kPlayingListId);
    if (!playlist)
      return;
    const std::vector<PlaylistItem> items = playlist->CopyItems();
    std::unordered_map<long, long> sort_ids;
    for (const PlaylistItem& item : items)
      sort_ids[item.SongId] = item.SortId;
    auto sort_id_of = [&sort_ids](long listed) { return sort_ids[listed]; };
    for (const PlaylistItem& item : items) {
      if (worker().IsCancelled()) {
        // Half a list would be a wrong queue: none until the next reload.
        ids_.Clear();
        return;
      }
      if (ids_.RowOf(item.SongId) < 0)
        ids_.InsertSorted(item.SongId, item.SortId, sort_id_of);
    }
    WriteSortIds(ids_.NumberAll(), 0);
  }
  NotifySongItemAdd(kPlayingListId, ids_.Copy(), -1, -1);
}

void PlayinglistDataAdapter::WriteSortIds(const std::vector<long>& song_ids,
                                          int first_row) {
  for (size_t i = 0; i < song_ids.size(); ++i) {
    services().lists->UpdateSortId(kPlayingListId, song_ids[i],
                                   first_row + static_cast<int>(i));
  }
}

void PlayinglistDataAdapter::PlayNextLoaded() {
  long song_id;
  {
    base::AutoLock hold(pending_plays_lock_);
    if (pending_plays_.empty())
      return;
    song_id = pending_plays_.front();
    pending_plays_.pop_front();
  }
  PlayManager* player = services().player;
  if (song_id == -1 || !player)
    return;
  if (song_id == player->GetPlayingSong()) {
    player->Play();
    return;
  }
  player->Stop();
  player->PlaySong(song_id);
}

void PlayinglistDataAdapter::AddToShuffle(long song_id) {
  base::AutoLock hold(shuffle_lock_);
  shuffle_bag_.push_back(song_id);
}

void PlayinglistDataAdapter::RemoveFromShuffle(long song_id) {
  base::AutoLock hold(shuffle_lock_);
  if (song_id == -1) {
    shuffle_bag_.clear();
    return;
  }
  auto it = std::find(shuffle_bag_.begin(), shuffle_bag_.end(), song_id);
  if (it != shuffle_bag_.end())
    shuffle_bag_.erase(it);
}
