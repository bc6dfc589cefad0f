/*
 * Draws each page-list row as one label: the factory makes the row, the constructor gives it its
 * label, and LayoutCells stretches that over the row. SetNameColor marks or unmarks a row.
 */
#include "AppUI/Form/ConfigForm/config_list_item.h"

#include <memory>

#include "ui_framework/widgets/label/label.h"

ConfigListItem::ConfigListItem(velk_ui::ExtTreeNode* parent,
                               int row_height,
                               int index,
                               velk_ui::ExtTreeView* view)
    : velk_ui::ExtTreeNode(parent, row_height, index, view) {
  set_element_name("ConfigListNode");
  name_ = AddChild(std::make_unique<velk_ui::Label>(nullptr));
  name_->set_element_name("ConfigName");
  name_->set_text_color(kNameColor);
  name_->set_text_size(kNameTextSize);
  name_->set_horizontal_alignment(1);
  name_->set_vertical_alignment(1);
  // The label covers the whole row, so without this it would stand between a click and the row.
  name_->SetMouseTransparent(true);
}

ConfigListItem::~ConfigListItem() {}

void ConfigListItem::LayoutCells() {
  const RECT row = GetBounds();
  // Child bounds start at the row's own corner: a row from 80 to 120 gives 0 to 40.
  RECT bounds = {0, 0, row.right - row.left, row.bottom - row.top};
  name_->SetBounds(&bounds);
}

void ConfigListItem::SetNameColor(uint32_t color) {
  if (name_->text_color() == color)
    return;
  name_->set_text_color(color);
  name_->Invalidate(nullptr);
}

std::unique_ptr<velk_ui::ExtTreeNode> ConfigListItemFactory::CreateNode(
    velk_ui::ExtTreeNode* parent,
    int row_height,
    int index,
    velk_ui::ExtTreeView* view) {
  return std::make_unique<ConfigListItem>(parent, row_height, index, view);
}
