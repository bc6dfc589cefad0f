/*
 * Builds a results address from the base, the selected kind's page and the keyword, and keeps the
 * heading's labels in step with it. Search() is the way in for a new search: choosing a box comes
 * back to it through the group's handler, with the keyword kept from the last search. Going back
 * runs RestoreSearch() instead, which sets the same labels and box but opens no page. Kinds are
 * numbered by position, so the table, the enum and the two box arrays have to list them in one
 * order.
 */
#include "AppUI/ContentPanel/music_lib_search_control_panel.h"

#include <memory>

#include "AppUI/ContentPanel/go_back_helper.h"
#include "AppUI/ContentPanel/music_library_panel.h"
#include "core/statistics/stat_manager.h"

namespace {

// By SearchType: the box, its text, the results page, the tip after the
// keyword and the statistic counted.
const struct {
  const char* element;
  const wchar_t* text;
  const wchar_t* page;
  const wchar_t* tip;
  int32_t stat;
} kTypes[] = {
    {"SingleRadioBox", L"单曲", L"search_single.html?q=", L"的单曲", 513},
    {"AlbumRadioBox", L"专辑", L"search_album.html?q=", L"的专辑", 514},
    {"SongListRadioBox", L"歌单", L"search_playlist.html?q=", L"的歌单", 519},
};
const int kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);
const int kAlignLeft = 0;
const int kAlignRight = 2;

}  // namespace

// The group is made before the boxes, which take it as they are constructed. Only the keyword
// label gets this panel as its listener, so only its clicks arrive in OnLabelClicked().
MusicLibSearchControlPanel::MusicLibSearchControlPanel(MusicLibraryPanel* panel)
    : title_label_(AddChild(std::make_unique<velk_ui::Label>(nullptr))),
      keyword_label_(AddChild(std::make_unique<velk_ui::Label>(this))),
      tip_label_(AddChild(std::make_unique<velk_ui::Label>(nullptr))),
      type_group_(AddChild(std::make_unique<velk_ui::RadioGroup>())),
      single_box_(type_group_),
      album_box_(type_group_),
      song_list_box_(type_group_),
      panel_(panel) {
  set_element_name("MusicLibSearchControlPanel");
  title_label_->set_element_name("TitleLabel");
  title_label_->set_horizontal_alignment(kAlignRight);
  title_label_->SetMouseTransparent(true);
  title_label_->SetText(L"搜索");
  keyword_label_->set_element_name("SearchLabel");
  keyword_label_->set_horizontal_alignment(kAlignLeft);
  tip_label_->set_element_name("SearchTipsLabel");
  tip_label_->set_horizontal_alignment(kAlignLeft);
  tip_label_->SetMouseTransparent(true);
  type_group_->set_element_name("ClassifyRadioGroup");
  type_group_->SetSelectionChangedHandler(
      [this](velk_ui::RadioBoxButton* box) { OnSearchTypeChanged(box); });
  for (int i = 0; i < kTypeCount; ++i) {
    velk_ui::RadioBoxButton* box = type_box(i);
    type_group_->AddHeldChild(box);
    box->set_element_name(kTypes[i].element);
    box->SetText(kTypes[i].text);
  }
}

velk_ui::RadioBoxButton* MusicLibSearchControlPanel::type_box(int type) {
  velk_ui::RadioBoxButton* boxes[] = {&single_box_, &album_box_,
                                      &song_list_box_};
  return type >= 0 && type < kTypeCount ? boxes[type] : nullptr;
}

// Also -1 when the group's selected button is none of the three boxes.
int MusicLibSearchControlPanel::SelectedType() const {
  velk_ui::RadioBoxButton* selected = type_group_->GetSelected();
  const velk_ui::RadioBoxButton* boxes[] = {&single_box_, &album_box_,
                                            &song_list_box_};
  for (int i = 0; i < kTypeCount; ++i) {
    if (selected && boxes[i] == selected)
      return i;
  }
  return -1;
}

void MusicLibSearchControlPanel::Search(const std::wstring& keyword) {
  // The flag, not an empty base_, marks the base as read, so an empty answer is not asked for
  // again.
  if (!has_base_) {
    has_base_ = true;
    if (panel_->services().base_address)
      base_ = panel_->services().base_address();
  }
  SetVisible(true);
  // Has to be kept before a box is selected below: the group's handler searches for keyword_, not
  // for this call's argument.
  keyword_ = keyword;
  SetKeywordText(keyword);
  std::wstring address;
  int type = SelectedType();
  // With kind 1 and the keyword "b" the address becomes base_ + "search_album.html?q=b".
  if (type >= 0) {
    // The keyword goes into the address as typed.
    address = base_ + kTypes[type].page + keyword;
    tip_label_->SetText(kTypes[type].tip);
    if (panel_->services().stat_count)
      panel_->services().stat_count(kTypes[type].stat, kStatActionUsage);
  } else {
    // Selecting a kind searches again, with it.
    single_box_.SetSelected(true, true);
  }
  AddToSearchHistory();
  // Empty when no kind was selected on entry. Selecting the first box has then already run a
  // nested search that pushed its command and opened the page; going on would open it a second
  // time.
  if (address.empty())
    return;
  // The type is 0 to 2 here, as only a selected kind fills the address. The command carries this
  // search's own kind and keyword, so a later search does not change what it restores.
  panel_->go_back_helper()->Push(
      NewGoBackCommand(this, &MusicLibSearchControlPanel::RestoreSearch,
                       static_cast<SearchType>(type), keyword));
  panel_->Navigate(address);
}

// A type outside 0 to 2 has no box and is ignored.
void MusicLibSearchControlPanel::SelectSearchType(int type) {
  velk_ui::RadioBoxButton* box = type_box(type);
  if (box && !box->selected())
    box->SetSelected(true, false);
}

void MusicLibSearchControlPanel::SetKeywordText(const std::wstring& keyword) {
  keyword_label_->SetText(keyword);  // Laid out only when it changes.
  keyword_label_->FitWidthToText();
  // The bounds are read after the fit, as the tip is placed by the new right edge. A keyword
  // ending at 120 moves a tip at 40-100 to 125-185: its width of 60 stays, as do its top and
  // bottom.
  RECT keyword_bounds = keyword_label_->GetBounds();
  RECT tip = tip_label_->GetBounds();
  int width = tip.right - tip.left;
  tip.left = keyword_bounds.right + kTipGap;
  tip.right = tip.left + width;
  tip_label_->SetBounds(&tip);
}

// Leaves keyword_ at the last keyword searched. After "a b&c" and then "b", going back shows "a
// b&c", but choosing another kind searches for "b".
void MusicLibSearchControlPanel::RestoreSearch(SearchType type,
                                               const std::wstring& keyword) {
  panel_->ShowSearch();
  SelectSearchType(type);
  SetKeywordText(keyword);
  if (type >= 0 && type < kTypeCount)
    tip_label_->SetText(kTypes[type].tip);
}

void MusicLibSearchControlPanel::OnSearchTypeChanged(velk_ui::Control*) {
  Search(keyword_);
}

void MusicLibSearchControlPanel::OnLabelClicked(velk_ui::Label* label, int) {
  if (label == keyword_label_)
    panel_->Reload();
}

void MusicLibSearchControlPanel::AddToSearchHistory() {
  if (panel_->services().add_search_history)
    panel_->services().add_search_history(keyword_);
}
