/*
 * Builds one menu from two tables with the "add to" submenu between them. The submenu's own model
 * is made first, from the list found for the id, or from null when the sources have no lookup
 * function. SetModel comes last because it builds the item views from the finished list.
 */
#include "AppControl/menu/general_playlist_menu.h"

#include "AppControl/menu/masked_items.h"
#include "AppControl/menu/menu_sources.h"
#include "AppControl/menu/view_playlist_model.h"
#include "core/playlist/playlist.h"

namespace {

typedef GeneralPlaylistMenu M;

// Ids follow the display order, not the bits, and leave 4 for the submenu. A shown mask of 0x005
// gives Play (id 0) and the submenu (id 4).
const MaskedItem kBeforeAddTo[] = {
    {M::kPlayBit, 0, L"播放"},
    {M::kStartBit, 1, L"开始"},
    {M::kPauseBit, 2, L"暂停"},
    {M::kAddToPlayingBit, 3, L"添加到播放列表"},
};

const MaskedItem kAfterAddTo[] = {
    {M::kDownloadBit, 5, L"下载"},
    {M::kShareBit, 6, L"分享"},
    {M::kRemoveFromListBit, 7, L"从列表删除"},
    {M::kDeleteFromDiskBit, 8, L"从磁盘删除"},
    {M::kShowFileBit, 9, L"浏览本地文件"},
    {M::kSongInfoBit, 10, L"查看歌曲信息"},
};

}  // namespace

GeneralPlaylistMenu::GeneralPlaylistMenu(long list_id,
                                         int shown_mask,
                                         int disabled_mask,
                                         const MenuSources& sources)
    : model_(std::make_unique<FixedMenuModel>()),
      add_to_(std::make_unique<ViewPlaylistModel>(
          false,
          sources.find_playlist ? sources.find_playlist(list_id) : nullptr,
          sources)) {
  AddMaskedItems(model_.get(), kBeforeAddTo,
                 sizeof(kBeforeAddTo) / sizeof(kBeforeAddTo[0]), shown_mask,
                 disabled_mask);
  // Shown by its bit like the others, but enabled whatever the disabled mask holds.
  if (shown_mask & kAddToBit)
    model_->AddSubMenu(4, L"添加到", add_to_.get(), true);
  AddMaskedItems(model_.get(), kAfterAddTo,
                 sizeof(kAfterAddTo) / sizeof(kAfterAddTo[0]), shown_mask,
                 disabled_mask);
  SetModel(model_.get());
}

// The submenu's model goes first.
GeneralPlaylistMenu::~GeneralPlaylistMenu() {
  add_to_.reset();
  model_.reset();
}
