/*
 * Reads a skin's numbered pictures into a table keyed by bitmap id. BuildFromSkin has the skin
 * applied to the list, where ApplySkin adds one temporary BitmapIcon child per entry, then copies
 * each id and picture and deletes the children.
 */
#include "ui_framework/widgets/image/bitmap_list.h"

#include <algorithm>
#include <string>

#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/widgets/image/bitmap_icon.h"

namespace velk_ui {

namespace {

// Element names outlive the controls that point at them.
const char* EntryName(int index) {
  // Built once and never freed or changed, so the returned pointers stay valid.
  static const std::vector<std::string>* names = [] {
    auto* made = new std::vector<std::string>;
    for (int i = 0; i < BitmapList::kMaxEntries; ++i)
      made->push_back("_" + std::to_string(i));
    return made;
  }();
  return (*names)[index].c_str();
}

}  // namespace

BitmapList::BitmapList() = default;

BitmapList::~BitmapList() = default;

const char* BitmapList::GetTypeName() const {
  return "BitmapList";
}

void BitmapList::ApplySkin(bool, SkinItem* item) {
  if (!item)
    return;
  const uint32_t* count = item->GetInt("BitmapCount");
  if (!count)
    return;
  // The limit also keeps every index inside the table of EntryName.
  const int entries = static_cast<int>(
      std::min<uint32_t>(*count, static_cast<uint32_t>(kMaxEntries)));
  SkinManager* manager = SkinManager::global();
  for (int i = 0; i < entries; ++i) {
    auto* icon = new BitmapIcon;
    icon->set_element_name(EntryName(i));
    icons_.push_back(icon);
    AddChild(icon);
    if (manager)
      manager->ApplySkinToControl(icon, true);
  }
}

bool BitmapList::BuildFromSkin() {
  if (built_)
    return false;
  SkinManager* manager = SkinManager::global();
  if (manager)
    manager->ApplySkinToControl(this, true);
  for (BitmapIcon* icon : icons_) {
    // If two entries share an id, the later one wins.
    table_[icon->bitmap_id()] = icon->icon();
    // Detached before deletion, so the list keeps no pointer to a dead child.
    RemoveChild(icon);
    delete icon;
  }
  icons_.clear();
  if (manager)
    manager->UnbindControl(this);
  built_ = true;
  return true;
}

}  // namespace velk_ui
