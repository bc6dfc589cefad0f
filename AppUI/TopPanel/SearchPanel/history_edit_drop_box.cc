/*
 * Builds a history list whose rows carry a delete column and turns a click there into a row index
 * for one handler. The constructor assembles head, factory and list and hands all three to the
 * base, so later calls reach the list only through list(). No row is removed here: the handler
 * receives the box and the index, and the rows change only once the list's content does.
 */
#include "AppUI/TopPanel/SearchPanel/history_edit_drop_box.h"

#include <new>

#include "AppControl/list/modeled_list_with_close_button.h"
#include "AppUI/TopPanel/SearchPanel/keyword_search_list_node_factory.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"

HistoryEditDropBox::HistoryEditDropBox() {
  set_element_name("HistoryEditDropBox");
  std::unique_ptr<velk_ui::ColumnHead> head =
      MakeColumnHead("HistorySearchTipListHead");
  // The index InsertColumn returns goes on to set_close_column, so the button follows the column
  // wherever the head put it.
  const int close_column =
      head->InsertColumn(-1, kCloseColumnWidth, L"关闭", 10, 0,
                         DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  auto factory = std::make_unique<KeywordSearchListNodeFactory>();
  // The list takes a raw pointer to the factory, so it has to be made before the factory is moved
  // away below.
  auto list = std::make_unique<ModeledListWithCloseButton>(factory.get());
  list->set_element_name("HistorySearchTipList");
  list->set_close_column(close_column);
  list->SetCloseButtonHandler(
      [this](velk_ui::Control* button, velk_ui::ExtTreeNode* row) {
        OnCloseButtonClicked(button, row);
      });
  SetList(std::move(head), std::move(factory), std::move(list));
}

HistoryEditDropBox::~HistoryEditDropBox() = default;

const char* HistoryEditDropBox::GetTypeName() const {
  return "HistoryEditDropBox";
}

ModeledListWithCloseButton* HistoryEditDropBox::history_list() const {
  // The unchecked cast holds because the constructor gives SetList this very list type.
  return static_cast<ModeledListWithCloseButton*>(list());
}

void HistoryEditDropBox::SetDropRect(const RECT& rect) {
  FitHeight(rect, bottom_margin_, true);
}

void HistoryEditDropBox::OnListChanged() {
  SetDropRect(GetBounds());
}

void HistoryEditDropBox::SetDeleteHandler(DeleteHandler handler) {
  delete_handler_ = std::move(handler);
}

void HistoryEditDropBox::OnCloseButtonClicked(velk_ui::Control* button,
                                              velk_ui::ExtTreeNode* row) {
  // The index is read at the click, so it is the row's present position.
  if (delete_handler_ && button && row)
    delete_handler_(this, row->index());
}

velk_ui::Button* HistoryEditDropBox::close_button() const {
  return history_list()->GetCloseButton();
}

int HistoryEditDropBox::close_row() const {
  velk_ui::Button* button = close_button();
  // A parent that is no tree node, or no parent at all, makes the cast null and the result -1.
  auto* row = dynamic_cast<velk_ui::ExtTreeNode*>(button->parent());
  return row ? row->index() : -1;
}

BaseSearchDropBox* CreateHistoryEditDropBox() {
  return new (std::nothrow) HistoryEditDropBox();
}
