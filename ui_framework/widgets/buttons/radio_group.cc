#include "ui_framework/widgets/buttons/radio_group.h"

#include <algorithm>

#include "ui_framework/widgets/buttons/radio_box_button.h"

namespace velk_ui {

RadioGroup::RadioGroup() = default;

RadioGroup::~RadioGroup() {
  // The buttons are children: the container deletes them; the list and the
  // handler go first so that nothing reaches back here meanwhile.
  buttons_.clear();
  selection_changed_ = nullptr;
}

void RadioGroup::AddButton(RadioBoxButton* button) {
  buttons_.push_back(button);
  AddChild(button);
}

void RadioGroup::RemoveChild(Control* child) {
  auto found = std::find(buttons_.begin(), buttons_.end(), child);
  if (found != buttons_.end())
    buttons_.erase(found);
  Container::RemoveChild(child);
}

void RadioGroup::Select(RadioBoxButton* button, bool notify) {
  if (!button)
    return;
  std::vector<RadioBoxButton*> others = buttons_;
  for (RadioBoxButton* other : others) {
    if (other != button)
      other->SetSelected(false, true);
  }
  if (notify && selection_changed_)
    selection_changed_(button);
}

RadioBoxButton* RadioGroup::GetSelected() const {
  for (RadioBoxButton* button : buttons_) {
    if (button->selected())
      return button;
  }
  return nullptr;
}

}  // namespace velk_ui
