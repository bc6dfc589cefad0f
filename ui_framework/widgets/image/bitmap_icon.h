// One entry of a skin's bitmap list: a picture ("Icon") under a numeric id
// ("BitmapID"). It only carries skin data and draws nothing.

#ifndef UI_FRAMEWORK_WIDGETS_IMAGE_BITMAP_ICON_H_
#define UI_FRAMEWORK_WIDGETS_IMAGE_BITMAP_ICON_H_

#include "ui_framework/core/controls/control.h"

namespace velk_ui {

class Bitmap;

class BitmapIcon : public Control {
 public:
  BitmapIcon();

  const char* GetTypeName() const override;
  void ApplySkin(bool layout, SkinItem* item) override;

  int bitmap_id() const { return bitmap_id_; }
  const Bitmap* icon() const { return icon_; }

 private:
  int bitmap_id_ = -1;
  const Bitmap* icon_ = nullptr;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_IMAGE_BITMAP_ICON_H_
