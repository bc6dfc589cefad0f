// One timer row of the timer page: on or off, the hour and the minute of
// the day, and what happens then. The time can be chosen only while the
// row is on.

#ifndef APPUI_FORM_CONFIGFORM_TIMER_PANEL_H_
#define APPUI_FORM_CONFIGFORM_TIMER_PANEL_H_

#include <functional>
#include <string>

#include "ui_framework/core/controls/container.h"

class SimpleCombobox;

namespace velk_ui {
class CheckBoxButton;
class Label;
}  // namespace velk_ui

class TimerPanel : public velk_ui::Container {
 public:
  // The row was switched (|checked| set) or a time was picked; |time| is
  // hour × 10000 + minute × 100.
  typedef std::function<void(TimerPanel*, bool checked, int time)> Handler;

  TimerPanel(const std::wstring& title,
             const std::wstring& action,
             Handler changed);
  ~TimerPanel() override;

  // Shows a stored time and whether the row is on.
  void SetValue(bool on, int time);
  int Time() const;

  void OnCheckClicked();
  void OnTimeSelected();

  velk_ui::CheckBoxButton* check_box() const { return check_; }
  SimpleCombobox* hour_box() const { return hour_; }
  SimpleCombobox* minute_box() const { return minute_; }

 private:
  void EnableTime(bool on);

  Handler changed_;
  // Children of the row, which owns them.
  velk_ui::CheckBoxButton* check_ = nullptr;
  SimpleCombobox* hour_ = nullptr;
  SimpleCombobox* minute_ = nullptr;
  velk_ui::Label* action_ = nullptr;
};

#endif  // APPUI_FORM_CONFIGFORM_TIMER_PANEL_H_
