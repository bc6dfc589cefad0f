#include "core/playlist/sort_id_shift.h"

#include <algorithm>
#include <unordered_map>

SortIdShift LargestCommonShift(const std::vector<SortIdChange>& changes) {
  std::unordered_map<long, SortIdShift> by_delta;
  for (const SortIdChange& change : changes) {
    // Unnumbered items (new ones stand at -1) are not where a range of the
    // stored rows could find them.
    if (change.from < 0 || change.to == change.from)
      continue;
    const long delta = change.to - change.from;
    SortIdShift& shift = by_delta[delta];
    if (shift.empty()) {
      shift.low = change.from;
      shift.high = change.from;
      shift.delta = delta;
    }
    shift.low = std::min(shift.low, change.from);
    shift.high = std::max(shift.high, change.from);
    ++shift.count;
  }
  SortIdShift largest;
  for (const auto& entry : by_delta) {
    const SortIdShift& shift = entry.second;
    // Ties go to the smaller amount, so that the choice never depends on
    // the map's order.
    if (shift.count > largest.count ||
        (shift.count == largest.count && shift.delta < largest.delta))
      largest = shift;
  }
  return largest.count >= 2 ? largest : SortIdShift();
}
