// The index of a flat song list as its data adapter keeps it: the song ids
// in row order, the row of each id, and the bookkeeping that turns the
// playlist manager's batches (begin, one song at a time, end) into
// positioned inserts and removals.
//
// The adapter's worker is the only writer; the UI thread (rows, lookups)
// and the play manager's thread (the play queue) read at any time, so every
// access takes the list's lock. Rows are renumbered once per batch, at its
// end, from the first changed row on; a lookup made in between checks the
// row it finds and searches the list when the row is stale, so a reader
// never gets a wrong answer, only a slower one.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_ORDERED_ID_LIST_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_ORDERED_ID_LIST_H_

#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

#include "base/synchronization/lock.h"
#include "core/playlist/playlist_item.h"

class OrderedIdList {
 public:
  // What one add batch inserted.
  struct Added {
    std::vector<long> song_ids;
    // The row of the first id, -1 when they were appended.
    int position = -1;
    // The rows from the first inserted one to the end, whose numbers (and
    // stored sort ids) changed.
    std::vector<long> renumbered;
    int first_renumbered = 0;
  };
  // What one delete batch removed.
  struct Removed {
    // The rows the songs had, largest first.
    std::vector<int> rows;
    std::vector<long> renumbered;
    int first_renumbered = 0;
  };
  // An item's sort id by song id, for ordered loading.
  typedef std::function<long(long song_id)> SortIdOf;

  OrderedIdList();
  OrderedIdList(const OrderedIdList&) = delete;
  OrderedIdList& operator=(const OrderedIdList&) = delete;
  ~OrderedIdList();

  // Readers, any thread.
  // -1 outside the list.
  long At(int row) const;
  // -1 when the song has no row.
  int RowOf(long song_id) const;
  std::vector<long> Copy() const;
  size_t size() const;
  // The play queue's walk: -1 when empty; an id not in the list gives the
  // first; after the last comes the first, before the first the last.
  long First() const;
  long Last() const;
  long Next(long song_id) const;
  long Prev(long song_id) const;

  // Writers: the adapter's worker only.
  void Clear();
  // Loading: after the last id, from the back, whose item's sort id is
  // negative or not greater than |sort_id| (arrival order among equals), or
  // at the front when there is none.
  void InsertSorted(long song_id, long sort_id, const SortIdOf& sort_id_of);
  void PushFront(long song_id);
  void PushBack(long song_id);
  // Numbers every row after a load; the ids in row order.
  std::vector<long> NumberAll();
  // A whole list read at once: |song_ids| become the rows, in that order,
  // under one hold of the lock (a song listed twice keeps its first row).
  // The row of each id is known once BuildRowMap ran; until then a lookup
  // searches the rows, so the rows can go to the view first.
  void Assign(std::vector<long> song_ids);
  void BuildRowMap();

  // Any thread: the row a request for songs asked for (-1: the end). Each
  // add batch takes the oldest request.
  void QueueRequest(int position);
  // Forgets the requests (a new list is read).
  void ClearRequests();
  // Step 0 of an add batch; a batch nobody asked for goes to
  // |unrequested_position|.
  void BeginAdd(int unrequested_position);
  // Step 1; false for a song that has a row already (a list loaded while
  // the batch was on its way holds it).
  bool AddOne(long song_id);
  // Step 2; false when no batch was begun.
  bool EndAdd(Added* added);

  // Step 1 of a delete batch; false for a song without a row.
  bool DeleteOne(long song_id);
  // Step 2; false when no song of the batch had a row.
  bool EndDelete(Removed* removed);

 private:
  int RowOfLocked(long song_id) const;
  // Writers keep the map up to date: one that comes before BuildRowMap
  // builds it first.
  void EnsureRowMapLocked();
  // Rows from |from| on get their numbers; the ids, in row order.
  std::vector<long> RenumberLocked(size_t from);

  mutable base::Lock lock_;
  // Guarded by |lock_|.
  std::vector<long> ids_;
  std::unordered_map<long, int> rows_;
  // |rows_| is not built yet for the assigned rows.
  bool rows_unmapped_ = false;
  std::deque<int> requests_;
  // The running batches, worker only (the lock is held anyway).
  bool adding_ = false;
  size_t batch_row_ = 0;
  size_t batch_count_ = 0;
  bool batch_appends_ = false;
  std::vector<int> removed_rows_;
};

// The song ids of |slots| (in the list's order) in the order of their rows
// (OrderLoadedRows).
std::vector<long> SongIdsInSortOrder(std::vector<PlaylistSlot> slots);

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_ORDERED_ID_LIST_H_
