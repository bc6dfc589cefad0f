/*
 * Tests the ordered id list by its visible results: the order loaded items end up in, the rows
 * that add and delete batches report, and the removal of repeated ids. The batch tests carry one
 * list through several steps, so each expected row depends on the steps before it. Lookups are
 * also made in the middle of a batch and before the row map exists, where the answers must be the
 * same as afterwards.
 */
#include "AppUI/ListPanelBase/ListAdapter/ordered_id_list.h"

#include <vector>

#include "gtest/gtest.h"

namespace {

// Songs are numbered from 1 in the order given, so sort ids 3, -1, 1 belong to songs 1, 2 and 3.
std::vector<PlaylistSlot> Items(const std::vector<long>& sort_ids) {
  std::vector<PlaylistSlot> items;
  for (size_t i = 0; i < sort_ids.size(); ++i)
    items.push_back(PlaylistSlot{static_cast<long>(i + 1), sort_ids[i]});
  return items;
}

TEST(OrderedIdListTest, LoadedItemsFollowTheirSortIds) {
  struct Case {
    const char* name;
    std::vector<long> sort_ids;  // Of songs 1, 2, 3... in arrival order.
    std::vector<long> rows;
  } cases[] = {
      {"in order", {0, 1, 2}, {1, 2, 3}},
      {"reversed", {2, 1, 0}, {3, 2, 1}},
      {"equal sort ids keep their arrival", {5, 5, 5}, {1, 2, 3}},
      {"a negative sort id stops the scan", {3, -1, 1}, {2, 3, 1}},
      {"an unset one goes after the unset ones", {-1, 4, -1}, {1, 3, 2}},
  };
  for (const Case& test : cases)
    EXPECT_EQ(test.rows, SongIdsInSortOrder(Items(test.sort_ids))) << test.name;
}

TEST(OrderedIdListTest, BatchesInsertAndRemoveAtTheirRows) {
  OrderedIdList list;
  for (long id : {10, 11, 12, 13, 14})
    list.PushBack(id);
  list.NumberAll();

  // A request beyond the end (rows went since it was made) appends.
  list.QueueRequest(9);
  list.BeginAdd(0);
  EXPECT_TRUE(list.AddOne(20));
  EXPECT_FALSE(list.AddOne(12));  // Listed already.
  OrderedIdList::Added added;
  ASSERT_TRUE(list.EndAdd(&added));
  EXPECT_EQ(std::vector<long>({20}), added.song_ids);
  EXPECT_EQ(5, added.position);

  // Nobody asked: the default row, here the top.
  list.BeginAdd(0);
  list.AddOne(21);
  // Song 11 has now moved from row 1 to row 3, but the map still says 1. That row holds 22, so the
  // lookup below sees the mismatch and searches.
  list.AddOne(22);
  // Half-way through a batch a lookup still finds the right rows.
  EXPECT_EQ(3, list.RowOf(11));
  ASSERT_TRUE(list.EndAdd(&added));
  EXPECT_EQ(std::vector<long>({21, 22}), added.song_ids);
  EXPECT_EQ(0, added.position);
  EXPECT_EQ(std::vector<long>({21, 22, 10, 11, 12, 13, 14, 20}), list.Copy());
  // Inserting at row 0 shifts every row, so the renumbered ids are the whole list.
  EXPECT_EQ(added.renumbered, list.Copy());

  EXPECT_TRUE(list.DeleteOne(10));
  EXPECT_TRUE(list.DeleteOne(13));
  EXPECT_FALSE(list.DeleteOne(99));
  OrderedIdList::Removed removed;
  ASSERT_TRUE(list.EndDelete(&removed));
  // In the list above, songs 10 and 13 stood in rows 2 and 5; the rows are reported as they were
  // before either was erased.
  EXPECT_EQ(std::vector<int>({5, 2}), removed.rows);
  EXPECT_EQ(2, removed.first_renumbered);
  EXPECT_EQ(std::vector<long>({11, 12, 14, 20}), removed.renumbered);
  EXPECT_EQ(4, list.RowOf(14));
  EXPECT_EQ(-1, list.RowOf(13));
  // The first EndDelete took the recorded rows with it, so a second one has nothing to remove.
  EXPECT_FALSE(list.EndDelete(&removed));
}

TEST(OrderedIdListTest, AnAssignedListKeepsTheFirstRowOfEachSong) {
  const long kFar = 1L << 40;
  struct Case {
    const char* name;
    std::vector<long> assigned;
    std::vector<long> rows;
  } const cases[] = {
      {"no song twice", {3, 1, 2}, {3, 1, 2}},
      {"songs twice", {5, 3, 5, 1, 3}, {5, 3, 1}},
      {"ids far apart, none twice", {1, kFar, 9}, {1, kFar, 9}},
      {"ids far apart, one twice", {kFar, 1, 7, kFar, 1}, {kFar, 1, 7}},
      {"one song", {4}, {4}},
  };
  for (const Case& test : cases) {
    OrderedIdList list;
    list.Assign(test.assigned);
    EXPECT_EQ(test.rows, list.Copy()) << test.name;
    // Looked up before and after the rows are mapped, alike.
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t row = 0; row < test.rows.size(); ++row)
        EXPECT_EQ(static_cast<int>(row), list.RowOf(test.rows[row]))
            << test.name << " pass " << pass;
      EXPECT_EQ(-1, list.RowOf(99)) << test.name;
      list.BuildRowMap();
    }
  }
}

TEST(OrderedIdListTest, ABatchBeforeTheRowsAreMappedFindsThem) {
  OrderedIdList list;
  list.Assign({10, 11, 12});
  // A negative position asks for the end: the batch row becomes 3, and song 13 lands behind 12.
  list.BeginAdd(-1);
  EXPECT_FALSE(list.AddOne(11));
  EXPECT_TRUE(list.AddOne(13));
  OrderedIdList::Added added;
  ASSERT_TRUE(list.EndAdd(&added));
  EXPECT_EQ(std::vector<long>({13}), added.song_ids);
  EXPECT_TRUE(list.DeleteOne(10));
  OrderedIdList::Removed removed;
  ASSERT_TRUE(list.EndDelete(&removed));
  // The map came with the first write; building it again changes nothing.
  list.BuildRowMap();
  EXPECT_EQ(std::vector<long>({11, 12, 13}), list.Copy());
  // Song 13 went in at row 3 and moved up to 2 when 10 left row 0, as EndDelete renumbered from
  // there.
  EXPECT_EQ(2, list.RowOf(13));
  EXPECT_EQ(-1, list.RowOf(10));
}

}  // namespace
