/*
 * Sorts the songs of the local list into groups by singer, album or folder and answers position
 * lookups in both directions. SetActive posts LoadAllOnThread, which reads the list until one read
 * has succeeded and afterwards sends the groups from memory. Later changes come through
 * DoItemsAdded and DoItemsDeleted, which collect a batch and report its song rows at
 * kOperationEnd. places_, by_spelling_ and group_order_ hold iterators into groups_, so a change
 * to that map must be carried into them under lock_. Notices go out after the lock is released.
 */
#include "AppUI/ListPanelBase/ListAdapter/local_classifylist_data_adapter.h"

#include <algorithm>
#include <utility>

#include "base/file_path.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"

LocalClassifylistDataAdapter::LocalClassifylistDataAdapter(
    ClassifyKind kind,
    const ListAdapterServices& services)
    : PlaylistDataAdapter(PlaylistManager::kLocalMusicListId, services),
      kind_(kind) {}

LocalClassifylistDataAdapter::~LocalClassifylistDataAdapter() {
  // Posted tasks use the members declared here, which are gone before the base destructor runs, so
  // the worker has to stop first.
  StopWorker();
}

// static
std::wstring LocalClassifylistDataAdapter::GroupNameOf(ClassifyKind kind,
                                                       const SongItem& song) {
  switch (kind) {
    case kBySinger:
      return song.Singer;
    case kByAlbum:
      return song.Album;
    case kByFolder:
      return FilePath(song.FileName).DirName().value();
  }
  return std::wstring();
}

void LocalClassifylistDataAdapter::AddSongFiles(
    const std::vector<std::wstring>& paths,
    int position) {
  if (!paths.empty())
    services().lists->AddSong(PlaylistManager::kLocalMusicListId, paths, false);
}

void LocalClassifylistDataAdapter::SetActive(velk_ui::ExtTreeView* view) {
  if (view == this->view())
    return;
  // The clear goes out before the load is posted, so it cannot wipe the groups that
  // LoadAllOnThread sends.
  NotifySongItemClear(PlaylistManager::kLocalMusicListId);
  PlaylistDataAdapter::SetActive(view);
  if (view) {
    PostToWorker(FROM_HERE,
                 NewRunnableMethod(
                     this, &LocalClassifylistDataAdapter::LoadAllOnThread));
  }
}

long LocalClassifylistDataAdapter::GetItemAt(int group, int index) {
  base::AutoLock hold(lock_);
  if (group < 0 || static_cast<size_t>(group) >= group_order_.size())
    return -1;
  const std::vector<long>& song_ids = group_order_[group]->second.song_ids;
  if (index < 0 || static_cast<size_t>(index) >= song_ids.size())
    return -1;
  return song_ids[index];
}

// The group number is read through the stored iterator. When a new group shifts the later ones,
// RenumberGroupsLocked is therefore enough and the places of their songs need no change.
bool LocalClassifylistDataAdapter::FindItemPosition(long song_id,
                                                    int* group,
                                                    int* index) {
  base::AutoLock hold(lock_);
  auto found = places_.find(song_id);
  if (found == places_.end()) {
    *group = -1;
    *index = -1;
    return false;
  }
  *group = found->second.group->second.index;
  *index = found->second.index;
  return true;
}

void LocalClassifylistDataAdapter::GetAllItemIds(std::vector<long>* song_ids) {
  base::AutoLock hold(lock_);
  song_ids->clear();
  for (const auto& group : groups_) {
    song_ids->insert(song_ids->end(), group.second.song_ids.begin(),
                     group.second.song_ids.end());
  }
}

std::wstring LocalClassifylistDataAdapter::GetGroupName(int group) {
  base::AutoLock hold(lock_);
  if (group < 0 || static_cast<size_t>(group) >= group_order_.size())
    return std::wstring();
  return group_order_[group]->first.name();
}

LocalClassifylistDataAdapter::GroupMap::iterator
LocalClassifylistDataAdapter::FindGroupLocked(const std::wstring& name,
                                              bool create,
                                              bool* created) {
  *created = false;
  // An exact spelling seen before skips the ordered search. With a group made by "abc", a first
  // "ABC" misses here, is found in groups_ as equal, and is then remembered as a second spelling;
  // the group keeps the name "abc".
  auto cached = by_spelling_.find(name);
  if (cached != by_spelling_.end())
    return cached->second;
  GroupName key(name);
  auto group = groups_.find(key);
  if (group == groups_.end()) {
    if (!create)
      return groups_.end();
    // The new record's index is still 0, so the caller must run RenumberGroupsLocked before using
    // it.
    group = groups_.emplace(std::move(key), GroupRecord()).first;
    *created = true;
  }
  group->second.spellings.push_back(name);
  by_spelling_[name] = group;
  return group;
}

// Map iterators survive insertions, so group_order_ can keep them; an erased group's iterator
// stays in it until this runs.
void LocalClassifylistDataAdapter::RenumberGroupsLocked() {
  group_order_.clear();
  group_order_.reserve(groups_.size());
  for (auto group = groups_.begin(); group != groups_.end(); ++group) {
    group->second.index = static_cast<int>(group_order_.size());
    group_order_.push_back(group);
  }
}

// The spellings go first because by_spelling_ would otherwise keep iterators to an erased group.
// The caller must already have dropped the group's songs from places_ and must renumber
// afterwards.
void LocalClassifylistDataAdapter::EraseGroupLocked(GroupMap::iterator group) {
  for (const std::wstring& spelling : group->second.spellings)
    by_spelling_.erase(spelling);
  groups_.erase(group);
}

void LocalClassifylistDataAdapter::ClearLocked() {
  places_.clear();
  by_spelling_.clear();
  group_order_.clear();
  groups_.clear();
}

void LocalClassifylistDataAdapter::LoadAllOnThread() {
  if (!loaded_) {
    PlaylistPtr playlist =
        services().lists->GetPlaylist(PlaylistManager::kLocalMusicListId);
    // loaded_ stays false here, so the next attach tries the read again.
    if (!playlist)
      return;
    const std::vector<PlaylistItem> items = playlist->CopyItems();
    std::vector<long> song_ids;
    song_ids.reserve(items.size());
    for (const PlaylistItem& item : items)
      song_ids.push_back(item.SongId);
    // One visit to the song center for the whole list, taking only each
    // song's group name: copying whole records dominated large libraries.
    std::vector<std::pair<long, std::wstring>> named;
    named.reserve(song_ids.size());
    services().songs->VisitSongItems(song_ids, [&](const SongItem* song) {
      if (song)
        named.emplace_back(song->SongId, GroupNameOf(kind_, *song));
    });
    base::AutoLock hold(lock_);
    places_.reserve(named.size());
    for (const auto& [song_id, name] : named) {
      // A half-built grouping is thrown away and loaded_ stays false, so it is never taken for the
      // whole list.
      if (worker().IsCancelled()) {
        ClearLocked();
        return;
      }
      // A repeated id keeps its first place, as does a song that an add batch grouped before this
      // load.
      if (song_id == -1 || places_.count(song_id))
        continue;
      bool created = false;
      auto group = FindGroupLocked(name, true, &created);
      std::vector<long>& members = group->second.song_ids;
      // The size before the push is the new song's index: with two members present it gets 2.
      places_[song_id] = {group, static_cast<int>(members.size())};
      members.push_back(song_id);
    }
    RenumberGroupsLocked();
    loaded_ = true;
  }
  // Without a view the groups are just kept; the next attach sends them.
  if (!IsActive())
    return;
  std::vector<Group> all;
  {
    // The groups are copied under the lock and sent without it, so that a lookup made in answer to
    // the notice can take lock_.
    base::AutoLock hold(lock_);
    all.reserve(groups_.size());
    for (const auto& group : groups_)
      all.emplace_back(group.second.index, group.second.song_ids);
  }
  NotifySongItemLoaded(PlaylistManager::kLocalMusicListId, std::move(all));
}

void LocalClassifylistDataAdapter::DoItemsAdded(long list_id,
                                                long song_id,
                                                OperationStep step) {
  if (list_id == PlaylistManager::kFavouritesListId) {
    if (step == kOperationItem)
      MarkFavourite(song_id, true);
    return;
  }
  if (list_id != PlaylistManager::kLocalMusicListId)
    return;
  // The song is grouped at once, so lookups find it before its row is reported at the batch's end.
  if (step == kOperationItem) {
    SongItem song;
    if (!services().songs->GetSongItemCopy(song_id, &song))
      return;
    const std::wstring name = GroupNameOf(kind_, song);
    int new_group = -1;
    std::wstring group_name;
    {
      base::AutoLock hold(lock_);
      // Listed already when the list was read after the song came.
      if (places_.count(song_id))
        return;
      bool created = false;
      auto group = FindGroupLocked(name, true, &created);
      if (created) {
        RenumberGroupsLocked();
        new_group = group->second.index;
        group_name = group->first.name();
      }
      std::vector<long>& members = group->second.song_ids;
      places_[song_id] = {group, static_cast<int>(members.size())};
      members.push_back(song_id);
      // Kept by name because an index may go stale within the batch: a song joins "carl" at index
      // 1, then a new "bob" takes 1 and "carl" moves to 2.
      pending_adds_[group->first.name()].push_back(song_id);
    }
    // The group's row goes to its sorted place.
    if (new_group != -1)
      NotifyGroupAdd(PlaylistManager::kLocalMusicListId, new_group, new_group,
                     group_name);
    return;
  }
  if (step != kOperationEnd)
    return;
  std::vector<std::pair<int, std::vector<long>>> added;
  {
    base::AutoLock hold(lock_);
    for (auto& entry : pending_adds_) {
      bool created = false;
      // Looked up without creating, so a group that has gone since is skipped instead of coming
      // back empty.
      auto group = FindGroupLocked(entry.first, false, &created);
      if (group != groups_.end())
        added.emplace_back(group->second.index, std::move(entry.second));
    }
  }
  pending_adds_.clear();
  for (auto& group : added)
    NotifySongItemAdd(PlaylistManager::kLocalMusicListId,
                      std::move(group.second), -1, group.first);
}

void LocalClassifylistDataAdapter::DoItemsDeleted(long list_id,
                                                  long song_id,
                                                  OperationStep step) {
  if (list_id == PlaylistManager::kFavouritesListId) {
    if (step == kOperationItem)
      MarkFavourite(song_id, false);
    return;
  }
  if (list_id != PlaylistManager::kLocalMusicListId)
    return;
  switch (step) {
    case kOperationBegin:
      return;
    case kOperationItem: {
      base::AutoLock hold(lock_);
      auto found = places_.find(song_id);
      if (found == places_.end())
        return;
      // Taken out at the batch's end: the indexes recorded here stay valid
      // for every song of the batch.
      removed_by_group_[found->second.group->second.index].push_back(
          found->second.index);
      // With its place gone, a second report of the song in this batch is ignored. GetItemAt still
      // returns the song until kOperationEnd, as the group's vector is untouched so far.
      places_.erase(found);
      return;
    }
    case kOperationEnd: {
      std::vector<Removal> removals;
      {
        base::AutoLock hold(lock_);
        removals = ApplyRemovalsLocked();
      }
      // The removals run from the highest group down, so deleting group 2 does not shift the
      // number of group 1 reported after it.
      for (Removal& removal : removals) {
        if (removal.whole_group) {
          NotifyGroupDelete(PlaylistManager::kLocalMusicListId, removal.group);
        } else {
          NotifySongItemDelete(PlaylistManager::kLocalMusicListId,
                               std::move(removal.indexes), removal.group);
        }
      }
      return;
    }
    // The collected batches are dropped too, since their indexes and names refer to groups that no
    // longer exist.
    case kOperationCleared: {
      base::AutoLock hold(lock_);
      ClearLocked();
    }
      removed_by_group_.clear();
      pending_adds_.clear();
      NotifySongItemClear(PlaylistManager::kLocalMusicListId);
      return;
  }
}

std::vector<LocalClassifylistDataAdapter::Removal>
LocalClassifylistDataAdapter::ApplyRemovalsLocked() {
  std::vector<Removal> removals;
  // group_order_ keeps the old numbering until the loop is done, so each recorded index still
  // leads to its group. Entries of erased groups are not touched again, as a group has one entry
  // in removed_by_group_.
  for (auto& entry : removed_by_group_) {
    const int index = entry.first;
    if (static_cast<size_t>(index) >= group_order_.size())
      continue;
    auto group = group_order_[index];
    std::vector<long>& members = group->second.song_ids;
    std::vector<int> indexes = std::move(entry.second);
    // Erasing from the back keeps the smaller indexes valid: from four songs, indexes 2 and 0
    // leave the former 1 and 3. A repeated index would take the song that had moved into the gap,
    // hence the unique.
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int at : indexes)
      members.erase(members.begin() + at);
    const bool whole_group = members.empty();
    if (whole_group) {
      EraseGroupLocked(group);
    } else {
      // indexes.back() is the smallest index removed; songs before it have not moved and keep
      // their place.
      for (size_t i = indexes.back(); i < members.size(); ++i)
        places_[members[i]].index = static_cast<int>(i);
    }
    removals.push_back({index, std::move(indexes), whole_group});
  }
  removed_by_group_.clear();
  RenumberGroupsLocked();
  return removals;
}

// FindItemPosition takes lock_, so this must not be called with the lock held. A song that is in
// no group has no row to mark and is ignored.
void LocalClassifylistDataAdapter::MarkFavourite(long song_id, bool favourite) {
  int group = -1, index = -1;
  if (!FindItemPosition(song_id, &group, &index))
    return;
  SongItemUpdateEx update;
  update.kind = PlaylistDataObserver::kFavouriteChanged;
  update.value = favourite;
  NotifySongItemUpdateEx(PlaylistManager::kLocalMusicListId, song_id, index,
                         group, update);
}
