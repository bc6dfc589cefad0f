/*
 * Offers the levels as radio buttons in one group and turns a selected button back into its level.
 * A choice made through Select takes the same way as a click: the button is selected, the group
 * reports it, and OnQualitySelected passes the level to the page's handler.
 */
#include "AppUI/Form/ConfigForm/quality_priority_option.h"

#include <utility>

#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/buttons/radio_group.h"
#include "ui_framework/widgets/label/label.h"

namespace {

// Indexed by level; the null entries are levels below kFirstOffered, which get no button.
const char* const kButtonNames[QualityPriorityOption::kLevelCount] = {
    nullptr,
    nullptr,
    "StandandQualityRadioBox",
    "HighQualityRadioBox",
    "HigherQualityRadioBox",
    "HighestQualityRadioBox"};

}  // namespace

const wchar_t* const QualityPriorityOption::kQualityNames[kLevelCount] = {
    L"未知品质",      L"压缩(32Kbps)",  L"标准(128Kbps)",
    L"高质(192Kbps)", L"超高(320Kbps)", L"无损(>360Kbps)"};

QualityPriorityOption::QualityPriorityOption(const std::wstring& title,
                                             Handler selected)
    : selected_(std::move(selected)) {
  title_ = AddChild(std::make_unique<velk_ui::Label>(nullptr));
  title_->set_element_name("QualityTitle");
  title_->SetText(title);
  group_ = AddChild(std::make_unique<velk_ui::RadioGroup>());
  group_->set_element_name("QualityGroup");
  group_->SetSelectionChangedHandler(
      [this](velk_ui::RadioBoxButton* button) { OnQualitySelected(button); });
  for (int level = kFirstOffered; level < kLevelCount; ++level) {
    // A button joins its group as it is made; the group holds it.
    auto button = std::make_unique<velk_ui::RadioBoxButton>(group_);
    group_->AddHeldChild(button.get());
    button->set_element_name(kButtonNames[level]);
    button->SetText(kQualityNames[level]);
    // The state picture is the whole button, its text centred on it.
    button->set_stretch_picture(true);
    // The row owns the button. Members are destroyed before the base class, so the buttons go
    // while the group is still there for them to leave.
    buttons_[level] = std::move(button);
  }
}

QualityPriorityOption::~QualityPriorityOption() {}

void QualityPriorityOption::Select(int level) {
  // The range test has to come first, as it guards the index; levels 0 and 1 pass it but have no
  // button.
  if (level >= 0 && level < kLevelCount && buttons_[level])
    buttons_[level]->SetSelected(true, true);
}

// Finds the level by comparing pointers; a button that is not in the row reports nothing.
void QualityPriorityOption::OnQualitySelected(velk_ui::RadioBoxButton* button) {
  for (int level = kFirstOffered; level < kLevelCount; ++level) {
    if (buttons_[level].get() == button) {
      if (selected_)
        selected_(this, level);
      return;
    }
  }
}
