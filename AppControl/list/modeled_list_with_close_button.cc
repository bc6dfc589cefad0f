/*
 * Lends one close button to whichever row the mouse is over. Entering a row takes the button out
 * of its old place and puts it into the new row's cell; leaving takes it out again. A click finds
 * its row through the button's parent, so no separate record of the hovered row is kept.
 */
#include "AppControl/list/modeled_list_with_close_button.h"

#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"

ModeledListWithCloseButton::ModeledListWithCloseButton(
    velk_ui::ExtTreeNodeFactory* factory)
    : ModeledList(factory) {
  SetNodeHoverHandler([this](velk_ui::ExtTreeNode* row) { OnNodeHover(row); });
  SetNodeLeaveHandler([this](velk_ui::ExtTreeNode* row) { OnNodeLeave(row); });
}

ModeledListWithCloseButton::~ModeledListWithCloseButton() {
  close_handler_ = nullptr;
  // Whole, the button can still answer its window letting go of the hover.
  TakeButtonOut();
}

velk_ui::Button* ModeledListWithCloseButton::GetCloseButton() {
  if (!close_button_) {
    close_button_ = std::make_unique<velk_ui::Button>();
    close_button_->set_element_name("CloseBtn");
    close_button_->set_no_focus(true);
    // While the button is in no row its parent is null, the cast yields null, and the handler is
    // called with a null row.
    close_button_->SetClickHandler([this](velk_ui::Control* button) {
      if (close_handler_)
        close_handler_(button,
                       dynamic_cast<velk_ui::ExtTreeNode*>(button->parent()));
    });
  }
  return close_button_.get();
}

void ModeledListWithCloseButton::TakeButtonOut() {
  if (close_button_ && close_button_->parent())
    close_button_->parent()->RemoveChild(close_button_.get());
}

void ModeledListWithCloseButton::OnNodeHover(velk_ui::ExtTreeNode* row) {
  // Done even when the same row is entered again; otherwise its cell would list the button twice.
  TakeButtonOut();
  velk_ui::Button* button = GetCloseButton();
  if (!row)
    return;
  // The row gets the button both as a child and in the cell's list, and the layout runs after
  // both.
  row->AddHeldChild(button);
  row->cells(close_column_).push_back(button);
  button->set_position_from_skin(true);
  row->LayoutCells();
}

void ModeledListWithCloseButton::OnNodeLeave(velk_ui::ExtTreeNode*) {
  TakeButtonOut();
}
