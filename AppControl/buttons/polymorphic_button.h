// A button with several looks, such as the play-order button: each of its
// state pictures is a strip of equally wide looks, and the button draws the
// slice of the current look at its size, without text or focus mark.

#ifndef APPCONTROL_BUTTONS_POLYMORPHIC_BUTTON_H_
#define APPCONTROL_BUTTONS_POLYMORPHIC_BUTTON_H_

#include "ui_framework/widgets/buttons/button.h"

class PolymorphicButton : public velk_ui::Button {
 public:
  PolymorphicButton();
  ~PolymorphicButton() override;

  void Paint(velk_ui::Canvas* canvas) override;

  void set_look_count(int count) { look_count_ = count; }
  int look_count() const { return look_count_; }
  // 0-based; a look outside the strip draws nothing.
  void set_current_look(int look) { current_look_ = look; }
  int current_look() const { return current_look_; }

 private:
  int look_count_ = 0;
  int current_look_ = 0;
};

#endif  // APPCONTROL_BUTTONS_POLYMORPHIC_BUTTON_H_
