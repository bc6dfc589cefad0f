/*
 * Fills one flat menu from a table by the caller's two masks and then builds its item views.
 */
#include "AppControl/menu/main_navigation_my_playlist_menu.h"

#include "AppControl/menu/masked_items.h"

namespace {

// Ids run from 0 to 7 in display order and differ from the bits: shown 0x005 with disabled 0x004
// gives Play enabled (id 0) and Rename disabled (id 4).
const MaskedItem kItems[] = {
    {MainNavigationMyPlaylistMenu::kPlayBit, 0, L"播放"},
    {MainNavigationMyPlaylistMenu::kAddToPlayingBit, 1, L"添加到播放列表"},
    {MainNavigationMyPlaylistMenu::kDownloadAllBit, 2, L"全部下载"},
    {MainNavigationMyPlaylistMenu::kAddSongsBit, 3, L"添加歌曲"},
    {MainNavigationMyPlaylistMenu::kRenameBit, 4, L"重命名"},
    {MainNavigationMyPlaylistMenu::kDeleteBit, 5, L"删除"},
    {MainNavigationMyPlaylistMenu::kSyncBit, 6, L"同步"},
    {MainNavigationMyPlaylistMenu::kPauseAllBit, 7, L"全部暂停"},
};

}  // namespace

MainNavigationMyPlaylistMenu::MainNavigationMyPlaylistMenu(int shown_mask,
                                                           int disabled_mask) {
  AddMaskedItems(&model_, kItems, sizeof(kItems) / sizeof(kItems[0]),
                 shown_mask, disabled_mask);
  SetModel(&model_);
}

MainNavigationMyPlaylistMenu::~MainNavigationMyPlaylistMenu() = default;
