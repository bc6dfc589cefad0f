// How the navigation tells the content area what to show, as (type, id):
// (0, -1) the online library's home page, (0, other id) a library tab,
// (1, channel id) one of the user's radio channels, (2, list id) a list
// (1 local music, 2 downloads, 3 and above a playlist).

#ifndef APPUI_MAINNAVPANEL_NAVIGATION_ITEM_CHANGED_OBSERVER_H_
#define APPUI_MAINNAVPANEL_NAVIGATION_ITEM_CHANGED_OBSERVER_H_

class NavigationItemChangedObserver {
 public:
  virtual void OnNavigationItemChanged(int type, long id) = 0;

 protected:
  virtual ~NavigationItemChangedObserver() = default;
};

#endif  // APPUI_MAINNAVPANEL_NAVIGATION_ITEM_CHANGED_OBSERVER_H_
