// The push button: skin pictures for its four looks (normal, hover, down,
// disabled) and a focus mark, its text centred over them. A button without
// a picture for its look is filled red, so a missing skin entry shows.
// Space clicks it, and Return too where WantsReturnKey says so.

#ifndef UI_FRAMEWORK_WIDGETS_BUTTONS_BUTTON_H_
#define UI_FRAMEWORK_WIDGETS_BUTTONS_BUTTON_H_

#include <stdint.h>

#include "ui_framework/core/controls/control.h"

namespace velk_ui {

class Bitmap;

class Button : public Control {
 public:
  enum State { kNormal = 0, kHover = 1, kDown = 2, kDisabled = 3 };
  static constexpr uint32_t kMissingPicture = 0xFFFF0000;

  Button();
  ~Button() override;

  // The normal picture's size; (0, 0) without one.
  virtual SIZE GetImageSize() const;
  virtual void PaintBackground(Canvas* canvas);
  virtual void PaintText(Canvas* canvas);
  virtual void PaintFocus(Canvas* canvas);

  bool WantsReturnKey() const override;
  const char* GetTypeName() const override;
  void OnClick(int x, int y) override;
  void OnDoubleClick(int x, int y) override;
  void Paint(Canvas* canvas) override;
  bool OnMouseDown(const MouseEvent& event) override;
  bool OnMouseMove(const MouseEvent& event) override;
  bool OnMouseUp(const MouseEvent& event) override;
  bool OnChar(const KeyEvent& event) override;
  void OnMouseEnter(int x, int y) override;
  void OnMouseLeave() override;
  void ApplySkin(bool layout, SkinItem* item) override;

  // normal, hover or down.
  int state() const { return state_; }
  // Shows a look without the mouse (previews, owners mirroring a state).
  void SetVisualState(int state);
  // The look to draw: the state, or kDisabled.
  int DrawnState() const;
  // The picture of a look (kNormal..kDisabled); null when the skin has none.
  const Bitmap* picture(int look) const { return pictures_[look]; }
  const Bitmap* focus_picture() const { return focused_; }
  uint32_t text_color_of(int look) const { return colors_[look]; }
  void set_text_color_of(int look, uint32_t color) { colors_[look] = color; }

 protected:
  // Nine-grid around the middle pixel, red without a picture.
  void PaintPictureOrRed(Canvas* canvas, const Bitmap* picture);

 private:
  const Bitmap* pictures_[4] = {};
  const Bitmap* focused_ = nullptr;
  uint32_t colors_[4] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF888888};
  int state_ = kNormal;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_BUTTONS_BUTTON_H_
