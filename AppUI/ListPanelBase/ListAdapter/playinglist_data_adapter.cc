#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"

#include <algorithm>
#include <utility>

#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"

namespace {

constexpr long kAdapterListId = PlaylistManager::kPlayingListId;

FlatListDataAdapter::Options PlayingListOptions() {
  FlatListDataAdapter::Options options;
  // Songs queued by other code go after the others.
  options.unrequested_position = -1;
  options.marks_favourites = false;
  return options;
}

}  // namespace

PlayinglistDataAdapter::PlayinglistDataAdapter(
    const ListAdapterServices& services)
    : FlatListDataAdapter(kAdapterListId, services, PlayingListOptions()),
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
  NotifySongItemClear(kAdapterListId);
  // A detach reloads nothing: a reload still queued when the next panel
  // attached handed that panel the whole list twice.
  if (!view)
    return;
  PostToWorker(FROM_HERE, NewRunnableMethod(
                              this, &PlayinglistDataAdapter::ReloadOnWorker));
}

long PlayinglistDataAdapter::GetQueueId() {
  return kAdapterListId;
}

bool PlayinglistDataAdapter::IsEmpty() {
  return rows().size() == 0;
}

long PlayinglistDataAdapter::First() {
  return rows().First();
}

long PlayinglistDataAdapter::Next(long song_id) {
  return rows().Next(song_id);
}

long PlayinglistDataAdapter::Prev(long song_id) {
  return rows().Prev(song_id);
}

long PlayinglistDataAdapter::Last() {
  return rows().Last();
}

long PlayinglistDataAdapter::Random() {
  base::AutoLock hold(shuffle_lock_);
  if (shuffle_bag_.empty())
    shuffle_bag_ = rows().Copy();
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

void PlayinglistDataAdapter::OnLoadBegin() {
  if (IsActive())
    NotifySongItemClear(kAdapterListId);
}

void PlayinglistDataAdapter::OnRowAdded(long song_id) {
  base::AutoLock hold(shuffle_lock_);
  // A song that joins a round under way can still be drawn in it. With no
  // round under way the next draw takes every row: rows that a load or a
  // read put in place never pass here, so a round begun by this song alone
  // brought the others round twice.
  if (!shuffle_bag_.empty())
    shuffle_bag_.push_back(song_id);
}

void PlayinglistDataAdapter::OnRowRemoved(long song_id) {
  RemoveFromShuffle(song_id);
}

void PlayinglistDataAdapter::OnRowsCleared() {
  RemoveFromShuffle(-1);
}

void PlayinglistDataAdapter::OnAddBatchEnded() {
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

void PlayinglistDataAdapter::ReloadOnWorker() {
  if (rows().size() == 0 && !ReadPlaylist(kAdapterListId))
    return;
  NotifyAllRows(kAdapterListId);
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
