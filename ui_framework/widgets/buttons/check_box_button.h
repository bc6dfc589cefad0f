// A button with a check state: 0 clear, 1 half, 2 full. A click moves the
// state on (clear, full, clear; through half when half is allowed) before
// the click function runs. The box picture stands at the left with the text
// after it, or, stretched, under a centred text.

#ifndef UI_FRAMEWORK_WIDGETS_BUTTONS_CHECK_BOX_BUTTON_H_
#define UI_FRAMEWORK_WIDGETS_BUTTONS_CHECK_BOX_BUTTON_H_

#include "ui_framework/widgets/buttons/button.h"

namespace velk_ui {

class CheckBoxButton : public Button {
 public:
  enum CheckState { kClear = 0, kHalf = 1, kFull = 2 };

  CheckBoxButton();

  bool WantsReturnKey() const override;
  const char* GetTypeName() const override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void OnClick(int x, int y) override;
  void Paint(Canvas* canvas) override;
  void ApplySkin(bool layout, SkinItem* item) override;

  // False for a half state that is not allowed; true otherwise.
  bool SetCheckState(int state);
  int check_state() const { return check_state_; }
  void set_toggle_on_click(bool toggle) { toggle_on_click_ = toggle; }
  void set_allow_half_state(bool allow) { allow_half_state_ = allow; }
  // Clicks with Ctrl or Shift held pass through unhandled when off.
  void set_accept_modified_clicks(bool accept) {
    accept_modified_clicks_ = accept;
  }
  void set_stretch_picture(bool stretch) { stretch_picture_ = stretch; }
  // The picture drawn for the state and look; null when the skin has none.
  const Bitmap* CurrentPicture() const;

 private:
  void DrawFocusRect(Canvas* canvas, const RECT& text_box);

  bool toggle_on_click_ = true;
  bool allow_half_state_ = false;
  bool accept_modified_clicks_ = true;
  int check_state_ = kClear;
  // Half-selected looks, then full-selected looks.
  const Bitmap* half_[4] = {};
  const Bitmap* full_[4] = {};
  bool stretch_picture_ = false;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_BUTTONS_CHECK_BOX_BUTTON_H_
