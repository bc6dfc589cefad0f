/*
 * Offers play for every channel, then only uncollect for type 0, or collect and delete for any
 * other type.
 */
#include "AppControl/menu/radio_channel_tree_node_menu.h"

RadioChannelTreeNodeMenu::RadioChannelTreeNodeMenu(int channel_type) {
  model_.AddItem(kPlay, L"播放", true);
  if (channel_type == 0) {
    model_.AddItem(kUncollect, L"取消收藏", true);
  } else {
    model_.AddItem(kCollect, L"收藏电台", true);
    model_.AddItem(kDelete, L"删除电台", true);
  }
  SetModel(&model_);
}

RadioChannelTreeNodeMenu::~RadioChannelTreeNodeMenu() = default;
