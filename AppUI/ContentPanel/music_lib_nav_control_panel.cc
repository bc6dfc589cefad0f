/*
 * Shows the music library's section tabs and an advertising label, and opens the page of the
 * chosen tab. A click runs through OnTabChanged to NavigateTo, which builds the address, and on to
 * Open, which pushes a restore command before it navigates. Stepping back later runs that command,
 * and RestoreTab then selects the tab without opening a page.
 */
#include "AppUI/ContentPanel/music_lib_nav_control_panel.h"

#include "AppUI/ContentPanel/go_back_helper.h"
#include "AppUI/ContentPanel/music_library_panel.h"
#include "core/statistics/stat_manager.h"

namespace {

// The pages of the library by MusicLibraryNavigation, and the tab each is
// shown under (-1: none).
const struct {
  const wchar_t* page;
  int tab;
} kPages[] = {
    {L"recommend.html", 0}, {L"rank.html", 1},        {L"radio.html", 2},
    {L"category.html", 3},  {L"singer.html", 4},      {L"", -1},
    {L"album.html", 4},     {L"song_simple.html", 0},
};
const int kPageCount = sizeof(kPages) / sizeof(kPages[0]);

// Listed by the tab numbers used in kPages: a 3 there selects 分类 here.
const struct {
  const char* element;
  const wchar_t* text;
} kTabs[MusicLibNavControlPanel::kTabCount] = {
    {"MusicLibraryNavigation_Recommend", L"推荐"},
    {"MusicLibraryNavigation_Rank", L"排行"},
    {"MusicLibraryNavigation_Radio", L"电台"},
    {"MusicLibraryNavigation_Classification", L"分类"},
    {"MusicLibraryNavigation_Singer", L"歌手"},
};

// A section tab chosen in the library.
const int32_t kStatLibraryTab = 509;

int TabOf(MusicLibraryNavigation index) {
  // An index out of range gives the same -1 as a page without a tab, so SelectTab needs only one
  // test.
  return index >= 0 && index < kPageCount ? kPages[index].tab : -1;
}

}  // namespace

MusicLibNavControlPanel::MusicLibNavControlPanel(MusicLibraryPanel* panel)
    : group_(AddChild(std::make_unique<velk_ui::RadioGroup>())),
      advertising_(AddChild(std::make_unique<velk_ui::Label>(nullptr))),
      panel_(panel) {
  set_element_name("MusicLibNavControlPanel");
  group_->set_element_name("MusicLibraryNavigation_Group");
  group_->SetSelectionChangedHandler(
      [this](velk_ui::RadioBoxButton* tab) { OnTabChanged(tab); });
  for (int i = 0; i < kTabCount; ++i) {
    // tabs_ owns the buttons; the group is given plain pointers to them.
    tabs_[i] = std::make_unique<velk_ui::RadioBoxButton>(group_);
    group_->AddHeldChild(tabs_[i].get());
    tabs_[i]->set_element_name(kTabs[i].element);
    tabs_[i]->SetText(kTabs[i].text);
    tabs_[i]->set_no_focus(true);
    // The skin's tab picture spans the tab, its text centred on it.
    tabs_[i]->set_stretch_picture(true);
    // The selected tab reloads its section when clicked again.
    tabs_[i]->set_always_notify(true);
  }
  advertising_->set_element_name("MusicLibraryNavigation_advertising");
  advertising_->SetText(L"广告");
}

MusicLibNavControlPanel::~MusicLibNavControlPanel() = default;

void MusicLibNavControlPanel::SelectTab(MusicLibraryNavigation index,
                                        bool notify) {
  // An index without a tab leaves the present selection standing.
  int tab = TabOf(index);
  if (tab < 0)
    return;
  // Tabs fire again when selected, so this always selects (and repaints).
  tabs_[tab]->SetSelected(true, notify);
}

bool MusicLibNavControlPanel::GetSelectedTab(int* tab) const {
  velk_ui::RadioBoxButton* selected = group_->GetSelected();
  for (int i = 0; i < kTabCount; ++i) {
    if (selected && tabs_[i].get() == selected) {
      // A caller that only wants the yes or no may pass null; on false the value is left
      // untouched.
      if (tab)
        *tab = i;
      return true;
    }
  }
  return false;
}

void MusicLibNavControlPanel::NavigateTo(MusicLibraryNavigation index) {
  // The base address is asked for once, at the first navigation, and kept, so a later change of it
  // is not picked up.
  if (!has_base_) {
    has_base_ = true;
    if (panel_->services().base_address)
      base_ = panel_->services().base_address();
  }
  SelectTab(index, false);
  if (index < 0 || index >= kPageCount)
    return;
  // Index 6, for example, opens the base address followed by album.html, with tab 4 selected.
  std::wstring address = base_ + kPages[index].page;
  if (!address.empty())
    Open(index, address);
}

void MusicLibNavControlPanel::NavigateToUrl(MusicLibraryNavigation index,
                                            const std::wstring& address) {
  SelectTab(index, false);
  // The address is used as given, without the base. An empty one still selects the tab but pushes
  // no command.
  if (!address.empty())
    Open(index, address);
}

void MusicLibNavControlPanel::RestoreTab(MusicLibraryNavigation index) {
  panel_->ShowNavigation();
  // Going through NavigateTo instead would push a new command while the stack is being stepped
  // back.
  SelectTab(index, false);
}

void MusicLibNavControlPanel::OnTabChanged(velk_ui::Control* control) {
  for (int i = 0; i < kTabCount; ++i) {
    if (control == tabs_[i].get()) {
      // The tab number serves as the page index, so the first five entries of kPages must stay in
      // tab order. NavigateTo selects without notifying, which keeps this handler from being
      // entered again.
      NavigateTo(i);
      if (panel_->services().stat_count)
        panel_->services().stat_count(kStatLibraryTab, kStatActionUsage);
      return;
    }
  }
}

void MusicLibNavControlPanel::Open(MusicLibraryNavigation index,
                                   const std::wstring& address) {
  // The push comes first because completed pages are counted on the top command; a page completing
  // during Navigate would otherwise count for the previous tab. The command keeps this pointer, so
  // the bar must outlive it.
  panel_->go_back_helper()->Push(
      NewGoBackCommand(this, &MusicLibNavControlPanel::RestoreTab, index));
  panel_->Navigate(address);
}
