// A button with an icon at its left edge and its text after the icon.

#ifndef UI_FRAMEWORK_WIDGETS_BUTTONS_ICON_BUTTON_H_
#define UI_FRAMEWORK_WIDGETS_BUTTONS_ICON_BUTTON_H_

#include "ui_framework/widgets/buttons/button.h"

namespace velk_ui {

class IconButton : public Button {
 public:
  IconButton();

  const char* GetTypeName() const override;
  void ApplySkin(bool layout, SkinItem* item) override;
  void PaintBackground(Canvas* canvas) override;
  void PaintText(Canvas* canvas) override;

  const Bitmap* icon() const { return icon_; }

 private:
  const Bitmap* icon_ = nullptr;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_BUTTONS_ICON_BUTTON_H_
