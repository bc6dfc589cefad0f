/*
 * Keeps song ids in a vector by row beside a map from id to row, both under one lock, and turns
 * batches of single songs into positioned changes. Loading goes through single inserts closed by
 * NumberAll, or through Assign, which leaves the map to BuildRowMap or to the first writer that
 * needs it. An add batch runs BeginAdd, AddOne per song, then EndAdd; a delete batch runs
 * DeleteOne per song, then EndDelete, and only there do the ids leave the vector. Between those
 * steps map entries can be stale, so a lookup checks them against the vector.
 */
#include "AppUI/ListPanelBase/ListAdapter/ordered_id_list.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "AppUI/ListPanelBase/ListAdapter/loaded_row_order.h"

namespace {

std::unordered_map<long, int> MapIdsToRows(const std::vector<long>& ids) {
  std::unordered_map<long, int> rows;
  rows.reserve(ids.size());
  // emplace leaves an existing entry alone, so an id listed twice would map to its first row, the
  // same answer the search gives while the map is unbuilt.
  for (size_t row = 0; row < ids.size(); ++row)
    rows.emplace(ids[row], static_cast<int>(row));
  return rows;
}

// Drops every id after its first. Song ids are a table's row ids, dense
// from 1: a bit per id of their range (a few kilobytes for a library) when
// it is small, else a sorted copy; either way no node per id.
void KeepFirstOfEachId(std::vector<long>* ids) {
  if (ids->size() < 2)
    return;
  const auto range = std::minmax_element(ids->begin(), ids->end());
  const long low = *range.first;
  // Subtracting as unsigned keeps the span exact even when low is negative and the signed
  // difference would overflow.
  const unsigned long span = static_cast<unsigned long>(*range.second) -
                             static_cast<unsigned long>(low);
  std::function<bool(long)> first_time;
  std::vector<bool> bits;
  std::unordered_map<long, bool> repeated;
  // Bits are used while they take roughly one 64-bit word per id at most. Ids 5, 3, 5, 1, 3 have
  // low 1 and span 4; 4 / 64 is 0, not above 5, so five bits do.
  if (span / 64 <= ids->size()) {
    bits.assign(span + 1, false);
    first_time = [&bits, low](long id) {
      const unsigned long bit = static_cast<unsigned long>(id) - low;
      const bool first = !bits[bit];
      bits[bit] = true;
      return first;
    };
  } else {
    std::vector<long> sorted = *ids;
    std::sort(sorted.begin(), sorted.end());
    // Equal ids are neighbours once sorted, so without an adjacent pair nothing repeats and the
    // list stays as it is; the map of seen ids is filled only when something does repeat.
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
      return;
    first_time = [&repeated](long id) {
      return repeated.emplace(id, true).second;
    };
  }
  // Compacts in place: kept never passes the read position, so no unread id is overwritten. 5, 3,
  // 5, 1, 3 becomes 5, 3, 1 with kept at 3.
  size_t kept = 0;
  for (long id : *ids) {
    if (first_time(id))
      (*ids)[kept++] = id;
  }
  ids->resize(kept);
}

}  // namespace

OrderedIdList::OrderedIdList() = default;

OrderedIdList::~OrderedIdList() = default;

long OrderedIdList::At(int row) const {
  base::AutoLock hold(lock_);
  if (row < 0 || static_cast<size_t>(row) >= ids_.size())
    return -1;
  return ids_[row];
}

int OrderedIdList::RowOf(long song_id) const {
  base::AutoLock hold(lock_);
  return RowOfLocked(song_id);
}

// The caller must hold the lock already: a thread cannot take base::Lock twice, so the methods
// that hold it call this instead of RowOf.
int OrderedIdList::RowOfLocked(long song_id) const {
  if (rows_unmapped_) {
    auto it = std::find(ids_.begin(), ids_.end(), song_id);
    return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
  }
  // A song deleted in a running batch has left the map but not yet the vector; the missing entry
  // is what makes it count as gone.
  auto found = rows_.find(song_id);
  if (found == rows_.end())
    return -1;
  const int row = found->second;
  if (row >= 0 && static_cast<size_t>(row) < ids_.size() &&
      ids_[row] == song_id)
    return row;
  // A batch is under way and the rows are not yet renumbered.
  auto it = std::find(ids_.begin(), ids_.end(), song_id);
  return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
}

std::vector<long> OrderedIdList::Copy() const {
  base::AutoLock hold(lock_);
  return ids_;
}

size_t OrderedIdList::size() const {
  base::AutoLock hold(lock_);
  return ids_.size();
}

long OrderedIdList::First() const {
  base::AutoLock hold(lock_);
  return ids_.empty() ? -1 : ids_.front();
}

long OrderedIdList::Last() const {
  base::AutoLock hold(lock_);
  return ids_.empty() ? -1 : ids_.back();
}

long OrderedIdList::Next(long song_id) const {
  base::AutoLock hold(lock_);
  if (ids_.empty())
    return -1;
  const int row = RowOfLocked(song_id);
  if (row < 0 || static_cast<size_t>(row) + 1 == ids_.size())
    return ids_.front();
  return ids_[row + 1];
}

long OrderedIdList::Prev(long song_id) const {
  base::AutoLock hold(lock_);
  if (ids_.empty())
    return -1;
  const int row = RowOfLocked(song_id);
  if (row < 0)
    return ids_.front();
  return row == 0 ? ids_.back() : ids_[row - 1];
}

// Queued requests outlive this; ClearRequests drops them separately. The recorded removals must
// go, or EndDelete would erase rows from a vector that no longer has them.
void OrderedIdList::Clear() {
  base::AutoLock hold(lock_);
  ids_.clear();
  rows_.clear();
  rows_unmapped_ = false;
  removed_rows_.clear();
  batch_count_ = 0;
}

void OrderedIdList::InsertSorted(long song_id,
                                 long sort_id,
                                 const SortIdOf& sort_id_of) {
  // The sort ids are asked for without the lock: the answer comes from the
  // playlist, which has a lock of its own.
  size_t at;
  {
    base::AutoLock hold(lock_);
    at = ids_.size();
  }
  // The lock is let go between steps, which works because the worker is the only writer and the
  // position stays valid. With rows of sort ids -1 and 3, a new 1 passes the 3, stops at the -1
  // and lands in row 1.
  while (at > 0) {
    long before;
    {
      base::AutoLock hold(lock_);
      before = ids_[at - 1];
    }
    const long before_sort_id = sort_id_of(before);
    if (before_sort_id < 0 || before_sort_id <= sort_id)
      break;
    --at;
  }
  base::AutoLock hold(lock_);
  EnsureRowMapLocked();
  ids_.insert(ids_.begin() + at, song_id);
  // The rows behind this one keep their old numbers in the map until NumberAll; until then their
  // lookups fall back to the search.
  rows_[song_id] = static_cast<int>(at);
}

void OrderedIdList::PushFront(long song_id) {
  base::AutoLock hold(lock_);
  EnsureRowMapLocked();
  ids_.insert(ids_.begin(), song_id);
  rows_[song_id] = 0;
}

void OrderedIdList::PushBack(long song_id) {
  base::AutoLock hold(lock_);
  EnsureRowMapLocked();
  rows_[song_id] = static_cast<int>(ids_.size());
  ids_.push_back(song_id);
}

std::vector<long> OrderedIdList::NumberAll() {
  base::AutoLock hold(lock_);
  return RenumberLocked(0);
}

void OrderedIdList::Assign(std::vector<long> song_ids) {
  KeepFirstOfEachId(&song_ids);
  // Declared before the lock is taken, as song_ids is, so the old ids and map swapped into them
  // are freed after the lock is released.
  std::unordered_map<long, int> none;
  base::AutoLock hold(lock_);
  ids_.swap(song_ids);
  rows_.swap(none);
  rows_unmapped_ = true;
  removed_rows_.clear();
  batch_count_ = 0;
}

void OrderedIdList::BuildRowMap() {
  // Built beside the list, so readers wait only for the swap.
  std::vector<long> ids;
  {
    base::AutoLock hold(lock_);
    if (!rows_unmapped_)
      return;
    ids = ids_;
  }
  std::unordered_map<long, int> rows = MapIdsToRows(ids);
  base::AutoLock hold(lock_);
  // Only this thread writes, so the rows are still those mapped.
  if (rows_unmapped_) {
    rows_.swap(rows);
    rows_unmapped_ = false;
  }
}

void OrderedIdList::EnsureRowMapLocked() {
  if (!rows_unmapped_)
    return;
  rows_ = MapIdsToRows(ids_);
  rows_unmapped_ = false;
}

std::vector<long> OrderedIdList::RenumberLocked(size_t from) {
  EnsureRowMapLocked();
  std::vector<long> renumbered;
  // from equals the size when the last rows were removed; then nothing is reserved and the result
  // is empty.
  if (from < ids_.size())
    renumbered.reserve(ids_.size() - from);
  for (size_t row = from; row < ids_.size(); ++row) {
    rows_[ids_[row]] = static_cast<int>(row);
    renumbered.push_back(ids_[row]);
  }
  return renumbered;
}

void OrderedIdList::QueueRequest(int position) {
  base::AutoLock hold(lock_);
  requests_.push_back(position);
}

void OrderedIdList::ClearRequests() {
  base::AutoLock hold(lock_);
  requests_.clear();
}

void OrderedIdList::BeginAdd(int unrequested_position) {
  base::AutoLock hold(lock_);
  // Queuing the default here lets EndAdd pop the front request in either case, whether somebody
  // asked or not.
  if (requests_.empty())
    requests_.push_back(unrequested_position);
  const int requested = requests_.front();
  batch_appends_ = requested < 0;
  // Rows may have gone since the request was made: never past the end.
  batch_row_ = batch_appends_
                   ? ids_.size()
                   : std::min(static_cast<size_t>(requested), ids_.size());
  batch_count_ = 0;
  adding_ = true;
}

bool OrderedIdList::AddOne(long song_id) {
  base::AutoLock hold(lock_);
  EnsureRowMapLocked();
  if (!adding_ || RowOfLocked(song_id) >= 0)
    return false;
  // Each song goes behind those the batch has already inserted, so they keep their arrival order:
  // for batch row 0 the first gets row 0, the second row 1.
  const size_t at = std::min(batch_row_ + batch_count_, ids_.size());
  ids_.insert(ids_.begin() + at, song_id);
  rows_[song_id] = static_cast<int>(at);
  ++batch_count_;
  return true;
}

bool OrderedIdList::EndAdd(Added* added) {
  base::AutoLock hold(lock_);
  if (!adding_)
    return false;
  adding_ = false;
  if (!requests_.empty())
    requests_.pop_front();
  *added = Added();
  // A batch whose songs were all refused still ends normally: its request is spent and the caller
  // gets true with an empty Added.
  if (batch_count_ == 0)
    return true;
  const size_t first = std::min(batch_row_, ids_.size());
  const size_t end = std::min(first + batch_count_, ids_.size());
  added->song_ids.assign(ids_.begin() + first, ids_.begin() + end);
  added->position = batch_appends_ ? -1 : static_cast<int>(first);
  added->first_renumbered = static_cast<int>(first);
  added->renumbered = RenumberLocked(first);
  batch_count_ = 0;
  return true;
}

bool OrderedIdList::DeleteOne(long song_id) {
  base::AutoLock hold(lock_);
  EnsureRowMapLocked();
  const int row = RowOfLocked(song_id);
  if (row < 0)
    return false;
  // The id stays in the vector until EndDelete, so the rows recorded by one batch all count from
  // the same unshifted list. Erasing the map entry makes a second delete of the song return false.
  removed_rows_.push_back(row);
  rows_.erase(song_id);
  return true;
}

bool OrderedIdList::EndDelete(Removed* removed) {
  base::AutoLock hold(lock_);
  *removed = Removed();
  if (removed_rows_.empty())
    return false;
  std::vector<int> rows;
  rows.swap(removed_rows_);
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Largest first, so the rows still to erase keep their places.
  for (int row : rows)
    ids_.erase(ids_.begin() + row);
  // The order is largest first, so the back is the smallest removed row and the rows before it
  // keep their numbers. Removing rows 5 and 2 renumbers from row 2 on.
  removed->first_renumbered = rows.back();
  removed->renumbered = RenumberLocked(static_cast<size_t>(rows.back()));
  removed->rows = std::move(rows);
  return true;
}

std::vector<long> SongIdsInSortOrder(std::vector<PlaylistSlot> slots) {
  OrderLoadedRows(LoadedRowKind::kBySortId, &slots);
  std::vector<long> song_ids;
  song_ids.reserve(slots.size());
  for (const PlaylistSlot& slot : slots)
    song_ids.push_back(slot.SongId);
  return song_ids;
}
