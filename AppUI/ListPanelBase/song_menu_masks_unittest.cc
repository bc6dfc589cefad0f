/*
 * Checks ComputeSongMenuMasks against a table of list types and row states, comparing both masks
 * bit for bit. The expected values are written as numbers, so renumbering the menu's bits fails
 * here as well.
 */
#include "AppUI/ListPanelBase/song_menu_masks.h"

#include "core/playlist/playlist_item.h"
#include "gtest/gtest.h"

namespace {

TEST(SongMenuMasksTest, ItemsFollowTheListTypeAndTheRows) {
  // Rows are given in field order: several, playing, has_file, cue_track. One idle row of an own
  // list shows 0x397 and several show 0x117; the difference, 0x280, is song information and share.
  // A playing row trades play, 0x1, for pause, 0x400, which turns 0x397 into 0x796.
  const struct {
    const char* name;
    int type;
    SongMenuRows rows;
    int shown;
    int disabled;
  } cases[] = {
      {"own list, one row", kPlaylistUser, {}, 0x397, 0},
      {"own list, several", kPlaylistUser, {true}, 0x117, 0},
      {"favourites, playing row", kPlaylistFavourites, {false, true}, 0x796, 0},
      {"collected list cannot lose rows", kPlaylistCollected, {}, 0x397, 0x10},
      {"collected list, several", kPlaylistCollected, {true}, 0x117, 0x10},
      {"playing list, one row", kPlaylistPlaying, {}, 0x315, 0},
      {"playing list, several", kPlaylistPlaying, {true}, 0x115, 0},
      {"local music, song on disk",
       kPlaylistLocalMusic,
       {false, false, true},
       0xF7,
       0x100},
      {"local music, several", kPlaylistLocalMusic, {true}, 0x37, 0},
      {"downloads, playing", kPlaylistDownloads, {false, true}, 0x4F6, 0},
      // A track's file is the image under every track of its sheet.
      {"local music, CUE track",
       kPlaylistLocalMusic,
       {false, false, true, true},
       0xF7,
       0x120},
      {"own list, CUE track shows no disk delete",
       kPlaylistUser,
       {false, false, false, true},
       0x397,
       0},
      {"unknown type", 9, {}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SongMenuMasks masks = ComputeSongMenuMasks(c.type, c.rows);
    EXPECT_EQ(c.shown, masks.shown);
    EXPECT_EQ(c.disabled, masks.disabled);
  }
}

}  // namespace
