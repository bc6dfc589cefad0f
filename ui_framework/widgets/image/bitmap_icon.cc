/*
 * Takes a picture and an id from a skin item; an attribute the skin leaves out keeps its earlier
 * value.
 */
#include "ui_framework/widgets/image/bitmap_icon.h"

#include "ui_framework/core/skin/skin_item.h"

namespace velk_ui {

BitmapIcon::BitmapIcon() = default;

const char* BitmapIcon::GetTypeName() const {
  return "BitmapIcon";
}

void BitmapIcon::ApplySkin(bool, SkinItem* item) {
  if (!item)
    return;
  if (const Bitmap* icon = item->GetPicture("Icon"))
    icon_ = icon;
  if (const uint32_t* id = item->GetInt("BitmapID"))
    bitmap_id_ = static_cast<int>(*id);
}

}  // namespace velk_ui
