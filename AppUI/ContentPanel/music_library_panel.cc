/*
 * Swaps the two bars over one browser and routes button clicks and page requests to the browser or
 * the tab bar. ShowNavigation() and ShowSearch() change both bars first and tell the observers
 * last, so an observer finds the new state in place. The bars hold a pointer back to the panel and
 * reach the services, the go-back helper and the browser through it.
 */
#include "AppUI/ContentPanel/music_library_panel.h"

#include <memory>
#include <utility>

#include "AppUI/ContentPanel/web_payloads.h"
#include "common/code_page_util.h"
#include "core/search/search_history_manager.h"
#include "core/statistics/stat_manager.h"
#include "core/user/user_info.h"
#include "core/user/user_manager.h"
#include "core/user/user_session.h"
#include "network/service_list.h"

namespace {

// A page's request to open a library page.
const int kOpenLibraryPage = 3;

// The pages a page may ask for, by its "type".
const struct {
  const wchar_t* type;
  MusicLibraryNavigation index;
} kRequestedPages[] = {
    {L"album", 6},
    {L"radio", 2},
    {L"playlist", 7},
};

}  // namespace

// Each function looks up its singleton when called, so building the services touches none of them.
MusicLibraryPanel::Services MusicLibraryPanel::Services::Program() {
  Services services;
  services.base_address = [] {
    return AnsiToWide(
        ServiceList::GetInstance()->GetServiceUrl(kServiceMiniStations, 0));
  };
  services.stat_count = [](int32_t type, int32_t action) {
    StatManager::GetInstance()->StatCount(type, action);
  };
  services.add_search_history = [](const std::wstring& keyword) {
    // Stays 0 when nobody is logged in, and also when the session or its user info is missing; the
    // keyword is recorded either way.
    int32_t user_id = 0;
    UserManager* users = UserManager::GetInstance();
    if (users->IsLoggedIn()) {
      std::shared_ptr<UserSession> session = users->GetUserSession();
      if (session && session->GetUserInfo())
        user_id = session->GetUserInfo()->GetUserId();
    }
    SearchHistoryManager::GetInstance()->AddKeyword(user_id, keyword);
  };
  return services;
}

// The bars receive the panel while it is still being built. The search bar's constructor only
// stores the pointer; it asks for the services at its first search.
MusicLibraryPanel::MusicLibraryPanel(
    WebInterface* bridge,
    ObserverList<PlayEventObserver>* play_events,
    GoBackHelper* go_back,
    Services services)
    : WebBrowserPanelBaseWithGoBack(bridge, play_events, go_back),
      services_(std::move(services)),
      go_back_helper_(go_back),
      go_back_(AddChild(std::make_unique<velk_ui::Button>())),
      refresh_(AddChild(std::make_unique<velk_ui::Button>())),
      tab_bar_(AddChild(std::make_unique<MusicLibNavControlPanel>(this))),
      search_bar_(
          AddChild(std::make_unique<MusicLibSearchControlPanel>(this))) {
  set_element_name("MusicLibraryPanel");
  set_no_focus(true);
  auto clicked = [this](velk_ui::Control* control) {
    OnButtonClicked(control);
  };
  go_back_->set_element_name("GoBackBtn");
  go_back_->SetClickHandler(clicked);
  refresh_->set_element_name("RefreshBtn");
  refresh_->set_no_focus(true);
  refresh_->SetClickHandler(clicked);
}

void MusicLibraryPanel::ShowNavigation() {
  tab_bar_->SetVisible(true);
  search_bar_->SetVisible(false);
  FOR_EACH_OBSERVER(MusicLibObserver, observers_, OnMusicLibraryNavigate(0));
}

void MusicLibraryPanel::ShowSearch() {
  search_bar_->SetVisible(true);
  tab_bar_->SetVisible(false);
  FOR_EACH_OBSERVER(MusicLibObserver, observers_, OnMusicLibraryNavigate(1));
}

// The tab bar's visibility has to be tested before ShowNavigation(), which makes it visible. If a
// search hides the bar while tab 3 is selected, tab 3 is selected again with notification, so its
// section replaces the results.
void MusicLibraryPanel::ShowHome() {
  int tab = 0;
  bool selected = tab_bar_->GetSelectedTab(&tab);
  // A tab bar already showing its section stays as it is; otherwise the
  // section is opened again (tab 0 when none was ever chosen).
  if (!selected || !tab_bar_->IsVisible())
    tab_bar_->SelectTab(selected ? tab : 0, true);
  ShowNavigation();
}

void MusicLibraryPanel::OnButtonClicked(velk_ui::Control* control) {
  if (control == go_back_)
    GoBack();
  else if (control == refresh_)
    Reload();
}

// Other codes, and text that does not parse, are dropped before anything changes; the text is
// parsed only for code 3.
void MusicLibraryPanel::OnWebNotify(int code, const std::wstring& text) {
  LibraryNavigation request;
  if (code != kOpenLibraryPage || !ParseLibraryNavigation(text, &request))
    return;
  // A type of no section is ignored: it has no tab and no page.
  for (const auto& page : kRequestedPages) {
    if (request.type == page.type) {
      // The bars are switched only once a type has matched, so an ignored request leaves a search
      // heading in place. An "album" request passes index 6 and ends under tab 4; a "radio"
      // request with an empty url selects tab 2 and opens nothing.
      ShowNavigation();
      tab_bar_->NavigateToUrl(page.index, request.url);
      return;
    }
  }
}
