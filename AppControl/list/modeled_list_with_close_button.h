// A modeled list with a close button in the row under the mouse; a click
// on it reports the button and its row.

#ifndef APPCONTROL_LIST_MODELED_LIST_WITH_CLOSE_BUTTON_H_
#define APPCONTROL_LIST_MODELED_LIST_WITH_CLOSE_BUTTON_H_

#include <functional>
#include <memory>

#include "AppControl/list/modeled_list.h"

namespace velk_ui {
class Button;
class Control;
class ExtTreeNode;
}  // namespace velk_ui

class ModeledListWithCloseButton : public ModeledList {
 public:
  typedef std::function<void(velk_ui::Control* button,
                             velk_ui::ExtTreeNode* row)>
      CloseButtonHandler;

  explicit ModeledListWithCloseButton(velk_ui::ExtTreeNodeFactory* factory);
  ~ModeledListWithCloseButton() override;

  void SetCloseButtonHandler(CloseButtonHandler handler) {
    close_handler_ = std::move(handler);
  }
  // The button "CloseBtn", made on the first call; the list owns it and
  // lends it to the row under the mouse.
  velk_ui::Button* GetCloseButton();
  // The column whose cell holds the button.
  int close_column() const { return close_column_; }
  void set_close_column(int column) { close_column_ = column; }

 private:
  void OnNodeHover(velk_ui::ExtTreeNode* row);
  void OnNodeLeave(velk_ui::ExtTreeNode* row);
  void TakeButtonOut();

  std::unique_ptr<velk_ui::Button> close_button_;
  int close_column_ = 2;
  CloseButtonHandler close_handler_;
};

#endif  // APPCONTROL_LIST_MODELED_LIST_WITH_CLOSE_BUTTON_H_
