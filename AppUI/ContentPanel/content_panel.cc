/*
 * Turns navigation picks and searches into panel switches, fetching the panel with GetPanel,
 * telling it what to show through the callbacks in panels() and showing it with SwitchToPanel.
 */
#include "AppUI/ContentPanel/content_panel.h"

#include <utility>

#include "AppUI/ListPanelBase/song_list_operations.h"

ContentPanel::ContentPanel(Panels panels)
    : ContentPannelBase(std::move(panels)) {
  set_element_name("ContentPanel");
  set_no_focus(true);
}

ContentPanel::~ContentPanel() = default;

void ContentPanel::OnNavigationItemChanged(int type, long id) {
  if (type == 2 && id == kPlayingListId)
    return;
  if (type == 0) {
    velk_ui::Control* library = GetPanel(kLibrary);
    if (library && id == -1 && panels().show_home)
      panels().show_home(library);
    else if (library && id != -1 && panels().show_tab)
      panels().show_tab(library, static_cast<int>(id));
  } else if (type == 1) {
    velk_ui::Control* radio = GetPanel(kRadio);
    if (radio && panels().show_channel)
      panels().show_channel(radio, id);
  } else if (type == 2 && id > 0) {
    ShowGeneralPlaylist(id);
  }
  // Comes last, so the panel has its content before it shows. It runs even if no panel was asked:
  // (2, -4) hides them all.
  SwitchToPanel(type, id);
}

void ContentPanel::OnSearch(const std::wstring& keyword) {
  velk_ui::Control* library = GetPanel(kLibrary);
  // Without a library the area keeps its panel, and the keyword is not passed on.
  if (!library)
    return;
  // The library's search page shows in place of whatever the area showed.
  SwitchToPanel(0, -1);
  if (!library->IsVisible())
    library->SetVisible(true);
  if (panels().search)
    panels().search(library, keyword);
  if (panels().set_search_keyword)
    panels().set_search_keyword(keyword);
}
