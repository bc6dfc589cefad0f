// The content area of the main window ("ContentPanel"): it follows the
// navigation, switching to the panel of the picked item and telling it
// what to show, and turns the search box's searches into the library's
// search page. It never takes the focus itself. UI thread only.

#ifndef APPUI_CONTENTPANEL_CONTENT_PANEL_H_
#define APPUI_CONTENTPANEL_CONTENT_PANEL_H_

#include <memory>
#include <string>

#include "AppUI/ContentPanel/content_pannel_base.h"
#include "AppUI/MainNavPanel/navigation_item_changed_observer.h"

class ContentPanel : public ContentPannelBase,
                     public NavigationItemChangedObserver,
                     public std::enable_shared_from_this<ContentPanel> {
 public:
  explicit ContentPanel(Panels panels = Panels::Program());
  ~ContentPanel() override;

  // The navigation picked (type, id); the playing list (2, 0) is not shown
  // here, so the area keeps what it shows.
  void OnNavigationItemChanged(int type, long id) override;
  // The search box's search.
  void OnSearch(const std::wstring& keyword);
};

#endif  // APPUI_CONTENTPANEL_CONTENT_PANEL_H_
