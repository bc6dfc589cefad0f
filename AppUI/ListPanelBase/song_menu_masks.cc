/*
 * Turns a list type and the state of its selected rows into two bit masks, items to show and items
 * to grey. A table gives the base set for one row and for several; ComputeSongMenuMasks then
 * adjusts the single-row set for play state, file and CUE track.
 */
#include "AppUI/ListPanelBase/song_menu_masks.h"

#include "AppControl/menu/general_playlist_menu.h"
#include "core/playlist/playlist_item.h"

namespace {

typedef GeneralPlaylistMenu M;

struct TypeMasks {
  int type;
  int several;
  int one;
};

// The single-row sets carry no play bit, because play or pause is chosen later from the row's
// state.
const int kUserListOne = M::kAddToPlayingBit | M::kAddToBit |
                         M::kRemoveFromListBit | M::kSongInfoBit |
                         M::kDownloadBit | M::kShareBit;
const int kUserListSeveral = M::kPlayBit | M::kAddToPlayingBit | M::kAddToBit |
                             M::kRemoveFromListBit | M::kDownloadBit;
const int kPlayingOne =
    M::kAddToBit | M::kRemoveFromListBit | M::kDownloadBit | M::kShareBit;
const int kPlayingSeveral =
    M::kPlayBit | M::kAddToBit | M::kRemoveFromListBit | M::kDownloadBit;
const int kLocalOne = M::kAddToPlayingBit | M::kAddToBit |
                      M::kRemoveFromListBit | M::kDeleteFromDiskBit |
                      M::kShowFileBit | M::kSongInfoBit;
const int kLocalSeveral = M::kPlayBit | M::kAddToPlayingBit | M::kAddToBit |
                          M::kRemoveFromListBit | M::kDeleteFromDiskBit;

const TypeMasks kTypeMasks[] = {
    {kPlaylistUser, kUserListSeveral, kUserListOne},
    {kPlaylistFavourites, kUserListSeveral, kUserListOne},
    {kPlaylistCollected, kUserListSeveral, kUserListOne},
    {kPlaylistPlaying, kPlayingSeveral, kPlayingOne},
    {kPlaylistLocalMusic, kLocalSeveral, kLocalOne},
    {kPlaylistDownloads, kLocalSeveral, kLocalOne},
};

}  // namespace

SongMenuMasks ComputeSongMenuMasks(int list_type, const SongMenuRows& rows) {
  SongMenuMasks masks;
  for (const TypeMasks& entry : kTypeMasks) {
    if (entry.type == list_type)
      masks.shown = rows.several ? entry.several : entry.one;
  }
  // A type outside the table shows nothing and greys nothing.
  if (!masks.shown)
    return masks;
  // Stands before the return for several rows, so it holds for both kinds of selection.
  if (list_type == kPlaylistCollected)
    masks.disabled |= M::kRemoveFromListBit;
  if (rows.several)
    return masks;
  masks.shown |= rows.playing ? M::kPauseBit : M::kPlayBit;
  // Set even where the list has no download item, so disabled may hold bits that shown lacks.
  if (rows.has_file)
    masks.disabled |= M::kDownloadBit;
  if (rows.cue_track && (masks.shown & M::kDeleteFromDiskBit))
    masks.disabled |= M::kDeleteFromDiskBit;
  return masks;
}
