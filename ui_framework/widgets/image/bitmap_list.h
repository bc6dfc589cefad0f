// A table from numeric ids to skin pictures, read from a skin element whose
// children "_0", "_1", ... each name an id and a picture. It is built once:
// the entries exist as controls only while the list is read.

#ifndef UI_FRAMEWORK_WIDGETS_IMAGE_BITMAP_LIST_H_
#define UI_FRAMEWORK_WIDGETS_IMAGE_BITMAP_LIST_H_

#include <map>
#include <vector>

#include "ui_framework/core/controls/container.h"

namespace velk_ui {

class BitmapIcon;

class BitmapList : public Container {
 public:
  // The entry names run from "_0" to "_40".
  static constexpr int kMaxEntries = 41;

  BitmapList();
  ~BitmapList() override;

  const char* GetTypeName() const override;
  void ApplySkin(bool layout, SkinItem* item) override;

  // Reads the list from the skin; false when it was built already.
  bool BuildFromSkin();
  bool built() const { return built_; }
  // Id to picture; a later entry with the same id wins.
  const std::map<int, const Bitmap*>& table() const { return table_; }

 private:
  std::map<int, const Bitmap*> table_;
  std::vector<BitmapIcon*> icons_;
  bool built_ = false;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_IMAGE_BITMAP_LIST_H_
