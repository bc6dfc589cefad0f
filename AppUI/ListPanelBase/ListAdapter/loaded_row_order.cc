/*
 * Picks the cheapest way to the rows' order: a reversal for the newest first, nothing for slots
 * already in order, otherwise a stable sort or, with unset sort ids, placing one by one.
 */
#include "AppUI/ListPanelBase/ListAdapter/loaded_row_order.h"

#include <algorithm>

namespace {

// Whether a row whose sort id is |sort_id| goes after one with |before|.
bool LoadedRowGoesAfter(long before, long sort_id) {
  return before < 0 || before <= sort_id;
}

void PlaceLoadedRowsOneByOne(std::vector<PlaylistSlot>* slots) {
  std::vector<PlaylistSlot> placed;
  placed.reserve(slots->size());
  for (const PlaylistSlot& slot : *slots) {
    // Searches from the end for the first row this one may follow. Sort ids 5, -1, 3 become 5,
    // then -1, 5, then -1, 3, 5.
    size_t at = placed.size();
    while (at > 0 && !LoadedRowGoesAfter(placed[at - 1].SortId, slot.SortId))
      --at;
    placed.insert(placed.begin() + at, slot);
  }
  slots->swap(placed);
}

}  // namespace

void OrderLoadedRows(LoadedRowKind kind, std::vector<PlaylistSlot>* slots) {
  if (kind == LoadedRowKind::kNewestFirst) {
    std::reverse(slots->begin(), slots->end());
    return;
  }
  bool in_order = true;
  bool has_unset = false;
  for (size_t i = 0; i < slots->size(); ++i) {
    const long sort_id = (*slots)[i].SortId;
    has_unset |= sort_id < 0;
    // Comparing neighbours is enough: if each pair passes, placing one by one would append every
    // slot. An empty list counts as in order.
    if (i > 0 && !LoadedRowGoesAfter((*slots)[i - 1].SortId, sort_id))
      in_order = false;
  }
  if (in_order)
    return;
  if (has_unset) {
    PlaceLoadedRowsOneByOne(slots);
    return;
  }
  std::stable_sort(slots->begin(), slots->end(),
                   [](const PlaylistSlot& a, const PlaylistSlot& b) {
                     return a.SortId < b.SortId;
                   });
}
