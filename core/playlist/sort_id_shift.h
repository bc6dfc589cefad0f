// A list's new sort ids as few writes as possible. A view that puts songs
// near the top of a long list renumbers every row below them, and all of
// those move by the same amount: they are written as one shift of a range
// of sort ids instead of a statement per row.

#ifndef CORE_PLAYLIST_SORT_ID_SHIFT_H_
#define CORE_PLAYLIST_SORT_ID_SHIFT_H_

#include <stddef.h>

#include <vector>

// One item's sort id, as it is and as it becomes.
struct SortIdChange {
  long song_id = -1;
  long from = -1;
  long to = -1;
};

// The numbered items whose sort ids lie in [low, high] all move by |delta|.
struct SortIdShift {
  long low = 0;
  long high = -1;
  long delta = 0;
  // How many of the changes move with it.
  size_t count = 0;

  bool empty() const { return count == 0; }
  bool Covers(const SortIdChange& change) const {
    return !empty() && change.from >= low && change.from <= high &&
           change.to - change.from == delta;
  }
};

// The largest group of changes of numbered items (a sort id of zero or
// more) that move by one amount, and the range of sort ids they leave.
// Empty when no two changes move alike: one row is written as cheaply on
// its own. The caller must still make sure that no other item of the list
// lies in the range, or the shift would move it too.
SortIdShift LargestCommonShift(const std::vector<SortIdChange>& changes);

#endif  // CORE_PLAYLIST_SORT_ID_SHIFT_H_
