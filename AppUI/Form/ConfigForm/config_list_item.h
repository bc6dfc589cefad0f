// One row of the configuration dialog's page list: the page's name in a
// label that fills the row; the row's tag holds the page index.

#ifndef APPUI_FORM_CONFIGFORM_CONFIG_LIST_ITEM_H_
#define APPUI_FORM_CONFIGFORM_CONFIG_LIST_ITEM_H_

#include <stdint.h>

#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

namespace velk_ui {
class Label;
}

class ConfigListItem : public velk_ui::ExtTreeNode {
 public:
  // The palette's dim text and accent: the names read on the dark skin.
  static constexpr uint32_t kNameColor = 0xFF9AA1AD;
  static constexpr uint32_t kSelectedNameColor = 0xFF1DB9A0;
  static constexpr int kNameTextSize = 12;

  ConfigListItem(velk_ui::ExtTreeNode* parent,
                 int row_height,
                 int index,
                 velk_ui::ExtTreeView* view);
  ~ConfigListItem() override;

  void LayoutCells() override;

  // Owned by the row as its child.
  velk_ui::Label* name() const { return name_; }
  // The name's colour, repainted when it changes.
  void SetNameColor(uint32_t color);

 private:
  velk_ui::Label* name_ = nullptr;
};

class ConfigListItemFactory : public velk_ui::DefaultExtTreeNodeFactory {
 public:
  std::unique_ptr<velk_ui::ExtTreeNode> CreateNode(
      velk_ui::ExtTreeNode* parent,
      int row_height,
      int index,
      velk_ui::ExtTreeView* view) override;
};

#endif  // APPUI_FORM_CONFIGFORM_CONFIG_LIST_ITEM_H_
