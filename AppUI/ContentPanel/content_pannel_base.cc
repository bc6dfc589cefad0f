/*
 * Makes the content area's panels on demand and decides which one shows. Program supplies the
 * callbacks that know the real panel types, so the rest works on plain velk_ui::Control pointers.
 * SwitchToPanel sets each slot through SetSlotVisible, which has GetPanel make the panel that is
 * to show. The container owns the panels, and slots_ only points to them.
 */
#include "AppUI/ContentPanel/content_pannel_base.h"

#include <utility>

#include "AppUI/ContentPanel/download_list_panel.h"
#include "AppUI/ContentPanel/music_library_panel.h"
#include "AppUI/ContentPanel/my_radio_panel.h"
#include "AppUI/ContentPanel/web_interface.h"
#include "AppUI/ListPanelBase/general_list_panel.h"
#include "AppUI/ListPanelBase/local_music_panel.h"
#include "AppUI/ListPanelBase/song_list_operations.h"
#include "core/playcontrol/play_manager.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/window_container.h"

// static
ContentPannelBase::Panels ContentPannelBase::Panels::Program() {
  Panels panels;
  panels.make[kLibrary] = [] {
    return std::make_unique<MusicLibraryPanel>(
        WebInterface::GetInstance(), &PlayManager::GetInstance()->observers,
        GoBackHelper::GetInstance());
  };
  panels.show_home = [](velk_ui::Control* library) {
    // The cast is unchecked: the library callbacks must be given the panel that make[kLibrary]
    // built, so factory and callbacks have to change together.
    static_cast<MusicLibraryPanel*>(library)->ShowHome();
  };
  panels.show_tab = [](velk_ui::Control* library, int tab) {
    auto* panel = static_cast<MusicLibraryPanel*>(library);
    panel->ShowNavigation();
    panel->tab_bar()->SelectTab(tab, true);
  };
  panels.search = [](velk_ui::Control* library, const std::wstring& keyword) {
    auto* panel = static_cast<MusicLibraryPanel*>(library);
    panel->ShowSearch();
    panel->search_bar()->Search(keyword);
  };
  panels.make[kRadio] = [] {
    return std::make_unique<MyRadioPanel>(
        WebInterface::GetInstance(), &PlayManager::GetInstance()->observers);
  };
  panels.show_channel = [](velk_ui::Control* radio, long channel_id) {
    static_cast<MyRadioPanel*>(radio)->ShowChannel(channel_id);
  };
  panels.show_playlist = [](velk_ui::Control* list_panel, long list_id) {
    // Receives both the local music and the general list panel, so both must derive from
    // PlayListPanelBase.
    static_cast<PlayListPanelBase*>(list_panel)->ShowPlaylist(list_id);
  };
  panels.set_search_keyword = [](const std::wstring& keyword) {
    WebInterface::GetInstance()->SetSearchKeyword(keyword);
  };
  panels.make[kLocalMusic] = [] {
    return std::make_unique<LocalMusicPanel>(SongListServices::Program());
  };
  panels.make[kDownloads] = [] {
    // It registers itself with the managers whose reports it shows.
    return std::make_unique<DownloadListPanel>();
  };
  panels.make[kGeneralList] = [] {
    return std::make_unique<GeneralListPanel>(SongListServices::Program());
  };
  return panels;
}

ContentPannelBase::ContentPannelBase(Panels panels)
    : panels_(std::move(panels)) {
  // Runs before the derived object is constructed, so this factory must not rely on it.
  GetPanel(kDownloads);
}

velk_ui::Control* ContentPannelBase::GetPanel(Slot slot) {
  if (slots_[slot] || !panels_.make[slot])
    return slots_[slot];
  std::unique_ptr<velk_ui::Control> made = panels_.make[slot]();
  // A failure is not remembered: the slot stays null, and the next call tries the factory again.
  if (!made)
    return nullptr;
  // Hidden before it joins the tree, so a new panel never shows beside the current one.
  made->SetVisible(false);
  slots_[slot] = AddChild(std::move(made));
  // Before the window exists the whole tree is skinned when it is made.
  velk_ui::WindowContainer* window = GetWindowContainer();
  velk_ui::SkinManager* skins = velk_ui::SkinManager::global();
  if (window && window->GetHwnd() && skins)
    skins->ApplySkinToControl(slots_[slot], true);
  // Local music has one fixed list, which ShowGeneralPlaylist ignores, so it is requested here,
  // once, when the panel is made.
  if (slot == kLocalMusic && panels_.show_playlist)
    panels_.show_playlist(slots_[slot], kLocalMusicListId);
  return slots_[slot];
}

void ContentPannelBase::SetSlotVisible(Slot slot, bool visible) {
  // Hiding uses panel(), so that no panel is made just to be hidden.
  velk_ui::Control* shown = visible ? GetPanel(slot) : panel(slot);
  if (shown && shown->IsVisible() != visible)
    shown->SetVisible(visible);
}

void ContentPannelBase::SwitchToPanel(int type, long id) {
  // At most one of the conditions holds. (2, 7) shows only the playlist panel, as 7 is at least 3;
  // (2, 0) matches none and would blank the area, which is why ContentPanel returns early for the
  // playing list.
  SetSlotVisible(kLibrary, type == 0);
  SetSlotVisible(kRadio, type == 1);
  SetSlotVisible(kLocalMusic, type == 2 && id == kLocalMusicListId);
  SetSlotVisible(kDownloads, type == 2 && id == kDownloadListId);
  // The playlist panel is made by the first switch, whatever it shows.
  GetPanel(kGeneralList);
  SetSlotVisible(kGeneralList, type == 2 && id >= kFavouritesListId);
  Invalidate(nullptr);
}

void ContentPannelBase::ShowGeneralPlaylist(long list_id) {
  // Ids below 1 are not filtered here; OnNavigationItemChanged passes only positive ones.
  if (list_id == kLocalMusicListId || list_id == kDownloadListId)
    return;
  velk_ui::Control* list = GetPanel(kGeneralList);
  if (list && panels_.show_playlist)
    panels_.show_playlist(list, list_id);
}
