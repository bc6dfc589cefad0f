/*
 * Builds a row whose check box enables or disables two drop lists, and turns their selection into
 * a single time number and back. User actions go out through the changed_ handler as row, switch
 * and time, whereas SetValue only updates the controls and does not call the handler itself.
 */
#include "AppUI/Form/ConfigForm/timer_panel.h"

#include <memory>

#include "AppControl/combobox/simple_combobox.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/label/label.h"

namespace {

const int kDropListHeight = 200;

// Appends 0 to count - 1 in order, so an item's index equals its value. SetValue and Time rely on
// this when they use indexes as hours and minutes.
std::unique_ptr<SimpleCombobox> MakeTimeBox(const char* name,
                                            int count,
                                            const wchar_t* unit) {
  auto box = std::make_unique<SimpleCombobox>();
  box->set_element_name(name);
  box->SetReadOnly();
  box->set_max_list_size(SIZE{0, kDropListHeight});
  for (int value = 0; value < count; ++value)
    box->simple_model()->Append(std::to_wstring(value) + unit);
  return box;
}

}  // namespace

TimerPanel::TimerPanel(const std::wstring& title,
                       const std::wstring& action,
                       Handler changed)
    : changed_(std::move(changed)) {
  check_ = AddChild(std::make_unique<velk_ui::CheckBoxButton>());
  check_->set_element_name("EnableTimerCheckBox");
  check_->SetText(title.c_str());
  check_->SetClickHandler([this](velk_ui::Control*) { OnCheckClicked(); });
  hour_ = AddChild(MakeTimeBox("HourInTimerComboBox", 24, L"时"));
  minute_ = AddChild(MakeTimeBox("MinuteInTimerComboBox", 60, L"分"));
  for (SimpleCombobox* box : {hour_, minute_}) {
    box->set_selection_function(
        [this](velk_ui::Combobox*, int) { OnTimeSelected(); });
  }
  action_ = AddChild(std::make_unique<velk_ui::Label>(nullptr));
  action_->set_element_name("ActionNameLabel");
  action_->SetText(action);
  // The row shows 7:00 until SetValue is called.
  hour_->SetSelectedIndex(7);
  minute_->SetSelectedIndex(0);
}

TimerPanel::~TimerPanel() {}

void TimerPanel::SetValue(bool on, int time) {
  hour_->SetSelectedIndex(time / 10000);
  minute_->SetSelectedIndex(time % 10000 / 100);
  EnableTime(on);
  check_->SetCheckState(on ? velk_ui::CheckBoxButton::kFull
                           : velk_ui::CheckBoxButton::kClear);
  check_->Invalidate(nullptr);
}

// Seconds are not kept: a stored 73015 is shown as 7:30 and read back as 73000.
int TimerPanel::Time() const {
  return hour_->selected_index() * 10000 + minute_->selected_index() * 100;
}

void TimerPanel::OnCheckClicked() {
  const bool on = check_->check_state() == velk_ui::CheckBoxButton::kFull;
  if (changed_)
    changed_(this, on, Time());
  EnableTime(on);
}

// Reports the row as on without looking at the check box, since the lists are enabled only while
// it is on.
void TimerPanel::OnTimeSelected() {
  if (changed_)
    changed_(this, true, Time());
}

void TimerPanel::EnableTime(bool on) {
  hour_->SetEnabled(on);
  minute_->SetEnabled(on);
}
