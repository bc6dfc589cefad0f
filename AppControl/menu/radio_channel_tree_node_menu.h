// A right click on a radio channel of the navigation tree: a collected
// channel (type 0) or one of the listening history (type 1).

#ifndef APPCONTROL_MENU_RADIO_CHANNEL_TREE_NODE_MENU_H_
#define APPCONTROL_MENU_RADIO_CHANNEL_TREE_NODE_MENU_H_

#include "AppControl/menu/fixed_menu_model.h"
#include "AppControl/menu/menu.h"

class RadioChannelTreeNodeMenu : public Menu {
 public:
  enum Command { kPlay = 0, kUncollect = 1, kCollect = 2, kDelete = 3 };

  explicit RadioChannelTreeNodeMenu(int channel_type);
  ~RadioChannelTreeNodeMenu() override;

 private:
  FixedMenuModel model_;
};

#endif  // APPCONTROL_MENU_RADIO_CHANNEL_TREE_NODE_MENU_H_
