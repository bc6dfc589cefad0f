#include "AppUI/Form/ConfigForm/quality_priority_option.h"

#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/buttons/radio_group.h"
#include "ui_framework/widgets/label/label.h"

namespace {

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
    : selected_(std::move(selected)),
      title_(new velk_ui::Label(nullptr)),
      group_(new velk_ui::RadioGroup()) {
  title_->set_element_name("QualityTitle");
  title_->SetText(title);
  AddChild(title_);
  group_->set_element_name("QualityGroup");
  group_->SetSelectionChangedHandler(
      [this](velk_ui::RadioBoxButton* button) { OnQualitySelected(button); });
  AddChild(group_);
  for (int level = kFirstOffered; level < kLevelCount; ++level) {
    auto* button = new velk_ui::RadioBoxButton(group_);
    button->set_element_name(kButtonNames[level]);
    button->SetText(kQualityNames[level]);
    // The state picture is the whole button, its text centred on it.
    button->set_stretch_picture(true);
    buttons_[level] = button;
  }
}

QualityPriorityOption::~QualityPriorityOption() {}

void QualityPriorityOption::Select(int level) {
  if (level >= 0 && level < kLevelCount && buttons_[level])
    buttons_[level]->SetSelected(true, true);
}

void QualityPriorityOption::OnQualitySelected(velk_ui::RadioBoxButton* button) {
  for (int level = kFirstOffered; level < kLevelCount; ++level) {
    if (buttons_[level] == button) {
      if (selected_)
        selected_(this, level);
      return;
    }
  }
}
