// A button that is one choice of a radio group: a click selects it and
// clears the group's other buttons. Selected, it draws its own pictures and
// text colours.

#ifndef UI_FRAMEWORK_WIDGETS_BUTTONS_RADIO_BOX_BUTTON_H_
#define UI_FRAMEWORK_WIDGETS_BUTTONS_RADIO_BOX_BUTTON_H_

#include <stdint.h>

#include "ui_framework/widgets/buttons/button.h"

namespace velk_ui {

class RadioGroup;

class RadioBoxButton : public Button {
 public:
  // With a group, the button becomes the group's last button and child.
  explicit RadioBoxButton(RadioGroup* group);

  bool WantsReturnKey() const override;
  const char* GetTypeName() const override;
  void OnClick(int x, int y) override;
  void Paint(Canvas* canvas) override;
  void ApplySkin(bool layout, SkinItem* item) override;
  void PaintText(Canvas* canvas) override;
  virtual void PaintImage(Canvas* canvas);

  // Unchanged values do nothing unless always-notify is set; selecting
  // runs the group's Select with |notify|.
  void SetSelected(bool selected, bool notify);
  bool selected() const { return selected_; }
  RadioGroup* group() const { return group_; }
  // A click on the selected button selects it again and tells the group.
  void set_always_notify(bool always) { always_notify_ = always; }
  void set_stretch_picture(bool stretch) { stretch_picture_ = stretch; }
  void set_bold_text(bool bold) { bold_text_ = bold; }
  const Bitmap* CurrentPicture() const;

 private:
  void DrawBoldText(Canvas* canvas, uint32_t color);

  RadioGroup* group_;
  bool selected_ = false;
  bool always_notify_ = false;
  const Bitmap* selected_pictures_[4] = {};
  uint32_t selected_colors_[4] = {0xFF000000, 0xFF000000, 0xFF000000,
                                  0xFF888888};
  bool stretch_picture_ = false;
  bool bold_text_ = false;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_BUTTONS_RADIO_BOX_BUTTON_H_
