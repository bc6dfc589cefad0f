/*
 * Looks up a skin picture by its index in a list built from one named skin element. The first
 * lookup names the element before the build; once the list has been deleted, a lookup stops at the
 * null check and returns null.
 */
#include "AppControl/bitmaps/app_bitmap_list.h"

#include "ui_framework/widgets/image/bitmap_list.h"

const char AppBitmapList::kElementName[] = "AppBitmapList";

AppBitmapList::AppBitmapList()
    : bitmaps_(std::make_unique<velk_ui::BitmapList>()) {}

AppBitmapList::~AppBitmapList() = default;

const velk_ui::Bitmap* AppBitmapList::GetBitmap(int index) {
  if (!bitmaps_)
    return nullptr;
  if (!loaded_) {
    bitmaps_->set_element_name(kElementName);
    loaded_ = true;
  }
  bitmaps_->BuildFromSkin();
  const auto& table = bitmaps_->table();
  if (index > static_cast<int>(table.size()))
    return nullptr;
  auto found = table.find(index);
  return found == table.end() ? nullptr : found->second;
}

void AppBitmapList::DeleteBitmaps() {
  bitmaps_.reset();
}
