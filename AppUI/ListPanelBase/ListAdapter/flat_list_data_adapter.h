// The common part of the adapters of flat lists (a user list or the
// favourites, local music, the playing list): the rows as an OrderedIdList
// and the playlist manager's batches turned into positioned inserts and
// removals, whose rows' numbers are written back as the items' sort ids.
//
// A sorted list shows its items in the order of their sort ids and keeps
// them equal to the rows; every list but the favourites is one. The
// favourites show their items newest first and their sort ids are never
// written.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_FLAT_LIST_DATA_ADAPTER_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_FLAT_LIST_DATA_ADAPTER_H_

#include <functional>
#include <utility>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/ordered_id_list.h"
#include "AppUI/ListPanelBase/ListAdapter/playlist_data_adapter.h"
#include "core/playlist/playlist.h"

class FlatListDataAdapter : public PlaylistDataAdapter {
 public:
  struct Options {
    // Where the songs of an add batch nobody asked for go: 0 the top, -1
    // the end.
    int unrequested_position = 0;
    // A song entering or leaving the favourites while another list is
    // shown changes its row's favourite mark.
    bool marks_favourites = true;
  };

  ~FlatListDataAdapter() override;

  // PlaylistDataAdapter, UI thread:
  void AddSongs(const std::vector<long>& song_ids,
                const SongSource& source,
                int position) override;
  // 0 when there is no such row.
  long GetItemAt(int group, int index) override;
  bool FindItemPosition(long song_id, int* group, int* index) override;
  void GetAllItemIds(std::vector<long>* song_ids) override;

  // Called on the worker after each item a read takes in (tests stop a
  // read half-way with it).
  typedef std::function<void(const DataAdapterThread& worker)> ReadItemHook;
  void SetReadItemHookForTesting(ReadItemHook hook) {
    read_item_hook_ = std::move(hook);
  }

 protected:
  FlatListDataAdapter(long list_id,
                      const ListAdapterServices& services,
                      const Options& options);

  bool IsSortedList() const;

  // Reads playlist |list_id| into the rows (which must be empty), numbers
  // them and writes the changed sort ids. False, with no rows, when the
  // manager has no such list or a cancel came.
  bool ReadPlaylist(long list_id);
  // Hands every row to the panel, then maps the rows for lookups: a
  // library's list reaches the view before its map is built.
  void NotifyAllRows(long list_id);

  // The stored rows the manager reports at start: step 0 calls
  // OnLoadBegin, the last step sends the whole list.
  void DoLoad(long list_id, long song_id, OperationStep step) override;
  void DoItemsAdded(long list_id, long song_id, OperationStep step) override;
  void DoItemsDeleted(long list_id, long song_id, OperationStep step) override;
  void DoItemUpdated(long song_id, SongUpdateField field) override;

  virtual void OnLoadBegin() {}
  // The rows changed by a batch, for what a subclass keeps beside them.
  virtual void OnRowAdded(long song_id) {}
  virtual void OnRowRemoved(long song_id) {}
  virtual void OnRowsCleared() {}
  virtual void OnAddBatchEnded() {}

  OrderedIdList& rows() { return rows_; }

 private:
  // Puts one loaded song where its sort id says.
  void InsertLoaded(long song_id,
                    long sort_id,
                    const OrderedIdList::SortIdOf& sort_id_of);
  // Stores the rows' numbers from |first_row| on as the items' sort ids.
  void WriteSortIds(const std::vector<long>& song_ids, int first_row);
  void MarkFavourite(long song_id, bool favourite);

  const Options options_;
  OrderedIdList rows_;
  // The list whose stored rows the manager reports; worker only.
  PlaylistPtr loading_;
  ReadItemHook read_item_hook_;
};

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_FLAT_LIST_DATA_ADAPTER_H_
