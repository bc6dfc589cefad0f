#include "AppUI/ListPanelBase/ListAdapter/loaded_row_order.h"

#include <algorithm>
#include <random>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/ordered_id_list.h"
#include "gtest/gtest.h"

namespace {

// The order a list loaded song by song gets (as the manager's load report
// builds it); the whole-list read must give the same rows, down to the
// ties and the unset sort ids.
TEST(LoadedRowOrderTest, EveryShapeOfListGetsTheRowsOfASongBySongLoad) {
  struct Shape {
    const char* name;
    int unset_percent;  // Items without a sort id.
    int disorder;       // How far a sort id strays from the arrival order.
  } shapes[] = {
      {"stored in order", 0, 0},
      {"shuffled", 0, 1000},
      {"nearly in order with ties", 0, 3},
      {"unset ones among ordered", 20, 0},
      {"unset ones among shuffled", 20, 1000},
  };
  std::mt19937 random(7);
  for (const Shape& shape : shapes) {
    std::vector<PlaylistSlot> slots;
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> stray(-shape.disorder, shape.disorder);
    for (long i = 0; i < 600; ++i) {
      const long sort_id = percent(random) < shape.unset_percent
                               ? -1
                               : std::max(0L, i + stray(random));
      slots.push_back(PlaylistSlot{i + 1, sort_id});
    }
    OrderedIdList one_by_one;
    for (const PlaylistSlot& slot : slots) {
      one_by_one.InsertSorted(slot.SongId, slot.SortId, [&](long song_id) {
        return slots[song_id - 1].SortId;
      });
    }
    std::vector<PlaylistSlot> ordered = slots;
    OrderLoadedRows(LoadedRowKind::kBySortId, &ordered);
    std::vector<long> rows;
    for (const PlaylistSlot& slot : ordered)
      rows.push_back(slot.SongId);
    EXPECT_EQ(one_by_one.Copy(), rows) << shape.name;
  }
}

TEST(LoadedRowOrderTest, TheNewestComeFirstAndATwiceListedSongKeepsOneRow) {
  std::vector<PlaylistSlot> slots = {{1, 4}, {2, -1}, {3, 0}};
  OrderLoadedRows(LoadedRowKind::kNewestFirst, &slots);
  std::vector<long> rows;
  for (const PlaylistSlot& slot : slots)
    rows.push_back(slot.SongId);
  EXPECT_EQ(std::vector<long>({3, 2, 1}), rows);

  OrderedIdList list;
  list.Assign({5, 6, 5, 7});
  EXPECT_EQ(std::vector<long>({5, 6, 7}), list.Copy());
  EXPECT_EQ(2, list.RowOf(7));
  EXPECT_EQ(0, list.RowOf(5));
}

}  // namespace
