/*
 * Keeps a birthday in three combo boxes and in a set of calendar fields. SetDateText loads the
 * fields and selects the matching rows; a selection by the user comes back through OnSelChanged,
 * which refits the day list, reads the boxes into the fields and runs the change handler. The
 * zodiac lookup reads the boxes first and falls back on the stored fields.
 */
#include "AppUI/Form/date_wrapper.h"

#include <stdlib.h>

#include <vector>

#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/combobox/combobox.h"

namespace {

// Tells whether the local time could be read: a struct still all zero fails on month 0. Second 60
// passes as a leap second, and the year is not checked.
bool InRange(const base::Time::Exploded& e) {
  return e.month >= 1 && e.month <= 12 && e.day_of_week >= 0 &&
         e.day_of_week <= 6 && e.day_of_month >= 1 && e.day_of_month <= 31 &&
         e.hour >= 0 && e.hour <= 23 && e.minute >= 0 && e.minute <= 59 &&
         e.second >= 0 && e.second <= 60 && e.millisecond >= 0 &&
         e.millisecond <= 999;
}

std::vector<std::wstring> Numbers(int from, int to) {
  std::vector<std::wstring> texts;
  for (int n = from; n <= to; ++n)
    texts.push_back(std::to_wstring(n));
  return texts;
}

// Text that does not start with a number, empty text included, gives 0.
int ToInt(const std::wstring& text) {
  return static_cast<int>(wcstol(text.c_str(), nullptr, 10));
}

// (first key, last key, sign); keys are month * 100 + day.
const struct {
  // Both ends are inclusive. The sign that spans New Year needs two rows, 1222 to 1231 and 101 to
  // 119, because keys do not wrap.
  int from;
  int to;
  const wchar_t* sign;
} kSigns[] = {
    {321, 419, L"白羊座"},   {420, 520, L"金牛座"},   {521, 621, L"双子座"},
    {622, 722, L"巨蟹座"},   {723, 822, L"狮子座"},   {823, 922, L"处女座"},
    {923, 1023, L"天秤座"},  {1024, 1122, L"天蝎座"}, {1123, 1221, L"射手座"},
    {1222, 1231, L"摩羯座"}, {101, 119, L"摩羯座"},   {120, 218, L"水瓶座"},
    {219, 320, L"双鱼座"},
};

}  // namespace

DateWrapper::DateWrapper(velk_ui::Container* container)
    : DateWrapper(container, base::Time::Now()) {}

DateWrapper::DateWrapper(velk_ui::Container* container, base::Time now)
    : container_(container) {
  base::Time::Exploded today = {};
  now.LocalExplode(&today);
  if (InRange(today)) {
    current_year_ = today.year;
    // Oldest year first, 101 entries: for 2020 the list runs from 1920 to 2020.
    years_ = std::make_unique<TextListModel>(
        Numbers(current_year_ - kYears, current_year_));
    months_ = std::make_unique<TextListModel>(Numbers(1, 12));
    days_ = std::make_unique<TextListModel>();
  }
  // The boxes are added even when the time was unreadable and the models are null, so the other
  // methods can use them without a check.
  year_box_ = AddDateCombobox("Combobox_DateYear", years_.get());
  month_box_ = AddDateCombobox("Combobox_DateMonth", months_.get());
  day_box_ = AddDateCombobox("Combobox_DateDay", days_.get());
}

DateWrapper::~DateWrapper() {
  // The boxes belong to the container and may outlive the models.
  year_box_->SetModel(nullptr);
  month_box_->SetModel(nullptr);
  day_box_->SetModel(nullptr);
}

velk_ui::Combobox* DateWrapper::AddDateCombobox(const char* name,
                                                TextListModel* model) {
  auto box = std::make_unique<velk_ui::Combobox>();
  box->set_element_name(name);
  box->set_auto_complete(true);
  if (model)
    box->SetModel(model);
  box->set_max_list_size(SIZE{60, 200});
  box->SetReadOnly();
  box->set_selection_function(
      [this](velk_ui::Combobox* combo, int row) { OnSelChanged(combo, row); });
  return container_->AddChild(std::move(box));
}

void DateWrapper::SetDateText(const std::wstring& text) {
  // The order is year, month, weekday, day of month: 1970-01-01 was a Thursday, weekday 4.
  base::Time::Exploded date = {1970, 1, 4, 1, 0, 0, 0, 0};
  if (!text.empty()) {
    // Not a number: left to the reader, shown as the null time.
    const int64_t seconds = wcstoll(text.c_str(), nullptr, 10);
    base::Time::FromTimeT(static_cast<time_t>(seconds)).LocalExplode(&date);
  }
  // Stored before the check for models, so date() answers even when the boxes have no lists.
  date_ = date;
  changed_ = false;
  if (!years_)
    return;
  // A year outside the list has no row to select and is shown as plain text. Inside it, with 2020
  // as the current year, 1990 selects row 1990 - 2020 + 100 = 70.
  if (date.year > current_year_ || date.year < current_year_ - kYears)
    year_box_->SetText(std::to_wstring(date.year).c_str());
  else
    year_box_->SetSelectedIndex(date.year - current_year_ + kYears);
  month_box_->SetSelectedIndex(date.month - 1);
  FillDays(date.month, date.year, date.day_of_month);
}

// static
int DateWrapper::DaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0)
    return 29;
  return month >= 1 && month <= 12 ? kDays[month - 1] : 30;
}

void DateWrapper::FillDays(int month, int year, int day) {
  if (!days_)
    return;
  const int count = DaysInMonth(month, year);
  days_->SetTexts(Numbers(1, count));
  // A day the month lacks falls back to the 1st, not to the month's last day: 31 carried from
  // January to April selects 1.
  day_box_->SetSelectedIndex(day >= 1 && day <= count ? day - 1 : 0);
}

void DateWrapper::OnSelChanged(velk_ui::Combobox* box, int index) {
  const std::wstring year = year_box_->GetText();
  const std::wstring month = month_box_->GetText();
  if (!year.empty() && !month.empty() &&
      (box == year_box_ || box == month_box_)) {
    // Done before the boxes are read into date_, because the refill can change the selected day.
    FillDays(ToInt(month), ToInt(year), ToInt(day_box_->GetText()));
  }
  date_.year = ToInt(year_box_->GetText());
  date_.month = ToInt(month_box_->GetText());
  date_.day_of_month = ToInt(day_box_->GetText());
  changed_ = true;
  // Runs last, so the handler already sees the new date() and changed().
  if (handler_)
    handler_();
}

std::wstring GetConstellationName(const DateWrapper& date) {
  std::wstring month = date.month_box()->GetText();
  std::wstring day = date.day_box()->GetText();
  // One empty box is enough to take both month and day from the stored date, so the two sources
  // are not mixed.
  if (date.year_box()->GetText().empty() || month.empty() || day.empty()) {
    month = std::to_wstring(date.date().month);
    day = std::to_wstring(date.date().day_of_month);
  }
  // Padding makes the joined text equal month * 100 + day: 12 and 5 give 1205, where the unpadded
  // 125 would fall in the 120 to 218 row.
  if (day.size() < 2)
    day = L"0" + day;
  const int key = ToInt(month + day);
  for (const auto& sign : kSigns) {
    if (key >= sign.from && key <= sign.to)
      return sign.sign;
  }
  return std::wstring();
}
