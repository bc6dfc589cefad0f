// A label whose width follows its text, up to its maximum width.

#ifndef UI_FRAMEWORK_WIDGETS_LABEL_AUTO_SIZE_LABEL_H_
#define UI_FRAMEWORK_WIDGETS_LABEL_AUTO_SIZE_LABEL_H_

#include "ui_framework/widgets/label/label.h"

namespace velk_ui {

class AutoSizeLabel : public Label {
 public:
  AutoSizeLabel();

  void OnLayoutChanged() override;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_LABEL_AUTO_SIZE_LABEL_H_
