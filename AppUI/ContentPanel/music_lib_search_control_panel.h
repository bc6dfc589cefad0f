// The heading of a library search: the keyword and three kinds of results
// (songs, albums, song lists). A search opens the results page of the
// selected kind and pushes a command that puts the heading back when the
// browser returns to that page. UI thread only.

#ifndef APPUI_CONTENTPANEL_MUSIC_LIB_SEARCH_CONTROL_PANEL_H_
#define APPUI_CONTENTPANEL_MUSIC_LIB_SEARCH_CONTROL_PANEL_H_

#include <string>

#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/buttons/radio_group.h"
#include "ui_framework/widgets/label/label.h"

class MusicLibraryPanel;

class MusicLibSearchControlPanel : public velk_ui::Container,
                                   public velk_ui::Label::EventListener {
 public:
  enum SearchType { kSingle = 0, kAlbum = 1, kSongList = 2 };
  // The tip label's distance from the keyword's right edge.
  static const int kTipGap = 5;

  explicit MusicLibSearchControlPanel(MusicLibraryPanel* panel);

  void Search(const std::wstring& keyword);
  // Selects the kind's box without searching.
  void SelectSearchType(int type);
  void SetKeywordText(const std::wstring& keyword);
  // The browser went back to a results page: the heading follows it.
  void RestoreSearch(SearchType type, const std::wstring& keyword);
  void OnSearchTypeChanged(velk_ui::Control* control);
  // A click on the keyword reloads the results.
  void OnLabelClicked(velk_ui::Label* label, int part) override;
  void AddToSearchHistory();

  const std::wstring& keyword() const { return keyword_; }
  velk_ui::Label* keyword_label() { return keyword_label_; }
  velk_ui::Label* tip_label() { return tip_label_; }
  velk_ui::RadioBoxButton* type_box(int type);

 private:
  // The selected kind, -1 for none.
  int SelectedType() const;

  // Children of the panel.
  velk_ui::Label* const title_label_;
  velk_ui::Label* const keyword_label_;
  velk_ui::Label* const tip_label_;
  velk_ui::RadioGroup* const type_group_;
  // A box joins the group as it is made; the group holds it, the panel
  // keeps it (it leaves the group as it goes, before the group does).
  velk_ui::RadioBoxButton single_box_;
  velk_ui::RadioBoxButton album_box_;
  velk_ui::RadioBoxButton song_list_box_;
  std::wstring keyword_;
  MusicLibraryPanel* panel_;
  bool has_base_ = false;
  std::wstring base_;
};

#endif  // APPUI_CONTENTPANEL_MUSIC_LIB_SEARCH_CONTROL_PANEL_H_
