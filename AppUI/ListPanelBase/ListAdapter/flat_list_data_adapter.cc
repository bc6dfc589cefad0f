/*
 * Keeps the rows of one flat list in step with its playlist and tells the panel what changed.
 * ReadPlaylist takes in a whole list at once, while DoLoad builds it song by song between a begin
 * and an end step. Later changes arrive as batches of the same steps: the rows collect them, and
 * the end step notifies the panel and stores the new row numbers as sort ids. AddSongs changes no
 * row itself; it queues a position and asks the manager, whose batch then brings the songs.
 */
#include "AppUI/ListPanelBase/ListAdapter/flat_list_data_adapter.h"

#include <utility>

#include "AppUI/ListPanelBase/ListAdapter/loaded_row_order.h"
#include "core/playlist/playlist_manager.h"

FlatListDataAdapter::FlatListDataAdapter(long list_id,
                                         const ListAdapterServices& services,
                                         const Options& options)
    : PlaylistDataAdapter(list_id, services), options_(options) {}

FlatListDataAdapter::~FlatListDataAdapter() {
  // Members go before the base class's destructor runs, so the worker, whose tasks use the rows
  // and the loading playlist, has to end here.
  StopWorker();
}

bool FlatListDataAdapter::IsSortedList() const {
  return list_id() != PlaylistManager::kFavouritesListId;
}

void FlatListDataAdapter::AddSongs(const std::vector<long>& song_ids,
                                   const SongSource& source,
                                   int position) {
  // The manager reports no batch for nothing, and the request would wait
  // for the next one.
  if (song_ids.empty())
    return;
  // Queued before the manager is asked, so that the batch it reports finds this position and not
  // the one for unrequested songs.
  rows_.QueueRequest(position);
  services().lists->AddSong(list_id(), song_ids, source);
}

long FlatListDataAdapter::GetItemAt(int group, int index) {
  // A flat list has no groups and answers only to group -1. The rows' own mark for a missing row,
  // -1, becomes 0 for the caller.
  if (group != -1)
    return 0;
  const long song_id = rows_.At(index);
  return song_id == -1 ? 0 : song_id;
}

bool FlatListDataAdapter::FindItemPosition(long song_id,
                                           int* group,
                                           int* index) {
  *group = -1;
  *index = rows_.RowOf(song_id);
  return *index >= 0;
}

void FlatListDataAdapter::GetAllItemIds(std::vector<long>* song_ids) {
  *song_ids = rows_.Copy();
}

void FlatListDataAdapter::InsertLoaded(
    long song_id,
    long sort_id,
    const OrderedIdList::SortIdOf& sort_id_of) {
  // A song reported twice keeps its first row.
  if (rows_.RowOf(song_id) >= 0)
    return;
  // Without sort ids each loaded song goes above the earlier ones: 7, 8, 9 end up as 9, 8, 7.
  if (IsSortedList())
    rows_.InsertSorted(song_id, sort_id, sort_id_of);
  else
    rows_.PushFront(song_id);
}

// Works on local copies until the last check for a cancel, so a false return leaves both the rows
// and the stored sort ids untouched.
bool FlatListDataAdapter::ReadPlaylist(long list_id) {
  PlaylistPtr playlist = services().lists->GetPlaylist(list_id);
  if (!playlist)
    return false;
  // The ids alone copied under the playlist's lock, ordered on a plain
  // vector, and the rows put in place under one hold of theirs: a list of a
  // library's size is read at once, not song by song.
  std::vector<PlaylistSlot> slots = playlist->CopySlots();
  OrderLoadedRows(
      IsSortedList() ? LoadedRowKind::kBySortId : LoadedRowKind::kNewestFirst,
      &slots);
  std::vector<long> song_ids(slots.size());
  std::vector<PlaylistSlot> renumbered;
  for (size_t row = 0; row < slots.size(); ++row) {
    // Rows of a list the adapter left would be rows of the wrong list.
    if (worker().IsCancelled())
      return false;
    song_ids[row] = slots[row].SongId;
    // The stored order is often the shown one already.
    if (IsSortedList() && slots[row].SortId != static_cast<long>(row))
      renumbered.push_back(
          PlaylistSlot{slots[row].SongId, static_cast<long>(row)});
    if (read_item_hook_)
      read_item_hook_(worker());
  }
  // Catches a cancel that came during the last item, after the loop's own check.
  if (worker().IsCancelled())
    return false;
  services().lists->UpdateSortIds(list_id, renumbered);
  rows_.Assign(std::move(song_ids));
  return true;
}

void FlatListDataAdapter::NotifyAllRows(long list_id) {
  NotifySongItemAdd(list_id, rows_.Copy(), -1, -1);
  rows_.BuildRowMap();
}

// Songs 40 and 41 with |first_row| 5 get the sort ids 5 and 6.
void FlatListDataAdapter::WriteSortIds(const std::vector<long>& song_ids,
                                       int first_row) {
  if (!IsSortedList())
    return;
  std::vector<PlaylistSlot> slots(song_ids.size());
  for (size_t i = 0; i < song_ids.size(); ++i)
    slots[i] = PlaylistSlot{song_ids[i], first_row + static_cast<long>(i)};
  services().lists->UpdateSortIds(list_id(), slots);
}

void FlatListDataAdapter::DoLoad(long list_id,
                                 long song_id,
                                 OperationStep step) {
  // The adapter may have moved to another list since this step was queued.
  if (list_id != this->list_id())
    return;
  switch (step) {
    case kOperationBegin:
      // Held until the end step, so that every item is looked up in the same playlist. When there
      // is none, the item steps do nothing.
      loading_ = services().lists->GetPlaylist(list_id);
      OnLoadBegin();
      return;
    case kOperationItem: {
      long sort_id = -1;
      if (!loading_ || !loading_->GetItemSortId(song_id, &sort_id))
        return;
      // The lookup borrows this local by reference, so it must not be kept beyond the insertion.
      PlaylistPtr playlist = loading_;
      InsertLoaded(song_id, sort_id, [&playlist](long listed) {
        long listed_sort_id = -1;
        playlist->GetItemSortId(listed, &listed_sort_id);
        return listed_sort_id;
      });
      return;
    }
    case kOperationEnd:
      loading_.reset();
      // Numbering waits for the last song, because each insertion can move the rows after it.
      WriteSortIds(rows_.NumberAll(), 0);
      NotifySongItemAdd(list_id, rows_.Copy(), -1, -1);
      return;
    case kOperationCleared:
      return;
  }
}

void FlatListDataAdapter::DoItemsAdded(long list_id,
                                       long song_id,
                                       OperationStep step) {
  // A batch of another list never touches the rows. Only a song entering the favourites matters,
  // for the mark on its row.
  if (list_id != this->list_id()) {
    if (list_id == PlaylistManager::kFavouritesListId && step == kOperationItem)
      MarkFavourite(song_id, true);
    return;
  }
  switch (step) {
    case kOperationBegin:
      rows_.BeginAdd(options_.unrequested_position);
      return;
    case kOperationItem:
      // Subclasses hear only of songs the rows accepted.
      if (rows_.AddOne(song_id))
        OnRowAdded(song_id);
      return;
    case kOperationEnd: {
      OrderedIdList::Added added;
      if (!rows_.EndAdd(&added))
        return;
      // A batch that added nothing sends the panel no notice, but the subclass still learns that
      // it ended.
      if (!added.song_ids.empty()) {
        WriteSortIds(added.renumbered, added.first_renumbered);
        NotifySongItemAdd(list_id, added.song_ids, added.position, -1);
      }
      OnAddBatchEnded();
      return;
    }
    case kOperationCleared:
      return;
  }
}

void FlatListDataAdapter::DoItemsDeleted(long list_id,
                                         long song_id,
                                         OperationStep step) {
  if (list_id != this->list_id()) {
    if (list_id == PlaylistManager::kFavouritesListId && step == kOperationItem)
      MarkFavourite(song_id, false);
    return;
  }
  switch (step) {
    case kOperationBegin:
      return;
    case kOperationItem:
      // The subclass hears of each removed song at once, the panel of all removed rows together at
      // the end step.
      if (rows_.DeleteOne(song_id))
        OnRowRemoved(song_id);
      return;
    case kOperationEnd: {
      OrderedIdList::Removed removed;
      if (!rows_.EndDelete(&removed))
        return;
      NotifySongItemDelete(list_id, removed.rows, -1);
      WriteSortIds(removed.renumbered, removed.first_renumbered);
      return;
    }
    case kOperationCleared:
      // Emptied before the panel is told, so a panel that asks back finds no rows. No sort ids are
      // written, as no row is left to number.
      rows_.Clear();
      NotifySongItemClear(list_id);
      OnRowsCleared();
      return;
  }
}

void FlatListDataAdapter::DoItemUpdated(long song_id, SongUpdateField field) {
  // The update names no list, so a song without a row here is passed over.
  const int row = rows_.RowOf(song_id);
  if (row >= 0)
    NotifySongItemUpdate(list_id(), song_id, row, -1, field);
}

void FlatListDataAdapter::MarkFavourite(long song_id, bool favourite) {
  if (!options_.marks_favourites)
    return;
  // Favourites change for songs of any list; those not shown here have no mark to redraw.
  const int row = rows_.RowOf(song_id);
  if (row < 0)
    return;
  SongItemUpdateEx update;
  update.kind = PlaylistDataObserver::kFavouriteChanged;
  update.value = favourite;
  NotifySongItemUpdateEx(list_id(), song_id, row, -1, update);
}
