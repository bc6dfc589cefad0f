// The music library's tab bar: five sections (recommendations, charts,
// radio, categories, singers). Choosing a tab opens its page and pushes a
// command that selects the tab again when the browser goes back to that
// page. A click on the selected tab reloads it. UI thread only.

#ifndef APPUI_CONTENTPANEL_MUSIC_LIB_NAV_CONTROL_PANEL_H_
#define APPUI_CONTENTPANEL_MUSIC_LIB_NAV_CONTROL_PANEL_H_

#include <memory>
#include <string>

#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/buttons/radio_group.h"
#include "ui_framework/widgets/label/label.h"

class MusicLibraryPanel;

// A page of the library: 0-4 the tabs' sections, 5 the base address, 6 an
// album (shown under tab 4), 7 a song (under tab 0).
typedef int MusicLibraryNavigation;

class MusicLibNavControlPanel : public velk_ui::Container {
 public:
  static const int kTabCount = 5;

  explicit MusicLibNavControlPanel(MusicLibraryPanel* panel);
  ~MusicLibNavControlPanel() override;

  // Selects the tab of |index| (notify: as if clicked).
  void SelectTab(MusicLibraryNavigation index, bool notify);
  bool GetSelectedTab(int* tab) const;
  // Opens the page of |index| with its tab selected.
  void NavigateTo(MusicLibraryNavigation index);
  // Opens |address| with the tab of |index| selected; an empty address
  // only selects the tab.
  void NavigateToUrl(MusicLibraryNavigation index, const std::wstring& address);
  // The browser went back to a page of |index|: the bar follows it.
  void RestoreTab(MusicLibraryNavigation index);
  void OnTabChanged(velk_ui::Control* control);

  velk_ui::RadioBoxButton* tab(int index) { return tabs_[index].get(); }

 private:
  // Pushes the tab's restore command, then opens |address|.
  void Open(MusicLibraryNavigation index, const std::wstring& address);

  velk_ui::RadioGroup* const group_;
  // Kept here and held by the group they join as they are made; they go
  // before it.
  std::unique_ptr<velk_ui::RadioBoxButton> tabs_[kTabCount];
  velk_ui::Label* const advertising_;
  MusicLibraryPanel* panel_;
  // Read on the first navigation, kept for the run.
  bool has_base_ = false;
  std::wstring base_;
};

#endif  // APPUI_CONTENTPANEL_MUSIC_LIB_NAV_CONTROL_PANEL_H_
