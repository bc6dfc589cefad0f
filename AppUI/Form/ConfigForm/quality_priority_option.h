// A titled row of quality choices (standard to lossless) on the download
// settings page; tells its page which level was picked.

#ifndef APPUI_FORM_CONFIGFORM_QUALITY_PRIORITY_OPTION_H_
#define APPUI_FORM_CONFIGFORM_QUALITY_PRIORITY_OPTION_H_

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ui_framework/core/controls/container.h"

namespace velk_ui {
class Label;
class RadioBoxButton;
class RadioGroup;
}  // namespace velk_ui

class QualityPriorityOption : public velk_ui::Container {
 public:
  // Quality levels 0-5; the row offers 2 to 5.
  static constexpr int kLevelCount = 6;
  static constexpr int kFirstOffered = 2;
  // The quality names, by level.
  static const wchar_t* const kQualityNames[kLevelCount];

  typedef std::function<void(QualityPriorityOption*, int level)> Handler;

  QualityPriorityOption(const std::wstring& title, Handler selected);
  ~QualityPriorityOption() override;

  // Selects the button of |level| and tells the handler; nothing for a
  // level the row does not offer.
  void Select(int level);
  void OnQualitySelected(velk_ui::RadioBoxButton* button);

  velk_ui::RadioBoxButton* button(int level) const {
    return buttons_[level].get();
  }
  velk_ui::RadioGroup* group() const { return group_; }

 private:
  Handler selected_;
  // Children of the row, which owns them.
  velk_ui::Label* title_ = nullptr;
  velk_ui::RadioGroup* group_ = nullptr;
  // Held by the group, which they leave as they go; null below the offered
  // levels.
  std::array<std::unique_ptr<velk_ui::RadioBoxButton>, kLevelCount> buttons_;
};

#endif  // APPUI_FORM_CONFIGFORM_QUALITY_PRIORITY_OPTION_H_
