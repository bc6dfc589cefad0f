// The birthday as three read-only combo boxes (year, month, day) on a
// container: the years of the last century up to this one, the day list
// following month and year. The date is kept as local calendar fields; a
// change the listener makes runs the change handler. UI thread only.

#ifndef APPUI_FORM_DATE_WRAPPER_H_
#define APPUI_FORM_DATE_WRAPPER_H_

#include <functional>
#include <memory>
#include <string>

#include "AppUI/Form/text_list_model.h"
#include "base/time.h"

namespace velk_ui {
class Combobox;
class Container;
}  // namespace velk_ui

class DateWrapper {
 public:
  typedef std::function<void()> ChangeHandler;
  static constexpr int kYears = 100;

  // The boxes are added to |container|, which owns them. |now| is the
  // local time the year list ends at.
  DateWrapper(velk_ui::Container* container, base::Time now);
  explicit DateWrapper(velk_ui::Container* container);
  ~DateWrapper();

  // Decimal seconds since 1970-01-01 UTC; empty is 1970-01-01 local.
  void SetDateText(const std::wstring& text);
  void OnSelChanged(velk_ui::Combobox* box, int index);
  // Refills the day list for |month| of |year|, |day| selected when it
  // fits, else the first.
  void FillDays(int month, int year, int day);
  static int DaysInMonth(int month, int year);

  void set_change_handler(ChangeHandler handler) {
    handler_ = std::move(handler);
  }
  const base::Time::Exploded& date() const { return date_; }
  // Whether the listener changed the date since SetDateText.
  bool changed() const { return changed_; }
  velk_ui::Combobox* year_box() const { return year_box_; }
  velk_ui::Combobox* month_box() const { return month_box_; }
  velk_ui::Combobox* day_box() const { return day_box_; }

 private:
  velk_ui::Combobox* AddDateCombobox(const char* name, TextListModel* model);

  // Null when the current time could not be read: the boxes stay empty.
  std::unique_ptr<TextListModel> years_;
  velk_ui::Combobox* year_box_ = nullptr;
  std::unique_ptr<TextListModel> months_;
  velk_ui::Combobox* month_box_ = nullptr;
  std::unique_ptr<TextListModel> days_;
  velk_ui::Combobox* day_box_ = nullptr;
  velk_ui::Container* const container_;
  ChangeHandler handler_;
  int current_year_ = 0;
  base::Time::Exploded date_ = {};
  bool changed_ = false;
};

// The zodiac sign of the boxes' month and day ("" for none).
std::wstring GetConstellationName(const DateWrapper& date);

#endif  // APPUI_FORM_DATE_WRAPPER_H_
