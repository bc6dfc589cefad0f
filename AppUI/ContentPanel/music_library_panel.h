// The online music library in the content area: its pages in a browser
// under one of two bars, the section tabs or a search heading. Both bars
// push restore commands, so going back in the browser brings back the bar
// of the page shown. A page may ask the panel to open a library page
// itself (web notification 3). UI thread only.

#ifndef APPUI_CONTENTPANEL_MUSIC_LIBRARY_PANEL_H_
#define APPUI_CONTENTPANEL_MUSIC_LIBRARY_PANEL_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "AppUI/ContentPanel/music_lib_nav_control_panel.h"
#include "AppUI/ContentPanel/music_lib_observer.h"
#include "AppUI/ContentPanel/music_lib_search_control_panel.h"
#include "AppUI/ContentPanel/web_browser_panel_base.h"
#include "base/observer_list.h"
#include "ui_framework/widgets/buttons/button.h"

class MusicLibraryPanel : public WebBrowserPanelBaseWithGoBack {
 public:
  // What the panel and its bars use of the services (the program's by
  // default).
  struct Services {
    // The base address of the library's pages.
    std::function<std::wstring()> base_address;
    std::function<void(int32_t type, int32_t action)> stat_count;
    // Adds a keyword to the search history of the logged-in user (or of
    // nobody).
    std::function<void(const std::wstring& keyword)> add_search_history;
    static Services Program();
  };

  MusicLibraryPanel(WebInterface* bridge,
                    ObserverList<PlayEventObserver>* play_events,
                    GoBackHelper* go_back,
                    Services services = Services::Program());

  void AddObserver(MusicLibObserver* observer) {
    observers_.AddObserver(observer);
  }
  void RemoveObserver(MusicLibObserver* observer) {
    observers_.RemoveObserver(observer);
  }

  // Shows the tab bar (hiding the search bar), then tells the observers.
  void ShowNavigation();
  void ShowSearch();
  // The library's root item was chosen in the navigation tree.
  void ShowHome();
  void OnButtonClicked(velk_ui::Control* control);
  // Code 3: a page asks for a library page.
  void OnWebNotify(int code, const std::wstring& text) override;

  MusicLibNavControlPanel* tab_bar() { return tab_bar_; }
  MusicLibSearchControlPanel* search_bar() { return search_bar_; }
  velk_ui::Button* go_back_button() { return go_back_; }
  velk_ui::Button* refresh_button() { return refresh_; }
  GoBackHelper* go_back_helper() { return go_back_helper_; }
  const Services& services() const { return services_; }

 private:
  Services services_;
  GoBackHelper* go_back_helper_;
  ObserverList<MusicLibObserver> observers_;
  // Children of the panel.
  velk_ui::Button* const go_back_;
  velk_ui::Button* const refresh_;
  MusicLibNavControlPanel* const tab_bar_;
  MusicLibSearchControlPanel* const search_bar_;
};

#endif  // APPUI_CONTENTPANEL_MUSIC_LIBRARY_PANEL_H_
