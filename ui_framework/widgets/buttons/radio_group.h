// The container of a set of radio buttons: at most one of them is selected,
// and the selection-changed function hears of each selection made by a
// click (or asked to notify).

#ifndef UI_FRAMEWORK_WIDGETS_BUTTONS_RADIO_GROUP_H_
#define UI_FRAMEWORK_WIDGETS_BUTTONS_RADIO_GROUP_H_

#include <functional>
#include <vector>

#include "ui_framework/core/controls/container.h"

namespace velk_ui {

class RadioBoxButton;

class RadioGroup : public Container {
 public:
  typedef std::function<void(RadioBoxButton*)> SelectionChangedFunction;

  RadioGroup();
  ~RadioGroup() override;

  void RemoveChild(Control* child) override;

  // Clears every other button; with |notify| tells the handler. Null is
  // ignored.
  void Select(RadioBoxButton* button, bool notify);
  // The first selected button, or null.
  RadioBoxButton* GetSelected() const;
  void SetSelectionChangedHandler(SelectionChangedFunction function) {
    selection_changed_ = std::move(function);
  }
  const std::vector<RadioBoxButton*>& buttons() const { return buttons_; }

 private:
  friend class RadioBoxButton;
  // A button made with this group: listed last and added as a child.
  void AddButton(RadioBoxButton* button);

  SelectionChangedFunction selection_changed_;
  std::vector<RadioBoxButton*> buttons_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_BUTTONS_RADIO_GROUP_H_
